#include "gui/InputRouter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/Theme.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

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

}  // namespace

InputRouter::InputRouter(WindowManager& manager) : wm_(manager) {}

void InputRouter::forgetWindow(const Window* window) {
    if (captionClickWindow_ == window) captionClickWindow_ = nullptr;
}

void InputRouter::toClient(const Window* window, int& x, int& y) const {
    const Rect c = wm_.clientRectOf(window);
    x -= c.x;
    y -= c.y;
}

void InputRouter::deliverMouseDown(Window* window, int x, int y, int button) {
    toClient(window, x, y);
    if (!window->dispatchMouseDown(x, y, button)) WindowManager::fire(window->onMouseDown, x, y, button);
}

void InputRouter::deliverMouseUp(Window* window, int x, int y, int button) {
    toClient(window, x, y);
    if (window->captureWidget)
        window->dispatchMouseUp(x, y, button);
    else
        WindowManager::fire(window->onMouseUp, x, y, button);
}

Window* InputRouter::windowAt(int x, int y) const {
    Window* best = nullptr;
    for (const auto& w : wm_.windows) {
        if (!w->visible || !w->rect.contains(x, y)) continue;
        if (best && (w->layer < best->layer || (w->layer == best->layer && w->z < best->z))) continue;
        if (wm_.hitTestWindow(w.get(), x, y) == 0) continue;
        best = w.get();
    }
    return best;
}

int InputRouter::hitTestAt(int x, int y) const {
    Window* w = windowAt(x, y);
    return w ? wm_.hitTestWindow(w, x, y) : 0;
}

int InputRouter::cursorAt(int x, int y) const {
    Window* w = windowAt(x, y);
    if (!w || wm_.hitTestWindow(w, x, y) != HitClient) return 0;
    int cx = x, cy = y;
    toClient(w, cx, cy);
    return w->cursorAt(cx, cy);
}

void InputRouter::beginDrag(Window* window, int offsetX, int offsetY) {
    wm_.dragWindow = window;
    wm_.dragOffsetX = offsetX;
    wm_.dragOffsetY = offsetY;
}

void InputRouter::onMouseDown(int x, int y, int button) {
    if (Window* fs = wm_.topFullscreenWindow()) {
        // A box raised above the screens keeps its own close button; the
        // screens themselves have no frame.
        if (wm_.hitTestWindow(fs, x, y) == HitClose) {
            wm_.pressedButtonWindow = fs;
            wm_.pressedButton = HitClose;
            wm_.pressedButtonHot = true;
            wm_.invalidateWindow(fs);
            return;
        }
        deliverMouseDown(fs, x, y, button);
        return;
    }
    if (wm_.menuBarWindow) wm_.exitMenuBarMode();

    // The memory of a dismissed drop-down lives only for the press that
    // dismissed it.
    wm_.clearLastClosedMenu();
    Window* topPopup = nullptr;
    for (const auto& w : wm_.windows)
        if (w->visible && w->popup && w->rect.contains(x, y) && (!topPopup || w->z > topPopup->z))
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
            wm_.clearLastClosedMenu();
            return;
        }
    }
    std::vector<Window*> shown;
    for (const auto& w : wm_.windows)
        if (w->visible && w->popup) shown.push_back(w.get());
    for (Window* p : shown) {
        if (!wm_.findWindow(p) || !p->visible) continue;
        wm_.invalidateWindow(p);
        p->visible = false;
        WindowManager::fire(p->onPopupDismissed);
    }

    Window* w = windowAt(x, y);
    if (!w) {
        wm_.clearLastClosedMenu();
        return;
    }
    if (w->layer == WindowLayer::Panel) {
        deliverMouseDown(w, x, y, button);
        wm_.clearLastClosedMenu();
        return;
    }
    if (w->layer == WindowLayer::Desktop) {
        wm_.deactivateAllWindows();
        wm_.desktopCapture = w;
        deliverMouseDown(w, x, y, button);
        wm_.clearLastClosedMenu();
        return;
    }

    wm_.focusWindow(w);
    const int hit = wm_.hitTestWindow(w, x, y);
    if (hit == HitCaption) {
        const std::uint32_t now = TickSource::now();
        if (captionClickWindow_ == w && now - captionClickTick_ <= DoubleClickMs) {
            captionClickWindow_ = nullptr;
            wm_.toggleMaximize(w);
        } else {
            captionClickWindow_ = w;
            captionClickTick_ = now;
            beginDrag(w, x - w->rect.x, y - w->rect.y);
        }
    } else if (hit == HitClose || hit == HitMaximize || hit == HitMinimize) {
        if (!(hit == HitMaximize && w->style.maximizeDisabled)) {
            wm_.pressedButtonWindow = w;
            wm_.pressedButton = hit;
            wm_.pressedButtonHot = true;
            wm_.invalidateWindow(w);
        }
    } else if (hit == HitMenuBar) {
        const int index = wm_.menuBarItemAt(w, x, y);
        const bool reclick = wm_.lastClosedMenuWindow == w && wm_.lastClosedMenu == index;
        if (index >= 0 && !reclick) wm_.openMenuDropdown(w, index);
    } else if (hit == HitClient) {
        deliverMouseDown(w, x, y, button);
    } else if (hit >= HitResizeFirst && hit <= HitResizeLast) {
        if (!w->maximized) {
            wm_.resizeWindow = w;
            wm_.resizeEdge = hit;
            wm_.resizeStartRect = w->rect;
            wm_.resizeRect = w->rect;
            wm_.resizeStartX = x;
            wm_.resizeStartY = y;
        }
    }
    wm_.clearLastClosedMenu();
}

