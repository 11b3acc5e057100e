// The game's course under Xvfb (see flow_session.sh): the title screen, a new
// game through the boot screen to the desktop, the pause screen holding game
// time, shutting down from the start menu with a second question open, Power
// On into the second day, Exit to Title stopping that day; and a failing day
// script that shows the error screen and returns to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "SessionSupport.h"
#include "core/KorvelPalette.h"
#include "support/DiskFaults.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

using e2e::Image;
using e2e::pixelAt;

int countColour(const Image& img, int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += pixelAt(img, x, y) == colour;
    return n;
}

std::string source(const std::string& name)
{
    return e2e::readFile(fs::path(std::getenv("VH_SOURCE_DIR")) / "assets/scripts" / name);
}

class FlowSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
        ASSERT_TRUE(fs::exists(e2e::gamePath()));
        data = e2e::freshDataFolder("vh-flow-session");
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(data);
    }
    void play(const std::string& phase, const fs::path& game, int seconds = 150)
    {
        std::ofstream(data / "phase") << phase;
        const fs::path log = data / ("game-" + phase + ".log");
        const int status = e2e::runXvfbSession("e2e/flow_session.sh", game.string(), data, log, seconds);
        const std::string text = e2e::readFile(log);
        ASSERT_TRUE(WIFEXITED(status)) << text;
        ASSERT_EQ(WEXITSTATUS(status), 0) << text;
    }
    Image shot(const std::string& name) { return e2e::load(data / (name + ".png")); }
    // The counts the session took while it ran ("name count" lines).
    std::map<std::string, int> marks() const
    {
        std::map<std::string, int> out;
        std::istringstream in(e2e::readFile(data / "marks"));
        std::string name;
        int count = 0;
        while (in >> name >> count) out[name] = count;
        return out;
    }
    std::string savePath() const { return (data / "Vornhaven" / "saves" / "save_0.db").string(); }

    fs::path data;
};

bool hasMail(const SaveDatabase& db, const std::string& id)
{
    const auto mail = db.getDeliveredMail();
    return std::any_of(mail.begin(), mail.end(), [&](const auto& m) { return m.id == id; });
}

