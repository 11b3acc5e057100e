#include "webcam/FramePostProcess.h"

#include <cstdio>
#include <cstdlib>

#include "state/GameClock.h"
#include "webcam/SceneData.h"

namespace {

// 3x5 glyphs, rows top to bottom; bit 2 is the left column.
struct Glyph {
    char ch;
    unsigned char rows[5];
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {':', {0, 2, 0, 2, 0}}, {'-', {0, 0, 7, 0, 0}},
    {' ', {0, 0, 0, 0, 0}}, {'/', {1, 1, 2, 4, 4}}, {'A', {7, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {7, 4, 4, 4, 7}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {7, 4, 5, 5, 7}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 7}},
    {'K', {5, 6, 4, 6, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {5, 7, 7, 7, 5}},
    {'O', {7, 5, 5, 5, 7}}, {'P', {7, 5, 7, 4, 4}}, {'Q', {7, 5, 5, 7, 1}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {7, 4, 7, 1, 7}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
};

const Glyph* glyphFor(char ch)
{
    for (const Glyph& g : kGlyphs)
        if (g.ch == ch) return &g;
    return nullptr;
}

inline std::uint32_t channel(std::uint32_t p, int shift) { return (p >> shift) & 0xffu; }

inline std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return 0xff000000u | (b << 16) | (g << 8) | r;
}

void blocks(std::uint32_t* frame, int width, int height)
{
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4) {
            const int ex = bx + 4 < width ? bx + 4 : width, ey = by + 4 < height ? by + 4 : height;
            std::uint32_t sum[3] = {0, 0, 0};
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x) {
                    const std::uint32_t p = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    for (int c = 0; c < 3; ++c) sum[c] += channel(p, 8 * c);
                }
            const std::uint32_t n = std::uint32_t((ex - bx) * (ey - by));
            const std::uint32_t mean[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x) {
                    std::uint32_t& p = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    p = pack((channel(p, 0) + mean[0]) / 2, (channel(p, 8) + mean[1]) / 2, (channel(p, 16) + mean[2]) / 2);
                }
        }
}

}  // namespace

void replaceAll(std::string& text, const std::string& placeholder, const std::string& replacement)
{
    if (placeholder.empty() || replacement.find(placeholder) != std::string::npos) {
        // A replacement holding the placeholder would never finish when
        // searching from the start; replace left to right instead.
        if (placeholder.empty()) return;
        std::size_t at = 0;
        while ((at = text.find(placeholder, at)) != std::string::npos) {
            text.replace(at, placeholder.size(), replacement);
            at += replacement.size();
        }
        return;
    }
    std::size_t at;
    while ((at = text.find(placeholder)) != std::string::npos) text.replace(at, placeholder.size(), replacement);
}

std::string overlayText(const GameClock& clock, const std::string& label)
{
    std::string text = label;
    const std::string& date = clock.date;
    if (date.size() >= 10) {
        replaceAll(text, "%YYYY", date.substr(0, 4));
        replaceAll(text, "%MM", date.substr(5, 2));
        replaceAll(text, "%DD", date.substr(8, 2));
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", clock.hour);
    replaceAll(text, "%HH", buf);
    std::snprintf(buf, sizeof buf, "%02d", clock.minute);
    replaceAll(text, "%mm", buf);
    replaceAll(text, "%SS", "00");
    return text;
}

void drawOverlayText(std::uint32_t* frame, int width, int height, int x, int y, const std::string& text,
                     std::uint32_t colour, int k)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = glyphFor(text[i]);
        if (!g) continue;
        const std::int64_t gx = std::int64_t(x) + std::int64_t(4) * k * std::int64_t(i);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c) {
                if (!(g->rows[r] & (4 >> c))) continue;
                for (std::int64_t py = std::int64_t(y) + std::int64_t(r) * k; py < std::int64_t(y) + std::int64_t(r + 1) * k; ++py) {
                    if (py < 0 || py >= height) continue;
                    for (std::int64_t px = gx + std::int64_t(c) * k; px < gx + std::int64_t(c + 1) * k; ++px)
                        if (px >= 0 && px < width) frame[std::size_t(py) * std::size_t(width) + std::size_t(px)] = colour;
                }
            }
    }
}

void postProcessFrame(const GameClock& clock, std::uint32_t* frame, int width, int height, const SceneData& scene)
{
    if (!frame || width <= 0 || height <= 0) return;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (scene.color_quantize)
        for (std::size_t i = 0; i < count; ++i) frame[i] = (frame[i] & 0x00f8f8f8u) | 0xff000000u;
    if (scene.jpeg_blocks) blocks(frame, width, height);
    if (scene.scanlines)
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; ++x) {
                std::uint32_t& p = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                p = pack(channel(p, 0) * 7 / 8, channel(p, 8) * 7 / 8, channel(p, 16) * 7 / 8);
            }
    if (scene.noise)
        for (std::size_t i = 0; i < count; ++i) {
            const int v = std::rand() % 13 - 6;
            auto add = [v](std::uint32_t ch) {
                const int n = int(ch) + v;
                return std::uint32_t(n < 0 ? 0 : n > 255 ? 255 : n);
            };
            frame[i] = pack(add(channel(frame[i], 0)), add(channel(frame[i], 8)), add(channel(frame[i], 16)));
        }
    if (scene.timestamp && !scene.label.empty()) {
        const std::string text = overlayText(clock, scene.label);
        const int k = height >= 180 ? height / 180 : 1;
        const int x0 = 2 * k, y0 = height - 7 * k;
        const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& d : around) drawOverlayText(frame, width, height, x0 + d[0], y0 + d[1], text, 0xff000000u, k);
        drawOverlayText(frame, width, height, x0, y0, text, 0xff00ccffu, k);
    }
}
