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
    input_.forgetWindow(w);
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
    if (w->layer == WindowLayer::Fullscreen && !w->aboveScreens) returnBoxesAmongTheWindows();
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
    const bool screen = (*it)->layer == WindowLayer::Fullscreen && !(*it)->aboveScreens;
    std::unique_ptr<Window> doomed = std::move(*it);
    windows.erase(it);
    doomed.reset();
    if (screen) returnBoxesAmongTheWindows();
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

bool WindowManager::desktopHidden() const {
    for (const auto& w : windows) {
        if (!w->visible || w->layer != WindowLayer::Fullscreen || w->aboveScreens) continue;
        const Rect& r = w->rect;
        if (r.x <= 0 && r.y <= 0 && std::int64_t(r.x) + r.w >= ScreenWidth &&
            std::int64_t(r.y) + r.h >= ScreenHeight)
            return true;
    }
    return false;
}

void WindowManager::returnBoxesAmongTheWindows() {
    if (desktopHidden()) return;
    for (auto& w : windows) {
        if (!w->aboveScreens || w->layer != WindowLayer::Fullscreen) continue;
        // It keeps its z: in front of the windows that were there before it.
        w->layer = WindowLayer::Normal;
        fullRedraw = true;
    }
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

int WindowManager::hitTestWindow(const Window* window, int x, int y) const {
    if (!window->rect.contains(x, y)) return 0;
    LiveStyle live(window, this, false);
    return theme->hitTest(window->rect, live.style(), x, y);
}

int WindowManager::menuBarItemAt(const Window* window, int x, int y) const {
    LiveStyle live(window, this, false);
    return theme->menuBarItemAt(window->rect, live.style(), *font, x, y);
}

void WindowManager::notifyResize(Window* w) {
    if (!w->onResize) return;
    const Rect c = clientRectOf(w);
    fire(w->onResize, c.w, c.h);
}

// ---------------------------------------------------------------------------
// Input, routed by the InputRouter

void WindowManager::onMouseDown(int x, int y, int button) { input_.onMouseDown(x, y, button); }
void WindowManager::onMouseUp(int x, int y, int button) { input_.onMouseUp(x, y, button); }
void WindowManager::onMouseMove(int x, int y) { input_.onMouseMove(x, y); }
void WindowManager::onMouseWheel(int x, int y, int dx, int dy) { input_.onMouseWheel(x, y, dx, dy); }
void WindowManager::onKeyDown(int scancode, int mod) { input_.onKeyDown(scancode, mod); }
void WindowManager::onKeyUp(int scancode, int mod) { input_.onKeyUp(scancode, mod); }
void WindowManager::onTextInput(const char* text) { input_.onTextInput(text); }
Window* WindowManager::windowAt(int x, int y) const { return input_.windowAt(x, y); }
int WindowManager::hitTestAt(int x, int y) const { return input_.hitTestAt(x, y); }
int WindowManager::cursorAt(int x, int y) const { return input_.cursorAt(x, y); }
void WindowManager::beginDrag(Window* window, int offsetX, int offsetY) { input_.beginDrag(window, offsetX, offsetY); }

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

void WindowManager::clearLastClosedMenu() {
    lastClosedMenuWindow = nullptr;
    lastClosedMenu = -1;
}

bool WindowManager::selectable(const MenuItem& item) { return !item.separator && item.enabled; }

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
