#include "gui/WindowManager.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/Framebuffer.h"
#include "gui/Theme.h"
#include "gui/Application.h"
#include "gui/TickSource.h"
#include "gui/Widget.h"
#include "gui/Window.h"

namespace {

constexpr int HitCaption = FrameHit::Caption;
constexpr int HitClose = FrameHit::CloseButton;
constexpr int HitMaximize = FrameHit::MaximizeButton;
constexpr int HitMinimize = FrameHit::MinimizeButton;
constexpr int HitMenuBar = FrameHit::MenuBar;
constexpr int HitClient = FrameHit::Client;
constexpr int HitResizeFirst = FrameHit::ResizeTop;
constexpr int HitResizeLast = FrameHit::ResizeBottomRight;

// SDL scancodes and modifier bits used by the menu keyboard.
constexpr int KeyReturn = 40;
constexpr int KeyEscape = 41;
constexpr int KeySpace = 44;
constexpr int KeyRight = 79;
constexpr int KeyLeft = 80;
constexpr int KeyDown = 81;
constexpr int KeyUp = 82;
constexpr int KeyPadEnter = 88;
constexpr int KeyLeftAlt = 226;
constexpr int KeyRightAlt = 230;
constexpr int ModAlt = 0x0100 | 0x0200;

constexpr std::uint32_t DoubleClickMs = 499;

bool isAltKey(int sc) { return sc == KeyLeftAlt || sc == KeyRightAlt; }

// Lowercase letter of a letter key (SDL scancodes 4..29), else 0.
char letterOf(int scancode) {
    if (scancode < 4 || scancode > 29) return 0;
    return static_cast<char>(scancode + 93);
}

bool selectable(const MenuItem& m) { return !m.separator && m.enabled; }

bool containsPoint(const Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Calls a callback through a copy, so that a callback which replaces or
// clears itself (or destroys its owner's state) does not free the code that
// is running.
template <class F, class... A>
void fire(const F& f, A&&... args) {
    if (!f) return;
    F copy = f;
    copy(std::forward<A>(args)...);
}

// Writes a window's live state into its own style for the duration of a
// theme call and puts the stored values back afterwards. This avoids copying
// the whole style (menus included) for every hit test and every repaint.
class LiveStyle {
public:
    LiveStyle(const Window* w, const WindowManager* wm, bool drawing)
        : w_(const_cast<Window*>(w)),
          active_(w_->style.active),
          maximized_(w_->style.maximized),
          pressedButton_(w_->style.pressedButton),
          buttonPressed_(w_->style.buttonPressed),
          highlightedMenu_(w_->style.highlightedMenu) {
        w_->style.active = w_->active;
        w_->style.maximized = w_->maximized;
        if (drawing) {
            if (wm->pressedButtonWindow == w && wm->pressedButton != 0) {
                w_->style.pressedButton = wm->pressedButton;
                w_->style.buttonPressed = wm->pressedButtonHot;
            }
            if (wm->dropdownWindow == w && wm->dropdownMenu >= 0)
                w_->style.highlightedMenu = wm->dropdownMenu;
            else if (wm->menuBarWindow == w && wm->menuBarIndex >= 0)
                w_->style.highlightedMenu = wm->menuBarIndex;
        }
    }
    ~LiveStyle() {
        w_->style.active = active_;
        w_->style.maximized = maximized_;
        w_->style.pressedButton = pressedButton_;
        w_->style.buttonPressed = buttonPressed_;
        w_->style.highlightedMenu = highlightedMenu_;
    }
    LiveStyle(const LiveStyle&) = delete;
    LiveStyle& operator=(const LiveStyle&) = delete;
    const WindowStyle& style() const { return w_->style; }

private:
    Window* w_;
    bool active_;
    bool maximized_;
    decltype(WindowStyle::pressedButton) pressedButton_;
    bool buttonPressed_;
    decltype(WindowStyle::highlightedMenu) highlightedMenu_;
};

}  // namespace

WindowManager::WindowManager(Font& boldFont_, Font& font_, ResourceManager& resources_, Theme& theme_)
    : boldFont(&boldFont_), font(&font_), resources(&resources_), theme(&theme_) {}

WindowManager::~WindowManager() {
    closeQueue.clear();
    placements.clear();
    present = nullptr;
    dirtyRects.clear();
    for (auto& w : windows) w.reset();
    windows.clear();
}

// ---------------------------------------------------------------------------
// Creation, layers, focus and closing

Window* WindowManager::newWindow(int layer, Rect r) {
    auto w = std::make_unique<Window>();
    w->rect = r;
    w->layer = layer;
    w->windowManager = this;
    w->id = nextZ;
    w->z = nextZ;
    ++nextZ;
    if (layer != WindowLayer::Normal) w->style.frameless = true;
    w->style.showInTaskbar = layer == WindowLayer::Normal;
    Window* raw = w.get();
    windows.push_back(std::move(w));
    return raw;
}

Window* WindowManager::createWindow(Application* owner, int x, int y, int w, int h) {
    if (x == -1 || y == -1) {
        const int top = theme->reservedTop() + 5;
        const int bottom = ScreenHeight - theme->reservedBottom();
        const int step = (cascadeCount % 10) * 22;
        if (x == -1) x = (10 + step + w >= ScreenWidth + 1) ? 10 : 10 + step;
        if (y == -1) y = (top + step + h > bottom) ? top : top + step;
        ++cascadeCount;
    }
    Window* win = newWindow(WindowLayer::Normal, Rect{x, y, w, h});
    win->owner = owner;
    focusWindow(win);
    return win;
}

Window* WindowManager::createFullscreenWindow() {
    Window* win = newWindow(WindowLayer::Fullscreen, Rect{0, 0, ScreenWidth, ScreenHeight});
    fullRedraw = true;
    return win;
}

Window* WindowManager::createDesktopWindow(int x, int y, int w, int h) {
    Window* win = newWindow(WindowLayer::Desktop, Rect{x, y, w, h});
    invalidateWindow(win);
    return win;
}

Window* WindowManager::createPanelWindow(int x, int y, int w, int h) {
    Window* win = newWindow(WindowLayer::Panel, Rect{x, y, w, h});
    invalidateWindow(win);
    return win;
}

Window* WindowManager::findWindow(const Window* window) const {
    if (!window) return nullptr;
    for (const auto& w : windows)
        if (w.get() == window) return w.get();
    return nullptr;
}

// Drops every reference the manager holds to a window, so that a closed or
// destroyed window never receives the rest of a gesture or a menu event.
void WindowManager::forgetWindow(Window* w) {
    if (activeWindow == w) activeWindow = nullptr;
    if (dragWindow == w) dragWindow = nullptr;
    if (resizeWindow == w) {
        invalidateRect(resizeRect);
        resizeWindow = nullptr;
        resizeEdge = 0;
    }
    if (desktopCapture == w) desktopCapture = nullptr;
    if (pressedButtonWindow == w) {
        pressedButtonWindow = nullptr;
        pressedButton = 0;
        pressedButtonHot = false;
    }
    if (dropdownWindow == w) {
        if (menuPopup && menuPopup->visible) {
            invalidateWindow(menuPopup);
            menuPopup->visible = false;
        }
        forgetDropdown();
    }
    if (lastClosedMenuWindow == w) {
        lastClosedMenuWindow = nullptr;
        lastClosedMenu = -1;
    }
    if (menuBarWindow == w) {
        menuBarWindow = nullptr;
        menuBarIndex = -1;
    }
    if (menuPopup == w) {
        // The shared drop-down itself was closed: forget it and make a new
        // one when a menu opens next.
        menuPopup = nullptr;
        menuPopupReady = false;
        forgetDropdown();
    }
    if (captionClickWindow_ == w) captionClickWindow_ = nullptr;
}

void WindowManager::closeWindow(Window* window) {
    Window* w = findWindow(window);
    if (!w) return;
    if (!w->placementKey.empty()) {
        WindowPlacement p;
        p.rect = w->maximized ? w->restoreRect : w->rect;
        p.maximized = w->maximized;
        p.restoreRect = w->restoreRect;
        placements[w->placementKey] = p;
    }
    invalidateWindow(w);
    w->visible = false;
    w->style.showInTaskbar = false;
    if (dropdownWindow == w) closeMenuDropdown();
    if (menuBarWindow == w) exitMenuBarMode();
    forgetWindow(w);
    closeQueue.push_back(w);
}

void WindowManager::destroyClosedWindows() {
    // An application told of a destroyed window may close more windows:
    // keep draining until nothing is queued.
    while (!closeQueue.empty()) {
        std::vector<Window*> batch = std::move(closeQueue);
        closeQueue.clear();
        for (Window* w : batch) destroyWindow(w);
    }
}

void WindowManager::destroyWindow(Window* window) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
    if (it == windows.end()) return;
    Application* owner = (*it)->owner;
    forgetWindow(window);
    std::unique_ptr<Window> doomed = std::move(*it);
    windows.erase(it);
    doomed.reset();
    if (owner && !owner->closed) owner->onWindowClosed(window);
}

