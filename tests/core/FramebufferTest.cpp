#include "core/Framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using RS = Framebuffer::RegionState;

int countColour(const Framebuffer& fb, Pixel c)
{
    int n = 0;
    for (int i = 0; i < Framebuffer::Width * Framebuffer::Height; ++i) n += fb.pixels()[i] == c;
    return n;
}

constexpr Pixel kRed = 0xff0000ff;

} // namespace

TEST(Framebuffer, FillRectCornersAreInclusiveAndClipped)
{
    Framebuffer fb;
    fb.fillRect(10, 20, 10, 20, kRed); // equal corners: one pixel
    EXPECT_EQ(fb.pixelAt(10, 20), kRed);
    EXPECT_EQ(countColour(fb, kRed), 1);

    fb.clear(0);
    fb.fillRect(10, 20, 9, 30, kRed); // x1 = x0 - 1: nothing
    EXPECT_EQ(countColour(fb, kRed), 0);

    fb.fillRect(2, 3, 5, 4, kRed); // 4 x 2
    EXPECT_EQ(countColour(fb, kRed), 8);
    EXPECT_EQ(fb.pixelAt(5, 4), kRed);
    EXPECT_EQ(fb.pixelAt(6, 4), 0u);

    fb.fillRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed); // whole screen, no overflow
    EXPECT_EQ(countColour(fb, kRed), 800 * 600);

    fb.clear(0);
    fb.drawHLine(-5, 3, 0, kRed);
    fb.drawVLine(799, 590, 700, kRed);
    EXPECT_EQ(countColour(fb, kRed), 4 + 10);
}

TEST(Framebuffer, RegionStackClipsAndRestores)
{
    Framebuffer fb;
    EXPECT_EQ(fb.current(), (RS{0, 0, 799, 599, 0, 0, 800, 600}));

    // Partly off-screen: clipped to the screen.
    fb.pushRegion(700, -50, 200, 100);
    EXPECT_EQ(fb.current(), (RS{700, 0, 799, 49, 700, -50, 200, 100}));
    fb.fillRect(0, 0, 1000, 1000, kRed);
    EXPECT_EQ(countColour(fb, kRed), 100 * 50);
    EXPECT_EQ(fb.pixelAt(700, 0), kRed);

    // Nested inside a smaller clip: relative origin, the smaller clip stays.
    fb.pushRegion(10, 60, 500, 500);
    EXPECT_EQ(fb.current(), (RS{710, 10, 799, 49, 710, 10, 500, 500}));
    fb.setPixel(0, 0, 0xff00ff00);
    EXPECT_EQ(fb.pixelAt(710, 10), 0xff00ff00u);
    fb.setPixel(0, 40, 0xff00ff00); // row 50: outside the clip
    EXPECT_EQ(fb.pixelAt(710, 50), 0u);

    // pushClip ignores the origin.
    fb.pushClip(Rect{750, 20, 10, 10});
    EXPECT_EQ(fb.current(), (RS{750, 20, 759, 29, 710, 10, 500, 500}));
    fb.popRegion();
    fb.popRegion();
    EXPECT_EQ(fb.current(), (RS{700, 0, 799, 49, 700, -50, 200, 100}));
    fb.popRegion();
    EXPECT_EQ(fb.current(), (RS{0, 0, 799, 599, 0, 0, 800, 600}));
    EXPECT_EQ(fb.stackDepth(), 0u);

    // The same Rect clips the same pixels whatever the origin.
    fb.clear(0);
    fb.pushRegion(300, 300, 100, 100);
    fb.pushClip(Rect{-10, -10, 15, 12}); // limited to the screen: (0,0)-(4,1), then outside the region
    EXPECT_LT(fb.current().clipX1, fb.current().clipX0);
    fb.fillRect(-1000, -1000, 1000, 1000, kRed);
    EXPECT_EQ(countColour(fb, kRed), 0);
    fb.resetRegion();
    EXPECT_EQ(fb.stackDepth(), 0u);

    // Popping an empty stack gives the whole screen.
    fb.popRegion();
    EXPECT_EQ(fb.current(), (RS{0, 0, 799, 599, 0, 0, 800, 600}));
}