TEST_F(FlowSession, TitleNewGamePauseShutdownTheNextDayAndBackToTheTitle)
{
    // The shipped seed and common scripts; a first day that ends at once and
    // whose 12-second timer notes the clock, a second that ticks every second.
    const fs::path game = e2e::installWithScripts(
        data / "install",
        {{"seed.wren", source("seed.wren")},
         {"common.wren", source("common.wren")},
         {"days/day1.wren", "import \"game\" for Mail, Game, Registry\n"
                            "Mail.add(\"flow_day1\", \"inbox\", \"Desk\", \"Night desk\", \"First night\", \"\", "
                            "\"Hello.\", \"\")\n"
                            "Game.setClock(22, 0)\n"
                            "Game.setClockRate(60)\n"
                            "Game.after(12) {\n"
                            "  Registry.set(\"Flow\", \"timer\", Game.time())\n"
                            "  System.print(\"flow timer at %(Game.time())\")\n"
                            "}\n"
                            "Game.advanceSession(\"1999-11-09\", 22, 15)\n"},
         {"days/day2.wren", "import \"game\" for Game, Registry\n"
                            "System.print(\"day 2 begins\")\n"
                            "class Tick {\n"
                            "  static at(n) {\n"
                            "    Game.after(n) {\n"
                            "      Registry.set(\"Flow\", \"tick\", \"%(n)\")\n"
                            "      System.print(\"flow tick %(n)\")\n"
                            "    }\n"
                            "  }\n"
                            "}\n"
                            "for (n in 1..300) Tick.at(n)\n"}});
    ASSERT_NO_FATAL_FAILURE(play("play", game, 240));

    const Image title = shot("play-1");
    ASSERT_EQ(title.w, 800);
    EXPECT_EQ(pixelAt(title, 5, 5), 0xff000000u);
    EXPECT_GT(countColour(title, 300, 375, 500, 410, 0xffffffffu), 30); // "KORVEL/OS"
    EXPECT_EQ(countColour(title, 330, 410, 469, 435, 0xff000000u), 0); // the New Game button

    const Image boot = shot("play-2");
    EXPECT_GT(countColour(boot, 10, 554, 789, 565, KorvelPalette::AccentDark), 0);

    const Image pause = shot("play-3");
    EXPECT_EQ(pixelAt(pause, 5, 300), 0xff000000u);
    EXPECT_GT(countColour(pause, 300, 265, 500, 300, 0xffffffffu), 30); // "PAUSED"

    const Image desk = shot("play-4");
    EXPECT_EQ(countColour(desk, 0, 13, 799, 13, KorvelPalette::Accent), 800); // the status bar's line

    const Image question = shot("play-5");
    EXPECT_GT(countColour(question, 326, 303, 405, 325, KorvelPalette::Border), 0);

    const Image choice = shot("play-6");
    EXPECT_EQ(pixelAt(choice, 5, 5), 0xff000000u);
    EXPECT_GT(countColour(choice, 200, 265, 600, 310, KorvelPalette::Text), 30); // shut down, a new day

    // The second day's desktop shows no question left from the first: the
    // middle looks as on the first day's desktop.
    const Image next = shot("play-7");
    ASSERT_EQ(next.w, 800);
    EXPECT_EQ(countColour(next, 0, 13, 799, 13, KorvelPalette::Accent), 800);
    int differing = 0;
    for (int y = 260; y <= 350; ++y)
        for (int x = 280; x <= 520; ++x) differing += pixelAt(next, x, y) != pixelAt(desk, x, y);
    EXPECT_EQ(differing, 0);

    const Image back = shot("play-8");
    ASSERT_EQ(back.w, 800);
    EXPECT_EQ(pixelAt(back, 5, 5), 0xff000000u);
    EXPECT_GT(countColour(back, 300, 375, 500, 410, 0xffffffffu), 30); // the title, not the desktop

    const std::string log = e2e::readFile(data / "game-play.log");
    EXPECT_NE(log.find("[shutdown] windingDown=0"), std::string::npos) << log;
    auto m = marks();
    EXPECT_EQ(m["timer-before-pause"], 0);
    EXPECT_EQ(m["timer-under-pause"], 0);            // the pause holds the day's timers
    EXPECT_EQ(m["shutdowns-after-stray-click"], 1); // the first day's other question is gone
    EXPECT_GT(m["ticks-at-title"], 0);
    EXPECT_EQ(m["ticks-after-waiting"], m["ticks-at-title"]); // nothing of the day behind the title
    // The timer fired 12 s of game time into the day: the clock stood still
    // under the pause screen as well.
    const auto at = log.find("flow timer at ");
    ASSERT_NE(at, std::string::npos);
    const std::string time = log.substr(at + 14, 5);
    EXPECT_TRUE(time == "22:11" || time == "22:12" || time == "22:13") << time;

    SaveDatabase db;
    ASSERT_TRUE(db.open(savePath()));
    EXPECT_EQ(db.getGameState("current_day", ""), "2");
    EXPECT_EQ(db.getGameState("session", ""), "2");
    EXPECT_TRUE(hasMail(db, "flow_day1"));
    EXPECT_EQ(db.getRegistry("Flow", "timer", ""), time);
    EXPECT_EQ(db.getRegistry("Flow", "tick", ""), std::to_string(m["ticks-at-title"]));
}

// On a disk that fills up and stays full, the failed save is told once, in
// a box among the windows: with it open the start menu opens and its SHUT
// DOWN asks; after the box's OK it does not come back while the periodic
// save goes on failing in the log; the question's "Shut Down" ends the day
// on the shutdown screen, which says that the day could not be saved.
TEST_F(FlowSession, ShutDownIsReachedOnADiskThatStaysFull)
{
    FullDisk disk((data / "Vornhaven" / "saves").string(), 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", source("seed.wren")},
                           {"common.wren", source("common.wren")},
                           {"days/day1.wren", "import \"game\" for Game\n"
                                              "Game.setClock(22, 0)\n"
                                              "Game.setClockRate(60)\n"}});
    ASSERT_NO_FATAL_FAILURE(play("full", game));

    const Image told = shot("full-3");
    const Image menu = shot("full-4");
    const Image question = shot("full-5");
    const Image desk = shot("full-6");
    ASSERT_EQ(told.w, 800);
    ASSERT_EQ(desk.w, 800);
    // The box in the desktop's top left corner; while it is open, the start
    // menu over the desktop beside it, then the question; after its OK the
    // desktop without it.
    const auto boxArea = [&](const Image& a, const Image& b) {
        int differing = 0;
        for (int y = 30; y <= 140; ++y)
            for (int x = 40; x <= 290; ++x) differing += pixelAt(a, x, y) != pixelAt(b, x, y);
        return differing;
    };
    EXPECT_GT(countColour(menu, 2, 336, 146, 574, KorvelPalette::Surface),
              countColour(told, 2, 336, 146, 574, KorvelPalette::Surface) + 3000);
    EXPECT_GT(countColour(question, 326, 303, 405, 325, KorvelPalette::Border), 0);
    for (const Image* open : {&told, &menu, &question}) EXPECT_GT(boxArea(*open, desk), 5000);
    EXPECT_EQ(countColour(desk, 0, 13, 799, 13, KorvelPalette::Accent), 800); // the status bar's line
    EXPECT_GT(countColour(desk, 326, 303, 405, 325, KorvelPalette::Border), 0); // the question waits

    // "The day could not be saved." under "It is now safe to turn off your computer.".
    const Image down = shot("full-7");
    EXPECT_EQ(pixelAt(down, 5, 5), 0xff000000u);
    EXPECT_GT(800 * 24 - countColour(down, 0, 396, 799, 419, 0xff000000u), 0);

    const std::string log = e2e::readFile(data / "game-full.log");
    const auto failed = log.find("[save] Could not save: ");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_EQ(log.find("Game saved", failed), std::string::npos) << log;
    EXPECT_NE(log.find("[shutdown] windingDown=0", failed), std::string::npos) << log;
    EXPECT_GE(marks()["failed-before-shutdown"], 3) << log;
}

