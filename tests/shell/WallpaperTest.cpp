// Rendering a picture into the 800x600 backdrop by mode, and bilinear sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/RgbaImage.h"
#include "shell/Wallpaper.h"

namespace {

constexpr Pixel kBack = 0xff102030;

// A picture whose pixel (x, y) has R = x mod 256, G = y mod 256, B = 7.
RgbaImage ramp(int w, int h) {
    RgbaImage img;
    img.w = w;
    img.h = h;
    img.bytes.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.bytes[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = 7;
            p[3] = 255;
        }
    return img;
}

Pixel rgb(int r, int g, int b) { return 0xff000000u | Pixel(b) << 16 | Pixel(g) << 8 | Pixel(r); }

Pixel at(const std::vector<Pixel>& out, int x, int y) { return out[std::size_t(y) * 800 + x]; }

TEST(Wallpaper, ScreenSizedPictureInFillModeIsCopied) {
    const RgbaImage img = ramp(800, 600);
    const auto out = Wallpaper::render(img, Wallpaper::Fill, kBack);
    ASSERT_EQ(out.size(), 480000u);
    for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {123, 456}, {255, 255}, {256, 300}})
        EXPECT_EQ(at(out, x, y), rgb(x & 255, y & 255, 7)) << x << "," << y;
}

TEST(Wallpaper, CentreCutsOrBorders) {
    const auto big = Wallpaper::render(ramp(1000, 700), Wallpaper::Centre, kBack);
    EXPECT_EQ(at(big, 0, 0), rgb(100, 50, 7));
    EXPECT_EQ(at(big, 799, 599), rgb((899) & 255, (649) & 255, 7));

    const auto small = Wallpaper::render(ramp(640, 480), Wallpaper::Centre, kBack);
    EXPECT_EQ(at(small, 79, 300), kBack);
    EXPECT_EQ(at(small, 80, 60), rgb(0, 0, 7));
    EXPECT_EQ(at(small, 719, 539), rgb(639 & 255, 479 & 255, 7));
    EXPECT_EQ(at(small, 720, 300), kBack);
    EXPECT_EQ(at(small, 400, 59), kBack);
    EXPECT_EQ(at(small, 400, 540), kBack);
}

TEST(Wallpaper, TileRepeatsFromTheCorner) {
    const auto out = Wallpaper::render(ramp(100, 70), Wallpaper::Tile, kBack);
    EXPECT_EQ(at(out, 0, 0), rgb(0, 0, 7));
    EXPECT_EQ(at(out, 250, 150), rgb(50, 10, 7));
}

TEST(Wallpaper, FitLeavesBandsAndStretchHitsTheCorners) {
    const auto fit = Wallpaper::render(ramp(1600, 600), Wallpaper::Fit, kBack);
    EXPECT_EQ(at(fit, 400, 149), kBack);
    EXPECT_NE(at(fit, 400, 150), kBack);
    EXPECT_NE(at(fit, 400, 449), kBack);
    EXPECT_EQ(at(fit, 400, 450), kBack);
    EXPECT_EQ(at(fit, 0, 150), rgb(0, 0, 7));

    const RgbaImage img = ramp(200, 100);
    for (int mode : {int(Wallpaper::Stretch), 99}) {
        const auto out = Wallpaper::render(img, mode, kBack);
        EXPECT_EQ(at(out, 0, 0), rgb(0, 0, 7));
        EXPECT_EQ(at(out, 799, 599), rgb(199, 99, 7));
    }
}

TEST(Wallpaper, AlphaIsDroppedNotBlended) {
    RgbaImage img = ramp(800, 600);
    for (std::size_t i = 3; i < img.bytes.size(); i += 4) img.bytes[i] = 0;
    const auto out = Wallpaper::render(img, Wallpaper::Fill, kBack);
    EXPECT_EQ(at(out, 10, 20), rgb(10, 20, 7));
}

TEST(Wallpaper, SamplingClampsToThePicture) {
    const RgbaImage img = ramp(4, 3);
    EXPECT_EQ(Wallpaper::sampleBilinear(img, 1.5f, 0.0f), rgb(1, 0, 7)); // (1 + 2) / 2 truncated
    EXPECT_EQ(Wallpaper::sampleBilinear(img, 3.0f, 2.0f), rgb(3, 2, 7));
    for (float far : {3.5f, 1e9f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Wallpaper::sampleBilinear(img, far, far), rgb(3, 2, 7)) << far;
    EXPECT_EQ(Wallpaper::sampleBilinear(img, -5.0f, std::nanf("")), rgb(0, 0, 7));
    // A very wide picture in fill mode samples up to its last column.
    const auto out = Wallpaper::render(ramp(1, 1), Wallpaper::Fill, kBack);
    EXPECT_EQ(at(out, 799, 599), rgb(0, 0, 7));
}

} // namespace
