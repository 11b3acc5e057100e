// DAVAZED in the running game (see browser_session.sh): opened from the
// start menu, an address typed, a link followed, Back and Fwd, scrolling by
// wheel and scroll bar, a favorite kept across closing and reopening the
// browser, pages served by the day script's route, and the script's
// terminal command answering in the terminal.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "SessionSupport.h"
#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/AnsiTextWidget.h"
#include "web/HtmlLayout.h"

namespace fs = std::filesystem;

namespace {

using e2e::Image;

const char* kDayScript = R"wren(
import "game" for Game, Web, Terminal

Web.serve("script.test") {|url|
  if (!url.contains("two")) {
    return "<html><body bgcolor=\"#204060\"><font size=7><a href=\"script.test/two\">NEXT PAGE</a></font></body></html>"
  }
  var lines = ""
  for (i in 1..150) lines = lines + "<p>line %(i) of the second page</p>"
  return "<html><head><title>Second</title></head><body bgcolor=\"#406020\" text=\"#ffffff\">" + lines +
         "</body></html>"
}
Terminal.register("hello") {|args| "hi " + args[1] }
)wren";

// Pixels of a colour in the page area of a browser window at (10, 19).
int pageColour(const Image& img, const char* colour, int left = 40)
{
    return e2e::colourCount(img, left, 80, 740, 560, HtmlLayout::parseColor(colour, 0));
}

bool sameArea(const Image& a, const Image& b, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (e2e::pixelAt(a, x, y) != e2e::pixelAt(b, x, y)) return false;
    return true;
}

// True when the picture of the grid's first row appears anywhere in the shot.
bool findsRow(const Image& img, const Framebuffer& row, int w, int h)
{
    for (int y = 0; y + h <= img.h; ++y)
        for (int x = 0; x + w <= img.w; ++x) {
            bool same = true;
            for (int j = 0; j < h && same; ++j)
                for (int i = 0; i < w && same; ++i) same = e2e::pixelAt(img, x + i, y + j) == row.pixelAt(i, j);
            if (same) return true;
        }
    return false;
}

} // namespace

TEST(BrowserSession, AddressLinksHistoryScrollingFavoritesAndScriptRoutes)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-browser-session");
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", kDayScript}});

    const fs::path log = data / "game.log";
    const int status = e2e::runXvfbSession("e2e/browser_session.sh", game.string(), data, log, 170);
    const std::string text = e2e::readFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    ASSERT_EQ(WEXITSTATUS(status), 0) << text;
    auto shot = [&](int n) { return e2e::load(data / ("browser-" + std::to_string(n) + ".png")); };
    constexpr int Most = 700 * 480 / 2;

    EXPECT_GT(pageColour(shot(1), "#d8d0e8"), Most / 2) << "the home page";
    EXPECT_GT(pageColour(shot(2), "#204060"), Most) << "the typed address, served by the script";
    const Image second = shot(3);
    EXPECT_GT(pageColour(second, "#406020"), Most) << "the link";
    EXPECT_GT(pageColour(shot(4), "#204060"), Most) << "Back";
    const Image forward = shot(5);
    EXPECT_TRUE(sameArea(second, forward, 40, 80, 740, 560)) << "Fwd";
    const Image wheel = shot(6);
    EXPECT_FALSE(sameArea(forward, wheel, 40, 80, 700, 560)) << "the wheel did not scroll";
    const Image bar = shot(7);
    EXPECT_FALSE(sameArea(wheel, bar, 40, 80, 700, 560)) << "the scroll bar did not scroll";
    EXPECT_GT(pageColour(bar, "#406020"), Most);
    EXPECT_GT(pageColour(shot(8), "#d8d0e8"), Most / 2) << "the reopened browser's home page";
    const Image favorite = shot(9);
    EXPECT_GT(pageColour(favorite, "#406020", 215), Most * 3 / 4) << "the favorite";
    EXPECT_EQ(e2e::colourCount(favorite, 40, 140, 200, 500, HtmlLayout::parseColor("#406020", 0)), 0)
        << "the favorites pane";

    // The terminal's answer, drawn by the same grid here.
    Font bios;
    ASSERT_TRUE(bios.load("assets/fonts/Bm437_IBM_BIOS.bdf", 0.0f));
    AnsiTextWidget grid(&bios, 80, 25);
    grid.write("hi e2e");
    Framebuffer fb;
    fb.pushRegion(0, 0, 80 * grid.cellWidth, 25 * grid.cellHeight);
    grid.draw(fb);
    fb.popRegion();
    EXPECT_TRUE(findsRow(shot(10), fb, 6 * grid.cellWidth, grid.cellHeight)) << "no answer of the script's command";

    if (!::testing::Test::HasFailure()) fs::remove_all(data);
}
