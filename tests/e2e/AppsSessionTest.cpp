// The applications under Xvfb, opened the way a player opens them (see
// apps_session.sh): a picture from a folder window in the image viewer,
// zoomed; CALC, TERMINAL and VIRADO from the start menu; MAIL with unread
// mail, shown from its flashing taskbar button; a feed shown from the
// terminal and its full-screen text mode left with Escape. The screenshots are compared with the read-out and the grid
// drawn by the same widgets here, the save with what the session did.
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
#include "core/KorvelPalette.h"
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

// Pixels that are not black in the rectangle with inclusive corners.
int lit(const Image& img, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += (pixelAt(img, x, y) & 0xffffffu) != 0;
    return n;
}

// Where the n-th line holding the text starts in the log (npos when none).
std::size_t nthLine(const std::string& log, const std::string& text, int n)
{
    std::size_t at = 0;
    for (; n > 0; --n) {
        at = log.find(text, at);
        if (at == std::string::npos) return at;
        if (n > 1) at += text.size();
    }
    return at;
}

bool sameArea(const Image& a, const Image& b, const Rect& r)
{
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (pixelAt(a, x, y) != pixelAt(b, x, y)) return false;
    return true;
}

// The day's script: an unread letter, the feed "earth" (a scene file loaded
// on its first request) shown from the terminal, a command that notes it was
// typed, and a full-screen text mode that Escape leaves.
constexpr const char* kDayScript = R"(import "game" for Game, Mail, Registry, Terminal, Webcam
Webcam.setProfile(true)
Mail.send("desk@korvel.works", "operator", "Waiting", "A letter nobody has opened.")
Terminal.register("view") {|args|
  Terminal.showImage("earth")
  return "shown"
}
Terminal.register("mark") {|args|
  Registry.set("E2E", "typed", "after the view")
  Game.log("mark typed")
  return "marked"
}
Terminal.register("tui") {|args|
  Terminal.enterTUI(Fn.new {|key, mods|
    if (key == "escape") {
      Registry.set("E2E", "escape", "text mode")
      Terminal.exitTUI()
      Game.log("text mode left by escape")
    }
  }, Fn.new {|dt| })
  return ""
}
)";

TEST(AppsSession, ViewerCalculatorTerminalAndPlayerFromTheDesktop)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-apps-session");
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", kDayScript}});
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

    const int status = e2e::runXvfbSession("e2e/apps_session.sh", game.string(), data, data / "game.log", 240);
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

    // MAIL from the start menu with unread mail: no window in sight, its
    // taskbar button (the sixth) not the active one. A click on the button:
    // the window active (its caption tab in the accent colour), the unread
    // letter listed; a click read it.
    const Image waiting = shot(10);
    const Rect button{487, 577, 76, 19};
    EXPECT_EQ(lit(waiting, 372, 130, 420, 142), 0) << "a mail window is shown";
    EXPECT_EQ(e2e::colourCount(waiting, button.x, button.y, button.x + button.w - 1, button.y + button.h - 1,
                               KorvelPalette::AccentDark),
              0)
        << "MAIL is active";
    const Image mail = shot(11);
    EXPECT_GT(e2e::colourCount(mail, button.x, button.y, button.x + button.w - 1, button.y + button.h - 1,
                               KorvelPalette::AccentDark),
              1000)
        << "no active MAIL button";
    EXPECT_GT(e2e::colourCount(mail, 123, 230, 128, 280, KorvelPalette::Accent), 200) << "MAIL is not active";
    EXPECT_GT(lit(mail, 372, 130, 420, 142), 20) << "no letter listed";

    // The viewer over the second terminal: while the feed loads (when the
    // shot came before its first frame), the black placeholder; then the
    // frame; the terminal's last lines ("$ view", "shown", "$ mark",
    // "marked") stay in sight and the typed command reached it.
    const Rect view{400, 235, 380, 280};
    const std::size_t shotAt = nthLine(log, "_raw.png", 12);
    const std::size_t renderedAt = log.find("(earth) complete");
    ASSERT_NE(renderedAt, std::string::npos);
    if (shotAt < renderedAt) EXPECT_EQ(lit(shot(12), view.x, view.y, view.x + view.w, view.y + view.h), 0);
    const Image feed = shot(13);
    EXPECT_GT(lit(feed, view.x, view.y, view.x + view.w, view.y + view.h), view.w * view.h / 2) << "no frame";
    EXPECT_GT(lit(feed, 146, 170, 300, 215), 100) << "the terminal's last lines are covered";
    EXPECT_EQ(log.find("[viewer] Refused"), std::string::npos);

    // Escape left the text mode without the pause screen; the second one
    // paused.
    EXPECT_EQ(e2e::colourCount(shot(14), 0, 13, 799, 13, KorvelPalette::Accent), 800) << "paused";
    EXPECT_EQ(e2e::colourCount(shot(15), 0, 13, 799, 13, KorvelPalette::Accent), 0) << "not paused";

    {
        SaveDatabase db;
        ASSERT_TRUE(db.open(savePath));
        EXPECT_EQ(db.getRegistry("E2E", "typed", ""), "after the view");
        EXPECT_EQ(db.getRegistry("E2E", "escape", ""), "text mode");
        bool read = false;
        for (const SaveDatabase::MailRow& row : db.getDeliveredMail()) read |= row.subject == "Waiting" && row.read;
        EXPECT_TRUE(read) << "the letter was not read";
    }

    if (!HasFailure() && !std::getenv("VH_KEEP")) fs::remove_all(data);
}

}  // namespace
