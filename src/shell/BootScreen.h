#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/Font.h"
#include "core/Pixel.h"
#include "gui/Application.h"
#include "shell/ScreenPicture.h"

class AppManager;
class Framebuffer;
class Window;

// The simulated machine's start-up: splash picture, "KORVEL/OS" and a moving
// colour bar for five seconds with the start-up chime. It lies over the
// prepared desktop and closes by itself; input is ignored meanwhile.
class BootScreen : public Application, public std::enable_shared_from_this<BootScreen> {
public:
    static void launch(AppManager& apps);

    explicit BootScreen(AppManager& apps);
    void init();
    void update() override;
    void draw(Framebuffer& fb);

    // The 52 colours of the bar: AccentDark rising to Accent and back.
    static const std::array<Pixel, 52>& barColours();

    AppManager* apps = nullptr;
    Window* window = nullptr;
    ScreenPicture splash;
    Font titleFont;
    float elapsed = 0.0f;
    std::uint32_t lastTick = 0;
};