void WindowManager::focusWindow(Window* window) {
    Window* w = findWindow(window);
    if (!w) return;
    closeMenuDropdown();
    if (menuBarWindow && menuBarWindow != w) exitMenuBarMode();
    for (auto& other : windows) {
        if (other->active) {
            invalidateWindow(other.get());
            other->active = false;
        }
    }
    w->z = nextZ++;
    w->active = true;
    activeWindow = w;
    invalidateWindow(w);
    for (auto& other : windows)
        if (other->visible && other->layer == WindowLayer::Panel && !other->popup)
            invalidateWindow(other.get());
}

void WindowManager::raiseWindow(Window* window) {
    Window* w = findWindow(window);
    if (!w) return;
    w->z = nextZ++;
    invalidateWindow(w);
}

void WindowManager::deactivateAllWindows() {
    for (auto& w : windows) {
        if (w->active) {
            invalidateWindow(w.get());
            w->active = false;
        }
    }
    activeWindow = nullptr;
}

Window* WindowManager::topFullscreenWindow() const {
    Window* top = nullptr;
    for (const auto& w : windows)
        if (w->visible && w->layer == WindowLayer::Fullscreen && (!top || w->z > top->z)) top = w.get();
    return top;
}

std::vector<int> WindowManager::drawOrder() const {
    std::vector<int> order(windows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const Window& wa = *windows[a];
        const Window& wb = *windows[b];
        if (wa.layer != wb.layer) return wa.layer < wb.layer;
        return wa.z < wb.z;
    });
    return order;
}

// ---------------------------------------------------------------------------
// Geometry helpers

WindowStyle WindowManager::layoutStyle(const Window* window) const {
    WindowStyle s = window->style;
    s.active = window->active;
    s.maximized = window->maximized;
    return s;
}

Rect WindowManager::clientRectOf(const Window* window) const {
    LiveStyle live(window, this, false);
    return theme->clientRect(window->rect, live.style());
}

