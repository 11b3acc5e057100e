#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Pixel.h"
#include "core/WeakRef.h"
#include "shell/Panel.h"
#include "shell/SystemTray.h"

class Font;
class Framebuffer;
class Launcher;
class Registry;
class ResourceManager;
class Theme;
class Window;
class WindowManager;

// The 28-pixel bar along the bottom of the screen: the start button, one
// button for every window listed in the taskbar and the system tray at the
// right end, with a notification balloon above the tray on request. The bar
// has no clock: the in-game time is the status bar's. It repaints only when
// what it shows changes (a hash over the listed windows and the tray), when
// the start menu opens or closes, and every frame while the start hint
// blinks or a tray icon is animated.
class Taskbar : public Panel {
public:
    static constexpr int Top = 572;       // screen row of the bar's top line
    static constexpr int Height = 28;
    static constexpr const char* StartIconPath = "assets/icons/cube16.png";

    Taskbar(WindowManager& windowManager, ResourceManager& resources, Launcher& launcher, Registry& registry);
    Taskbar(const Taskbar&) = delete;
    Taskbar& operator=(const Taskbar&) = delete;
    ~Taskbar() override;

    std::int32_t height() const override { return Height; }
    void update(float dt) override;
    void flashStart() override;
    void stopFlashStart() override;
    void markStartOpened() override;
    void showBalloon(const std::string& title, const std::string& message, std::int32_t timeoutMs) override;
    void hideBalloon() override;

    void ensureBalloonOverlay();
    // Screen coordinates: the window whose button is under the point, or
    // null; startHit tells a press on the start button.
    Window* hitTest(int x, int y, int button, bool& startHit, WindowManager& windowManager);

    // Layout: the width of each of n window buttons, the right limit of the
    // buttons, and the balloon's size for its current title and text.
    int windowButtonWidth(int n) const;
    int windowButtonsEnd() const;
    int balloonWidth() const;
    int balloonHeight() const;
    // The real local time as "HH:MM" (24-hour) or "HH:MM AM"; not shown.
    int clockText(char* buffer, std::size_t size) const;
    int clockWidth() const;

    Window* window() const { return bar_; }
    Window* balloonWindow() const { return balloon_; }
    bool clock24Hour() const { return clock24h_; }
    bool hasStartIcon() const { return iconW_ > 0 && iconH_ > 0; }

    // The first maxLines lines a text is broken into for a wrap width: at
    // the last space that fits, else after the last whole character that
    // fits (at least one character a line); leading spaces of a line dropped.
    static std::vector<std::string> wrapBalloonText(Font& font, const std::string& text, int wrapWidth,
                                                    std::size_t maxLines = SIZE_MAX);
    // The title cut (whole characters) until its width is at most maxWidth.
    static std::string fitLabel(Font& font, const std::string& title, int maxWidth);

private:
    std::vector<Window*> listedWindows() const;
    int trayEntries() const;
    std::uint64_t stateHash(std::uint32_t now) const;
    void paint(Framebuffer& fb, bool menuOpen);
    void paintBalloon(Framebuffer& fb, int w, int h);
    void click(int x, int y, int button);

    Font* boldFont_;
    Font* font_;
    ResourceManager* resources_;
    Theme* theme_;
    std::vector<Pixel> icon_;
    std::int32_t iconW_ = 0;
    std::int32_t iconH_ = 0;
    Registry* registry_;
    bool clock24h_ = true;
    Window* bar_ = nullptr;
    std::uint64_t hash_ = 0;
    bool launcherOpen_ = false;
    WindowManager* windowManager_;
    Launcher* launcher_;
    std::uint32_t hintStart_ = 0;
    Window* balloon_ = nullptr;

public:
    // The notification area at the bar's right end.
    SystemTray tray;
    // Read them; change them through the operations above.
    bool hintActive = false;
    bool startEverOpened = false; // the start menu was opened (or an icon activated)
    bool balloonVisible = false;
    std::uint32_t balloonStart = 0;
    std::int32_t balloonTimeout = 10000; // 0 or less: until hidden
    std::string balloonTitle;
    std::string balloonText;

private:
    LifetimeAnchor<Taskbar> anchor_{this};
};
