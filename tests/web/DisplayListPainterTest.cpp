#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "web/BrowserImageCache.h"
#include "web/DisplayListPainter.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"

namespace {

constexpr Pixel Bg = 0xff101010;

DrawCommand command(DrawCommand::Kind kind, int x, int y, int w, int h, Pixel color)
{
    DrawCommand c;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.color = color;
    return c;
}

class PainterTest : public ::testing::Test {
protected:
    PainterTest() { fb.clear(Bg); }
    void paint(const std::vector<DrawCommand>& list, int ox = 0, int oy = 0)
    {
        DisplayListPainter::paint(fb, list, ox, oy, 800, 600, &images, offsets);
    }
    Framebuffer fb;
    BrowserImageCache images;
    std::vector<std::int32_t> offsets;
};

TEST_F(PainterTest, DiscsBevelsAndCulling)
{
    paint({command(DrawCommand::Disc, 10, 10, 6, 6, 0xff0000ff)});
    int covered = 0;
    for (int y = 8; y < 20; ++y)
        for (int x = 8; x < 20; ++x)
            if (fb.pixelAt(x, y) == 0xff0000ffu) {
                ++covered;
                EXPECT_TRUE(x >= 10 && x <= 16 && y >= 10 && y <= 16) << x << "," << y;
            }
    EXPECT_EQ(fb.pixelAt(13, 10), 0xff0000ffu);
    EXPECT_EQ(fb.pixelAt(10, 10), Bg);
    EXPECT_GT(covered, 20);

    DrawCommand bevel = command(DrawCommand::Bevel, 100, 100, 10, 8, 0xffffffff);
    bevel.shadeColor = 0xff808080;
    bevel.borderWidth = 2;
    DrawCommand none = command(DrawCommand::Bevel, 200, 100, 10, 8, 0xffffffff);
    none.borderWidth = 0;
    DrawCommand huge = command(DrawCommand::SolidBorder, 300, 100, 10, 8, 0xff00ff00);
    huge.borderWidth = 2000000000;
    paint({bevel, none, huge});
    EXPECT_EQ(fb.pixelAt(100, 100), 0xff808080u);
    EXPECT_EQ(fb.pixelAt(101, 101), 0xff808080u);
    EXPECT_EQ(fb.pixelAt(109, 100), 0xffffffffu); // the bottom/right colour owns that corner
    EXPECT_EQ(fb.pixelAt(108, 106), 0xffffffffu);
    EXPECT_EQ(fb.pixelAt(102, 102), Bg);
    EXPECT_EQ(fb.pixelAt(200, 100), Bg);
    EXPECT_EQ(fb.pixelAt(304, 104), 0xff00ff00u); // filled by its insets, quickly

    // With the page scrolled by 100 (origin -100 + 4), a box at page y 96 of
    // height 10 shows from row 0; the origin moves every command.
    fb.clear(Bg);
    paint({command(DrawCommand::Box, 0, 96, 5, 10, 0xff00ff00), command(DrawCommand::Rule, 10, 200, 5, 2, 0)}, 4, -96);
    EXPECT_EQ(fb.pixelAt(4, 0), 0xff00ff00u);
    EXPECT_EQ(fb.pixelAt(4, 9), 0xff00ff00u);
    EXPECT_EQ(fb.pixelAt(4, 10), Bg);
    EXPECT_EQ(fb.pixelAt(14, 104), 0xff808080u);
    EXPECT_EQ(fb.pixelAt(14, 105), 0xffffffffu);
}

TEST_F(PainterTest, ScaledImagesPaintOnlyTheirVisiblePart)
{
    // A 100 x 50 image whose pixel (x, y) has red x, green y and alpha 128.
    BrowserImage img;
    img.width = 100;
    img.height = 50;
    img.frameCount = 1;
    img.frames.emplace_back(100 * 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) img.frames[0][std::size_t(y * 100 + x)] = 0x80000000u | std::uint32_t(y) << 8 | std::uint32_t(x);
    img.frameDelays.push_back(0);
    images.images.push_back(img);
    images.animationStates.emplace_back();

    DrawCommand half = command(DrawCommand::Image, 0, 0, 50, 25, 0);
    half.imageIndex = 0;
    half.imageWidth = 100;
    half.imageHeight = 50;
    paint({half});
    EXPECT_EQ(fb.pixelAt(3, 2), 0x80000406u); // every second pixel, unblended
    // A 30000 x 30000 scaling far off the screen's top-left paints its
    // visible corner without walking the whole rectangle.
    DrawCommand giant = half;
    giant.x = -20000;
    giant.y = -20000;
    giant.w = 30000;
    giant.h = 30000;
    fb.clear(Bg);
    paint({giant});
    EXPECT_EQ(fb.pixelAt(0, 0), 0x80000000u | std::uint32_t(20000 * 50 / 30000) << 8 | std::uint32_t(20000 * 100 / 30000));

    DrawCommand same = half;
    same.w = 100;
    same.h = 50;
    fb.clear(0xff000000);
    paint({same});
    EXPECT_EQ(fb.pixelAt(0, 0), 0xff000000u); // blended at its own size
    EXPECT_EQ(fb.pixelAt(99, 0) & 0xff, 99u * 128 / 255);

    DrawCommand missing = half;
    missing.imageIndex = -1;
    fb.clear(Bg);
    paint({missing});
    EXPECT_EQ(fb.pixelAt(0, 0), Bg);
}

TEST_F(PainterTest, MarqueesShiftTheirChildrenInsideTheBox)
{
    DrawCommand m = command(DrawCommand::Marquee, 10, 10, 100, 20, 0xff202020);
    m.marqueeIndex = 0;
    m.children.push_back(command(DrawCommand::Box, 0, 0, 10, 10, 0xff0000ff));
    m.children.push_back(command(DrawCommand::Disc, 0, 0, 10, 10, 0xff00ff00));
    paint({m}); // no state for index 0: nothing
    EXPECT_EQ(fb.pixelAt(10, 10), Bg);
    offsets = {30};
    paint({m});
    EXPECT_EQ(fb.pixelAt(10, 10), 0xff202020u);
    EXPECT_EQ(fb.pixelAt(10 + 100 - 30, 10), 0xff0000ffu);
    EXPECT_EQ(fb.pixelAt(10 + 100 - 30 + 10, 10), 0xff202020u);
    offsets = {5};
    fb.clear(Bg);
    paint({m}); // the child sticks out of the box on the right: clipped
    EXPECT_EQ(fb.pixelAt(10 + 95, 15), 0xff0000ffu);
    EXPECT_EQ(fb.pixelAt(10 + 100, 15), Bg);
}

// The inputs the page fuzzer found interesting are kept under fuzz/corpus/web
// and laid out and painted here, where the sanitizers watch.
TEST(WebFuzzCorpus, RunsClean)
{
    const char* source = std::getenv("VH_SOURCE_DIR");
    const std::filesystem::path dir = std::filesystem::path(source ? source : ".") / "fuzz" / "corpus" / "web";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    ResourceManager resources;
    resources.regularFont = resources.getFont("assets/fonts/OpenSans-Regular.ttf", 12);
    BrowserImageCache images;
    Framebuffer fb;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto root = HtmlParser::parse(bytes.str());
        auto result = HtmlLayout::layout(*root, 560, resources, {}, &images);
        std::vector<std::int32_t> offsets(std::size_t(result.marqueeCount), 37);
        for (const auto& c : result.commands) EXPECT_LT(c.marqueeIndex, result.marqueeCount);
        DisplayListPainter::paint(fb, result.commands, 4, 4, 560, 400, &images, offsets);
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
