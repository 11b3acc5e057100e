#include "shell/Wallpaper.h"

#include <algorithm>
#include <cmath>

#include "core/RgbaImage.h"

namespace {

constexpr int W = Wallpaper::Width;
constexpr int H = Wallpaper::Height;

Pixel opaque(const std::uint8_t* p)
{
    return 0xff000000u | (Pixel(p[2]) << 16) | (Pixel(p[1]) << 8) | Pixel(p[0]);
}

const std::uint8_t* at(const RgbaImage& img, std::int64_t x, std::int64_t y)
{
    return img.bytes.data() + (y * img.w + x) * 4;
}

float clampTo(float v, float hi)
{
    if (!(v > 0.0f)) return 0.0f; // NaN too
    return v > hi ? hi : v;
}

// The fitted picture (dw x dh at ox, oy), each pixel sampled so that the
// picture's corner pixels land on the area's corners.
void drawScaled(const RgbaImage& img, int dw, int dh, int ox, int oy, std::vector<Pixel>& out)
{
    for (int y = 0; y < dh; ++y) {
        const int ty = oy + y;
        if (ty < 0 || ty >= H) continue;
        const float sy = dh == 1 ? 0.0f : float(img.h - 1) * float(y) / float(dh - 1);
        for (int x = 0; x < dw; ++x) {
            const int tx = ox + x;
            if (tx < 0 || tx >= W) continue;
            const float sx = float(img.w - 1) * float(x) / float(std::max(dw - 1, 1));
            out[std::size_t(ty) * W + tx] = Wallpaper::sampleBilinear(img, sx, sy);
        }
    }
}

} // namespace

Pixel Wallpaper::sampleBilinear(const RgbaImage& img, float sx, float sy)
{
    sx = clampTo(sx, float(img.w - 1));
    sy = clampTo(sy, float(img.h - 1));
    const int x0 = std::min(int(sx), img.w - 1);
    const int y0 = std::min(int(sy), img.h - 1);
    const int x1 = std::min(x0 + 1, img.w - 1);
    const int y1 = std::min(y0 + 1, img.h - 1);
    const float fx = sx - float(x0), fy = sy - float(y0);
    const std::uint8_t* p00 = at(img, x0, y0);
    const std::uint8_t* p10 = at(img, x1, y0);
    const std::uint8_t* p01 = at(img, x0, y1);
    const std::uint8_t* p11 = at(img, x1, y1);
    std::uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
        const float v = float(p00[k]) * (1 - fx) * (1 - fy) + float(p10[k]) * fx * (1 - fy) +
                        float(p01[k]) * (1 - fx) * fy + float(p11[k]) * fx * fy;
        c[k] = std::uint8_t(int(v) & 0xff);
    }
    return 0xff000000u | (Pixel(c[2]) << 16) | (Pixel(c[1]) << 8) | Pixel(c[0]);
}

std::vector<Pixel> Wallpaper::render(const RgbaImage& img, std::int32_t mode, Pixel colour)
{
    std::vector<Pixel> out(std::size_t(W) * H, colour);
    if (img.w <= 0 || img.h <= 0 || img.bytes.size() < std::size_t(std::int64_t(img.w) * img.h * 4))
        return out;
    const float w = float(img.w), h = float(img.h);
    switch (mode) {
    case Centre: {
        const int ox = (W - img.w) / 2, oy = (H - img.h) / 2;
        for (int y = 0; y < H; ++y) {
            const std::int64_t iy = std::int64_t(y) - oy;
            if (iy < 0 || iy >= img.h) continue;
            for (int x = 0; x < W; ++x) {
                const std::int64_t ix = std::int64_t(x) - ox;
                if (ix < 0 || ix >= img.w) continue;
                out[std::size_t(y) * W + x] = opaque(at(img, ix, iy));
            }
        }
        break;
    }
    case Tile:
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out[std::size_t(y) * W + x] = opaque(at(img, x % img.w, y % img.h));
        break;
    case Fit: {
        const float s = std::min(float(H) / h, float(W) / w);
        const int dw = int(w * s), dh = int(h * s);
        if (dh < 1) break;
        drawScaled(img, dw, dh, (W - dw) / 2, (H - dh) / 2, out);
        break;
    }
    case Fill: {
        const float s = std::max(float(H) / h, float(W) / w);
        const float cx = (w - float(W) / s) * 0.5f, cy = (h - float(H) / s) * 0.5f;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                out[std::size_t(y) * W + x] = sampleBilinear(img, float(x) / s + cx, float(y) / s + cy);
        break;
    }
    default: drawScaled(img, W, H, 0, 0, out); break;
    }
    return out;
}
