// The icons the four applications draw in code, registered once each.

#include "AppsFixture.h"
#include "apps/CalculatorApp.h"
#include "apps/ImageViewerApp.h"
#include "apps/MediaPlayerApp.h"
#include "apps/TerminalApp.h"
#include "core/KorvelPalette.h"

namespace {

using AppIconsTest = appstest::AppsFixture;

TEST_F(AppIconsTest, PicturesAndCaching) {
    const struct {
        std::int32_t (*registerIcon)(ResourceManager&);
        bool large;
        int x, y;  // column, row in the small picture
        Pixel colour;
    } cases[] = {
        {CalculatorApp::registerIcon, false, 4, 4, KorvelPalette::Accent},
        {CalculatorApp::registerIcon, false, 7, 5, 0xff000000},
        {CalculatorApp::registerIcon, false, 3, 3, 0},
        {MediaPlayerApp::registerIcon, false, 7, 5, KorvelPalette::Accent},
        {MediaPlayerApp::registerIcon, false, 8, 5, 0},
        {MediaPlayerApp::registerIcon, false, 11, 3, KorvelPalette::Accent},
        {TerminalApp::registerIcon, false, 0, 0, 0xff000000},
        {TerminalApp::registerIcon, false, 12, 11, 0xff55ff55},
        {ImageViewerApp::registerIcon, true, 2, 2, 0xffc06060},
        {ImageViewerApp::registerIcon, true, 10, 4, 0xff40e0f0},
        {ImageViewerApp::registerIcon, true, 7, 7, 0xff509050},
        {ImageViewerApp::registerIcon, true, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const std::int32_t id = c.registerIcon(resources);
        EXPECT_EQ(c.registerIcon(resources), id);
        ASSERT_EQ(resources.smallWidth(id), 16);
        EXPECT_EQ(resources.hasLarge(id), c.large);
        EXPECT_EQ(resources.smallPixels(id)[c.y * 16 + c.x], c.colour) << id << " " << c.x << "," << c.y;
    }
    const std::int32_t viewer = ImageViewerApp::registerIcon(resources);
    EXPECT_EQ(resources.largeWidth(viewer), 32);
    EXPECT_EQ(resources.largePixels(viewer)[20 * 32 + 8], 0xff509050u);  // c >= 28 - r
    EXPECT_EQ(resources.largePixels(viewer)[14 * 32 + 13], 0xfff0c080u);  // sky beside the hill
}

}  // namespace
