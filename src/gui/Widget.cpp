#include "gui/Widget.h"

#include "gui/Theme.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

Widget::~Widget() = default;

void Widget::attach(Window* w, WindowManager* manager) {
    window = w;
    if (manager) theme = manager->theme;
}

void Widget::detach() {}
void Widget::onResize() {}
bool Widget::isAnimating() { return false; }
bool Widget::onMouseDown(int, int, int) { return false; }
void Widget::onMouseUp(int, int, int) {}
void Widget::onMouseMove(int, int) {}
void Widget::onMouseWheel(int, int) {}
void Widget::onKeyDown(int, int) {}
void Widget::onTextInput(const char*) {}
bool Widget::isFocusable() { return false; }
void Widget::onFocusGained() {}
void Widget::onFocusLost() {}
int Widget::cursorAt(int, int) { return 0; }

void Widget::setBounds(Rect r) {
    if (r == bounds) return;
    if (window) invalidate();
    const bool resized = r.w != bounds.w || r.h != bounds.h;
    bounds = r;
    if (resized) onResize();
    if (window) invalidate();
}

void Widget::invalidate() {
    if (window) window->invalidateClientRect(bounds);
}

Rect Widget::screenRect() const {
    if (!window || !theme) return bounds;
    WindowStyle s = window->style;
    s.active = window->active;
    s.maximized = window->maximized;
    const Rect c = theme->clientRect(window->rect, s);
    return Rect{c.x + bounds.x, c.y + bounds.y, bounds.w, bounds.h};
}
