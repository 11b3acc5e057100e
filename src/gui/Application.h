#pragma once

#include <cstdint>
#include <vector>

class TrayIcons;
class Theme;
class Window;
class WindowManager;

// Base of every desktop application and full-screen screen: owns a set of
// windows (held by the WindowManager) and tray entries, gets one update per
// frame and closes itself when its last window and tray entry are gone.
class Application {
public:
    explicit Application(std::int32_t iconId = -1);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // Once per frame while not closed.
    virtual void update();
    // One of this application's windows has been destroyed (the pointer is
    // an identity only). Overriders end by calling this base version.
    virtual void onWindowClosed(Window* window);

    // A normal window owned by this application (x or y of -1 cascades it);
    // null without a window manager.
    Window* createWindow(int x, int y, int w, int h);
    Window* createFullscreenWindow();
    Window* createPanelWindow(int x, int y, int w, int h);
    // Records a tray entry so that closing removes it.
    void trackTrayEntry(int id);
    Theme* theme() const;
    // Closes every window and removes every tray entry; idempotent.
    void close();

    WindowManager* windowManager = nullptr;
    TrayIcons* tray = nullptr;
    std::vector<Window*> windows;
    std::vector<int> trayIds;
    bool closed = false;
    std::int32_t iconId = -1;

private:
    Window* adopt(Window* w);
};