Rect WindowManager::toClient(const Window* window, int& x, int& y) const {
    const Rect c = clientRectOf(window);
    x -= c.x;
    y -= c.y;
    return c;
}

void WindowManager::deliverMouseDown(Window* window, int x, int y, int button) {
    toClient(window, x, y);
    if (!window->dispatchMouseDown(x, y, button)) fire(window->onMouseDown, x, y, button);
}

void WindowManager::deliverMouseUp(Window* window, int x, int y, int button) {
    toClient(window, x, y);
    if (window->captureWidget)
        window->dispatchMouseUp(x, y, button);
    else
        fire(window->onMouseUp, x, y, button);
}

int WindowManager::hitTestWindow(const Window* window, int x, int y) const {
    if (!containsPoint(window->rect, x, y)) return 0;
    LiveStyle live(window, this, false);
    return theme->hitTest(window->rect, live.style(), x, y);
}

void WindowManager::notifyResize(Window* w) {
    if (!w->onResize) return;
    const Rect c = clientRectOf(w);
    fire(w->onResize, c.w, c.h);
}

// ---------------------------------------------------------------------------
// Input routing

Window* WindowManager::windowAt(int x, int y) const {
    Window* best = nullptr;
    for (const auto& w : windows) {
        if (!w->visible || !containsPoint(w->rect, x, y)) continue;
        if (best && (w->layer < best->layer || (w->layer == best->layer && w->z < best->z))) continue;
        if (hitTestWindow(w.get(), x, y) == 0) continue;
        best = w.get();
    }
    return best;
}

int WindowManager::hitTestAt(int x, int y) const {
    Window* w = windowAt(x, y);
    return w ? hitTestWindow(w, x, y) : 0;
}

int WindowManager::cursorAt(int x, int y) const {
    Window* w = windowAt(x, y);
    if (!w || hitTestWindow(w, x, y) != HitClient) return 0;
    int cx = x, cy = y;
    toClient(w, cx, cy);
    return w->cursorAt(cx, cy);
}

void WindowManager::beginDrag(Window* window, int offsetX, int offsetY) {
    dragWindow = window;
    dragOffsetX = offsetX;
    dragOffsetY = offsetY;
}

void WindowManager::clearLastClosedMenu() {
    lastClosedMenuWindow = nullptr;
    lastClosedMenu = -1;
}

void WindowManager::onMouseDown(int x, int y, int button) {
    if (Window* fs = topFullscreenWindow()) {
        deliverMouseDown(fs, x, y, button);
        return;
    }
    if (menuBarWindow) exitMenuBarMode();

    // The memory of a dismissed drop-down lives only for the press that
    // dismissed it.
    clearLastClosedMenu();
    Window* topPopup = nullptr;
    for (const auto& w : windows)
        if (w->visible && w->popup && containsPoint(w->rect, x, y) && (!topPopup || w->z > topPopup->z))
            topPopup = w.get();
    if (topPopup && topPopup->onPopupClick) {
        int cx = x, cy = y;
        toClient(topPopup, cx, cy);
        bool consumed = false;
        {
            auto cb = topPopup->onPopupClick;
            consumed = cb(cx, cy, button);
        }
        if (consumed) {
            clearLastClosedMenu();
            return;
        }
    }
    std::vector<Window*> shown;
    for (const auto& w : windows)
        if (w->visible && w->popup) shown.push_back(w.get());
    for (Window* p : shown) {
        if (!findWindow(p) || !p->visible) continue;
        invalidateWindow(p);
        p->visible = false;
        fire(p->onPopupDismissed);
    }

    Window* w = windowAt(x, y);
    if (!w) {
        clearLastClosedMenu();
        return;
    }
    if (w->layer == WindowLayer::Panel) {
        deliverMouseDown(w, x, y, button);
        clearLastClosedMenu();
        return;
    }
    if (w->layer == WindowLayer::Desktop) {
        deactivateAllWindows();
        desktopCapture = w;
        deliverMouseDown(w, x, y, button);
        clearLastClosedMenu();
        return;
    }

    focusWindow(w);
    const int hit = hitTestWindow(w, x, y);
    if (hit == HitCaption) {
        const std::uint32_t now = TickSource::now();
        if (captionClickWindow_ == w && now - captionClickTick_ <= DoubleClickMs) {
            captionClickWindow_ = nullptr;
            toggleMaximize(w);
        } else {
            captionClickWindow_ = w;
            captionClickTick_ = now;
            beginDrag(w, x - w->rect.x, y - w->rect.y);
        }
    } else if (hit == HitClose || hit == HitMaximize || hit == HitMinimize) {
        if (!(hit == HitMaximize && w->style.maximizeDisabled)) {
            pressedButtonWindow = w;
            pressedButton = hit;
            pressedButtonHot = true;
            invalidateWindow(w);
        }
    } else if (hit == HitMenuBar) {
        LiveStyle live(w, this, false);
        const int index = theme->menuBarItemAt(w->rect, live.style(), *font, x, y);
        const bool reclick = lastClosedMenuWindow == w && lastClosedMenu == index;
        if (index >= 0 && !reclick) openMenuDropdown(w, index);
    } else if (hit == HitClient) {
        deliverMouseDown(w, x, y, button);
    } else if (hit >= HitResizeFirst && hit <= HitResizeLast) {
        if (!w->maximized) {
            resizeWindow = w;
            resizeEdge = hit;
            resizeStartRect = w->rect;
            resizeRect = w->rect;
            resizeStartX = x;
            resizeStartY = y;
        }
    }
    clearLastClosedMenu();
}

