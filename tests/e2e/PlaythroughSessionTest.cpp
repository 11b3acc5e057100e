// The shipped story played through under Xvfb (see playthrough_session.sh):
// three nights from the title screen with the mouse and keyboard, every
// step one the game has shown; the second night shut down too early once and
// told what is still open; the globe and the landing drawn; the save holds
// the story's flags, the third day and dates from the player's own play;
// and `--day 2` and `--day 3` start cleanly. No script fails anywhere.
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
#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/KorvelTheme.h"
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
    // `firstNight` is added to the first night's script.
    fs::path install(const std::string& firstNight = "")
    {
        const fs::path scripts = fs::path(std::getenv("VH_SOURCE_DIR")) / "assets/scripts";
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::recursive_directory_iterator(scripts)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = fs::relative(entry.path(), scripts).string();
            std::string text = e2e::readFile(entry.path());
            if (name == "common.wren") text += "\nWebcam.setProfile(true)\n";
            if (name == "days/day1.wren") text += firstNight;
            files.emplace_back(name, text);
        }
        return e2e::installWithScripts(data / "install", files);
    }
    // Runs one phase; returns its log.
    std::string play(const std::string& phase, int seconds, const std::string& firstNight = "")
    {
        std::ofstream(data / "phase") << phase;
        const fs::path log = data / ("game-" + phase + ".log");
        if (game.empty()) game = install(firstNight);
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

    // A feed's picture in a shot: how many of its pixels are lit, in how
    // many colours, and how many are car red. A placeholder box is black.
    struct FeedLook {
        int lit = 0, red = 0;
        std::size_t colours = 0;
    };
    static FeedLook feed(const e2e::Image& img, int x0, int y0, int x1, int y1)
    {
        FeedLook look;
        if (img.w != 800) return look;
        std::set<std::uint32_t> seen;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const std::uint32_t p = e2e::pixelAt(img, x, y);
                const int r = p & 0xff, g = (p >> 8) & 0xff, b = (p >> 16) & 0xff;
                look.lit += r + g + b > 150;
                look.red += r > 20 && r > 3 * g + 2 && r > 3 * b + 2; // the dark red car
                seen.insert(p);
            }
        look.colours = seen.size();
        return look;
    }
    // The garage feed in the camera page (CAM01, top left of the bank).
    static FeedLook garageFeed(const e2e::Image& img) { return feed(img, 78, 190, 228, 295); }

    fs::path data, game;
};