TEST(Framebuffer, BlitCopiesUnchangedInsideClip)
{
    Framebuffer fb;
    const Pixel src[6] = {0x00000001, 0x11000002, 0x22000003, 0x33000004, 0x44000005, 0x55000006};
    fb.blit(src, 3, 2, -1, 598); // left column and bottom row cut off
    EXPECT_EQ(fb.pixelAt(0, 598), 0x11000002u);
    EXPECT_EQ(fb.pixelAt(1, 598), 0x22000003u);
    EXPECT_EQ(fb.pixelAt(0, 599), 0x44000005u);
    EXPECT_EQ(fb.pixelAt(1, 599), 0x55000006u);
    EXPECT_EQ(fb.pixelAt(2, 598), 0u);
    fb.blit(nullptr, 3, 2, 0, 0);
    fb.blit(src, 0, 2, 0, 0);
}

TEST(Framebuffer, BlitAlphaBlendsWithTruncation)
{
    Framebuffer fb;
    fb.clear(0xff000000);
    const Pixel src[3] = {0x80c8643c, 0x00ffffff, 0x7f0a0b0c};
    fb.blitAlpha(src, 3, 1, 0, 0);
    // alpha 128 over black: (s * 128) / 255, alpha 255
    EXPECT_EQ(fb.pixelAt(0, 0), (0xffu << 24) | ((0xc8u * 128 / 255) << 16) | ((0x64u * 128 / 255) << 8) |
                                    (0x3cu * 128 / 255));
    EXPECT_EQ(fb.pixelAt(1, 0), 0xff000000u); // alpha 0: unchanged
    const Pixel opaque[1] = {0xff123456};
    fb.blitAlpha(opaque, 1, 1, 2, 0);
    EXPECT_EQ(fb.pixelAt(2, 0), 0xff123456u);

    // Over a non-black destination.
    fb.clear(0x00ffffff);
    const Pixel half[1] = {0x40000000};
    fb.blitAlpha(half, 1, 1, 0, 0);
    const std::uint32_t c = (255u * (255 - 64)) / 255;
    EXPECT_EQ(fb.pixelAt(0, 0), 0xff000000u | c | (c << 8) | (c << 16));
}

TEST(Framebuffer, MaskThresholdsAndWeights)
{
    struct Case {
        std::uint8_t v;
        bool changes;
        std::uint32_t m; // blend weight; 255 = colour written unchanged
    };
    const Case cases[] = {{0, false, 0}, {19, false, 0}, {20, true, 25}, {100, true, 125},
                          {188, true, 235}, {189, true, 255}, {255, true, 255}};
    const Pixel colour = 0x80f0a0c0; // alpha 0x80 kept only when written unchanged
    const Pixel dst = 0x00102030;
    for (const Case& k : cases) {
        Framebuffer fb;
        fb.clear(dst);
        fb.blendMask(&k.v, 1, 1, 5, 5, colour);
        Pixel want = dst;
        if (k.changes && k.m == 255) {
            want = colour;
        } else if (k.changes) {
            auto ch = [&](int s) {
                return ((((colour >> s) & 0xff) * k.m + ((dst >> s) & 0xff) * (255 - k.m)) / 255) << s;
            };
            want = 0xff000000u | ch(0) | ch(8) | ch(16);
        }
        EXPECT_EQ(fb.pixelAt(5, 5), want) << "coverage " << int(k.v);
    }

    Framebuffer fb;
    const std::uint8_t mask[2] = {128, 129};
    fb.drawMask(mask, 2, 1, 0, 0, kRed);
    EXPECT_EQ(fb.pixelAt(0, 0), 0u);
    EXPECT_EQ(fb.pixelAt(1, 0), kRed);
}