void WindowManager::onMouseMove(int x, int y) {
    if (Window* fs = topFullscreenWindow()) {
        int cx = x, cy = y;
        toClient(fs, cx, cy);
        fs->dispatchMouseMove(cx, cy);
        fire(fs->onMouseMove, cx, cy);
        return;
    }
    if (pressedButtonWindow) {
        const bool hot = hitTestWindow(pressedButtonWindow, x, y) == pressedButton;
        if (hot != pressedButtonHot) {
            pressedButtonHot = hot;
            invalidateWindow(pressedButtonWindow);
        }
        return;
    }
    if (dragWindow) {
        dragTo(x, y);
        return;
    }
    if (resizeWindow) {
        resizeTo(x, y);
        return;
    }
    if (Window* d = desktopCapture) {
        int cx = x, cy = y;
        toClient(d, cx, cy);
        d->dispatchMouseMove(cx, cy);
        if (!d->captureWidget) fire(d->onMouseMove, cx, cy);
    }
    std::vector<Window*> panels;
    for (const auto& w : windows)
        if (w->visible && w->layer == WindowLayer::Panel && containsPoint(w->rect, x, y))
            panels.push_back(w.get());
    for (Window* p : panels) {
        if (!findWindow(p) || !p->visible) continue;
        int cx = x, cy = y;
        toClient(p, cx, cy);
        fire(p->onMouseMove, cx, cy);
    }
    if (!isMenuPopupVisible()) {
        if (Window* a = activeWindow) {
            int cx = x, cy = y;
            toClient(a, cx, cy);
            a->dispatchMouseMove(cx, cy);
            if (!a->captureWidget) fire(a->onMouseMove, cx, cy);
        }
        return;
    }
    // A drop-down is open: it follows the pointer along its menu bar.
    if (Window* owner = dropdownWindow) {
        int index = -1;
        {
            LiveStyle live(owner, this, false);
            index = theme->menuBarItemAt(owner->rect, live.style(), *font, x, y);
        }
        if (index >= 0 && index != dropdownMenu) {
            openMenuDropdown(owner, index);
        } else if (menuPopup && !containsPoint(menuPopup->rect, x, y) && dropdownItem != -1) {
            dropdownItem = -1;
            invalidateWindow(menuPopup);
        }
    }
}

void WindowManager::dragTo(int x, int y) {
    Window* w = dragWindow;
    const Rect old = w->rect;
    if (w->maximized) {
        w->rect = w->restoreRect;
        w->maximized = false;
        dragOffsetX = w->restoreRect.w / 2;
        dragOffsetY = 10;
        notifyResize(w);
        if (dragWindow != w) {  // closed by its resize callback
            invalidateRect(old);
            return;
        }
    }
    int top = y - dragOffsetY;
    top = std::max(top, theme->reservedTop());
    top = std::min(top, ScreenHeight - 32 - theme->reservedBottom());
    int left = x - dragOffsetX;
    if (left + w->rect.w < 32) left = 32 - w->rect.w;
    left = std::min(left, ScreenWidth - 32);
    w->rect.x = left;
    w->rect.y = top;
    invalidateRect(old);
    invalidateRect(w->rect);
}

void WindowManager::resizeTo(int x, int y) {
    Window* win = resizeWindow;
    const Rect s = resizeStartRect;
    const int dx = x - resizeStartX;
    const int dy = y - resizeStartY;
    const int e = resizeEdge;
    const bool left = e == FrameHit::ResizeLeft || e == FrameHit::ResizeTopLeft ||
                      e == FrameHit::ResizeBottomLeft;
    const bool right = e == FrameHit::ResizeRight || e == FrameHit::ResizeTopRight ||
                       e == FrameHit::ResizeBottomRight;
    const bool top = e == FrameHit::ResizeTop || e == FrameHit::ResizeTopLeft ||
                     e == FrameHit::ResizeTopRight;
    const bool bottom = e == FrameHit::ResizeBottom || e == FrameHit::ResizeBottomLeft ||
                        e == FrameHit::ResizeBottomRight;
    Rect r = s;
    if (left) {
        r.x = s.x + dx;
        r.w = s.w - dx;
    }
    if (right) r.w = s.w + dx;
    if (top) {
        r.y = s.y + dy;
        r.h = s.h - dy;
    }
    if (bottom) r.h = s.h + dy;
    const int minW = win->style.minWidth;
    const int minH = win->style.minHeight;
    if (r.w < minW) {
        r.w = minW;
        if (left) r.x = s.x + s.w - minW;
    }
    if (r.h < minH) {
        r.h = minH;
        if (top) r.y = s.y + s.h - minH;
    }
    const int reservedTop = theme->reservedTop();
    if (top && r.y < reservedTop) {
        r.h -= reservedTop - r.y;
        r.y = reservedTop;
    }
    const int limit = 596 - theme->reservedBottom();
    if (bottom && r.y + r.h > limit) r.h = limit - r.y;
    if (r.h < minH) r.h = minH;
    invalidateRect(resizeRect);
    resizeRect = r;
    invalidateRect(r);
}

