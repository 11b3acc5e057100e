#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Rect.h"
#include "gui/WindowLayer.h"
#include "gui/WindowStyle.h"

class Application;
class Framebuffer;
class Widget;
class WindowManager;

// One top-level window: an application window with its frame, a full-screen
// screen, the desktop or a panel. Only the WindowManager creates windows and
// owns them. A window owns its widgets, relays input (already in client
// coordinates) to them and collects the screen rectangles it wants repainted
// until the manager's next render takes them.
class Window {
public:
    Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    // Every screen-rectangle question of the window system goes through this.
    virtual Rect bounds() const;
    virtual std::vector<Rect> regions() const;
    virtual bool isOpaque() const;

    void setBounds(Rect r);
    void setVisible(bool v);
    void setFlashing(bool f);

    // Repaint requests: the whole window, a screen rectangle, or a rectangle
    // relative to the client area (clipped to it).
    void invalidate();
    void invalidateRect(Rect r);
    void invalidateClientRect(Rect r);
    // Appends the window's own requests to the list and empties them.
    void takeDirtyRects(std::vector<Rect>& out);

    // Takes ownership and attaches the widget; returns its plain pointer.
    Widget* addWidget(std::unique_ptr<Widget> widget);
    // A widget removed from inside one of this window's event dispatches is
    // destroyed only when that dispatch has returned.
    void removeWidget(Widget* widget);
    void clearWidgets();
    // True when the pointer names a widget still in the list.
    bool hasWidget(const Widget* widget) const;
    // Gives the keyboard focus to one of this window's widgets: the widget
    // that held it is told it lost it, the new one that it gained it, and
    // both are repainted. Nothing for a widget not in the list or already
    // focused.
    void setFocus(Widget* widget);

    // Dispatch to the widgets, in client coordinates.
    bool dispatchMouseDown(int x, int y, int button);
    void dispatchMouseUp(int x, int y, int button);
    void dispatchMouseMove(int x, int y);
    bool dispatchKeyDown(int scancode, int mod);
    bool dispatchTextInput(const char* text);
    bool dispatchMouseWheel(int x, int y, int dx, int dy);
    int cursorAt(int x, int y);
    void drawWidgets(Framebuffer& fb);

    Rect rect{};
    Application* owner = nullptr;
    WindowStyle style;
    std::int32_t layer = WindowLayer::Normal;
    std::int32_t z = 0;
    std::int32_t id = 0;
    bool visible = true;
    bool active = false;
    bool minimized = false;
    bool showCursor = false;
    bool flashing = false;
    std::uint32_t flashStart = 0;
    bool maximized = false;
    Rect restoreRect{};
    std::string placementKey;
    bool popup = false;
    // An error box that must be read even over a screen: opened while a
    // screen (title, boot, pause, shutdown, script error) hides the desktop,
    // it stands on the screens' layer in front of it until no screen is
    // left; over the desktop it is a window among the others.
    bool aboveScreens = false;

    std::function<bool(int x, int y, int button)> onPopupClick;
    std::function<void()> onPopupDismissed;
    std::function<void(Framebuffer&, Rect)> onDraw;
    std::function<void(int x, int y, int button)> onMouseDown;
    std::function<void(int x, int y, int button)> onMouseUp;
    std::function<void(int x, int y)> onMouseMove;
    std::function<void(int menu, int item)> onMenuCommand;
    std::function<void(int scancode, int mod)> onKeyDown;
    std::function<void(int scancode, int mod)> onKeyUp;
    std::function<void(const char* text)> onTextInput;
    std::function<void(int dx, int dy)> onMouseWheel;
    std::function<void(int w, int h)> onResize;
    std::function<void()> onCloseRequest;
    std::function<int(int x, int y)> onCursor;

    std::vector<std::unique_ptr<Widget>> widgets;
    Widget* captureWidget = nullptr;
    Widget* focusWidget = nullptr;
    WindowManager* windowManager = nullptr;
    std::vector<Rect> dirtyRects;
    std::int32_t lastMouseX = -1;
    std::int32_t lastMouseY = -1;

private:
    friend class DispatchScope;
    void loseFocus(Widget* w);
    void gainFocus(Widget* w);
    void retire(std::unique_ptr<Widget> w);

    // Depth of the event dispatches running on this window, and the widgets
    // removed meanwhile, destroyed once the outermost dispatch returns.
    int dispatchDepth_ = 0;
    std::vector<std::unique_ptr<Widget>> retired_;
};