TEST(Framebuffer, BlitScaledEnlargesByRepeating)
{
    Framebuffer fb;
    const Pixel src[4] = {1, 2, 3, 4};
    fb.blitScaled(src, 2, 2, 0, 0, 4, 4, 10, 10, 2.0f);
    const Pixel want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(fb.pixelAt(10 + x, 10 + y), want[y][x]) << x << "," << y;

    // Source positions outside the image are not drawn.
    fb.clear(0);
    fb.blitScaled(src, 2, 2, -1, 0, 3, 1, 0, 0, 1.0f);
    EXPECT_EQ(fb.pixelAt(0, 0), 0u);
    EXPECT_EQ(fb.pixelAt(1, 0), 1u);
    EXPECT_EQ(fb.pixelAt(2, 0), 2u);

    // Degenerate arguments draw nothing.
    fb.clear(0);
    fb.blitScaled(nullptr, 2, 2, 0, 0, 4, 4, 0, 0, 2.0f);
    fb.blitScaled(src, 0, 2, 0, 0, 4, 4, 0, 0, 2.0f);
    fb.blitScaled(src, 2, 2, 0, 0, 0, 4, 0, 0, 2.0f);
    fb.blitScaled(src, 2, 2, 0, 0, 4, 4, 0, 0, 0.0f);
    fb.blitScaled(src, 2, 2, 0, 0, 4, 4, 0, 0, -1.0f);
    EXPECT_EQ(countColour(fb, 0), 800 * 600);
    // A tiny scale: the first box takes the whole image, the rest start past it.
    fb.blitScaled(src, 2, 2, 0, 0, 4, 4, 0, 0, 1e-30f);
    EXPECT_EQ(fb.pixelAt(0, 0), 0xff000002u); // (1 + 2 + 3 + 4) / 4
    EXPECT_EQ(countColour(fb, 0), 800 * 600 - 1);
}

TEST(Framebuffer, BlitScaledShrinksByInclusiveBoxes)
{
    // 6 x 6 source whose red channel is 10 * column + row, green is 100.
    std::vector<Pixel> src(36);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) src[r * 6 + c] = 0x00006400u | std::uint32_t(10 * c + r);
    Framebuffer fb;
    fb.blitScaled(src.data(), 6, 6, 0, 0, 3, 3, 0, 0, 0.5f);
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
            // columns and rows 2k .. 2k + 2 within the image
            const int c0 = 2 * l, c1 = std::min(5, 2 * l + 2), r0 = 2 * k, r1 = std::min(5, 2 * k + 2);
            int sum = 0, n = 0;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) sum += 10 * c + r, ++n;
            EXPECT_EQ(fb.pixelAt(l, k), 0xff006400u | std::uint32_t(sum / n)) << l << "," << k;
        }
    }
}

TEST(Framebuffer, BlitRotatedTurnsCounterClockwiseAndSkipsKey)
{
    Framebuffer fb;
    // 3 wide, 2 tall; 9 is the key colour.
    const Pixel src[6] = {1, 2, 9, 4, 5, 6};
    fb.blitRotated(src, 3, 2, 100, 100, 9);
    // (c, r) -> (x + r, y + w - 1 - c)
    EXPECT_EQ(fb.pixelAt(100, 102), 1u);
    EXPECT_EQ(fb.pixelAt(100, 101), 2u);
    EXPECT_EQ(fb.pixelAt(100, 100), 0u); // key skipped
    EXPECT_EQ(fb.pixelAt(101, 102), 4u);
    EXPECT_EQ(fb.pixelAt(101, 101), 5u);
    EXPECT_EQ(fb.pixelAt(101, 100), 6u);
}