void WindowManager::onMouseUp(int x, int y, int button) {
    if (Window* fs = topFullscreenWindow()) {
        deliverMouseUp(fs, x, y, button);
        return;
    }
    if (Window* w = pressedButtonWindow) {
        const int held = pressedButton;
        const bool hot = pressedButtonHot;
        invalidateWindow(w);
        pressedButtonWindow = nullptr;
        pressedButton = 0;
        pressedButtonHot = false;
        if (!hot) return;
        if (held == HitMaximize) {
            toggleMaximize(w);
        } else if (held == HitMinimize) {
            minimizeWindow(w);
        } else if (held == HitClose) {
            if (w->onCloseRequest)
                fire(w->onCloseRequest);
            else
                closeWindow(w);
        }
        return;
    }
    if (dragWindow) {
        dragWindow = nullptr;
        return;
    }
    if (Window* w = resizeWindow) {
        const Rect old = w->rect;
        w->rect = resizeRect;
        notifyResize(w);
        invalidateRect(old);
        invalidateWindow(w);
        resizeWindow = nullptr;
        resizeEdge = 0;
        fullRedraw = true;
        return;
    }
    Window* target = desktopCapture ? desktopCapture : activeWindow;
    desktopCapture = nullptr;
    if (!target) return;
    deliverMouseUp(target, x, y, button);
}

void WindowManager::onMouseWheel(int x, int y, int dx, int dy) {
    if (Window* fs = topFullscreenWindow()) {
        fire(fs->onMouseWheel, dx, dy);
        return;
    }
    Window* target = isMenuPopupVisible() ? activeWindow : windowAt(x, y);
    if (!target) return;
    int cx = x, cy = y;
    toClient(target, cx, cy);
    if (!target->dispatchMouseWheel(cx, cy, dx, dy)) fire(target->onMouseWheel, dx, dy);
}

void WindowManager::onKeyDown(int scancode, int mod) {
    if (Window* fs = topFullscreenWindow()) {
        if (!fs->dispatchKeyDown(scancode, mod)) fire(fs->onKeyDown, scancode, mod);
        return;
    }
    if (isAltKey(scancode)) {
        altDown = true;
        altUsed = false;
        return;
    }
    if (menuBarWindow || isMenuPopupVisible()) {
        menuKey(scancode);
        return;
    }
    if (activeWindow && (mod & ModAlt)) {
        altUsed = true;
        if (const char letter = letterOf(scancode)) {
            Window* a = activeWindow;
            for (std::size_t i = 0; i < a->style.menus.size(); ++i) {
                if (mnemonicOf(a->style.menus[i].title) == letter) {
                    openMenuFromKeyboard(a, static_cast<int>(i));
                    return;
                }
            }
        }
    }
    if (!activeWindow) {
        for (const auto& w : windows) {
            if (w->visible && w->layer == WindowLayer::Desktop && w->onKeyDown) {
                fire(w->onKeyDown, scancode, mod);
                return;
            }
        }
        return;
    }
    Window* a = activeWindow;
    if (altDown) altUsed = true;
    if (!a->dispatchKeyDown(scancode, mod)) fire(a->onKeyDown, scancode, mod);
}

void WindowManager::onKeyUp(int scancode, int mod) {
    if (Window* fs = topFullscreenWindow()) {
        fire(fs->onKeyUp, scancode, mod);
        return;
    }
    if (!isAltKey(scancode)) {
        if (activeWindow) fire(activeWindow->onKeyUp, scancode, mod);
        return;
    }
    const bool toggle = altDown && !altUsed;
    altDown = false;
    altUsed = false;
    if (!toggle) return;
    if (isMenuPopupVisible()) {
        closeMenuDropdown();
        exitMenuBarMode();
    } else if (menuBarWindow) {
        exitMenuBarMode();
    } else if (activeWindow && !activeWindow->style.menus.empty()) {
        enterMenuBarMode(activeWindow, 0);
    }
}

void WindowManager::onTextInput(const char* text) {
    if (Window* fs = topFullscreenWindow()) {
        if (!fs->dispatchTextInput(text)) fire(fs->onTextInput, text);
        return;
    }
    if (!activeWindow || isMenuPopupVisible()) return;
    Window* a = activeWindow;
    if (!a->dispatchTextInput(text)) fire(a->onTextInput, text);
}

// ---------------------------------------------------------------------------
// Minimise, maximise, restore and placement memory

Rect WindowManager::workArea() const {
    const int top = theme->reservedTop();
    return Rect{0, top, ScreenWidth, ScreenHeight - top - theme->reservedBottom()};
}

namespace {
Rect taskbarSlot(const Window* w) { return Rect{65 + 20 * w->id, 576, 4, 4}; }
}  // namespace

void WindowManager::minimizeWindow(Window* window) {
    Window* w = findWindow(window);
    if (!w) return;
    animateOutline(w->bounds(), taskbarSlot(w));
    minimizeWithoutAnimation(w);
}

void WindowManager::minimizeWithoutAnimation(Window* window) {
    Window* w = findWindow(window);
    if (!w) return;
    w->minimized = true;
    w->visible = false;
    w->active = false;
    Window* next = nullptr;
    for (const auto& o : windows)
        if (o->visible && (!next || o->z > next->z)) next = o.get();
    if (next) {
        for (auto& o : windows) o->active = false;
        next->active = true;
        activeWindow = next;
        invalidateWindow(next);
    } else {
        activeWindow = nullptr;
    }
    invalidateRect(w->rect);
}

void WindowManager::restoreWindow(Window* window) {
    Window* w = findWindow(window);
    if (!w) return;
    w->minimized = false;
    w->visible = true;
    animateOutline(taskbarSlot(w), w->rect);
    focusWindow(w);
    invalidateWindow(w);
}

void WindowManager::toggleMaximize(Window* window) {
    Window* w = findWindow(window);
    if (!w) return;
    if (w->style.frameless || !w->style.resizable || w->style.maximizeDisabled) return;
    const Rect old = w->rect;
    if (w->maximized) {
        w->maximized = false;
        w->rect = w->restoreRect;
        animateOutline(old, w->rect);
    } else {
        w->restoreRect = w->rect;
        animateOutline(w->rect, workArea());
        w->rect = workArea();
        w->maximized = true;
    }
    notifyResize(w);
    invalidateRect(old);
    invalidateWindow(w);
}

