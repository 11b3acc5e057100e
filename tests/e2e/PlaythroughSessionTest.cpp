// The shipped story played through under Xvfb (see playthrough_session.sh):
// three nights from the title screen with the mouse and keyboard, each
// ending in its screenshot; the save holds the story's flags and the third
// day; and `--day 2` and `--day 3` start cleanly. No script fails anywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "SessionSupport.h"
#include "core/KorvelPalette.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

class PlaythroughSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
        ASSERT_TRUE(fs::exists(e2e::gamePath()));
        data = e2e::freshDataFolder("vh-playthrough-session");
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(data);
    }
    // The shipped scripts in an installation of their own, with the
    // renderer's profiling switched on: it logs every finished scene, which
    // the session waits for before it looks at the feeds.
    fs::path install()
    {
        const fs::path scripts = fs::path(std::getenv("VH_SOURCE_DIR")) / "assets/scripts";
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::recursive_directory_iterator(scripts)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = fs::relative(entry.path(), scripts).string();
            std::string text = e2e::readFile(entry.path());
            if (name == "common.wren") text += "\nWebcam.setProfile(true)\n";
            files.emplace_back(name, text);
        }
        return e2e::installWithScripts(data / "install", files);
    }
    // Runs one phase; returns its log.
    std::string play(const std::string& phase, int seconds)
    {
        std::ofstream(data / "phase") << phase;
        const fs::path log = data / ("game-" + phase + ".log");
        if (game.empty()) game = install();
        const int status = e2e::runXvfbSession("e2e/playthrough_session.sh", game.string(), data, log, seconds);
        const std::string text = e2e::readFile(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << phase << "\n" << text;
        expectNoScriptError(text);
        return text;
    }
    static void expectNoScriptError(const std::string& log)
    {
        for (const char* bad : {"[wren", "[script] Refused", "[script] Game.launch: unknown", "ScriptEngine: cannot",
                                "FAILED", "[gate] Malformed"})
            EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;
    }
    e2e::Image shot(const std::string& name) { return e2e::load(data / (name + ".png")); }

    // The garage feed's picture in the camera page (CAM01, top left of the
    // bank): how many of its pixels are lit, and how many are car red.
    struct FeedLook {
        int lit = 0, red = 0;
        std::size_t colours = 0;
    };
    static FeedLook garageFeed(const e2e::Image& img)
    {
        FeedLook look;
        if (img.w != 800) return look;
        std::set<std::uint32_t> seen;
        for (int y = 190; y <= 295; ++y)
            for (int x = 78; x <= 228; ++x) {
                const std::uint32_t p = e2e::pixelAt(img, x, y);
                const int r = p & 0xff, g = (p >> 8) & 0xff, b = (p >> 16) & 0xff;
                look.lit += r + g + b > 150;
                look.red += r > 20 && r > 3 * g + 2 && r > 3 * b + 2; // the dark red car
                seen.insert(p);
            }
        look.colours = seen.size();
        return look;
    }

    fs::path data, game;
};

TEST_F(PlaythroughSession, ThreeNightsFromTheTitleScreen)
{
    const std::string log = play("play", 170);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fs::exists(data / "Vornhaven" / "script_error.log"));

    // Each night's end: the desktop (its status bar's line) while the night
    // winds down, and at the very end the shutdown screen.
    for (const char* name : {"play-2", "play-4"}) {
        const e2e::Image night = shot(name);
        ASSERT_EQ(night.w, 800) << name;
        EXPECT_EQ(e2e::colourCount(night, 0, 13, 799, 13, KorvelPalette::Accent), 800) << name;
    }
    const e2e::Image end = shot("play-6");
    ASSERT_EQ(end.w, 800);
    EXPECT_EQ(e2e::pixelAt(end, 5, 5), 0xff000000u);
    int lit = 0; // "It is now safe to turn off your computer." under the picture
    for (int y = 375; y <= 395; ++y)
        for (int x = 280; x <= 520; ++x) lit += e2e::pixelAt(end, x, y) != 0xff000000u;
    EXPECT_GT(lit, 100);
    // The multiplexer's view fills the terminal: it differs from the night's end.
    EXPECT_NE(shot("play-3").pixels, shot("play-4").pixels);

    // The garage feed in the camera page, rendered (a good part of it lit, in
    // many shades, unlike a placeholder): its cars on the first night, none
    // on the third (the story hides them).
    const FeedLook first = garageFeed(shot("play-1")), third = garageFeed(shot("play-5"));
    for (const FeedLook& look : {first, third}) {
        EXPECT_GT(look.lit, 500);
        EXPECT_GT(look.colours, 100u);
    }
    EXPECT_GT(first.red, 300);
    EXPECT_LT(third.red, 20);

    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    EXPECT_EQ(db.getGameState("current_day", ""), "3");
    EXPECT_EQ(db.getGameState("session", ""), "3");
    for (const char* flag : {"read_handover", "posted_camera3", "viewed_cam3", "rebooted_cam3", "saw_cam4",
                             "viewed_cam4", "posted_cam4", "read_vance", "rebooted_cam4"})
        EXPECT_EQ(db.getRegistry("PlayerActions", flag, ""), "true") << flag;
    EXPECT_EQ(db.getRegistry("Story", "ended", ""), "true");
    EXPECT_EQ(db.getGameState("clock_date", ""), "1999-11-10");
    EXPECT_NE(log.find("Gate passed [flag:saw_cam4], delivered: day3_vance"), std::string::npos) << log;
}

TEST_F(PlaythroughSession, LaterDaysStartCleanly)
{
    for (const char* phase : {"day2", "day3"}) {
        play(phase, 90);
        EXPECT_EQ(shot(std::string(phase) + "-1").w, 800) << phase;
        SaveDatabase db;
        ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
        EXPECT_EQ(db.getGameState("current_day", ""), std::string(1, phase[3]));
    }
}

} // namespace
