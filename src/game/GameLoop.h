#pragma once

#include <cstdint>
#include <memory>

#include "core/Framebuffer.h"
#include "game/FramePacer.h"

struct SDL_Window;
union SDL_Event;
class ContentScheduler;
class CrtDisplay;
class GameClock;
class PauseScreen;
class SceneRenderer;
class ScriptEngine;
class Shell;
class WindowManager;

// The program's only loop, on the main thread: drains SDL events into the
// window manager (with a few global keys of its own), advances every
// time-driven component once a frame, repaints what is dirty, draws the
// software cursor, presents the picture and writes a screenshot when one was
// asked for. The swap interval paces it; where the swap does not wait for
// the display, or nothing was swapped because the picture stood still, the
// loop waits out the rest of the display's refresh period (FramePacer).
// Game time stands still while the pause screen is up and while no day is
// open.
class GameLoop {
public:
    // None of these is owned. The scheduler may be null.
    struct Systems {
        SDL_Window* window = nullptr;
        WindowManager* windowManager = nullptr;
        GameClock* clock = nullptr;
        Shell* shell = nullptr;
        ScriptEngine* scripts = nullptr;
        SceneRenderer* scenes = nullptr;
        ContentScheduler* scheduler = nullptr;
        CrtDisplay* display = nullptr;
    };

    explicit GameLoop(const Systems& systems);
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    void handleEvents();
    void handleEvent(const SDL_Event& event);
    void runFrame();
    // While running: handleEvents, then runFrame, then the rest of the
    // refresh period when the frame was shorter.
    void run();
    // Reads the refresh rate of the window's display into the pacer.
    void updateRefreshRate();

    Systems systems;
    Framebuffer framebuffer;
    std::int32_t cursorKind = 0;
    bool running = true;
    bool screenshotRequested = false;
    std::int32_t mouseX = 400;
    std::int32_t mouseY = 300;
    std::int32_t lastCursorX = 400;
    std::int32_t lastCursorY = 300;
    std::uint32_t lastTicks = 0;
    FramePacer pacer;

    // The pause screen opened with Escape is up.
    bool paused() const;

private:
    // True while the script's full-screen text mode is up in the terminal
    // that has the keyboard focus.
    bool textModeHasKeyboard() const;
    void onPauseChoice(int choice);

    std::weak_ptr<PauseScreen> pauseScreen_;
};