namespace {

// The blending and scaling loops as first written, one pixel and one channel
// at a time with divisions: the vector-friendly ones must give the very same
// pixels.
Pixel referenceBlend(Pixel s, Pixel d, std::uint32_t a)
{
    const std::uint32_t na = 255 - a;
    const std::uint32_t r = ((s & 0xff) * a + (d & 0xff) * na) / 255;
    const std::uint32_t g = (((s >> 8) & 0xff) * a + ((d >> 8) & 0xff) * na) / 255;
    const std::uint32_t b = (((s >> 16) & 0xff) * a + ((d >> 16) & 0xff) * na) / 255;
    return r | (g << 8) | (b << 16) | 0xff000000u;
}

// The reference draws at screen position (x, y) into a full-screen picture
// clipped to [cx0, cx1] x [cy0, cy1].
struct Clip {
    int x0, y0, x1, y1;
    bool inside(long long x, long long y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

void referenceBlitAlpha(std::vector<Pixel>& fb, const Clip& clip, const Pixel* src, int w, int h, int x, int y)
{
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!clip.inside(x + i, y + j)) continue;
            Pixel& d = fb[std::size_t(y + j) * 800 + std::size_t(x + i)];
            const Pixel p = src[std::size_t(j) * w + i];
            const std::uint32_t a = p >> 24;
            if (a == 0) continue;
            d = a == 255 ? p : referenceBlend(p, d, a);
        }
}

void referenceBlendMask(std::vector<Pixel>& fb, const Clip& clip, const std::uint8_t* mask, int w, int h, int x, int y,
                        Pixel colour)
{
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!clip.inside(x + i, y + j)) continue;
            Pixel& d = fb[std::size_t(y + j) * 800 + std::size_t(x + i)];
            const std::uint32_t v = mask[std::size_t(j) * w + i];
            if (v < 20) continue;
            d = v >= 189 ? colour : referenceBlend(colour, d, (5 * v) >> 2);
        }
}

int referenceTrunc(float v)
{
    if (!(v > -2147483648.0f)) return INT_MIN;
    if (!(v < 2147483648.0f)) return INT_MAX;
    return static_cast<int>(v);
}

void referenceBlitScaled(std::vector<Pixel>& fb, const Clip& clip, const Pixel* src, int srcW, int srcH, int srcX,
                         int srcY, int dstW, int dstH, int dstX, int dstY, float scale)
{
    const float f = 1.0f / scale;
    for (int j = 0; j < dstH; ++j)
        for (int i = 0; i < dstW; ++i) {
            if (!clip.inside(dstX + i, dstY + j)) continue;
            Pixel& d = fb[std::size_t(dstY + j) * 800 + std::size_t(dstX + i)];
            if (scale >= 1.0f) {
                const long long step = referenceTrunc(f * 65536.0f);
                const long long py = (long long)srcY * 65536 + j * step;
                const long long px = (long long)srcX * 65536 + i * step;
                if (py < 0 || px < 0 || (py >> 16) >= srcH || (px >> 16) >= srcW) continue;
                d = src[(py >> 16) * srcW + (px >> 16)];
                continue;
            }
            const float t = static_cast<float>(j) * f + static_cast<float>(srcY);
            int r0 = referenceTrunc(t);
            const int r1 = std::min(srcH - 1, referenceTrunc(t + f));
            const float u = static_cast<float>(i) * f + static_cast<float>(srcX);
            int c0 = referenceTrunc(u);
            const int c1 = std::min(srcW - 1, referenceTrunc(u + f));
            if (r0 >= srcH || r1 < 0 || c0 >= srcW || c1 < 0) continue;
            r0 = std::max(r0, 0);
            c0 = std::max(c0, 0);
            std::uint64_t sr = 0, sg = 0, sb = 0;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    const Pixel p = src[std::size_t(r) * srcW + c];
                    sr += p & 0xff;
                    sg += (p >> 8) & 0xff;
                    sb += (p >> 16) & 0xff;
                }
            const std::uint64_t n = std::uint64_t(r1 - r0 + 1) * std::uint64_t(c1 - c0 + 1);
            d = Pixel(sr / n) | Pixel(sg / n) << 8 | Pixel(sb / n) << 16 | 0xff000000u;
        }
}

struct Noise {
    std::uint32_t s;
    std::uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s;
    }
};

std::vector<Pixel> noisePixels(Noise& noise, std::size_t n, bool mixedAlpha)
{
    std::vector<Pixel> p(n);
    const std::uint32_t alphas[6] = {0, 255, 1, 254, 128, 77};
    for (Pixel& v : p) {
        const std::uint32_t r = noise.next();
        v = (r & 0x00ffffffu) | (mixedAlpha ? alphas[(r >> 24) % 6] : (r >> 24)) << 24;
    }
    return p;
}

} // namespace