void WindowManager::animateOutline(Rect start, Rect end) {
    if (!framebuffer || !present) return;
    Framebuffer& fb = *framebuffer;
    const Pixel colour = theme->colors().selection;
    for (int i = 0; i < 5; ++i) {
        const float t = static_cast<float>(i) * 0.25f;
        auto step = [t](int a, int b) {
            return static_cast<int>(t * static_cast<float>(b - a) + static_cast<float>(a));
        };
        const int x = step(start.x, end.x);
        const int y = step(start.y, end.y);
        const int w = step(start.w, end.w);
        const int h = step(start.h, end.h);
        for (int inset = 0; inset < 2; ++inset) {
            const int x0 = x + inset, y0 = y + inset;
            const int x1 = x + w - 1 - inset, y1 = y + h - 1 - inset;
            fb.drawHLine(x0, x1, y0, colour);
            fb.drawHLine(x0, x1, y1, colour);
            fb.drawVLine(x0, y0, y1, colour);
            fb.drawVLine(x1, y0, y1, colour);
        }
        fire(present);
        TickSource::delay(20);
    }
    fullRedraw = true;
}

void WindowManager::restorePlacement(Window* window, const std::string& key) {
    Window* w = findWindow(window);
    if (!w) return;
    w->placementKey = key;
    auto it = placements.find(key);
    if (it == placements.end()) return;
    invalidateWindow(w);
    w->rect = it->second.rect;
    w->maximized = it->second.maximized;
    w->restoreRect = it->second.restoreRect;
    if (w->maximized) w->rect = workArea();
    invalidateWindow(w);
    notifyResize(w);
}

// ---------------------------------------------------------------------------
// Menu bar, drop-down menus and keyboard navigation

char WindowManager::mnemonicOf(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {  // a literal '&'
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i + 1]);
        if (std::isalpha(c) && c < 128) return static_cast<char>(std::tolower(c));
        return 0;
    }
    return 0;
}

const std::vector<MenuItem>* WindowManager::openMenuItems() const {
    if (!dropdownWindow || dropdownMenu < 0) return nullptr;
    const auto& menus = dropdownWindow->style.menus;
    if (static_cast<std::size_t>(dropdownMenu) >= menus.size()) return nullptr;
    return &menus[dropdownMenu].items;
}

bool WindowManager::isMenuPopupVisible() const { return menuPopup && menuPopup->visible; }

void WindowManager::ensureMenuPopup() {
    if (menuPopup) return;
    Window* p = createPanelWindow(0, 0, 1, 1);
    p->popup = true;
    p->visible = false;
    p->onDraw = [this](Framebuffer& fb, Rect r) {
        const std::vector<MenuItem>* items = openMenuItems();
        if (items) theme->drawMenu(fb, r, *items, dropdownItem, *boldFont, *font, *resources);
    };
    auto itemAt = [this](int cx, int cy) {
        Window* owner = dropdownWindow;
        LiveStyle live(owner, this, false);
        return theme->menuDropdownItemAt(owner->rect, live.style(), *font, dropdownMenu,
                                         cx + menuPopup->rect.x, cy + menuPopup->rect.y);
    };
    p->onMouseMove = [this, itemAt](int cx, int cy) {
        if (!openMenuItems()) return;
        const int index = itemAt(cx, cy);
        if (index != dropdownItem) {
            dropdownItem = index;
            invalidateWindow(menuPopup);
        }
    };
    p->onPopupClick = [this, itemAt](int cx, int cy, int) {
        const std::vector<MenuItem>* items = openMenuItems();
        if (!items) return false;
        const int index = itemAt(cx, cy);
        if (index < 0 || static_cast<std::size_t>(index) >= items->size()) return true;
        const MenuItem& item = (*items)[index];
        if (!item.enabled) return true;
        // A separator row closes the drop-down and chooses nothing.
        const bool separator = item.separator;
        const auto action = item.action;
        Window* owner = dropdownWindow;
        const int menu = dropdownMenu;
        const auto command = owner->onMenuCommand;
        invalidateWindow(menuPopup);
        menuPopup->visible = false;
        invalidateWindow(owner);
        forgetDropdown();
        clearLastClosedMenu();
        exitMenuBarMode();
        if (separator) return true;
        if (action)
            action();
        else if (command)
            command(menu, index);
        return true;
    };
    p->onPopupDismissed = [this] {
        lastClosedMenuWindow = dropdownWindow;
        lastClosedMenu = dropdownMenu;
        if (dropdownWindow) invalidateWindow(dropdownWindow);
        forgetDropdown();
    };
    menuPopup = p;
    menuPopupReady = true;
}

void WindowManager::openMenuDropdown(Window* window, int menuIndex) {
    Window* w = findWindow(window);
    if (!w || menuIndex < 0 || static_cast<std::size_t>(menuIndex) >= w->style.menus.size()) return;
    ensureMenuPopup();
    if (menuPopup->visible) {
        invalidateWindow(menuPopup);
        menuPopup->visible = false;
    }
    if (dropdownWindow && dropdownWindow != w) invalidateWindow(dropdownWindow);
    if (menuIndex != dropdownMenu) invalidateWindow(w);
    dropdownWindow = w;
    dropdownMenu = menuIndex;
    dropdownItem = -1;
    {
        LiveStyle live(w, this, false);
        menuPopup->rect = theme->menuDropdownRect(w->rect, live.style(), *font, menuIndex);
    }
    menuPopup->visible = true;
    invalidateWindow(menuPopup);
    invalidateWindow(w);
}

