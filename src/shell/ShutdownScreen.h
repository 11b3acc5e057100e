#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Font.h"
#include "core/Pixel.h"
#include "gui/Application.h"
#include "shell/ScreenButton.h"
#include "shell/ScreenPicture.h"

class AppManager;
class Framebuffer;
class Window;

// The end of an in-game day: "It is now safe to turn off your computer."
// over the boot picture, a CRT power-off (the picture collapses to a line and
// a fading dot), then Power On and Exit to Title. Its owner closes it after a
// choice. A day whose save at the shutdown failed says so under the message
// and in place of the line under "The system has been shut down.".
class ShutdownScreen : public Application, public std::enable_shared_from_this<ShutdownScreen> {
public:
    enum Choice : std::int32_t { PowerOn = 0, ExitToTitle = 1 };

    static void launch(AppManager& apps, bool windingDown, bool dayNotSaved, std::function<void(Choice)> onChoice);

    ShutdownScreen(AppManager& apps, bool windingDown, bool dayNotSaved, std::function<void(Choice)> onChoice);
    void init();
    void update() override;
    void enterChoicePhase();
    void draw(Framebuffer& fb);
    void drawMessagePhase(Framebuffer& fb);
    void drawChoicePhase(Framebuffer& fb);
    void mouseMove(int x, int y);
    void mouseDown(int x, int y, int button);
    void mouseUp(int x, int y, int button);

    AppManager* apps = nullptr;
    Window* window = nullptr;
    ScreenPicture bootPicture;
    Font largeFont;
    Font smallFont;
    std::vector<Pixel> snapshot;
    bool snapshotTaken = false;
    float elapsed = 0.0f;
    std::uint32_t lastTick = 0;
    bool windingDown = false;
    bool dayNotSaved = false; // the save at the shutdown failed
    std::function<void(Choice)> onChoice;
    bool choicePhase = false;
    std::array<ScreenButton, 2> buttons{};
    std::int32_t hoveredButton = -1;
    std::int32_t pressedButton = -1;

private:
    void takeSnapshot(const Framebuffer& fb);
    void drawCollapse(Framebuffer& fb, float t);
    void drawLine(Framebuffer& fb, float t);
    void drawDot(Framebuffer& fb, float t);

    std::vector<Pixel> row_; // one brightened row, allocated once
};