// Every alpha and coverage value, every scale from a hundredth to twenty
// (boxes from one pixel to some ten thousand, more than the packed sums
// take), offsets into and outside the source, and clips cutting the drawn
// block: pixel for pixel what the loops as first written gave.
TEST(Framebuffer, BlitsMatchTheOneChannelAtATimeLoops)
{
    Noise noise{99};
    const Clip clips[] = {{0, 0, 799, 599}, {13, 7, 411, 333}, {700, 500, 799, 599}};
    struct Scaled {
        int srcW, srcH, srcX, srcY, dstW, dstH, dstX, dstY;
        float scale;
    };
    const Scaled scaled[] = {
        {1600, 1200, 0, 0, 800, 600, 0, 0, 0.5f},   {400, 300, 0, 0, 800, 600, 0, 0, 2.0f},
        {800, 600, 0, 0, 800, 600, 0, 0, 1.0f},     {97, 61, -5, 3, 300, 200, 20, -10, 3.3f},
        {640, 480, 17, -9, 230, 170, 5, 5, 0.37f},  {2000, 1500, 0, 0, 100, 75, 650, 520, 0.05f},
        {300, 200, 250, 150, 90, 90, -30, 40, 0.9f}, {50, 40, -100, -100, 600, 500, 100, 50, 20.0f},
        {700, 10, 3, 0, 799, 3, 0, 598, 0.875f},    {2000, 1500, 0, 0, 20, 15, 100, 100, 0.01f},
    };
    for (const Clip& clip : clips) {
        SCOPED_TRACE("clip " + std::to_string(clip.x0) + "," + std::to_string(clip.y0));
        std::vector<Pixel> ground = noisePixels(noise, 800 * 600, true);
        Framebuffer fb;
        std::vector<Pixel> expected = ground;
        auto reset = [&] {
            std::copy(ground.begin(), ground.end(), fb.pixels());
            expected = ground;
        };
        auto same = [&](const char* what) {
            std::size_t differ = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) differ += fb.pixels()[i] != expected[i];
            EXPECT_EQ(differ, 0u) << what;
        };
        fb.pushClip(Rect{clip.x0, clip.y0, clip.x1 - clip.x0 + 1, clip.y1 - clip.y0 + 1});

        reset();
        const std::vector<Pixel> block = noisePixels(noise, 333 * 257, true);
        fb.blitAlpha(block.data(), 333, 257, 5, 3);
        fb.blitAlpha(block.data(), 333, 257, 600, 450);
        referenceBlitAlpha(expected, clip, block.data(), 333, 257, 5, 3);
        referenceBlitAlpha(expected, clip, block.data(), 333, 257, 600, 450);
        same("blitAlpha");

        reset();
        std::vector<std::uint8_t> mask(256 * 301);
        for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<std::uint8_t>(i % 256 ^ (i / 256));
        fb.blendMask(mask.data(), 256, 301, 1, 2, 0x80f0a0c0u);
        fb.blendMask(mask.data(), 256, 301, 620, 400, 0xff123456u);
        referenceBlendMask(expected, clip, mask.data(), 256, 301, 1, 2, 0x80f0a0c0u);
        referenceBlendMask(expected, clip, mask.data(), 256, 301, 620, 400, 0xff123456u);
        same("blendMask");

        for (const Scaled& c : scaled) {
            SCOPED_TRACE("scale " + std::to_string(c.scale));
            reset();
            const std::vector<Pixel> src = noisePixels(noise, std::size_t(c.srcW) * c.srcH, false);
            fb.blitScaled(src.data(), c.srcW, c.srcH, c.srcX, c.srcY, c.dstW, c.dstH, c.dstX, c.dstY, c.scale);
            referenceBlitScaled(expected, clip, src.data(), c.srcW, c.srcH, c.srcX, c.srcY, c.dstW, c.dstH, c.dstX,
                                c.dstY, c.scale);
            same("blitScaled");
        }
    }
}