void WindowManager::forgetDropdown() {
    dropdownWindow = nullptr;
    dropdownMenu = -1;
    dropdownItem = -1;
}

void WindowManager::closeMenuDropdown() {
    if (isMenuPopupVisible()) {
        invalidateWindow(menuPopup);
        menuPopup->visible = false;
        lastClosedMenuWindow = dropdownWindow;
        lastClosedMenu = dropdownMenu;
    }
    if (dropdownWindow) invalidateWindow(dropdownWindow);
    forgetDropdown();
}

void WindowManager::openMenuFromKeyboard(Window* window, int menuIndex) {
    openMenuDropdown(window, menuIndex);
    enterMenuBarMode(window, menuIndex);
    dropdownItem = -1;
    if (isMenuPopupVisible() && dropdownWindow == window) {
        moveMenuHighlight(+1);
        invalidateWindow(menuPopup);
    }
}

void WindowManager::moveMenuHighlight(int delta) {
    const std::vector<MenuItem>* items = openMenuItems();
    if (!items || items->empty()) return;
    const int n = static_cast<int>(items->size());
    int index = dropdownItem;
    for (int steps = 0; steps < n; ++steps) {
        index += delta;
        if (index < 0) index = n - 1;
        if (index >= n) index = 0;
        if (selectable((*items)[index])) {
            if (index == dropdownItem) return;
            dropdownItem = index;
            invalidateWindow(menuPopup);
            return;
        }
    }
}

void WindowManager::activateMenuHighlight() {
    const std::vector<MenuItem>* items = openMenuItems();
    if (!items || dropdownItem < 0 || static_cast<std::size_t>(dropdownItem) >= items->size()) return;
    const MenuItem& item = (*items)[dropdownItem];
    if (!selectable(item)) return;
    const auto action = item.action;
    Window* owner = dropdownWindow;
    const auto command = owner->onMenuCommand;
    const int menu = dropdownMenu;
    const int index = dropdownItem;
    closeMenuDropdown();
    clearLastClosedMenu();
    // Choosing an item ends keyboard menu mode, so the following keys reach
    // the window again.
    exitMenuBarMode();
    if (action)
        action();
    else if (command)
        command(menu, index);
}

void WindowManager::enterMenuBarMode(Window* window, int index) {
    Window* w = findWindow(window);
    if (!w || w->style.menus.empty()) return;
    Window* previous = menuBarWindow;
    menuBarWindow = w;
    menuBarIndex = std::clamp(index, 0, static_cast<int>(w->style.menus.size()) - 1);
    invalidateWindow(w);
    if (previous && previous != w) invalidateWindow(previous);
}

void WindowManager::exitMenuBarMode() {
    Window* previous = menuBarWindow;
    menuBarIndex = -1;
    menuBarWindow = nullptr;
    if (previous) invalidateWindow(previous);
}

void WindowManager::menuKey(int scancode) {
    const char letter = letterOf(scancode);
    if (isMenuPopupVisible()) {
        const std::vector<MenuItem>* items = openMenuItems();
        if (!items) return;
        Window* owner = dropdownWindow;
        const int n = static_cast<int>(owner->style.menus.size());
        switch (scancode) {
        case KeyEscape:
            closeMenuDropdown();
            clearLastClosedMenu();
            return;
        case KeyRight:
            openMenuFromKeyboard(owner, (dropdownMenu + 1) % n);
            return;
        case KeyLeft:
            openMenuFromKeyboard(owner, (dropdownMenu - 1 + n) % n);
            return;
        case KeyDown:
            moveMenuHighlight(+1);
            return;
        case KeyUp:
            moveMenuHighlight(-1);
            return;
        case KeyReturn:
        case KeySpace:
        case KeyPadEnter:
            activateMenuHighlight();
            return;
        default:
            break;
        }
        if (!letter) return;
        for (std::size_t i = 0; i < items->size(); ++i) {
            if (selectable((*items)[i]) && mnemonicOf((*items)[i].label) == letter) {
                dropdownItem = static_cast<int>(i);
                activateMenuHighlight();
                return;
            }
        }
        return;
    }

    Window* w = menuBarWindow;
    const int n = static_cast<int>(w->style.menus.size());
    if (n == 0) {
        exitMenuBarMode();
        return;
    }
    switch (scancode) {
    case KeyReturn:
    case KeySpace:
    case KeyDown:
    case KeyPadEnter:
        openMenuFromKeyboard(w, menuBarIndex);
        return;
    case KeyEscape:
        exitMenuBarMode();
        return;
    case KeyRight:
        if (n > 1) {
            menuBarIndex = (menuBarIndex + 1) % n;
            invalidateWindow(w);
        }
        return;
    case KeyLeft:
        if (n > 1) {
            menuBarIndex = (menuBarIndex - 1 + n) % n;
            invalidateWindow(w);
        }
        return;
    default:
        break;
    }
    if (!letter) return;
    for (int i = 0; i < n; ++i) {
        if (mnemonicOf(w->style.menus[i].title) == letter) {
            openMenuFromKeyboard(w, i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Dirty rectangles and repainting

void WindowManager::invalidateRect(Rect r) {
    const int x0 = std::max(r.x, 0);
    const int y0 = std::max(r.y, 0);
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(r.x) + r.w, ScreenWidth));
    const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(r.y) + r.h, ScreenHeight));
    if (x0 < x1 && y0 < y1) dirtyRects.push_back(Rect{x0, y0, x1 - x0, y1 - y0});
}

