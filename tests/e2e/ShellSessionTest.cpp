// The game's desktop under Xvfb: `vornhaven --dev` continues a prepared save
// whose clock is about to pass 01:00, delivers its waiting mail, shows the
// status bar and the NightOwl reminder, and saves on the way out (see
// shell_session.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "SessionSupport.h"
#include "core/KorvelPalette.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

using e2e::Image;
using e2e::pixelAt;

int countColour(const Image& img, int x0, int x1, int y0, int y1, std::uint32_t colour)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += pixelAt(img, x, y) == colour;
    return n;
}

} // namespace

TEST(ShellSession, DevStartShowsStatusBarDeliversMailAndRemindsAtNight)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const fs::path game = e2e::gamePath();
    ASSERT_TRUE(fs::exists(game)) << game;

    const fs::path data = e2e::freshDataFolder("vh-shell-session");
    const std::string savePath = e2e::savePathIn(data);
    {
        // A game at 23:29 whose clock runs a minute per second, with one
        // letter waiting for day 1.
        SaveDatabase db;
        ASSERT_TRUE(db.open(savePath));
        db.setGameState("session", "1");
        db.setGameState("current_day", "1");
        db.setGameState("clock_hour", "23");
        db.setGameState("clock_minute", "29");
        db.setGameState("clock_rate", "60.000000");
        db.setGameState("clock_date", "2001-03-04");
        SaveDatabase::MailRow mail;
        mail.id = "welcome";
        mail.folder_id = "inbox";
        mail.subject = "Welcome aboard";
        mail.date = "2001-03-04 00:30";
        db.insertMail(mail);
    }

    const int status = e2e::runXvfbSession("e2e/shell_session.sh", game.string(), data, data / "game.log", 120);
    const std::string log = e2e::readFile(data / "game.log");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    ASSERT_EQ(WEXITSTATUS(status), 0) << log;

    EXPECT_NE(log.find("[save] Loaded save: " + savePath), std::string::npos) << log;
    EXPECT_NE(log.find("[dev] Skipped title/boot. save=continue"), std::string::npos) << log;
    EXPECT_NE(log.find("[mail] Gate passed [], delivered: welcome (Welcome aboard)\n"), std::string::npos) << log;
    // The first night's reminder, naming what is still open.
    EXPECT_NE(log.find("[nightowl] Fired reminder for 23:30\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[nightowl] Balloon: It is 23:30. Your shift is not signed off. Still open: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[save] Game saved\n"), std::string::npos) << log;

    fs::path raw;
    for (const auto& e : fs::directory_iterator(data / "Vornhaven" / "screenshots"))
        if (e.path().filename().string().ends_with("_raw.png")) raw = e.path();
    ASSERT_FALSE(raw.empty());
    const Image shot = e2e::load(raw);
    ASSERT_EQ(shot.w, 800);
    ASSERT_EQ(shot.h, 600);
    // The status bar: its face, its bottom line, the system's name at the
    // left and the date in its own colour at the right.
    EXPECT_EQ(pixelAt(shot, 300, 1), 0xff1e0e13u);
    EXPECT_EQ(countColour(shot, 0, 799, 13, 13, KorvelPalette::Accent), 800);
    EXPECT_GT(countColour(shot, 6, 110, 0, 12, KorvelPalette::Accent), 30);
    EXPECT_GT(countColour(shot, 680, 794, 0, 12, KorvelPalette::Border), 30);
    EXPECT_GT(countColour(shot, 560, 700, 0, 12, KorvelPalette::Accent), 30);  // ONLINE, time

    // The save left behind holds what happened.
    SaveDatabase db;
    ASSERT_TRUE(db.open(savePath));
    EXPECT_EQ(db.getGameState("nightowl_fired", ""), "23:30");
    EXPECT_EQ(db.getGameState("clock_date", ""), "2001-03-04");
    EXPECT_EQ(db.getGameState("clock_rate", ""), "60.000000");
    EXPECT_GE(std::atoi(db.getGameState("clock_minute", "0").c_str()) + (db.getGameState("clock_hour", "") == "0" ? 60 : 0), 30);
    // The prepared mail, beside what the day's scripts sent.
    const auto delivered = db.getDeliveredMail();
    EXPECT_TRUE(std::any_of(delivered.begin(), delivered.end(), [](const auto& m) { return m.id == "welcome"; }));
    db.close();

    fs::remove_all(data);
}
