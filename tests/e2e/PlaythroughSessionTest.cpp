// The shipped story played through under Xvfb (see playthrough_session.sh):
// three nights from the title screen with the mouse and keyboard, every
// step one the game has shown, as a player who takes the story's advice;
// camera 3 seen going quiet; the second night shut down too early once and
// pointed at the desk's mail of what is still open; each new night's first mail pointed at once the
// machine has started up, and the pointer gone once the mail is opened;
// each night's last action and its answer seen,
// then its farewell over the windows as the player left them, then the
// shutdown; the globe and the landing drawn; the third night ended by
// shutting down, and, in a second run from `--day 3`, by rebooting camera 4;
// after either end the desk says it is closed. The save holds the story's
// flags, the third day and dates from the player's own play; `--day 2` and
// `--day 3` start cleanly, pointing at their mail. No script fails anywhere, and every balloon the
// story shows fits in it.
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
#include "apps/TerminalApp.h"
#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/KorvelTheme.h"
#include "shell/Taskbar.h"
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
        return e2e::installShippedScripts(data / "install", [&](const std::string& name, std::string text) {
            if (name == "common.wren") text += "\nWebcam.setProfile(true)\n";
            if (name == "days/day1.wren") text += firstNight;
            return text;
        });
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
    // Grey pixels (snow) in camera 3's cell of the camera page.
    static int snow(const e2e::Image& img)
    {
        int grey = 0;
        for (int y = 335; y <= 445; ++y)
            for (int x = 78; x <= 228; ++x) {
                const std::uint32_t p = e2e::pixelAt(img, x, y);
                const int r = p & 0xff, g = (p >> 8) & 0xff, b = (p >> 16) & 0xff;
                grey += r == g && g == b && r > 30;
            }
        return grey;
    }
    // The balloon's fill above the tray (the balloons of the story are at
    // least three lines high), and the desktop's status bar line, which no
    // window covers.
    static void expectFarewellOnDesktop(const e2e::Image& img, const std::string& name)
    {
        ASSERT_EQ(img.w, 800) << name;
        EXPECT_GT(e2e::colourCount(img, 540, 510, 795, 560, 0xffe1ffffu), 6000) << name;
        EXPECT_EQ(e2e::colourCount(img, 0, 13, 799, 13, KorvelPalette::Accent), 800) << name;
    }
    // "It is now safe to turn off your computer." under the picture.
    static void expectShutdownScreen(const e2e::Image& img, const std::string& name)
    {
        ASSERT_EQ(img.w, 800) << name;
        EXPECT_EQ(e2e::pixelAt(img, 5, 5), 0xff000000u) << name;
        int lit = 0;
        for (int y = 375; y <= 395; ++y)
            for (int x = 280; x <= 520; ++x) lit += e2e::pixelAt(img, x, y) != 0xff000000u;
        EXPECT_GT(lit, 100) << name;
    }
    // The shot with that number was taken after the first line holding
    // `before` and before the first line holding `after`.
    static void expectShotBetween(const std::string& log, int shot, const std::string& before,
                                  const std::string& after)
    {
        std::size_t at = 0;
        for (int n = 0; n < shot; ++n) {
            at = log.find("_raw.png\n", at + 1);
            ASSERT_NE(at, std::string::npos) << shot;
        }
        EXPECT_LT(log.find(before), at) << shot << " after " << before;
        EXPECT_GT(log.find(after), at) << shot << " before " << after;
    }
    // The desktop pointing at MAIL: the balloon over the tray, and MAIL's
    // button, flashing, the taskbar's only one.
    static void expectPointingAtMail(const e2e::Image& img, const std::string& name)
    {
        ASSERT_EQ(img.w, 800) << name;
        EXPECT_GT(e2e::colourCount(img, 540, 510, 795, 560, 0xffe1ffffu), 6000) << name;
        const std::uint32_t bar = e2e::pixelAt(img, 400, 586);
        EXPECT_LT(e2e::colourCount(img, 60, 578, 140, 594, bar), 81 * 17 / 2) << name; // MAIL's button
        EXPECT_EQ(e2e::colourCount(img, 150, 578, 500, 594, bar), 351 * 17) << name;   // and no other
    }
    // The words that point at a night's first mail.
    static std::string pointer(const std::string& subject)
    {
        return "[nightowl] Balloon: Marguerite Vance has mailed you: \"" + subject + "\". Read it in MAIL, on the taskbar.";
    }
    // Every balloon of the log is wrapped into no more lines than its
    // height was made for (lines that do not fit are not drawn).
    static void expectBalloonsWhole(const std::string& log)
    {
        ResourceManager resources;
        Font* font = e2e::uiFonts(resources);
        ASSERT_TRUE(font && font->loaded);
        const std::string tag = "[nightowl] Balloon: ";
        int balloons = 0;
        for (std::size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
            const std::size_t start = at + tag.size();
            const std::string text = log.substr(start, log.find('\n', start) - start);
            const int width = font->measureText(text.c_str());
            const std::size_t estimate = width <= 244 ? 1 : static_cast<std::size_t>((width + 243) / 244);
            EXPECT_LE(Taskbar::wrapBalloonText(*font, text, std::min(width, 244)).size(), estimate) << text;
            ++balloons;
        }
        EXPECT_GE(balloons, 3);
    }

    fs::path data, game;
};