void InputRouter::onMouseMove(int x, int y) {
    Window* fs = wm_.topFullscreenWindow();
    if (fs && wm_.pressedButtonWindow != fs) {
        int cx = x, cy = y;
        toClient(fs, cx, cy);
        fs->dispatchMouseMove(cx, cy);
        WindowManager::fire(fs->onMouseMove, cx, cy);
        return;
    }
    if (wm_.pressedButtonWindow) {
        const bool hot = wm_.hitTestWindow(wm_.pressedButtonWindow, x, y) == wm_.pressedButton;
        if (hot != wm_.pressedButtonHot) {
            wm_.pressedButtonHot = hot;
            wm_.invalidateWindow(wm_.pressedButtonWindow);
        }
        return;
    }
    if (wm_.dragWindow) {
        dragTo(x, y);
        return;
    }
    if (wm_.resizeWindow) {
        resizeTo(x, y);
        return;
    }
    if (Window* d = wm_.desktopCapture) {
        int cx = x, cy = y;
        toClient(d, cx, cy);
        d->dispatchMouseMove(cx, cy);
        if (!d->captureWidget) WindowManager::fire(d->onMouseMove, cx, cy);
    }
    std::vector<Window*> panels;
    for (const auto& w : wm_.windows)
        if (w->visible && w->layer == WindowLayer::Panel && w->rect.contains(x, y))
            panels.push_back(w.get());
    for (Window* p : panels) {
        if (!wm_.findWindow(p) || !p->visible) continue;
        int cx = x, cy = y;
        toClient(p, cx, cy);
        WindowManager::fire(p->onMouseMove, cx, cy);
    }
    if (!wm_.isMenuPopupVisible()) {
        if (Window* a = wm_.activeWindow) {
            int cx = x, cy = y;
            toClient(a, cx, cy);
            a->dispatchMouseMove(cx, cy);
            if (!a->captureWidget) WindowManager::fire(a->onMouseMove, cx, cy);
        }
        return;
    }
    // A drop-down is open: it follows the pointer along its menu bar.
    if (Window* owner = wm_.dropdownWindow) {
        const int index = wm_.menuBarItemAt(owner, x, y);
        if (index >= 0 && index != wm_.dropdownMenu) {
            wm_.openMenuDropdown(owner, index);
        } else if (wm_.menuPopup && !wm_.menuPopup->rect.contains(x, y) && wm_.dropdownItem != -1) {
            wm_.dropdownItem = -1;
            wm_.invalidateWindow(wm_.menuPopup);
        }
    }
}

void InputRouter::dragTo(int x, int y) {
    Window* w = wm_.dragWindow;
    const Rect old = w->rect;
    if (w->maximized) {
        w->rect = w->restoreRect;
        w->maximized = false;
        wm_.dragOffsetX = w->restoreRect.w / 2;
        wm_.dragOffsetY = 10;
        wm_.notifyResize(w);
        if (wm_.dragWindow != w) {  // closed by its resize callback
            wm_.invalidateRect(old);
            return;
        }
    }
    int top = y - wm_.dragOffsetY;
    top = std::max(top, wm_.theme->reservedTop());
    top = std::min(top, WindowManager::ScreenHeight - 32 - wm_.theme->reservedBottom());
    int left = x - wm_.dragOffsetX;
    if (left + w->rect.w < 32) left = 32 - w->rect.w;
    left = std::min(left, WindowManager::ScreenWidth - 32);
    w->rect.x = left;
    w->rect.y = top;
    wm_.invalidateRect(old);
    wm_.invalidateRect(w->rect);
}

