// Per-frame drawing of two applications on the 800x600 screen: VIRADO while
// a track plays (level bands, time, marquee, position bar: the whole client
// area it repaints every frame), and the terminal repainting a full 80 x 25
// screen of coloured text. Run from the source folder (or the build folder,
// which links assets/); the dummy audio driver is fine.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "apps/MediaPlayerApp.h"
#include "apps/TerminalApp.h"
#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/AnsiTextWidget.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

struct Desk {
    Desk() {
        const ThemeFonts& f = theme.fonts();
        resources.loadUiFonts(f.regularPath.c_str(), f.size, f.boldPath.c_str(), f.size);
        wm = std::make_unique<WindowManager>(*resources.boldFont, *resources.regularFont, resources, theme);
        apps = std::make_unique<AppManager>(wm.get());
    }
    ~Desk() { apps->closeAll(); }
    // Repaints one window's client area as the window manager does.
    void repaint(Window* w) {
        wm->invalidateWindow(w);
        wm->render(fb);
    }

    KorvelTheme theme;
    ResourceManager resources;
    std::unique_ptr<WindowManager> wm;
    std::unique_ptr<AppManager> apps;
    Framebuffer fb;
};

void BM_MediaPlayerFrameWhilePlaying(benchmark::State& state)
{
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    Desk desk;
    auto player = MediaPlayerApp::launch(*desk.apps, desk.resources, -1, -1);
    if (!player->window || player->audio.getDuration() <= 0.0f) {
        state.SkipWithError("no player or no track (run scripts/setup.sh)");
        return;
    }
    player->audio.play();
    for (auto _ : state) {
        player->update();
        player->paint(desk.fb);
        benchmark::DoNotOptimize(desk.fb.pixels());
    }
}
BENCHMARK(BM_MediaPlayerFrameWhilePlaying)->Unit(benchmark::kMicrosecond);

void BM_MediaPlayerWindowRepaint(benchmark::State& state)
{
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    Desk desk;
    auto player = MediaPlayerApp::launch(*desk.apps, desk.resources, -1, -1);
    if (!player->window) {
        state.SkipWithError("no player window");
        return;
    }
    player->audio.play();
    for (auto _ : state) {
        player->update();
        desk.repaint(player->window);
    }
}
BENCHMARK(BM_MediaPlayerWindowRepaint)->Unit(benchmark::kMicrosecond);

void BM_TerminalFullColouredScreen(benchmark::State& state)
{
    Desk desk;
    auto terminal = TerminalApp::launch(*desk.apps, desk.resources, nullptr);
    if (!terminal->terminal) {
        state.SkipWithError("no terminal (run scripts/setup.sh)");
        return;
    }
    AnsiTextWidget& grid = *terminal->terminal;
    std::string screen;
    for (int r = 0; r < TerminalApp::Rows; ++r)
        for (int c = 0; c < TerminalApp::Columns; ++c) {
            if (r == TerminalApp::Rows - 1 && c == TerminalApp::Columns - 1)
                break; // the last cell would scroll the screen
            screen += "\x1b[" + std::to_string(30 + (r + c) % 8) + ";" + std::to_string(40 + (r * 3 + c) % 8) + "m";
            screen += static_cast<char>('!' + (r * TerminalApp::Columns + c) % 94);
        }
    grid.write("\x1b[H" + screen);
    for (auto _ : state)
        desk.repaint(terminal->window);
}
BENCHMARK(BM_TerminalFullColouredScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