TEST_F(PlaythroughSession, ThreeNightsFromTheTitleScreen)
{
    const std::string log = play("play", 560);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fs::exists(data / "Vornhaven" / "script_error.log"));
    expectBalloonsWhole(log);

    // Once the machine has started up, the desktop points at the night's
    // first step: the balloon over the tray names Marguerite's mail, and
    // MAIL is the taskbar's one button, which the session clicks. Once the
    // mail is open the balloon has gone: none over the camera page. The
    // next nights point at their mail too.
    const std::size_t pointed = log.find(pointer("Your first night"));
    ASSERT_NE(pointed, std::string::npos) << log;
    EXPECT_LT(log.find("[steam] timeline mode: 1"), pointed);
    expectShotBetween(log, 1, "Balloon: Marguerite Vance", "desk: read_handover");
    expectPointingAtMail(shot("play-1"), "play-1");
    EXPECT_LT(e2e::colourCount(shot("play-2"), 540, 510, 795, 560, 0xffe1ffffu), 100);
    EXPECT_LT(log.find("day 2 begins"), log.find(pointer("About last night"))) << log;
    EXPECT_LT(log.find("day 3 begins"), log.find(pointer("About L."))) << log;

    // Camera 3 goes quiet while the camera page is up: snow in its cell,
    // and the balloon names the reboot.
    EXPECT_LT(snow(shot("play-2")), 2000);
    EXPECT_GT(snow(shot("play-3")), 8000);
    EXPECT_NE(log.find("[nightowl] Balloon: Camera 3 (Hall B) has gone quiet. Reboot it from the TERMINAL: "
                       "camctl reboot 3"),
              std::string::npos);
    // Each night: the last action's result in view, then the farewell over
    // the taskbar, then the machine goes down.
    expectShotBetween(log, 5, "grey porter answered", "night 1 winds down");
    expectShotBetween(log, 6, "night 1 winds down", "[shutdown] windingDown=1");
    expectShotBetween(log, 11, "multiplex answered", "night 2 winds down");
    expectShotBetween(log, 12, "night 2 winds down", "day 3 begins");
    expectShotBetween(log, 15, "night 3 winds down", "Balloon: The night desk is closed");
    // The windows stay as the player has them in the wind-down: the thread
    // with the night's answer is still on the screen (on the first night 50
    // seconds into the wind-down, nearly a minute after the answer came; on
    // the second 7 seconds in), as it was when the answer came, and the last
    // night's windows stand behind its last words;
    // the middle of the screen is not the wallpaper of the closed desk's
    // fresh desktop.
    auto middle = [](const e2e::Image& img) {
        std::vector<std::uint32_t> out;
        for (int y = 200; y < 400; y += 4)
            for (int x = 300; x < 500; x += 4) out.push_back(img.w == 800 ? e2e::pixelAt(img, x, y) : 0);
        return out;
    };
    const auto wallpaper = middle(shot("play-18"));
    for (const char* name : {"play-6", "play-12", "play-15"}) {
        expectFarewellOnDesktop(shot(name), name);
        EXPECT_NE(middle(shot(name)), wallpaper) << name;
    }
    EXPECT_EQ(middle(shot("play-6")), middle(shot("play-5")));
    EXPECT_EQ(middle(shot("play-12")), middle(shot("play-11")));
    EXPECT_NE(log.find("[nightowl] Balloon: Camera 3 is back and written down."), std::string::npos);
    EXPECT_NE(log.find("[nightowl] Balloon: Input 4 is written down somewhere"), std::string::npos);
    // The night shut down too early starts again at its own time and points
    // at the desk's mail of what is still open as the nights point at their
    // first mail; the balloon goes once that mail is read.
    EXPECT_NE(log.find("[script] night 2 starts again at 22:15"), std::string::npos) << log;
    EXPECT_NE(log.find("[nightowl] Balloon: Your shift is not signed off yet."), std::string::npos);
    expectPointingAtMail(shot("play-7"), "play-7");
    EXPECT_LT(e2e::colourCount(shot("play-8"), 540, 510, 795, 560, 0xffe1ffffu), 100);
    // The multiplexer's view fills the terminal; leaving it gives the terminal back.
    EXPECT_NE(shot("play-9").pixels, shot("play-10").pixels);
    // The third night, shut down as the letter says: the story's end, said
    // before the shutdown screen, with word that the story is over; Power On
    // shows the closed desk, no night.
    const std::size_t home = log.find("[nightowl] Balloon: You shut the desk down and go home.");
    ASSERT_NE(home, std::string::npos) << log;
    EXPECT_LT(log.find("The story is over. New Game starts it again.", home), log.find("windingDown=1\n", home));
    // The terminal opened during the last words refuses the other ending:
    // its refusal on the screen, which was not there before.
    {
        ResourceManager resources;
        Font* font = resources.getFont(TerminalApp::FontPath, 0.0f);
        ASSERT_TRUE(font && font->loaded);
        EXPECT_TRUE(e2e::showsText(shot("play-16"), *font, "camctl: the desk is shutting down. You are going home;"));
        EXPECT_FALSE(e2e::showsText(shot("play-15"), *font, "camctl: the desk is shutting down."));
    }
    expectShutdownScreen(shot("play-17"), "play-17");
    const std::size_t closed = log.find("[nightowl] Balloon: The night desk is closed: you went home");
    EXPECT_NE(closed, std::string::npos) << log;
    EXPECT_EQ(log.find("night 3 starts again"), std::string::npos);
    expectFarewellOnDesktop(shot("play-18"), "play-18");

    // The feeds, rendered (a good part lit, in many shades, unlike a
    // placeholder): the garage with its cars on the first night and none on
    // the third (the story hides them), the Earth from orbit and the landing.
    const FeedLook first = garageFeed(shot("play-2")), third = garageFeed(shot("play-13"));
    const FeedLook earth = feed(shot("play-4"), 236, 140, 556, 380);
    const FeedLook landing = feed(shot("play-14"), 45, 187, 365, 427);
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
                             "read_vance"})
        EXPECT_EQ(db.getRegistry("PlayerActions", flag, ""), "true") << flag;
    EXPECT_EQ(db.getRegistry("PlayerActions", "rebooted_cam4", ""), "");
    EXPECT_EQ(db.getRegistry("Story", "cam_log", "").find("CAM04 rebooted"), std::string::npos);
    EXPECT_EQ(db.getRegistry("Story", "ended", ""), "true");
    EXPECT_EQ(db.getRegistry("Story", "ending", ""), "home");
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
    // Times from the player's own play: the drop and the reboot in the next
    // morning's report, the reply dated when it was posted.
    const std::string lost = db.getRegistry("Story", "cam3_lost", "");
    const std::string rebooted = db.getRegistry("Story", "cam3_rebooted_at", "");
    ASSERT_EQ(rebooted.size(), 5u);
    bool report = false;
    for (const auto& m : db.getDeliveredMail())
        if (m.id == "day2_monitor") {
            report = true;
            EXPECT_NE(m.body.find("signal lost " + lost + ", restored " + rebooted), std::string::npos) << m.body;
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

// The third night's other way out, from `--day 3`: camera 4 rebooted.
// Marguerite's letter stays on top while input 4 comes up (nothing opens
// over it); the reboot's output is seen, then the last words on the desktop
// with the handover note, which opens and is read before the shutdown
// screen; after Power On the desk is closed and its camera page logs the
// reboot, once: a second reboot after the ending is refused.
TEST_F(PlaythroughSession, ThirdNightRebootEndsTheStoryToo)
{
    const std::string log = play("reboot", 240);
    ASSERT_FALSE(HasFailure());
    expectBalloonsWhole(log);
    // The letter as input 4 comes up: MAIL is the taskbar's only button (no
    // window was opened over it), and the balloon says that DAVAZED's home
    // page is now the camera page; later the terminal's button stands
    // beside it.
    expectShotBetween(log, 1, "motion on the landing", "night 3 is done");
    EXPECT_NE(log.find("[nightowl] Balloon: MX-16: input 4 is up again. CAM04: motion on the top landing. "
                       "DAVAZED's home page is now the building cameras."),
              std::string::npos) << log;
    auto onlyOneButton = [](const e2e::Image& img) {
        const std::uint32_t bar = e2e::pixelAt(img, 400, 586);
        return e2e::colourCount(img, 150, 578, 740, 594, bar) == 591 * 17;
    };
    ASSERT_EQ(shot("reboot-1").w, 800);
    EXPECT_TRUE(onlyOneButton(shot("reboot-1")));
    EXPECT_FALSE(onlyOneButton(shot("reboot-3")));
    expectShotBetween(log, 2, "night 3 is done", "night 3 winds down");
    expectShotBetween(log, 3, "night 3 winds down", "[shutdown] windingDown=1");
    expectShotBetween(log, 4, "night 3 winds down", "[shutdown] windingDown=1");
    expectFarewellOnDesktop(shot("reboot-3"), "reboot-3");
    EXPECT_NE(shot("reboot-4").pixels, shot("reboot-3").pixels); // the note, opened
    expectShutdownScreen(shot("reboot-5"), "reboot-5");
    const std::size_t words = log.find("[nightowl] Balloon: CAM04 is back.");
    ASSERT_NE(words, std::string::npos) << log;
    EXPECT_LT(log.find("The story is over. New Game starts it again.", words), log.find("windingDown=1\n", words));
    const std::size_t closed = log.find("[nightowl] Balloon: The night desk is closed: you rebooted CAM04");
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_NE(log.find("camera page:", closed), std::string::npos) << log;
    EXPECT_EQ(log.find("night 3 starts again"), std::string::npos);

    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    EXPECT_EQ(db.getRegistry("Story", "ending", ""), "operator");
    EXPECT_EQ(db.getGameState("session", ""), "3");
    // Rebooted once: the second reboot was refused.
    const std::string events = db.getRegistry("Story", "cam_log", "");
    const std::size_t rebooted = events.find("CAM04 rebooted from the desk");
    EXPECT_NE(rebooted, std::string::npos) << events;
    EXPECT_EQ(events.find("CAM04 rebooted from the desk", rebooted + 1), std::string::npos) << events;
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
    ResourceManager resources;
    Font* font = e2e::uiFonts(resources);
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

// `--day 2` and `--day 3` start cleanly, each pointing at its first mail as
// the first night does; on night 2 the multiplexer's view
// shows input 4 come up and input 3 go to snow on that view alone, which
// the camera log writes down with camera 3 still recording.
TEST_F(PlaythroughSession, LaterDaysStartCleanly)
{
    for (const char* phase : {"day2", "day3"}) {
        const std::string log = play(phase, 90);
        EXPECT_NE(log.find(pointer(std::string(phase) == "day2" ? "About last night" : "About L.")), std::string::npos)
            << log;
        expectPointingAtMail(shot(std::string(phase) + "-1"), phase);
        SaveDatabase db;
        ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
        EXPECT_EQ(db.getGameState("current_day", ""), std::string(1, phase[3]));
        if (std::string(phase) != "day2") continue;
        EXPECT_LT(log.find("desk: saw_cam4"), log.find("muxview: input 3 to snow while input 4 is up")) << log;
        EXPECT_NE(shot("day2-2").pixels, shot("day2-1").pixels);
        const std::string events = db.getRegistry("Story", "cam_log", "");
        EXPECT_NE(events.find("live view: input 3 to snow while 4 is up; CAM03 recording"), std::string::npos)
            << events;
        EXPECT_EQ(events.find("CAM03 signal lost", events.find("input 4 came up")), std::string::npos) << events;
    }
}

} // namespace