void InputRouter::resizeTo(int x, int y) {
    Window* win = wm_.resizeWindow;
    const Rect s = wm_.resizeStartRect;
    const int dx = x - wm_.resizeStartX;
    const int dy = y - wm_.resizeStartY;
    const int e = wm_.resizeEdge;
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
    const int reservedTop = wm_.theme->reservedTop();
    if (top && r.y < reservedTop) {
        r.h -= reservedTop - r.y;
        r.y = reservedTop;
    }
    const int limit = 596 - wm_.theme->reservedBottom();
    if (bottom && r.y + r.h > limit) r.h = limit - r.y;
    if (r.h < minH) r.h = minH;
    wm_.invalidateRect(wm_.resizeRect);
    wm_.resizeRect = r;
    wm_.invalidateRect(r);
}

void InputRouter::onMouseUp(int x, int y, int button) {
    Window* fs = wm_.topFullscreenWindow();
    if (fs && wm_.pressedButtonWindow != fs) {
        deliverMouseUp(fs, x, y, button);
        return;
    }
    if (Window* w = wm_.pressedButtonWindow) {
        const int held = wm_.pressedButton;
        const bool hot = wm_.pressedButtonHot;
        wm_.invalidateWindow(w);
        wm_.pressedButtonWindow = nullptr;
        wm_.pressedButton = 0;
        wm_.pressedButtonHot = false;
        if (!hot) return;
        if (held == HitMaximize) {
            wm_.toggleMaximize(w);
        } else if (held == HitMinimize) {
            wm_.minimizeWindow(w);
        } else if (held == HitClose) {
            if (w->onCloseRequest)
                WindowManager::fire(w->onCloseRequest);
            else
                wm_.closeWindow(w);
        }
        return;
    }
    if (wm_.dragWindow) {
        wm_.dragWindow = nullptr;
        return;
    }
    if (Window* w = wm_.resizeWindow) {
        const Rect old = w->rect;
        w->rect = wm_.resizeRect;
        wm_.notifyResize(w);
        wm_.invalidateRect(old);
        wm_.invalidateWindow(w);
        wm_.resizeWindow = nullptr;
        wm_.resizeEdge = 0;
        wm_.fullRedraw = true;
        return;
    }
    Window* target = wm_.desktopCapture ? wm_.desktopCapture : wm_.activeWindow;
    wm_.desktopCapture = nullptr;
    if (!target) return;
    deliverMouseUp(target, x, y, button);
}

void InputRouter::onMouseWheel(int x, int y, int dx, int dy) {
    if (Window* fs = wm_.topFullscreenWindow()) {
        WindowManager::fire(fs->onMouseWheel, dx, dy);
        return;
    }
    Window* target = wm_.isMenuPopupVisible() ? wm_.activeWindow : windowAt(x, y);
    if (!target) return;
    int cx = x, cy = y;
    toClient(target, cx, cy);
    if (!target->dispatchMouseWheel(cx, cy, dx, dy)) WindowManager::fire(target->onMouseWheel, dx, dy);
}

void InputRouter::onKeyDown(int scancode, int mod) {
    // The text a key types arrives right after the key itself. A key that
    // worked a menu, or that opened or focused another window or field,
    // has done its work: its letter does not land in the new place too.
    const Window* before = keyboardWindow();
    const Widget* focusBefore = before ? before->focusWidget : nullptr;
    const bool menuKeyTaken = routeKeyDown(scancode, mod);
    const Window* after = keyboardWindow();
    dropKeyText_ = menuKeyTaken || after != before || (after && after->focusWidget != focusBefore);
}

Window* InputRouter::keyboardWindow() const {
    if (Window* fs = wm_.topFullscreenWindow()) return fs;
    return wm_.activeWindow;
}

bool InputRouter::routeKeyDown(int scancode, int mod) {
    if (Window* fs = wm_.topFullscreenWindow()) {
        if (!fs->dispatchKeyDown(scancode, mod)) WindowManager::fire(fs->onKeyDown, scancode, mod);
        return false;
    }
    if (isAltKey(scancode)) {
        wm_.altDown = true;
        wm_.altUsed = false;
        return false;
    }
    if (wm_.menuBarWindow || wm_.isMenuPopupVisible()) {
        menuKey(scancode);
        return true;
    }
    if (wm_.activeWindow && (mod & ModAlt)) {
        wm_.altUsed = true;
        if (const char letter = letterOf(scancode)) {
            Window* a = wm_.activeWindow;
            for (std::size_t i = 0; i < a->style.menus.size(); ++i) {
                if (WindowManager::mnemonicOf(a->style.menus[i].title) == letter) {
                    wm_.openMenuFromKeyboard(a, static_cast<int>(i));
                    return true;
                }
            }
        }
    }
    if (!wm_.activeWindow) {
        for (const auto& w : wm_.windows) {
            if (w->visible && w->layer == WindowLayer::Desktop && w->onKeyDown) {
                WindowManager::fire(w->onKeyDown, scancode, mod);
                return false;
            }
        }
        return false;
    }
    Window* a = wm_.activeWindow;
    if (wm_.altDown) wm_.altUsed = true;
    if (!a->dispatchKeyDown(scancode, mod)) WindowManager::fire(a->onKeyDown, scancode, mod);
    return false;
}

