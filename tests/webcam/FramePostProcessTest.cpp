// Post-processing of webcam frames: the effects and the timestamp overlay.

#include <gtest/gtest.h>

#include <vector>

#include "state/GameClock.h"
#include "webcam/FramePostProcess.h"
#include "webcam/SceneData.h"

namespace {

std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return 0xff000000u | (b << 16) | (g << 8) | r; }

// Bounding box of the pixels of one colour: x0, y0, x1, y1 (inclusive).
std::array<int, 4> boxOf(const std::vector<std::uint32_t>& f, int w, std::uint32_t colour)
{
    std::array<int, 4> box{1 << 30, 1 << 30, -1, -1};
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i] == colour) {
            const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    return box;
}

}  // namespace

TEST(FramePostProcess, EffectsOnSmallFrames)
{
    GameClock clock;
    SceneData none;
    std::vector<std::uint32_t> f{rgb(0x37, 0x8f, 0xff), rgb(1, 2, 3)};
    postProcessFrame(clock, f.data(), 2, 1, none);
    EXPECT_EQ(f[0], rgb(0x37, 0x8f, 0xff));

    SceneData q;
    q.color_quantize = true;
    postProcessFrame(clock, f.data(), 2, 1, q);
    EXPECT_EQ(f[0], rgb(0x30, 0x88, 0xf8));

    // 6 wide: a 4-pixel block and a 2-pixel block, each pulled half-way to its mean.
    SceneData b;
    b.jpeg_blocks = true;
    std::vector<std::uint32_t> row{rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(100, 0, 0), rgb(10, 0, 0), rgb(20, 0, 0)};
    postProcessFrame(clock, row.data(), 6, 1, b);
    EXPECT_EQ(row[0], rgb(12, 0, 0));   // mean 25
    EXPECT_EQ(row[3], rgb(62, 0, 0));
    EXPECT_EQ(row[4], rgb(12, 0, 0));   // mean 15
    EXPECT_EQ(row[5], rgb(17, 0, 0));

    SceneData s;
    s.scanlines = true;
    std::vector<std::uint32_t> col{rgb(80, 160, 255), rgb(80, 160, 255)};
    postProcessFrame(clock, col.data(), 1, 2, s);
    EXPECT_EQ(col[0], rgb(70, 140, 223));
    EXPECT_EQ(col[1], rgb(80, 160, 255));

    SceneData n;
    n.noise = true;
    std::vector<std::uint32_t> grey(64, rgb(128, 128, 128));
    postProcessFrame(clock, grey.data(), 8, 8, n);
    for (std::uint32_t p : grey) {
        const int r = int(p & 0xff);
        EXPECT_NEAR(r, 128, 6);
        EXPECT_EQ(p, rgb(std::uint32_t(r), std::uint32_t(r), std::uint32_t(r)));
    }
}

TEST(FramePostProcess, TimestampTextAndPlacement)
{
    GameClock clock;
    clock.hour = 9;
    clock.minute = 5;
    clock.date = "1999-11-08";
    EXPECT_EQ(overlayText(clock, "CAM %HH:%mm:%SS"), "CAM 09:05:00");
    EXPECT_EQ(overlayText(clock, "%DD/%MM/%YYYY %DD"), "08/11/1999 08");
    clock.date = "1999-11-8";
    EXPECT_EQ(overlayText(clock, "%YYYY-%MM"), "%YYYY-%MM");

    SceneData scene;
    scene.timestamp = true;
    scene.label = "8";
    for (auto [h, k, top] : {std::array<int, 3>{360, 2, 346}, {120, 1, 113}}) {
        std::vector<std::uint32_t> f(std::size_t(200) * std::size_t(h), rgb(255, 255, 255));
        postProcessFrame(clock, f.data(), 200, h, scene);
        const auto amber = boxOf(f, 200, 0xff00ccffu);
        EXPECT_EQ(amber[0], 2 * k) << h;
        EXPECT_EQ(amber[1], top) << h;
        EXPECT_EQ(amber[2], 2 * k + 3 * k - 1) << h;
        EXPECT_EQ(amber[3], top + 5 * k - 1) << h;
        const auto black = boxOf(f, 200, 0xff000000u);
        EXPECT_EQ(black[1], top - 1) << h;
        EXPECT_EQ(black[3], top + 5 * k) << h;
    }
    // Lower case has no glyphs: nothing is drawn, not even the outline.
    scene.label = "cam";
    std::vector<std::uint32_t> f(std::size_t(64) * 64, rgb(255, 255, 255));
    postProcessFrame(clock, f.data(), 64, 64, scene);
    EXPECT_EQ(f, std::vector<std::uint32_t>(std::size_t(64) * 64, rgb(255, 255, 255)));
    // Text running off the frame is clipped.
    drawOverlayText(f.data(), 64, 64, 60, 62, "8888", 0xff0000ffu, 3);
    EXPECT_EQ(f[std::size_t(63) * 64 + 63], 0xff0000ffu);
}