TEST_F(PlaythroughSession, ThreeNightsFromTheTitleScreen)
{
    const std::string log = play("play", 400);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fs::exists(data / "Vornhaven" / "script_error.log"));

    // Nights 1 and 2 wind down on the desktop (its status bar's line), with
    // the reminder's balloon, before the machine goes down.
    for (const char* name : {"play-3", "play-7"}) {
        const e2e::Image night = shot(name);
        ASSERT_EQ(night.w, 800) << name;
        EXPECT_EQ(e2e::colourCount(night, 0, 13, 799, 13, KorvelPalette::Accent), 800) << name;
    }
    EXPECT_NE(log.find("[nightowl] Balloon: Camera 3 is back and written down."), std::string::npos);
    EXPECT_NE(log.find("[nightowl] Balloon: Input 4 is written down somewhere"), std::string::npos);
    // The night shut down too early starts again at its own time and says
    // what is still open.
    EXPECT_NE(log.find("[script] night 2 starts again at 22:15"), std::string::npos) << log;
    EXPECT_NE(log.find("[nightowl] Balloon: Your shift is not signed off yet."), std::string::npos);
    const e2e::Image end = shot("play-10");
    ASSERT_EQ(end.w, 800);
    EXPECT_EQ(e2e::pixelAt(end, 5, 5), 0xff000000u);
    int lit = 0; // "It is now safe to turn off your computer." under the picture
    for (int y = 375; y <= 395; ++y)
        for (int x = 280; x <= 520; ++x) lit += e2e::pixelAt(end, x, y) != 0xff000000u;
    EXPECT_GT(lit, 100);
    // The multiplexer's view fills the terminal; leaving it gives the terminal back.
    EXPECT_NE(shot("play-5").pixels, shot("play-6").pixels);

    // The feeds, rendered (a good part lit, in many shades, unlike a
    // placeholder): the garage with its cars on the first night and none on
    // the third (the story hides them), the Earth from orbit and the landing.
    const FeedLook first = garageFeed(shot("play-1")), third = garageFeed(shot("play-8"));
    const FeedLook earth = feed(shot("play-2"), 236, 140, 556, 380);
    const FeedLook landing = feed(shot("play-9"), 45, 187, 365, 427);
    for (const FeedLook& look : {first, third, earth, landing}) {
        EXPECT_GT(look.lit, 500);
        EXPECT_GT(look.colours, 100u);
    }
    EXPECT_GT(first.red, 300);
    EXPECT_LT(third.red, 20);

    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    EXPECT_EQ(db.getGameState("current_day", ""), "3");
    EXPECT_EQ(db.getGameState("session", ""), "3");
    for (const char* flag : {"read_handover", "posted_camera3", "rebooted_cam3", "saw_cam4", "posted_cam4",
                             "read_vance", "rebooted_cam4"})
        EXPECT_EQ(db.getRegistry("PlayerActions", flag, ""), "true") << flag;
    EXPECT_EQ(db.getRegistry("Story", "ended", ""), "true");
    EXPECT_EQ(db.getGameState("clock_date", ""), "1999-11-10");
    EXPECT_NE(log.find("Gate passed [flag:saw_cam4], delivered: day3_vance"), std::string::npos) << log;
    // What was still open, in the desk's mail.
    bool open = false;
    for (const auto& m : db.getDeliveredMail())
        if (m.id == "night2_open") {
            open = true;
            EXPECT_NE(m.body.find("muxview"), std::string::npos) << m.body;
            EXPECT_NE(m.body.find("NIGHTWATCH"), std::string::npos) << m.body;
        }
    EXPECT_TRUE(open);
    // Times from the player's own play: the reboot in the next morning's
    // report, the reply dated when it was posted.
    const std::string rebooted = db.getRegistry("Story", "cam3_rebooted_at", "");
    ASSERT_EQ(rebooted.size(), 5u);
    bool report = false;
    for (const auto& m : db.getDeliveredMail())
        if (m.id == "day2_monitor") {
            report = true;
            EXPECT_NE(m.body.find("(rebooted from desk " + rebooted + ")"), std::string::npos) << m.body;
        }
    EXPECT_TRUE(report);
    bool reply = false;
    for (const auto& p : db.getForumPostsForThread("ls_camera3"))
        if (p.author == "deskbird") {
            reply = true;
            EXPECT_GE(p.posted_at, "1999-11-08 22:40");
            EXPECT_LT(p.posted_at, "1999-11-09 06:00");
        }
    EXPECT_TRUE(reply);
}

// The first night passes midnight: the status bar and the camera page show
// the next day's date.
TEST_F(PlaythroughSession, TheDateTurnsAtMidnight)
{
    const std::string log = play("midnight", 170,
                                 "\nimport \"game\" for Terminal\n"
                                 "Game.setClock(23, 59)\n"
                                 "Terminal.register(\"clockstop\") {|args|\n"
                                 "  Game.setClockRate(0)\n"
                                 "  Game.log(\"clock stopped at %(Game.date()) %(Game.time())\")\n"
                                 "  return \"stopped\"\n"
                                 "}\n");
    ASSERT_FALSE(HasFailure());
    const std::size_t at = log.find("[script] clock stopped at ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string stopped = log.substr(at + 26, 16);
    EXPECT_EQ(stopped.substr(0, 11), "1999-11-09 ") << stopped;
    // The camera page was made after the clock stopped, with its date.
    const std::string page = "camera page: Tuesday " + stopped.substr(0, 10) + ", " + stopped.substr(11, 5);
    EXPECT_NE(log.find(page, at), std::string::npos) << page << "\n" << log;

    // The status bar's date, drawn as the bar draws it, against the shot.
    KorvelTheme theme;
    ResourceManager resources;
    const ThemeFonts& fonts = theme.fonts();
    resources.loadUiFonts(fonts.regularPath.c_str(), fonts.size, fonts.boldPath.c_str(), fonts.size);
    Font* font = resources.regularFont;
    ASSERT_TRUE(font && font->loaded);
    const e2e::Image bar = shot("midnight-1");
    ASSERT_EQ(bar.w, 800);
    auto wrongPixels = [&](const char* date) {
        Framebuffer fb;
        constexpr Pixel Ink = 0xff123456u;
        const int ty = (13 - (font->ascent - font->descent)) / 2;
        font->drawText(fb, 794 - font->measureText(date), ty, date, Ink);
        int ink = 0, wrong = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = 500; x < 800; ++x)
                if (fb.pixelAt(x, y) == Ink) {
                    ++ink;
                    wrong += e2e::pixelAt(bar, x, y) != KorvelPalette::Border;
                }
        EXPECT_GT(ink, 40) << date;
        return wrong;
    };
    EXPECT_EQ(wrongPixels("TUE 09 NOV 1999"), 0);
    EXPECT_GT(wrongPixels("MON 08 NOV 1999"), 0);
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
