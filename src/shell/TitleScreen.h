#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Font.h"
#include "gui/Application.h"
#include "shell/ScreenButton.h"
#include "shell/ScreenPicture.h"

class AppManager;
class Framebuffer;
class Window;

// The first screen: title picture, "KORVEL/OS" and New Game, Continue (only
// with a save) and Quit, with a confirmation before a new game overwrites a
// save. New Game and Continue close the screen after reporting; Quit leaves
// it up while the program ends.
class TitleScreen : public Application, public std::enable_shared_from_this<TitleScreen> {
public:
    enum Choice : std::int32_t { NewGame = 1, Continue = 2, Quit = 3 };

    static void launch(AppManager& apps, bool hasSave, std::function<void(Choice)> onChoice);

    TitleScreen(AppManager& apps, bool hasSave, std::function<void(Choice)> onChoice);
    void init();
    void update() override;
    void draw(Framebuffer& fb);
    void mouseMove(int x, int y);
    void mouseDown(int x, int y, int button);
    void mouseUp(int x, int y, int button);

    AppManager* apps = nullptr;
    Window* window = nullptr;
    ScreenPicture picture;
    Font titleFont;
    std::array<ScreenButton, 3> titleButtons{};
    std::int32_t hoveredTitle = -1;
    std::int32_t pressedTitle = -1;
    bool hasSave = false;
    bool confirmVisible = false;
    std::function<void(Choice)> onChoice;
    std::array<ScreenButton, 2> confirmButtons{};
    std::int32_t hoveredConfirm = -1;
    std::int32_t pressedConfirm = -1;
    Font smallFont;
    std::uint32_t lastTick = 0;
    float elapsed = 0.0f;

private:
    void report(Choice choice);
};