void WindowManager::invalidateWindow(Window* window) {
    if (window) invalidateRect(window->bounds());
}

void WindowManager::invalidateAll() { fullRedraw = true; }

bool WindowManager::needsRedraw() const {
    if (fullRedraw || !dirtyRects.empty()) return true;
    for (const auto& w : windows)
        if (!w->dirtyRects.empty()) return true;
    for (const auto& w : windows) {
        if (!w->visible) continue;
        for (const auto& widget : w->widgets)
            if (widget->isAnimating()) return true;
    }
    return false;
}

WindowStyle WindowManager::styleForDrawing(const Window* window) const {
    LiveStyle live(window, this, true);
    return live.style();
}

void WindowManager::render(Framebuffer& fb) {
    for (auto& w : windows) {
        if (!w->visible) continue;
        for (auto& widget : w->widgets)
            if (widget->isAnimating()) widget->invalidate();
    }
    for (auto& w : windows) w->takeDirtyRects(dirtyRects);
    if (fullRedraw) {
        dirtyRects.assign(1, Rect{0, 0, ScreenWidth, ScreenHeight});
        fullRedraw = false;
    } else if (dirtyRects.empty()) {
        return;
    }

    // Merge into the bounding box when there are many requests or when they
    // cover most of it anyway.
    bool haveBox = false;
    std::int64_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0, area = 0;
    for (const Rect& r : dirtyRects) {
        if (r.w <= 0 || r.h <= 0) continue;
        area += std::int64_t(r.w) * r.h;
        const std::int64_t x1 = std::int64_t(r.x) + r.w, y1 = std::int64_t(r.y) + r.h;
        if (!haveBox) {
            bx0 = r.x;
            by0 = r.y;
            bx1 = x1;
            by1 = y1;
            haveBox = true;
        } else {
            bx0 = std::min<std::int64_t>(bx0, r.x);
            by0 = std::min<std::int64_t>(by0, r.y);
            bx1 = std::max(bx1, x1);
            by1 = std::max(by1, y1);
        }
    }
    const std::int64_t boxArea = (bx1 - bx0) * (by1 - by0);
    if (haveBox && (dirtyRects.size() > 16 || (dirtyRects.size() >= 2 && 2 * area >= boxArea))) {
        // Clamp to the screen so that the box fits 32-bit sizes.
        bx0 = std::max<std::int64_t>(bx0, 0);
        by0 = std::max<std::int64_t>(by0, 0);
        bx1 = std::min<std::int64_t>(bx1, ScreenWidth);
        by1 = std::min<std::int64_t>(by1, ScreenHeight);
        dirtyRects.assign(1, Rect{static_cast<int>(bx0), static_cast<int>(by0),
                                  static_cast<int>(bx1 - bx0), static_cast<int>(by1 - by0)});
    }

    std::vector<Window*> order;
    order.reserve(windows.size());
    for (int i : drawOrder()) order.push_back(windows[i].get());

    const std::vector<Rect> rects = std::move(dirtyRects);
    dirtyRects.clear();
    for (const Rect& r : rects) {
        if (r.w <= 0 || r.h <= 0) continue;
        // The theme fills a window's whole client area, so the windows below
        // the topmost opaque one whose client area holds the rectangle would
        // be painted over entirely: start there.
        std::size_t first = 0;
        for (std::size_t i = order.size(); i-- > 0;) {
            Window* w = order[i];
            if (!w->visible || !w->isOpaque()) continue;
            const Rect c = clientRectOf(w);
            if (r.x >= c.x && r.y >= c.y && r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h) {
                first = i;
                break;
            }
        }
        fb.pushClip(r);
        for (std::size_t i = first; i < order.size(); ++i) {
            Window* w = order[i];
            if (!w->visible) continue;
            const Rect wr = w->rect;
            if (r.x < wr.x + wr.w && wr.x < r.x + r.w && r.y < wr.y + wr.h && wr.y < r.y + r.h)
                drawWindow(fb, w);
        }
        if (resizeWindow) drawResizeOutline(fb);
        fb.popRegion();
    }
}

void WindowManager::drawWindow(Framebuffer& fb, Window* w) {
    Rect client;
    {
        LiveStyle live(w, this, true);
        theme->drawWindowFrame(fb, w->rect, live.style(), *boldFont, *font, *resources);
        client = theme->clientRect(w->rect, live.style());
    }
    if (client.w > 0 && client.h > 0) {
        fb.pushRegion(client.x, client.y, client.w, client.h);
        if (w->onDraw) w->onDraw(fb, Rect{0, 0, fb.current().width, fb.current().height});
        w->drawWidgets(fb);
        fb.popRegion();
    }
    if (!w->maximized) {
        LiveStyle live(w, this, true);
        theme->drawFrameOverlay(fb, w->rect, live.style());
    }
}

void WindowManager::drawResizeOutline(Framebuffer& fb) {
    const Pixel colour = theme->colors().selection;
    const Rect r = resizeRect;
    for (int i = 0; i < 3; ++i) {
        const int x0 = r.x + i, y0 = r.y + i;
        const int x1 = r.x + r.w - 1 - i, y1 = r.y + r.h - 1 - i;
        fb.drawHLine(x0, x1, y0, colour);
        fb.drawHLine(x0, x1, y1, colour);
        fb.drawVLine(x0, y0, y1, colour);
        fb.drawVLine(x1, y0, y1, colour);
    }
}
