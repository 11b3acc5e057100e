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
#include "shell/PauseScreen.h"
#include "shell/Shell.h"
#include "state/GameClock.h"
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

class GameLoopTest : public GLTestContext {};

TEST_F(GameLoopTest, GlobalKeysPointerMappingAndQuit)
{
    const fs::path data = fs::temp_directory_path() / ("vh-loop-" + std::to_string(getpid()));
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    CrtDisplay display;
    ASSERT_TRUE(display.init());
    KorvelTheme theme;
    ResourceManager resources;
    Font font;
    WindowManager wm(font, font, resources, theme);
    GameClock clock;
    Shell shell(wm, resources, clock);
    ScriptEngine scripts(shell);
    SceneRenderer scenes(clock);
    GameLoop::Systems s;
    s.window = window;
    s.windowManager = &wm;
    s.clock = &clock;
    s.shell = &shell;
    s.scripts = &scripts;
    s.scenes = &scenes;
    s.display = &display;
    {
        GameLoop loop(s);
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
    display.destroy();
    fs::remove_all(data);
    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(GameLoopTest, EscapeGoesToTheFullScreenTextModeOfTheFocusedTerminal)
{
    const fs::path data = fs::temp_directory_path() / ("vh-loop-tui-" + std::to_string(getpid()));
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    CrtDisplay display;
    ASSERT_TRUE(display.init());
    KorvelTheme theme;
    ResourceManager resources;
    Font font;
    WindowManager wm(font, font, resources, theme);
    GameClock clock;
    Shell shell(wm, resources, clock);
    ScriptEngine scripts(shell);
    shell.scriptEngine = &scripts;
    SceneRenderer scenes(clock);
    ASSERT_TRUE(shell.initNewGame(0));
    GameLoop::Systems s;
    s.window = window;
    s.windowManager = &wm;
    s.clock = &clock;
    s.shell = &shell;
    s.scripts = &scripts;
    s.scenes = &scenes;
    s.display = &display;
    {
        GameLoop loop(s);
        auto pauseShown = [&shell] {
            for (const auto& app : shell.appManager().apps)
                if (dynamic_cast<PauseScreen*>(app.get()) && !app->closed) return true;
            return false;
        };
        TerminalApp::launch(shell.appManager(), resources, &scripts);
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
    display.destroy();
    fs::remove_all(data);
    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
