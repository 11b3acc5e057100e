// The first night as the shipped scripts run it, under Xvfb (see
// night_session.sh), with its clock ten minutes a second: left alone, it
// reminds the player of what is still open, camera 3's reboot among it,
// every half hour; quit from the pause screen and continued, it goes on
// where it was left, with no delivered mail dated after the clock. Played
// from the balloons alone, no mail opened, it says what is left and ends.
// Shut down early and powered on, it starts again from its start.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/wait.h>

#include "SessionSupport.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

class NightSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
        ASSERT_TRUE(fs::exists(e2e::gamePath()));
        data = e2e::freshDataFolder("vh-night-session");
        game = e2e::installShippedScripts(data / "install", [](const std::string& name, std::string text) {
            return name == "days/day1.wren" ? text + "\nGame.setClockRate(600)\n" : text;
        });
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(data);
    }
    // Runs one phase; returns the log of its (first) run.
    std::string play(const std::string& phase, int seconds)
    {
        std::ofstream(data / "phase") << phase;
        const fs::path log = data / ("game-" + phase + ".log");
        const int status = e2e::runXvfbSession("e2e/night_session.sh", game.string(), data, log, seconds);
        const std::string text = e2e::readFile(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << phase << "\n" << text << e2e::readFile(data / "game-continue.log");
        return text;
    }
    static std::string clockOf(const SaveDatabase& db)
    {
        auto two = [](const std::string& n) { return n.size() < 2 ? "0" + n : n; };
        return db.getGameState("clock_date", "") + " " + two(db.getGameState("clock_hour", "")) + ":" +
               two(db.getGameState("clock_minute", ""));
    }

    fs::path data, game;
};

TEST_F(NightSession, ANightLeftAloneRemindsOfCameraThreesReboot)
{
    const std::string log = play("alone", 150);
    ASSERT_FALSE(HasFailure());
    const std::string balloon = "[nightowl] Balloon: It is 23:30. Your shift is not signed off. Still open: ";
    const std::size_t at = log.find(balloon);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string text = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(text.find("reboot camera 3 (camctl reboot 3 in the TERMINAL)"), std::string::npos) << text;
    EXPECT_EQ(log.find("starts again"), std::string::npos) << log; // a fresh night, not a replay
    // Reminded again while the work stays open.
    for (const char* later : {"00:00", "00:30"})
        EXPECT_NE(log.find(std::string("[nightowl] Balloon: It is ") + later + ". Your shift is not signed off. "
                           "Still open: reboot camera 3"),
                  std::string::npos) << later << "\n" << log;

    // The balloon stands over the desktop above the tray: its pale face
    // with lines of black text.
    const e2e::Image shot = e2e::load(data / "alone-1.png");
    ASSERT_EQ(shot.w, 800);
    constexpr std::uint32_t Face = 0xffe1ffffu, Ink = 0xff000000u;
    EXPECT_GT(e2e::colourCount(shot, 540, 440, 795, 565, Face), 15000);
    EXPECT_GT(e2e::colourCount(shot, 540, 470, 795, 565, Ink), 800);
}

// A player who follows the balloons and never opens a mail: camera 3's
// drop names the reboot, the reboot names the forum, the next reminder
// names the forum alone, and the post ends the night, its farewell on the
// desktop, then the machine shuts down. (Camera 3 goes quiet a little
// sooner and the clock runs a minute a second, so that the 23:30 reminder
// comes between the reboot and the post.)
TEST_F(NightSession, ANightPlayedFromTheBalloonsAloneEnds)
{
    game = e2e::installShippedScripts(data / "install-balloons", [](const std::string& name, std::string text) {
        if (name != "days/day1.wren") return text;
        const std::string drop = "Night.after(140, \"day1_drop\")";
        const std::size_t at = text.find(drop);
        if (at != std::string::npos) text.replace(at, drop.size(), "Night.after(20, \"day1_drop\")");
        return text + "\nGame.setClockRate(60)\n";
    });
    const std::string log = play("balloons", 240);
    ASSERT_FALSE(HasFailure());
    const std::string reminder = "[nightowl] Balloon: It is 23:30. Your shift is not signed off. Still open: ";
    const std::size_t at = log.find(reminder);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + reminder.size(), log.find('\n', at) - at - reminder.size()),
              "tell The Late Shift about camera 3.");
    EXPECT_LT(log.find("desk: rebooted_cam3"), at);
    EXPECT_LT(at, log.find("night 1 is done"));
    EXPECT_NE(log.find("[nightowl] Balloon: Camera 3 is back and written down."), std::string::npos) << log;
    EXPECT_NE(log.find("[shutdown] windingDown=1"), std::string::npos) << log;

    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    EXPECT_EQ(db.getRegistry("PlayerActions", "read_handover", ""), "");
    EXPECT_EQ(db.getRegistry("PlayerActions", "posted_camera3", ""), "true");
    EXPECT_EQ(db.getGameState("session", ""), "2");
    int unread = 0;
    for (const auto& m : db.getDeliveredMail())
        if (m.id == "day1_handover" || m.id == "day1_report") unread += !m.read;
    EXPECT_EQ(unread, 2); // Marguerite's mail and the monitor's, never opened

    // The reminder and then the farewell stand over the tray.
    constexpr std::uint32_t Face = 0xffe1ffffu;
    for (const char* name : {"balloons-1.png", "balloons-2.png"}) {
        const e2e::Image shot = e2e::load(data / name);
        ASSERT_EQ(shot.w, 800) << name;
        EXPECT_GT(e2e::colourCount(shot, 540, 510, 795, 560, Face), 6000) << name;
    }
}

