// The applications under Xvfb, opened the way a player opens them (see
// apps_session.sh): a picture from a folder window in the image viewer,
// zoomed; CALC, TERMINAL and VIRADO from the start menu. The screenshots are
// compared with the read-out and the grid drawn by the same widgets here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "SessionSupport.h"
#include "support/PngBytes.h"
#include "apps/CalcDisplay.h"
#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/KorvelTheme.h"
#include "gui/AnsiTextWidget.h"
#include "state/SaveDatabase.h"
#include "state/VirtualFS.h"

namespace fs = std::filesystem;

namespace {

using e2e::Image;
using e2e::pixelAt;

constexpr std::uint32_t kPicture = 0xff2080e0;

// Pixels of a rectangle that differ between a screenshot and a framebuffer.
int differences(const Image& img, const Framebuffer& fb, const Rect& r)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += pixelAt(img, x, y) != fb.pixelAt(x, y);
    return n;
}

bool sameArea(const Image& a, const Image& b, const Rect& r)
{
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (pixelAt(a, x, y) != pixelAt(b, x, y)) return false;
    return true;
}

TEST(AppsSession, ViewerCalculatorTerminalAndPlayerFromTheDesktop)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const fs::path game = e2e::gamePath();
    ASSERT_TRUE(fs::exists(game)) << game;
    const fs::path data = e2e::freshDataFolder("vh-apps-session");
    const std::string savePath = e2e::savePathIn(data);
    {
        SaveDatabase db;
        ASSERT_TRUE(db.open(savePath));
        db.setGameState("session", "1");
        db.setGameState("current_day", "1");
        VirtualFS tree;
        tree.setDatabase(&db);
        tree.load();
        ASSERT_TRUE(tree.writeFile("Pictures/cam.png", testpng::solid(100, 50, kPicture)));
    }

    const int status = e2e::runXvfbSession("e2e/apps_session.sh", game.string(), data, data / "game.log", 150);
    const std::string log = e2e::readFile(data / "game.log");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    ASSERT_EQ(WEXITSTATUS(status), 0) << log;
    auto shot = [&](int n) { return e2e::load(data / ("apps-" + std::to_string(n) + ".png")); };

    // The viewer's view: client (55, 59), 400 x 350. Fitted, the picture is
    // 396 x 198; one step in makes it larger than the view is high.
    const Image fitted = shot(1);
    ASSERT_EQ(fitted.w, 800);
    const int before = e2e::colourCount(fitted, 55, 59, 454, 408, kPicture);
    EXPECT_NEAR(before, 396 * 198, 2000);
    EXPECT_GT(e2e::colourCount(shot(2), 55, 59, 454, 408, kPicture), before * 5 / 4);

    // CALC's read-out at client (6, 6) of the window at (54, 63).
    KorvelTheme theme;
    Font ui;
    ASSERT_TRUE(ui.load(theme.fonts().regularPath.c_str(), theme.fonts().size));
    {
        Framebuffer fb;
        CalcDisplay readout;
        readout.theme = &theme;
        readout.font = &ui;
        readout.bounds = Rect{83, 70, 150, 24};
        readout.text = "4";
        fb.pushRegion(83, 70, 150, 24);
        readout.draw(fb);
        fb.popRegion();
        EXPECT_EQ(differences(shot(3), fb, readout.bounds), 0) << "12/4+1= does not read 4";
    }

    // The terminal's grid at (102, 89): the output line is row 6.
    {
        Font bios;
        ASSERT_TRUE(bios.load("assets/fonts/Bm437_IBM_BIOS.bdf", 0.0f));
        AnsiTextWidget grid(&bios, 80, 25);
        grid.write("hello vornhaven\r\n");
        const int ch = grid.cellHeight;
        Framebuffer fb;
        fb.pushRegion(102, 89 + 6 * ch, 80 * grid.cellWidth, 25 * ch);
        grid.draw(fb);
        fb.popRegion();
        EXPECT_EQ(differences(shot(4), fb, Rect{102, 89 + 6 * ch, 80 * grid.cellWidth, ch}), 0);
    }

    // VIRADO's client area at (545, 478): the time box and the title box.
    const Rect time{549, 483, 40, 14};
    const Rect title{620, 483, 170, 14};
    EXPECT_FALSE(sameArea(shot(5), shot(6), time)) << "the time did not advance";
    EXPECT_TRUE(sameArea(shot(7), shot(8), time)) << "the time ran while paused";
    EXPECT_FALSE(sameArea(shot(8), shot(9), title)) << "next did not change the track";

    fs::remove_all(data);
}

}  // namespace
