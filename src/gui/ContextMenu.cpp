#include "gui/ContextMenu.h"

#include <algorithm>

#include "core/Framebuffer.h"
#include "gui/Theme.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

// Shared by the overlay's callbacks: when the last of them goes (the window
// was destroyed), the menu is told that its overlay no longer exists.
struct ContextMenu::OverlayLink {
    ContextMenu* menu = nullptr;
    ~OverlayLink()
    {
        if (menu)
            menu->overlayGone();
    }
};

ContextMenu::ContextMenu() : alive_(std::make_shared<char>(0)) {}

ContextMenu::~ContextMenu()
{
    alive_.reset();
    if (link_)
        link_->menu = nullptr;
    link_ = nullptr;
    if (overlay) {
        Window* w = overlay;
        overlay = nullptr;
        w->onDraw = nullptr;
        w->onPopupClick = nullptr;
        w->onMouseMove = nullptr;
        w->onPopupDismissed = nullptr;
        if (manager_)
            manager_->closeWindow(w);
    }
}

void ContextMenu::overlayGone()
{
    link_ = nullptr;
    overlay = nullptr;
    manager_ = nullptr;
    shown = false;
    hover = -1;
}

void ContextMenu::createOverlay(WindowManager& manager, Font& labelFont)
{
    if (overlay)
        return;
    font = &labelFont;
    theme = manager.theme;
    resources = manager.resources;
    boldFont = manager.boldFont;
    manager_ = &manager;

    Window* w = manager.createPanelWindow(0, 0, 1, 1);
    w->popup = true;
    w->setVisible(false);
    overlay = w;

    auto link = std::make_shared<OverlayLink>();
    link->menu = this;
    link_ = link.get();
    w->onDraw = [this, link](Framebuffer& fb, Rect) { draw(fb); };
    w->onPopupClick = [this, link](int cx, int cy, int) { return handleClick(cx + x, cy + y); };
    w->onMouseMove = [this, link](int cx, int cy) { handleMouseMove(cx + x, cy + y); };
    w->onPopupDismissed = [this, link] { hide(); };
}

void ContextMenu::clear() { items.clear(); }

void ContextMenu::addItem(const std::string& label, std::function<void()> action, bool bold)
{
    MenuItem item(label, std::move(action));
    item.bold = bold;
    items.push_back(std::move(item));
}

void ContextMenu::addSeparator()
{
    MenuItem item;
    item.label.clear();
    item.separator = true;
    items.push_back(std::move(item));
}

void ContextMenu::setChecked(int index, bool checked)
{
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    items[static_cast<std::size_t>(index)].checked = checked;
}

int ContextMenu::width() const
{
    if (font && theme)
        return theme->menuWidth(items, *font);
    return 100;
}

int ContextMenu::height() const
{
    if (!theme)
        return 0;
    const ThemeMetrics& m = theme->metrics();
    int h = 2 * m.menuTopPadding;
    for (const MenuItem& item : items)
        h += item.separator ? m.menuSeparatorHeight : m.menuItemHeight;
    return h;
}

Rect ContextMenu::itemRect(int n) const
{
    if (!theme || n < 0 || n >= static_cast<int>(items.size()))
        return {};
    const ThemeMetrics& m = theme->metrics();
    int top = y + m.menuTopPadding;
    for (int i = 0; i < n; ++i)
        top += items[static_cast<std::size_t>(i)].separator ? m.menuSeparatorHeight : m.menuItemHeight;
    const int h = items[static_cast<std::size_t>(n)].separator ? m.menuSeparatorHeight : m.menuItemHeight;
    return {x + m.menuTopPadding, top, width() - 2 * m.menuTopPadding, h};
}

void ContextMenu::open(int px, int py)
{
    shown = true;
    hover = -1;
    const int w = width();
    const int h = height();
    if (px + w > WindowManager::ScreenWidth)
        px = WindowManager::ScreenWidth - w;
    if (py + h > WindowManager::ScreenHeight)
        py = WindowManager::ScreenHeight - h;
    x = std::max(px, 0);
    y = std::max(py, 0);
    if (overlay) {
        overlay->setBounds({x, y, w, h});
        overlay->setVisible(true);
    }
}

void ContextMenu::hide()
{
    shown = false;
    hover = -1;
    if (overlay)
        overlay->setVisible(false);
}

void ContextMenu::close() { hide(); }

void ContextMenu::updateHover(int px, int py)
{
    int found = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (items[static_cast<std::size_t>(i)].separator)
            continue;
        if (itemRect(i).contains(px, py)) {
            found = i;
            break;
        }
    }
    if (found != hover) {
        hover = found;
        if (overlay)
            overlay->invalidate();
    }
}

void ContextMenu::handleMouseMove(int px, int py)
{
    if (shown)
        updateHover(px, py);
}

void ContextMenu::draw(Framebuffer& fb)
{
    if (!shown || !font || !theme || !resources || !boldFont)
        return;
    theme->drawMenu(fb, Rect{0, 0, width(), height()}, items, hover, *boldFont, *font, *resources);
}

bool ContextMenu::handleClick(int px, int py)
{
    if (!shown)
        return false;
    if (!Rect{x, y, width(), height()}.contains(px, py)) {
        hide();
        return false;
    }
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const MenuItem& item = items[static_cast<std::size_t>(i)];
        if (item.separator || !item.enabled || !itemRect(i).contains(px, py))
            continue;
        // The action runs from a copy: it may refill or clear this menu (or
        // destroy it), which would free the entry holding the callback.
        std::function<void()> action = item.action;
        std::weak_ptr<char> alive = alive_;
        if (action)
            action();
        if (alive.expired())
            return true;
        hide();
        return true;
    }
    return true;
}
