// A stand-alone program for the end-to-end window test: it opens the game's
// real presentation path (SDL window, GL context, CRT display, theme, fonts,
// window manager and main loop) and puts three ordinary windows with menu
// bars on a plain desktop, so that a test can drive them with a real pointer.
//
// Standard output, one line each:
//   ready                          after the first frame was shown
//   shot <n>                       after the n-th screenshot (F10) was taken,
//   win <title> <x> <y> <w> <h> <visible> <minimized> <maximized> <active>
//                                  followed by every window that still exists,
//   end <n>                        closing that snapshot
//   menu <title> <menu> <item>     when a menu command reaches a window
// The picture each snapshot describes is the one the screenshot holds.

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "game/CrtDisplay.h"
#include "game/GameLoop.h"
#include "game/GameWindow.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "script/ScriptEngine.h"
#include "shell/Shell.h"
#include "state/GameClock.h"
#include "webcam/SceneRenderer.h"

namespace {

struct Opening {
    const char* title;
    Rect rect;
    Pixel background;
};

// Client colours the test looks for in the screenshots.
constexpr Pixel kDesktop = 0xff206060;
constexpr Opening kWindows[] = {
    {"Notes", {60, 40, 300, 220}, 0xff3060c0},
    {"Ledger", {420, 60, 320, 240}, 0xff30a050},
    {"Viewer", {240, 300, 280, 200}, 0xffc0a030},
};

void printSnapshot(const WindowManager& wm, int n)
{
    std::printf("shot %d\n", n);
    for (const auto& w : wm.windows) {
        if (w->layer != WindowLayer::Normal || w->popup) continue;
        std::printf("win %s %d %d %d %d %d %d %d %d\n", w->style.title.c_str(), w->rect.x, w->rect.y,
                    w->rect.w, w->rect.h, w->visible ? 1 : 0, w->minimized ? 1 : 0, w->maximized ? 1 : 0,
                    w->active ? 1 : 0);
    }
    std::printf("end %d\n", n);
    std::fflush(stdout);
}

std::vector<MenuDef> menus()
{
    MenuDef file{"&File", {}};
    file.items.emplace_back("&Open", nullptr);
    file.items.emplace_back("&Save", nullptr);
    MenuItem separator;
    separator.separator = true;
    file.items.push_back(separator);
    file.items.emplace_back("E&xit", nullptr);
    MenuDef edit{"&Edit", {}};
    edit.items.emplace_back("&Copy", nullptr);
    edit.items.emplace_back("&Paste", nullptr);
    return {file, edit};
}

int run(SDL_Window* window)
{
    CrtDisplay display(true);
    if (!display.init()) {
        display.destroy();
        return 1;
    }
    KorvelTheme theme;
    ResourceManager resources;
    const ThemeFonts& fonts = theme.fonts();
    resources.loadUiFonts(fonts.regularPath.c_str(), fonts.size, fonts.boldPath.c_str(), fonts.size);
    if (!resources.regularFont || !resources.boldFont) {
        std::fprintf(stderr, "wm harness: fonts missing (run from the source folder)\n");
        display.destroy();
        return 1;
    }

    GameClock clock;
    WindowManager windowManager(*resources.boldFont, *resources.regularFont, resources, theme);
    Shell shell(windowManager, resources, clock);
    ScriptEngine scripts(shell);
    auto scenes = std::make_unique<SceneRenderer>(clock);

    Window* desktop = windowManager.createDesktopWindow(0, 0, WindowManager::ScreenWidth,
                                                        WindowManager::ScreenHeight);
    desktop->style.background = kDesktop;
    for (const Opening& s : kWindows) {
        Window* w = windowManager.createWindow(nullptr, s.rect.x, s.rect.y, s.rect.w, s.rect.h);
        w->style.title = s.title;
        w->style.background = s.background;
        w->style.menus = menus();
        const std::string title = s.title;
        w->onMenuCommand = [title](int menu, int item) {
            std::printf("menu %s %d %d\n", title.c_str(), menu, item);
            std::fflush(stdout);
        };
        windowManager.invalidateWindow(w);
    }

    GameLoop::Systems systems;
    systems.window = window;
    systems.windowManager = &windowManager;
    systems.clock = &clock;
    systems.shell = &shell;
    systems.scripts = &scripts;
    systems.scenes = scenes.get();
    systems.display = &display;
    GameLoop loop(systems);

    // GameLoop::run, with the snapshot after each frame that took a screenshot.
    int shots = 0;
    bool ready = false;
    while (loop.running) {
        loop.handleEvents();
        const bool shoot = loop.screenshotRequested;
        loop.runFrame();
        if (!ready) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (shoot) printSnapshot(windowManager, ++shots);
    }

    display.destroy();
    scenes.reset();
    return 0;
}

} // namespace

int main(int, char**)
{
    GameWindow gameWindow;
    if (!gameWindow.open(0)) return 1;

    const int status = run(gameWindow.window);

    gameWindow.close();
    return status;
}
