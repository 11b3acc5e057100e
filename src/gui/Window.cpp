#include "gui/Window.h"

#include <algorithm>

#include "core/Framebuffer.h"
#include "gui/TickSource.h"
#include "gui/Widget.h"
#include "gui/WindowManager.h"

// Marks a dispatch in progress; widgets removed meanwhile are destroyed when
// the outermost dispatch ends, so no callback returns into a freed widget.
class DispatchScope {
public:
    explicit DispatchScope(Window& w) : w_(w) { ++w_.dispatchDepth_; }
    ~DispatchScope() {
        if (--w_.dispatchDepth_ == 0 && !w_.retired_.empty()) {
            auto dead = std::move(w_.retired_);
            w_.retired_.clear();
            dead.clear();
        }
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    Window& w_;
};

namespace {
bool inside(const Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

std::vector<Widget*> snapshot(const std::vector<std::unique_ptr<Widget>>& list) {
    std::vector<Widget*> out;
    out.reserve(list.size());
    for (const auto& w : list) out.push_back(w.get());
    return out;
}
}  // namespace

Window::Window() = default;

Window::~Window() {
    dirtyRects.clear();
    for (auto& w : widgets) w.reset();
    widgets.clear();
    retired_.clear();
}

Rect Window::bounds() const { return rect; }
std::vector<Rect> Window::regions() const { return {bounds()}; }
bool Window::isOpaque() const { return true; }

void Window::setBounds(Rect r) {
    if (r == rect) return;
    const Rect old = rect;
    rect = r;
    if (windowManager) {
        windowManager->invalidateRect(old);
        windowManager->invalidateRect(r);
    }
}

void Window::setVisible(bool v) {
    if (v == visible) return;
    visible = v;
    if (windowManager) windowManager->invalidateWindow(this);
}

void Window::setFlashing(bool f) {
    if (f == flashing) return;
    flashing = f;
    if (f) flashStart = TickSource::now();
    if (windowManager) windowManager->invalidateAll();
}

void Window::invalidate() {
    if (windowManager) dirtyRects.push_back(bounds());
}

void Window::invalidateRect(Rect r) {
    if (windowManager && r.w > 0 && r.h > 0) dirtyRects.push_back(r);
}

void Window::invalidateClientRect(Rect r) {
    if (!windowManager || r.w <= 0 || r.h <= 0) return;
    const Rect c = windowManager->clientRectOf(this);
    const int x0 = std::max(r.x + c.x, c.x);
    const int y0 = std::max(r.y + c.y, c.y);
    const int x1 = std::min(r.x + c.x + r.w, c.x + c.w);
    const int y1 = std::min(r.y + c.y + r.h, c.y + c.h);
    if (x0 < x1 && y0 < y1) dirtyRects.push_back(Rect{x0, y0, x1 - x0, y1 - y0});
}

void Window::takeDirtyRects(std::vector<Rect>& out) {
    out.insert(out.end(), dirtyRects.begin(), dirtyRects.end());
    dirtyRects.clear();
}

Widget* Window::addWidget(std::unique_ptr<Widget> widget) {
    if (!widget) return nullptr;
    Widget* w = widget.get();
    w->attach(this, windowManager);
    widgets.push_back(std::move(widget));
    invalidate();
    return w;
}

bool Window::hasWidget(const Widget* widget) const {
    if (!widget) return false;
    for (const auto& w : widgets)
        if (w.get() == widget) return true;
    return false;
}

void Window::retire(std::unique_ptr<Widget> w) {
    if (dispatchDepth_ > 0)
        retired_.push_back(std::move(w));
    else
        w.reset();
}

void Window::removeWidget(Widget* widget) {
    if (!widget) return;
    if (captureWidget == widget) captureWidget = nullptr;
    if (focusWidget == widget) loseFocus(widget);
    auto it = std::find_if(widgets.begin(), widgets.end(),
                           [widget](const std::unique_ptr<Widget>& w) { return w.get() == widget; });
    if (it == widgets.end()) return;
    widget->detach();
    // The focus callback above may have changed the list: search again.
    it = std::find_if(widgets.begin(), widgets.end(),
                      [widget](const std::unique_ptr<Widget>& w) { return w.get() == widget; });
    if (it == widgets.end()) return;
    std::unique_ptr<Widget> owned = std::move(*it);
    widgets.erase(it);
    retire(std::move(owned));
    invalidate();
}

void Window::clearWidgets() {
    captureWidget = nullptr;
    if (focusWidget) loseFocus(focusWidget);
    auto all = std::move(widgets);
    widgets.clear();
    for (auto& w : all) w->detach();
    for (auto& w : all) retire(std::move(w));
    invalidate();
}

void Window::setFocus(Widget* widget) {
    if (!hasWidget(widget) || focusWidget == widget) return;
    if (focusWidget) loseFocus(focusWidget);
    if (hasWidget(widget)) gainFocus(widget);
}

void Window::loseFocus(Widget* w) {
    w->focused = false;
    w->onFocusLost();
    if (hasWidget(w)) w->invalidate();
    if (focusWidget == w) focusWidget = nullptr;
}

void Window::gainFocus(Widget* w) {
    w->focused = true;
    w->onFocusGained();
    if (!hasWidget(w)) return;
    w->invalidate();
    focusWidget = w;
}

bool Window::dispatchMouseDown(int x, int y, int button) {
    DispatchScope scope(*this);
    const std::vector<Widget*> list = snapshot(widgets);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Widget* w = *it;
        if (!hasWidget(w)) continue;
        const Rect b = w->bounds;
        if (!inside(b, x, y)) continue;
        if (!w->onMouseDown(x - b.x, y - b.y, button)) continue;
        // A widget that removed itself while taking the press is done.
        if (!hasWidget(w)) return true;
        captureWidget = w;
        if (w->isFocusable()) {
            if (focusWidget != w) {
                if (focusWidget) loseFocus(focusWidget);
                if (hasWidget(w)) gainFocus(w);
            }
        } else if (focusWidget) {
            loseFocus(focusWidget);
        }
        if (hasWidget(w)) w->invalidate();
        return true;
    }
    if (focusWidget) loseFocus(focusWidget);
    return false;
}

void Window::dispatchMouseUp(int x, int y, int button) {
    if (!captureWidget) return;
    DispatchScope scope(*this);
    Widget* w = captureWidget;
    w->onMouseUp(x - w->bounds.x, y - w->bounds.y, button);
    if (hasWidget(w)) w->invalidate();
    if (captureWidget == w) captureWidget = nullptr;
}

void Window::dispatchMouseMove(int x, int y) {
    DispatchScope scope(*this);
    if (captureWidget) {
        Widget* w = captureWidget;
        w->onMouseMove(x - w->bounds.x, y - w->bounds.y);
        if (hasWidget(w)) w->invalidate();
        return;
    }
    for (Widget* w : snapshot(widgets)) {
        if (!hasWidget(w)) continue;
        const Rect b = w->bounds;
        const bool wasIn = inside(b, lastMouseX, lastMouseY);
        const bool isIn = inside(b, x, y);
        w->onMouseMove(x - b.x, y - b.y);
        if (wasIn != isIn && hasWidget(w)) w->invalidate();
    }
    lastMouseX = x;
    lastMouseY = y;
}

bool Window::dispatchKeyDown(int scancode, int mod) {
    if (!focusWidget) return false;
    DispatchScope scope(*this);
    Widget* w = focusWidget;
    w->onKeyDown(scancode, mod);
    if (hasWidget(w)) w->invalidate();
    return true;
}

bool Window::dispatchTextInput(const char* text) {
    if (!focusWidget) return false;
    DispatchScope scope(*this);
    Widget* w = focusWidget;
    w->onTextInput(text);
    if (hasWidget(w)) w->invalidate();
    return true;
}

bool Window::dispatchMouseWheel(int x, int y, int dx, int dy) {
    DispatchScope scope(*this);
    Widget* target = nullptr;
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if (inside((*it)->bounds, x, y)) {
            target = it->get();
            break;
        }
    }
    if (!target) target = focusWidget;
    if (!target) return false;
    target->onMouseWheel(dx, dy);
    if (hasWidget(target)) target->invalidate();
    return true;
}

int Window::cursorAt(int x, int y) {
    if (onCursor) {
        const auto cb = onCursor;
        const int c = cb(x, y);
        if (c != 0) return c;
    }
    DispatchScope scope(*this);
    for (Widget* w : [&] { auto l = snapshot(widgets); std::reverse(l.begin(), l.end()); return l; }()) {
        if (!hasWidget(w)) continue;
        const Rect b = w->bounds;
        if (!inside(b, x, y)) continue;
        const int c = w->cursorAt(x - b.x, y - b.y);
        if (c != 0) return c;
    }
    return 0;
}

void Window::drawWidgets(Framebuffer& fb) {
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        Widget* w = widgets[i].get();
        const Rect b = w->bounds;
        fb.pushRegion(b.x, b.y, b.w, b.h);
        w->draw(fb);
        fb.popRegion();
    }
}
