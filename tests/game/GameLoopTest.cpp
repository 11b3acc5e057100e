#include "game/GameLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/GLTestContext.h"
#include "game/CrtDisplay.h"
#include "core/Font.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/WindowManager.h"
#include "apps/TerminalApp.h"
#include "script/ScriptEngine.h"
#include "gui/AppManager.h"
#include "game/GameFlow.h"
#include "game/LaunchOptions.h"
#include "shell/PauseScreen.h"
#include "shell/ShellFixture.h"
#include "shell/Shell.h"
#include "shell/ShutdownScreen.h"
#include "shell/TitleScreen.h"
#include "state/GameClock.h"
#include "support/DiskFaults.h"
#include "web/ContentScheduler.h"
#include "webcam/SceneRenderer.h"

namespace fs = std::filesystem;

namespace {

SDL_Event keyDown(SDL_Keycode sym)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return e;
}

SDL_Event motion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

} // namespace

// The systems of the main loop over a per-user folder of their own, which
// is removed afterwards.
struct LoopRig {
    explicit LoopRig(SDL_Window* window, const std::string& name)
        : data(fs::temp_directory_path() / (name + "-" + std::to_string(getpid())))
    {
        const char* oldXdg = std::getenv("XDG_DATA_HOME");
        hadXdg = oldXdg != nullptr;
        if (oldXdg) savedXdg = oldXdg;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        shell.scriptEngine = &scripts;
        systems.window = window;
        systems.windowManager = &wm;
        systems.clock = &clock;
        systems.shell = &shell;
        systems.scripts = &scripts;
        systems.scenes = &scenes;
        systems.display = &display;
    }
    ~LoopRig()
    {
        display.destroy();
        fs::remove_all(data);
        if (hadXdg)
            setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    fs::path data;
    bool hadXdg = false;
    std::string savedXdg;
    CrtDisplay display;
    KorvelTheme theme;
    ResourceManager resources;
    Font font;
    WindowManager wm{font, font, resources, theme};
    GameClock clock;
    Shell shell{wm, resources, clock};
    ScriptEngine scripts{shell};
    SceneRenderer scenes{clock};
    GameLoop::Systems systems;
};

class GameLoopTest : public GLTestContext {};

TEST_F(GameLoopTest, GlobalKeysPointerMappingAndQuit)
{
    LoopRig rig(window, "vh-loop");
    ASSERT_TRUE(rig.display.init());
    const fs::path& data = rig.data;
    CrtDisplay& display = rig.display;
    WindowManager& wm = rig.wm;
    {
        GameLoop loop(rig.systems);
        EXPECT_EQ(wm.framebuffer, &loop.framebuffer);
        EXPECT_TRUE(wm.present);

        // Before the first present the viewport is empty: motion keeps the
        // stored position.
        loop.handleEvent(motion(10, 10));
        EXPECT_EQ(loop.mouseX, 400);
        EXPECT_EQ(loop.mouseY, 300);

        loop.runFrame(); // first frame: full repaint, cursor drawn, presented
        EXPECT_EQ(display.viewport, (Rect{100, 0, 800, 600}));
        EXPECT_EQ(loop.framebuffer.pixelAt(400, 300), 0xff000000u); // arrow tip
        EXPECT_EQ(loop.framebuffer.pixelAt(401, 302), 0xffffffffu);

        // A point over the left bar maps to the nearest edge pixel.
        loop.handleEvent(motion(50, 120));
        EXPECT_EQ(loop.mouseX, 0);
        EXPECT_EQ(loop.mouseY, 120);

        loop.handleEvent(keyDown(SDLK_F9));
        EXPECT_FALSE(display.crtEnabled);
        loop.handleEvent(keyDown(SDLK_F10));
        EXPECT_TRUE(loop.screenshotRequested);
        loop.runFrame();
        EXPECT_FALSE(loop.screenshotRequested);
        int files = 0;
        for (const auto& e : fs::directory_iterator(data / "Vornhaven" / "screenshots")) files += e.is_regular_file();
        EXPECT_EQ(files, 2);
        EXPECT_EQ(loop.framebuffer.pixelAt(0, 120), 0xff000000u); // cursor moved to the edge

        EXPECT_TRUE(loop.running);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        loop.handleEvent(quit);
        EXPECT_FALSE(loop.running);
    }
}

TEST_F(GameLoopTest, EscapeGoesToTheFullScreenTextModeOfTheFocusedTerminal)
{
    LoopRig rig(window, "vh-loop-tui");
    ASSERT_TRUE(rig.display.init());
    Shell& shell = rig.shell;
    ScriptEngine& scripts = rig.scripts;
    ASSERT_TRUE(shell.initNewGame(0));
    {
        GameLoop loop(rig.systems);
        auto pauseShown = [&shell] {
            for (const auto& app : shell.appManager().apps)
                if (dynamic_cast<PauseScreen*>(app.get()) && !app->closed) return true;
            return false;
        };
        TerminalApp::launch(shell.appManager(), rig.resources, &scripts);
        ASSERT_TRUE(scripts.runSource("import \"game\" for Terminal, Registry\n"
                                      "Terminal.enterTUI(Fn.new {|key, mods|\n"
                                      "  Registry.set(\"T\", \"key\", key)\n"
                                      "  if (key == \"escape\") Terminal.exitTUI()\n"
                                      "}, Fn.new {|dt| })"))
            << scripts.errorText;
        ASSERT_TRUE(scripts.fullScreenOpen());
        loop.handleEvent(keyDown(SDLK_ESCAPE));
        EXPECT_EQ(shell.registry.get("T", "key", ""), "escape");
        EXPECT_FALSE(scripts.fullScreenOpen());
        EXPECT_FALSE(pauseShown());

        // Back at the prompt, Escape pauses again.
        loop.handleEvent(keyDown(SDLK_ESCAPE));
        EXPECT_TRUE(pauseShown());
        shell.appManager().closeAll();
    }
}

// Game time (the clock, the script timers, the mail gates) runs only while a
// day is open, and stands still under the pause screen until Resume.
TEST_F(GameLoopTest, GameTimeStandsStillWithoutADayAndUnderThePauseScreen)
{
    LoopRig systems(window, "vh-loop-pause");
    ASSERT_TRUE(systems.display.init());
    GameClock& clock = systems.clock;
    Shell& shell = systems.shell;
    GameLoop loop(systems.systems);
    auto frames = [&](int n, std::uint32_t ms) {
        for (int i = 0; i < n; ++i) {
            SDL_Delay(ms);
            loop.runFrame();
        }
    };
    frames(3, 20);
    EXPECT_EQ(clock.elapsedSeconds, 0.0); // no day open: no clock

    ASSERT_TRUE(shell.initNewGame(0));
    clock.setRate(60.f);
    shelltest::addMail(*shell.database, "waiting");
    ASSERT_TRUE(systems.scripts.runSource("import \"game\" for Game, Registry\n"
                                          "Game.after(0.05) { Registry.set(\"Trace\", \"timer\", \"fired\") }\n"));
    loop.handleEvent(keyDown(SDLK_ESCAPE));
    ASSERT_TRUE(loop.paused());
    frames(2, 600); // past a gate check's second
    EXPECT_EQ(clock.elapsedSeconds, 0.0);
    EXPECT_EQ(clock.minute, 0);
    EXPECT_EQ(shell.registry.get("Trace", "timer", ""), "");
    EXPECT_EQ(shell.mailStore.findMessage("waiting"), nullptr);

    loop.handleEvent(keyDown(SDLK_ESCAPE)); // Escape on the pause screen resumes
    EXPECT_FALSE(loop.paused());
    const std::uint64_t resumed = SDL_GetTicks64();
    frames(4, 30);
    const double ran = double(SDL_GetTicks64() - resumed) / 1000.0;
    EXPECT_GT(clock.elapsedSeconds, 0.05);
    // From where it stood, not from the pause: no more than the frames since
    // Resume took, however slow a busy machine made them (the pause itself
    // lasted 1.2 s).
    EXPECT_LE(clock.elapsedSeconds, ran + 0.1);
    EXPECT_EQ(shell.registry.get("Trace", "timer", ""), "fired");
    EXPECT_NE(shell.mailStore.findMessage("waiting"), nullptr);
}

// Game time stands still on the shutdown screen too: a night that goes on
// after Power On goes on from the clock of its Shut Down, however long the
// screen was up. Shown with the shipped story, for a night whose work was
// done and for one whose start again a full disk refuses.
TEST_F(GameLoopTest, GameTimeStandsStillOnTheShutdownScreen)
{
    LoopRig rig(window, "vh-loop-shutdown");
    ASSERT_TRUE(rig.display.init());
    GameClock& clock = rig.clock;
    Shell& shell = rig.shell;
    ScriptEngine& scripts = rig.scripts;
    FullDisk disk(fs::path(Shell::savePath(0)).parent_path().string(), 16 << 20);
    ContentScheduler scheduler{&shell.registry, &clock};
    LaunchOptions options;
    GameFlow flow{shell, scripts, scheduler, rig.resources, options};
    scripts.contentScheduler = &scheduler;
    flow.install();
    rig.systems.scheduler = &scheduler;
    GameLoop loop(rig.systems);
    auto frames = [&](int n, std::uint32_t ms) {
        for (int i = 0; i < n; ++i) {
            SDL_Delay(ms);
            loop.runFrame();
        }
    };
    const struct {
        const char* what;
        bool fullDisk;
    } cases[] = {{"the night's work done", false}, {"a full disk refuses the start again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fullDisk && !disk.mounted()) continue;
        disk.unfill();
        flow.showTitleScreen();
        flow.onTitleChoice(TitleScreen::NewGame);
        ASSERT_TRUE(shell.gameTimeRuns()) << scripts.errorText;
        clock.setRate(60.f);
        frames(2, 20);
        if (c.fullDisk) {
            ASSERT_TRUE(shell.database->checkpoint());
            disk.fill();
        } else {
            for (const char* flag : {"rebooted_cam3", "posted_camera3"}) shell.registry.set("PlayerActions", flag, "true");
            frames(2, 20);
            ASSERT_TRUE(shell.database->nightDone());
            ASSERT_FALSE(shell.windingDown);
        }
        shell.shutdownHandler(Shell::ShutDown);
        ASSERT_TRUE(shell.sessionEnded);
        const double shutDown = clock.elapsedSeconds;
        const std::string shutDownAt = clock.timeText();
        EXPECT_FALSE(shell.gameTimeRuns());
        frames(2, 600);
        EXPECT_EQ(clock.elapsedSeconds, shutDown);

        testing::internal::CaptureStderr();
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(clock.elapsedSeconds, shutDown);
        EXPECT_EQ(clock.timeText(), shutDownAt);
        if (c.fullDisk) {
            EXPECT_NE(log.find("[script] night 1 goes on at " + shutDownAt + "\n"), std::string::npos) << log;
        }
        EXPECT_TRUE(shell.gameTimeRuns());
        frames(2, 20);
        EXPECT_GT(clock.elapsedSeconds, shutDown);
    }
    disk.unfill();
    flow.showTitleScreen();
    EXPECT_EQ(scripts.errorText, "");
}

// A frame whose repaint drew the same picture again uploads and presents
// nothing; a changed picture, a lost window picture or a screenshot does.
TEST_F(GameLoopTest, AnUnchangedPictureIsNeitherUploadedNorPresentedAgain)
{
    LoopRig rig(window, "vh-loop-still");
    ASSERT_TRUE(rig.display.init());
    GameLoop loop(rig.systems);
    loop.runFrame();
    EXPECT_TRUE(rig.display.pictureShown);
    rig.wm.invalidateAll();   // repainted, the same pixels
    loop.runFrame();
    EXPECT_TRUE(rig.display.pictureShown);   // an upload would have cleared it until the present
    rig.display.pictureShown = false;        // tells whether this frame presents
    rig.wm.invalidateAll();
    loop.runFrame();
    EXPECT_TRUE(rig.display.pictureShown);   // presented: the window had lost it

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    loop.handleEvent(exposed);
    EXPECT_FALSE(rig.display.pictureShown);
    loop.runFrame();
    EXPECT_TRUE(rig.display.pictureShown);

    loop.handleEvent(motion(300, 100));   // the cursor moves: a new picture
    const std::vector<Pixel> before = rig.display.uploaded;
    loop.runFrame();
    EXPECT_TRUE(rig.display.uploaded != before);
}
