#include "game/GameLoop.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "game/CrtDisplay.h"
#include "game/MouseCursor.h"
#include "game/Screenshot.h"
#include "core/SteamHooks.h"
#include "gui/AnsiTextWidget.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "script/ScriptEngine.h"
#include "shell/PauseScreen.h"
#include "shell/Shell.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "webcam/SceneRenderer.h"

GameLoop::GameLoop(const Systems& systems_) : systems(systems_)
{
    framebuffer.resetRegion();
    lastTicks = SDL_GetTicks();
    SDL_ShowCursor(SDL_DISABLE);
    if (systems.window) SDL_SetWindowGrab(systems.window, SDL_TRUE);
    updateRefreshRate();
    if (systems.windowManager) {
        systems.windowManager->framebuffer = &framebuffer;
        systems.windowManager->present = [this] {
            systems.display->uploadAndPresent(framebuffer.pixels(), systems.window);
        };
    }
}

namespace {

double nowMs()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

} // namespace

void GameLoop::run()
{
    while (running) {
        const double start = nowMs();
        handleEvents();
        if (running) runFrame();
        const double wait = pacer.waitMs(start, nowMs());
        if (running && wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
    }
}

void GameLoop::updateRefreshRate()
{
    SDL_DisplayMode mode{};
    const int display = systems.window ? SDL_GetWindowDisplayIndex(systems.window) : -1;
    pacer.setRefreshRate(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
}

void GameLoop::handleEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void GameLoop::handleEvent(const SDL_Event& e)
{
    WindowManager& wm = *systems.windowManager;
    switch (e.type) {
    case SDL_QUIT:
        running = false;
        break;
    case SDL_WINDOWEVENT:
        // Exposed, resized, restored or moved to another display: the
        // window may have lost its picture, and the display's rate may
        // differ.
        systems.display->invalidatePicture();
        updateRefreshRate();
        break;
    case SDL_KEYDOWN: {
        const SDL_Keycode sym = e.key.keysym.sym;
        const int scancode = static_cast<int>(e.key.keysym.scancode);
        const int mod = static_cast<int>(e.key.keysym.mod);
        if (sym == SDLK_ESCAPE) {
            if (!wm.topFullscreenWindow() && !wm.isMenuPopupVisible() && !wm.menuBarWindow &&
                !textModeHasKeyboard()) {
                pauseScreen_ = PauseScreen::launch(systems.shell->appManager(),
                                                   [this](PauseScreen::Choice c) { onPauseChoice(c); });
            } else {
                wm.onKeyDown(scancode, mod);
            }
        } else if (sym == SDLK_F9) {
            systems.display->toggleCrt();
        } else if (sym == SDLK_F10) {
            screenshotRequested = true;
        } else if (sym == SDLK_LGUI || sym == SDLK_RGUI) {
            systems.shell->toggleStartMenu();
        } else {
            wm.onKeyDown(scancode, mod);
        }
        break;
    }
    case SDL_KEYUP:
        wm.onKeyUp(static_cast<int>(e.key.keysym.scancode), static_cast<int>(e.key.keysym.mod));
        break;
    case SDL_TEXTINPUT:
        wm.onTextInput(e.text.text);
        break;
    case SDL_MOUSEMOTION: {
        int x = 0, y = 0;
        if (systems.display->windowToFramebuffer(e.motion.x, e.motion.y, x, y)) {
            mouseX = x;
            mouseY = y;
        }
        wm.onMouseMove(mouseX, mouseY);
        updateMouseCursor(cursorKind, wm, mouseX, mouseY);
        break;
    }
    case SDL_MOUSEBUTTONDOWN: {
        int x = 0, y = 0;
        if (systems.display->windowToFramebuffer(e.button.x, e.button.y, x, y))
            wm.onMouseDown(x, y, e.button.button);
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        int x = mouseX, y = mouseY;
        if (!systems.display->windowToFramebuffer(e.button.x, e.button.y, x, y)) {
            x = mouseX;
            y = mouseY;
        }
        wm.onMouseUp(x, y, e.button.button);
        break;
    }
    case SDL_MOUSEWHEEL:
        wm.onMouseWheel(mouseX, mouseY, e.wheel.x, e.wheel.y);
        break;
    default:
        break;
    }
}

bool GameLoop::textModeHasKeyboard() const
{
    // The script's full-screen text mode takes Escape as a key of its own
    // while its terminal has the keyboard.
    const ScriptEngine* scripts = systems.scripts;
    const Window* active = systems.windowManager->activeWindow;
    return scripts && scripts->fullScreenOpen() && scripts->terminal && active &&
           active->focusWidget == scripts->terminal;
}

void GameLoop::onPauseChoice(int choice)
{
    if (choice == 1) running = false;
}

bool GameLoop::paused() const
{
    const auto screen = pauseScreen_.lock();
    return screen && !screen->closed;
}

void GameLoop::runFrame()
{
    WindowManager& wm = *systems.windowManager;
    wm.destroyClosedWindows();
    systems.shell->appManager().update();

    const std::uint32_t now = SDL_GetTicks();
    const float dt = static_cast<float>(static_cast<std::uint32_t>(now - lastTicks) / 1000.0);
    lastTicks = now;

    // Game time: the clock, the shell's saves, gates and reminders, the
    // content releases, the script timers and the webcam scenes' time.
    Shell& shell = *systems.shell;
    shell.paused = paused();
    const bool timeRuns = shell.gameTimeRuns();
    steamUpdate();
    if (timeRuns) systems.clock->advance(dt);
    shell.update(dt);
    if (timeRuns) {
        if (systems.scheduler) systems.scheduler->update();
        systems.scripts->update(dt);
        if (!running) return; // a script was stopped because the game is closing
    }
    systems.scenes->update(timeRuns ? dt : 0.f);

    if (mouseX != lastCursorX || mouseY != lastCursorY) {
        wm.invalidateRect(Rect{lastCursorX - 8, lastCursorY - 8, 24, 28});
        wm.invalidateRect(Rect{mouseX - 8, mouseY - 8, 24, 28});
        lastCursorX = mouseX;
        lastCursorY = mouseY;
    }

    if (wm.needsRedraw()) {
        wm.render(framebuffer);
        const Window* top = wm.topFullscreenWindow();
        if (!top || top->showCursor) drawMouseCursor(cursorKind, framebuffer, mouseX, mouseY);
        systems.display->upload(framebuffer.pixels());
    }

    // A screenshot reads the drawn picture back before the buffers swap:
    // after the swap the back buffer's contents are undefined.
    // A still picture is not drawn again, unless a screenshot wants it.
    const bool shoot = screenshotRequested;
    if (shoot) {
        systems.display->present(systems.window, [&] {
            int windowW = 0, windowH = 0;
            SDL_GL_GetDrawableSize(systems.window, &windowW, &windowH);
            const Rect vp = systems.display->viewport;
            takeScreenshot(framebuffer, vp.x, windowH - vp.y - vp.h, vp.w, vp.h);
        });
    } else {
        systems.display->present(systems.window);
    }
    const Rect vp = systems.display->viewport;
    steamEndFrame(vp.x, vp.y, vp.w, vp.h);
    if (shoot) screenshotRequested = false;
}
