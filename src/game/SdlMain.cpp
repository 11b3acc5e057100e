// The program's entry: reads the command line, opens SDL, the window and the
// GL context, builds every long-lived object in a fixed order, runs the main
// loop and tears everything down in a fixed order.

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/AudioMixer.h"
#include "game/CrtDisplay.h"
#include "core/GLFunctions.h"
#include "game/GameFlow.h"
#include "game/GameLoop.h"
#include "game/GameWindow.h"
#include "gui/KorvelTheme.h"
#include "game/LaunchOptions.h"
#include "core/ResourceManager.h"
#include "core/SteamHooks.h"
#include "gui/AppManager.h"
#include "gui/WindowManager.h"
#include "script/ScriptEngine.h"
#include "shell/Shell.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "webcam/SceneRenderer.h"
#include "webcam/WebcamScenes.h"

namespace {

// Changes to the executable's folder when an "assets" folder lies there, so
// that the relative asset paths resolve wherever the program was started.
void enterExecutableFolder()
{
    char* base = SDL_GetBasePath();
    if (!base) return;
    const std::string dir = base;
    SDL_free(base);
    struct stat st {};
    if (stat((dir + "assets").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (chdir(dir.c_str()) != 0) std::fprintf(stderr, "cannot enter %s\n", dir.c_str());
    }
}

} // namespace

int SDL_main(int argc, char* argv[])
{
    if (!steamInit()) return 0;
    const LaunchOptions options = parseLaunchOptions(argc, argv);
    enterExecutableFolder();

    GameWindow gameWindow;
    if (!gameWindow.open(SDL_INIT_AUDIO)) return 1;
    SDL_Window* window = gameWindow.window;
    std::fprintf(stderr, "GL version: %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::fprintf(stderr, "GLSL version: %s\n",
                 reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));

    CrtDisplay display(true);
    if (!display.init()) {
        display.destroy();
        gameWindow.close();
        return 1;
    }
    AudioMixer::instance().open(); // without a device the game runs silent

    KorvelTheme theme;
    ResourceManager resources;
    const ThemeFonts& fonts = theme.fonts();
    resources.loadUiFonts(fonts.regularPath.c_str(), fonts.size, fonts.boldPath.c_str(), fonts.size);
    if (!fonts.smallPath.empty()) resources.loadSmallFont(fonts.smallPath.c_str(), fonts.smallSize);
    if (!fonts.extraPath.empty()) resources.loadExtraFont(fonts.extraPath.c_str(), fonts.extraSize);

    GameClock clock;
    WindowManager windowManager(*resources.boldFont, *resources.regularFont, resources, theme);
    Shell shell(windowManager, resources, clock);
    ScriptEngine scripts(shell);
    shell.scriptEngine = &scripts;
    ContentScheduler scheduler(&shell.registry, &clock);
    scripts.contentScheduler = &scheduler;
    auto scenes = std::make_unique<SceneRenderer>(clock);
    setupWebcamScenes(*scenes, window);

    GameLoop::Systems systems;
    systems.window = window;
    systems.windowManager = &windowManager;
    systems.clock = &clock;
    systems.shell = &shell;
    systems.scripts = &scripts;
    systems.scenes = scenes.get();
    systems.scheduler = &scheduler;
    systems.display = &display;
    GameLoop loop(systems);
    // SIGTERM and a closed window become SDL_QUIT: a script that runs long
    // is stopped when one is waiting, and the loop ends without another frame.
    scripts.quitRequested = [&loop] {
        SDL_PumpEvents();
        if (SDL_HasEvent(SDL_QUIT) != SDL_TRUE) return false;
        loop.running = false;
        return true;
    };

    // The game's course: the title screen, or the developer start at the
    // desktop; the flow installs the shell's shutdown handler.
    GameFlow flow(shell, scripts, scheduler, resources, options);
    flow.install();
    if (options.dev)
        flow.developerStart();
    else
        flow.showTitleScreen();

    if (!flow.keepRunning) loop.running = false;
    loop.run();
    shell.saveGame();

    display.destroy();
    AudioMixer::instance().close();
    steamShutdown();
    scenes.reset(); // its GL objects go while the context still exists
    gameWindow.close();
    return 0;
}