// Camera 3 lost and not rebooted, the machine shut down and powered on:
// the night starts again from its start, and nothing of the first try is
// left in MAIL, on the camera page or in the save.
TEST_F(NightSession, ANightShutDownEarlyStartsAgainWithNothingOfTheFirstTry)
{
    game = e2e::installShippedScripts(data / "install-again", [](const std::string& name, std::string text) {
        return name == "days/day1.wren" ? text + "\nGame.setClockRate(60)\n" : text;
    });
    const std::string log = play("again", 180);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(log.find("[save] Night 1 starts again from its start"), std::string::npos) << log;
    const std::size_t again = log.find("night 1 starts again");
    ASSERT_NE(again, std::string::npos);
    EXPECT_EQ(log.find("camera 3 goes quiet", again), std::string::npos) << log;

    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    EXPECT_EQ(db.getRegistry("Story", "cam_log", ""), "");
    EXPECT_EQ(db.getRegistry("Story", "cam3_lost", ""), "");
    EXPECT_EQ(db.getRegistry("PlayerActions", "read_handover", ""), "");
    const std::string now = clockOf(db);
    for (const auto& m : db.getDeliveredMail()) {
        EXPECT_NE(m.id, "day1_report");
        EXPECT_LE(m.date, now) << m.subject;
        if (m.id == "day1_handover") {
            EXPECT_FALSE(m.read);
        }
    }

    // The camera page says camera 3 is lost (in red) in the first try, and
    // nothing red in the new one; MAIL shows its window with the new try's
    // inbox: the desk's mail and the handover unread again (bold), nothing
    // of the first try's monitor report.
    auto reds = [](const e2e::Image& shot) {
        int n = 0;
        for (int y = 0; y < 560; ++y)
            for (int x = 0; x < shot.w; ++x) {
                const std::uint32_t p = e2e::pixelAt(shot, x, y);
                n += (p & 0xff) > 150 && ((p >> 8) & 0xff) < 60 && ((p >> 16) & 0xff) < 60; // 0xAABBGGRR
            }
        return n;
    };
    const e2e::Image lost = e2e::load(data / "again-1.png"), mail = e2e::load(data / "again-2.png"),
                     page = e2e::load(data / "again-3.png");
    ASSERT_EQ(page.w, 800);
    EXPECT_GT(reds(lost), 50);
    EXPECT_EQ(reds(page), 0);
    ASSERT_EQ(mail.w, 800);
    ResourceManager resources;
    Font* regular = e2e::uiFonts(resources);
    Font* bold = resources.boldFont;
    ASSERT_TRUE(regular && regular->loaded && bold && bold->loaded);
    EXPECT_TRUE(e2e::showsText(mail, *bold, "Shift not signed off"));
    EXPECT_TRUE(e2e::showsText(mail, *bold, "Your first night"));
    EXPECT_TRUE(e2e::showsText(mail, *regular, "3 messages, 2 unread"));
    for (Font* font : {regular, bold}) EXPECT_FALSE(e2e::showsText(mail, *font, "Camera 3: signal lost"));
}

TEST_F(NightSession, QuitFromThePauseScreenAndContinueGoesOnWhereItWasLeft)
{
    play("quit", 170);
    ASSERT_FALSE(HasFailure());
    const std::string later = e2e::readFile(data / "game-continue.log");
    EXPECT_NE(later.find("[script] night 1 goes on at "), std::string::npos) << later;
    EXPECT_EQ(later.find("starts again"), std::string::npos) << later;
    EXPECT_EQ(later.find("Fired reminder for 01:00"), std::string::npos) << later; // shown before the quit

    SaveDatabase quit, end;
    ASSERT_TRUE(quit.open((data / "quit.db").string()));
    ASSERT_TRUE(end.open((data / "Vornhaven/saves/save_0.db").string()));
    const std::string left = clockOf(quit), now = clockOf(end);
    EXPECT_GE(left, "1999-11-09 01:00");
    EXPECT_GE(now, left); // the clock did not go back
    std::map<std::string, int> subjects;
    for (const auto& m : end.getDeliveredMail()) {
        EXPECT_LE(m.date, now) << m.subject;
        ++subjects[m.subject];
    }
    for (const auto& m : quit.getDeliveredMail()) EXPECT_EQ(subjects[m.subject], 1) << m.subject; // not sent again
    EXPECT_EQ(e2e::load(data / "quit-1.png").w, 800);
}

} // namespace