// A page opened on a disk that stays full, on a site not visited before:
// its visit is recorded in play though the save refuses it, so the page is
// loaded again once for it, not at every frame, and the log grows by the
// periodic saves' lines alone.
TEST_F(FlowSession, APageOpenedOnAFullDiskIsNotLoadedAgainAndAgain)
{
    FullDisk disk((data / "Vornhaven" / "saves").string(), 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", source("seed.wren")},
                           {"common.wren", source("common.wren")},
                           {"days/day1.wren", "import \"game\" for Game, Web, Registry\n"
                                              "Game.setClock(22, 0)\n"
                                              "Game.setClockRate(60)\n"
                                              "Web.serve(\"fresh.test\") {|url|\n"
                                              "  System.print(\"fresh.test served\")\n"
                                              "  Registry.set(\"Forum\", \"seen_fresh\", \"1\")\n"
                                              "  return \"<html><body><p>Served on a full disk.</p></body></html>\"\n"
                                              "}\n"}});
    ASSERT_NO_FATAL_FAILURE(play("fullpage", game));
    std::map<std::string, int> counts = marks();
    const std::string log = e2e::readFile(data / "game-fullpage.log");
    EXPECT_EQ(counts["served-after-2s"], 2) << "the load and the reload for its visit record\n" << log;
    EXPECT_EQ(counts["served-after-12s"], counts["served-after-2s"]) << log;
    // Ten seconds hold two periodic saves, each one refused commit (the
    // clock with its date and marks, and what is still out of the save).
    EXPECT_LE(counts["failed-after-12s"] - counts["failed-after-2s"], 8) << log;
    // The page in view, its text and nothing over it; no box came back, not
    // even behind it: DAVAZED's is the taskbar's only window button.
    const Image page = shot("fullpage-3");
    ASSERT_EQ(page.w, 800);
    const std::uint32_t paper = pixelAt(page, 700, 500);
    EXPECT_GT(paper & 0xff, 150u);
    EXPECT_EQ(countColour(page, 60, 110, 740, 560, paper), 681 * 451);
    EXPECT_GT(681 * 20 - countColour(page, 60, 88, 740, 107, paper), 100); // "Served on a full disk."
    const std::uint32_t bar = pixelAt(page, 400, 586);
    EXPECT_EQ(countColour(page, 150, 578, 740, 594, bar), 591 * 17);
}

TEST_F(FlowSession, AFailingDayScriptShowsTheErrorScreenThenTheTitle)
{
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", ""},
                           {"common.wren", ""},
                           {"days/day1.wren", "Fiber.abort(\"the coffee machine is on fire\")\n"}});
    play("error", game);

    const Image error = shot("error-2");
    ASSERT_EQ(error.w, 800);
    EXPECT_EQ(pixelAt(error, 5, 5), KorvelPalette::Background);
    EXPECT_GT(countColour(error, 41, 71, 742, 502, KorvelPalette::Surface), 200000); // the text box
    EXPECT_GT(countColour(error, 41, 71, 742, 502, KorvelPalette::Text), 50);        // its lines

    const Image title = shot("error-3");
    EXPECT_EQ(pixelAt(title, 5, 5), 0xff000000u);
    EXPECT_GT(countColour(title, 300, 375, 500, 410, 0xffffffffu), 30);

    const std::string logged = e2e::readFile(data / "Vornhaven" / "script_error.log");
    EXPECT_NE(logged.find("--- assets/scripts/days/day1.wren ---\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("the coffee machine is on fire"), std::string::npos) << logged;
}

} // namespace
