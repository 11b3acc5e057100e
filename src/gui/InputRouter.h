#pragma once

#include <cstdint>

class Window;
class WindowManager;

// The window manager's input routing: sends every mouse, key and text event
// to the window (or widget) it belongs to, and runs the gestures the frame
// answers itself: caption drags and double-clicks, edge resizes, the frame
// buttons held down, the desktop's capture of a press, and the menu bar's
// keyboard mode (Alt, mnemonics and arrow keys). The state of a gesture in
// progress lives in the manager's fields, where painting and the closing of
// windows see it too; the router keeps only its double-click memory.
// Coordinates are framebuffer (screen) coordinates.
class InputRouter {
public:
    explicit InputRouter(WindowManager& manager);
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    void onMouseDown(int x, int y, int button);
    void onMouseUp(int x, int y, int button);
    void onMouseMove(int x, int y);
    void onMouseWheel(int x, int y, int dx, int dy);
    void onKeyDown(int scancode, int mod);
    void onKeyUp(int scancode, int mod);
    void onTextInput(const char* text);
    Window* windowAt(int x, int y) const;
    int hitTestAt(int x, int y) const;
    int cursorAt(int x, int y) const;
    void beginDrag(Window* window, int offsetX, int offsetY);
    // Drops the router's own memory of a window that is closing.
    void forgetWindow(const Window* window);

private:
    // Makes screen (x, y) relative to the window's client area.
    void toClient(const Window* window, int& x, int& y) const;
    // A press or release at screen (x, y) for a window's client area: its
    // widgets get it first (a release goes to the capturing widget, if any),
    // else the window's own handler.
    void deliverMouseDown(Window* window, int x, int y, int button);
    void deliverMouseUp(Window* window, int x, int y, int button);
    // The window that keys go to: the top full-screen screen, else the
    // active window (null when none).
    Window* keyboardWindow() const;
    // Sends a key to where it belongs; true when the menus took it.
    bool routeKeyDown(int scancode, int mod);
    void menuKey(int scancode);
    void dragTo(int x, int y);
    void resizeTo(int x, int y);

    WindowManager& wm_;
    // Caption double-click memory: the window of the last caption press that
    // started a drag, and when.
    Window* captionClickWindow_ = nullptr;
    std::uint32_t captionClickTick_ = 0;
    // The text of the key last pressed is not typed: the key worked a menu,
    // or opened or focused another window or field (until its release).
    bool dropKeyText_ = false;
};