void InputRouter::onKeyUp(int scancode, int mod) {
    dropKeyText_ = false; // a key's text never comes after its release
    if (Window* fs = wm_.topFullscreenWindow()) {
        WindowManager::fire(fs->onKeyUp, scancode, mod);
        return;
    }
    if (!isAltKey(scancode)) {
        if (wm_.activeWindow) WindowManager::fire(wm_.activeWindow->onKeyUp, scancode, mod);
        return;
    }
    const bool toggle = wm_.altDown && !wm_.altUsed;
    wm_.altDown = false;
    wm_.altUsed = false;
    if (!toggle) return;
    if (wm_.isMenuPopupVisible()) {
        wm_.closeMenuDropdown();
        wm_.exitMenuBarMode();
    } else if (wm_.menuBarWindow) {
        wm_.exitMenuBarMode();
    } else if (wm_.activeWindow && !wm_.activeWindow->style.menus.empty()) {
        wm_.enterMenuBarMode(wm_.activeWindow, 0);
    }
}

void InputRouter::onTextInput(const char* text) {
    if (dropKeyText_) {
        dropKeyText_ = false;
        return;
    }
    if (Window* fs = wm_.topFullscreenWindow()) {
        if (!fs->dispatchTextInput(text)) WindowManager::fire(fs->onTextInput, text);
        return;
    }
    if (!wm_.activeWindow || wm_.isMenuPopupVisible()) return;
    Window* a = wm_.activeWindow;
    if (!a->dispatchTextInput(text)) WindowManager::fire(a->onTextInput, text);
}

void InputRouter::menuKey(int scancode) {
    const char letter = letterOf(scancode);
    if (wm_.isMenuPopupVisible()) {
        const std::vector<MenuItem>* items = wm_.openMenuItems();
        if (!items) return;
        Window* owner = wm_.dropdownWindow;
        const int n = static_cast<int>(owner->style.menus.size());
        switch (scancode) {
        case KeyEscape:
            wm_.closeMenuDropdown();
            wm_.clearLastClosedMenu();
            return;
        case KeyRight:
            wm_.openMenuFromKeyboard(owner, (wm_.dropdownMenu + 1) % n);
            return;
        case KeyLeft:
            wm_.openMenuFromKeyboard(owner, (wm_.dropdownMenu - 1 + n) % n);
            return;
        case KeyDown:
            wm_.moveMenuHighlight(+1);
            return;
        case KeyUp:
            wm_.moveMenuHighlight(-1);
            return;
        case KeyReturn:
        case KeySpace:
        case KeyPadEnter:
            wm_.activateMenuHighlight();
            return;
        default:
            break;
        }
        if (!letter) return;
        for (std::size_t i = 0; i < items->size(); ++i) {
            if (WindowManager::selectable((*items)[i]) && WindowManager::mnemonicOf((*items)[i].label) == letter) {
                wm_.dropdownItem = static_cast<int>(i);
                wm_.activateMenuHighlight();
                return;
            }
        }
        return;
    }

    Window* w = wm_.menuBarWindow;
    const int n = static_cast<int>(w->style.menus.size());
    if (n == 0) {
        wm_.exitMenuBarMode();
        return;
    }
    switch (scancode) {
    case KeyReturn:
    case KeySpace:
    case KeyDown:
    case KeyPadEnter:
        wm_.openMenuFromKeyboard(w, wm_.menuBarIndex);
        return;
    case KeyEscape:
        wm_.exitMenuBarMode();
        return;
    case KeyRight:
        if (n > 1) {
            wm_.menuBarIndex = (wm_.menuBarIndex + 1) % n;
            wm_.invalidateWindow(w);
        }
        return;
    case KeyLeft:
        if (n > 1) {
            wm_.menuBarIndex = (wm_.menuBarIndex - 1 + n) % n;
            wm_.invalidateWindow(w);
        }
        return;
    default:
        break;
    }
    if (!letter) return;
    for (int i = 0; i < n; ++i) {
        if (WindowManager::mnemonicOf(w->style.menus[i].title) == letter) {
            wm_.openMenuFromKeyboard(w, i);
            return;
        }
    }
}
