#pragma once

#include <cstdint>
#include <string>

#include "core/WeakRef.h"
#include "shell/Panel.h"
#include "shell/SystemTray.h"

class Framebuffer;
class Launcher;
class Registry;
class ResourceManager;
class Window;
class WindowManager;
struct Rect;

// The 28-pixel bar along the bottom of the screen: start button, window
// buttons, the system tray and notification balloons.
//
// Stand-in until the real taskbar arrives: it paints the bar face and the
// tray, opens the launcher from the start button, forwards tray clicks,
// animates the tray and keeps the balloon's title, text and timeout without
// drawing it. The interface is the real one.
class Taskbar : public Panel {
public:
    Taskbar(WindowManager& windowManager, ResourceManager& resources, Launcher& launcher, Registry& registry);
    ~Taskbar() override;

    std::int32_t height() const override { return 28; }
    void update(float dt) override;
    void flashStart() override;
    void stopFlashStart() override;
    void markStartOpened() override;
    void showBalloon(const std::string& title, const std::string& message, std::int32_t timeoutMs) override;
    void hideBalloon() override;

    SystemTray tray;

    bool hintActive = false;
    bool startEverOpened = false;
    bool balloonVisible = false;
    std::uint32_t balloonStart = 0;
    std::int32_t balloonTimeout = 10000;
    std::string balloonTitle;
    std::string balloonText;

private:
    void paint(Framebuffer& fb, Rect client);
    void onMouseDown(int x, int y, int button);

    Launcher* launcher_;
    Registry* registry_;
    Window* window_ = nullptr;
    LifetimeAnchor<Taskbar> anchor_{this};
};
