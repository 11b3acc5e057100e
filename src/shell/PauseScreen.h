#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Font.h"
#include "gui/Application.h"
#include "shell/ScreenButton.h"

class AppManager;
class Framebuffer;
class Window;

// The pause menu opened with Escape from the desktop: "PAUSED" with Resume
// and Quit on one full-screen window. It reports the choice and decides
// nothing itself: Resume (or Escape) closes it, Quit leaves it up while the
// main loop ends.
class PauseScreen : public Application, public std::enable_shared_from_this<PauseScreen> {
public:
    enum Choice : std::int32_t { Resume = 0, Quit = 1 };

    static std::shared_ptr<PauseScreen> launch(AppManager& apps, std::function<void(Choice)> onChoice);

    PauseScreen(AppManager& apps, std::function<void(Choice)> onChoice);
    void init();
    void update() override;
    void draw(Framebuffer& fb);
    void mouseMove(int x, int y);
    void mouseDown(int x, int y, int button);
    void mouseUp(int x, int y, int button);
    void keyDown(int scancode, int mod);

    AppManager* apps = nullptr;
    Window* window = nullptr;
    Font font;
    std::array<ScreenButton, 2> buttons{};
    std::int32_t hoveredButton = -1;
    std::int32_t pressedButton = -1;
    std::function<void(Choice)> onChoice;

private:
    void report(Choice choice);
};
