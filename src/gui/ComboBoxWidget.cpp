#include "gui/ComboBoxWidget.h"

#include <algorithm>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

constexpr int kKeyReturn = 40;
constexpr int kKeyEscape = 41;
constexpr int kKeySpace = 44;
constexpr int kKeyHome = 74;
constexpr int kKeyEnd = 77;
constexpr int kKeyDown = 81;
constexpr int kKeyUp = 82;

// Bottom of the area a list may open into; below it sits the taskbar.
constexpr int kListBottomLimit = 573;

} // namespace

// Shared by the popup's callbacks: when the window manager destroys the popup
// window (for instance while shutting down), the widget forgets it.
struct ComboBoxWidget::PopupLink {
    ComboBoxWidget* combo = nullptr;
    ~PopupLink()
    {
        if (combo) {
            combo->link_ = nullptr;
            combo->popup = nullptr;
            combo->open = false;
            combo->hovered = -1;
        }
    }
};

ComboBoxWidget::ComboBoxWidget(Font* comboFont) : font(comboFont), alive_(std::make_shared<char>(0)) {}

ComboBoxWidget::~ComboBoxWidget()
{
    alive_.reset();
    releasePopup();
}

void ComboBoxWidget::releasePopup()
{
    if (link_)
        link_->combo = nullptr;
    link_ = nullptr;
    Window* p = popup;
    popup = nullptr;
    if (!p)
        return;
    p->onDraw = nullptr;
    p->onPopupClick = nullptr;
    p->onMouseMove = nullptr;
    p->onMouseWheel = nullptr;
    p->onPopupDismissed = nullptr;
    if (manager)
        manager->closeWindow(p);
}

void ComboBoxWidget::attach(Window* w, WindowManager* wm)
{
    Widget::attach(w, wm);
    manager = wm;
    owner = w;
}

bool ComboBoxWidget::isFocusable() { return true; }

int ComboBoxWidget::maxFirstVisible() const { return std::max(0, count() - VisibleRows); }

void ComboBoxWidget::addItem(const std::string& text) { items.push_back(text); }

int ComboBoxWidget::insertItem(int index, const std::string& text)
{
    index = std::clamp(index, 0, count());
    items.insert(items.begin() + index, text);
    if (selected >= index)
        ++selected;
    return selected;
}

void ComboBoxWidget::removeItem(int index)
{
    if (index < 0 || index >= count())
        return;
    items.erase(items.begin() + index);
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
}

void ComboBoxWidget::setItemText(int index, const std::string& text)
{
    if (index < 0 || index >= count())
        return;
    items[static_cast<std::size_t>(index)] = text;
}

void ComboBoxWidget::clearItems()
{
    items.clear();
    selected = -1;
    firstVisible = 0;
}

void ComboBoxWidget::scrollToItem(int index)
{
    if (index < firstVisible)
        firstVisible = index;
    if (index > firstVisible + VisibleRows - 1)
        firstVisible = index - (VisibleRows - 1);
    firstVisible = std::clamp(firstVisible, 0, maxFirstVisible());
}

void ComboBoxWidget::scrollBy(int rows) { firstVisible = std::clamp(firstVisible + rows, 0, maxFirstVisible()); }

Rect ComboBoxWidget::dropdownRect() const
{
    const bool scrolls = count() > VisibleRows;
    const int w = scrolls ? bounds.w + 16 : bounds.w;
    const int h = scrolls ? 130 : RowHeight * count() + 2;
    const int below = screenY + bounds.h;
    const int y = below + h < kListBottomLimit ? below : screenY - h;
    return {screenX, y, w, h};
}

void ComboBoxWidget::fireChange()
{
    invalidate();
    if (onChange) {
        std::function<void(int)> change = onChange;
        change(selected);
    }
}

void ComboBoxWidget::openDropdown()
{
    if (open || !manager || items.empty())
        return;
    if (selected >= 0)
        scrollToItem(selected);
    const Rect r = dropdownRect();
    Window* p = manager->createPanelWindow(r.x, r.y, r.w, r.h);
    p->popup = true;
    popup = p;

    auto link = std::make_shared<PopupLink>();
    link->combo = this;
    link_ = link.get();
    p->onDraw = [this, link](Framebuffer& fb, Rect client) { drawDropdown(fb, client); };
    p->onPopupClick = [this, link](int x, int y, int) {
        popupClick(x, y);
        return true;
    };
    p->onMouseMove = [this, link](int x, int y) { popupMove(x, y); };
    p->onMouseWheel = [this, link](int, int steps) {
        firstVisible = std::clamp(firstVisible - steps, 0, maxFirstVisible());
        if (popup)
            popup->invalidate();
    };
    p->onPopupDismissed = [this, link] {
        releasePopup();
        open = false;
        hovered = -1;
        justClosed = true;
        invalidate();
    };
    open = true;
    hovered = -1;
    invalidate();
}

void ComboBoxWidget::closeDropdown()
{
    if (popup && manager)
        releasePopup();
    popup = nullptr;
    open = false;
    hovered = -1;
    justClosed = true;
    invalidate();
}

void ComboBoxWidget::popupClick(int x, int y)
{
    if (count() > VisibleRows && x >= bounds.w) {
        if (y < 16)
            scrollBy(-1);
        else if (y > 111)
            scrollBy(1);
        else
            firstVisible = std::min(count() - VisibleRows, (count() - VisibleRows) * (y - 16) / 96);
        if (popup)
            popup->invalidate();
        return;
    }
    // Only the rows on show can be chosen (not an item hidden under the
    // list's bottom edge).
    const int visibleRow = (y - 1) / RowHeight;
    const int row = visibleRow + firstVisible;
    if (visibleRow < VisibleRows && row >= 0 && row < count()) {
        selected = row;
        std::weak_ptr<char> alive = alive_;
        fireChange();
        if (alive.expired())
            return;
    }
    closeDropdown();
}

void ComboBoxWidget::popupMove(int, int y)
{
    const int visibleRow = (y - 1) / RowHeight;
    const int row = visibleRow + firstVisible;
    const int now = visibleRow < VisibleRows && row >= 0 && row < count() ? row : -1;
    if (now != hovered) {
        hovered = now;
        if (popup)
            popup->invalidate();
    }
}

bool ComboBoxWidget::onMouseDown(int, int, int)
{
    if (!open && !justClosed)
        openDropdown();
    justClosed = false;
    return true;
}

void ComboBoxWidget::onMouseUp(int, int, int) {}

void ComboBoxWidget::onMouseMove(int, int) {}

void ComboBoxWidget::onMouseWheel(int, int steps)
{
    if (open) {
        firstVisible = std::clamp(firstVisible - steps, 0, maxFirstVisible());
        if (popup)
            popup->invalidate();
        return;
    }
    if (steps > 0 && selected > 0) {
        --selected;
        fireChange();
    } else if (steps < 0 && selected < count() - 1) {
        ++selected;
        fireChange();
    }
}

void ComboBoxWidget::onKeyDown(int scancode, int)
{
    if (items.empty())
        return;
    // One item up or down: an open list follows the selection.
    auto step = [this](int index) {
        selected = index;
        if (open) {
            scrollToItem(selected);
            if (popup)
                popup->invalidate();
        }
        fireChange();
    };
    switch (scancode) {
    case kKeyReturn:
    case kKeySpace:
        if (open)
            closeDropdown();
        else
            openDropdown();
        break;
    case kKeyEscape:
        if (open)
            closeDropdown();
        break;
    case kKeyHome:
        selected = 0;
        firstVisible = 0;
        if (popup)
            popup->invalidate();
        fireChange();
        break;
    case kKeyEnd:
        selected = count() - 1;
        scrollToItem(selected);
        if (popup)
            popup->invalidate();
        fireChange();
        break;
    case kKeyDown:
        if (selected < count() - 1)
            step(selected + 1);
        break;
    case kKeyUp:
        if (selected >= 1)
            step(selected - 1);
        break;
    default:
        break;
    }
}

void ComboBoxWidget::onFocusLost()
{
    if (open)
        closeDropdown();
}

void ComboBoxWidget::drawButton(Framebuffer& fb, int x, int y, int w, int h, bool pressed)
{
    if (theme)
        theme->drawScrollArrow(fb, Rect{x, y, w, h}, 1, pressed ? 2 : 0);
}

void ComboBoxWidget::draw(Framebuffer& fb)
{
    screenX = fb.current().originX;
    screenY = fb.current().originY;
    if (!theme)
        return;
    const int w = fb.current().width;
    const int h = fb.current().height;
    theme->drawField(fb, Rect{0, 0, w - ArrowWidth, h}, 0);
    if (font && selected >= 0 && selected < count()) {
        const int fontHeight = font->ascent - font->descent;
        fb.pushRegion(4, 2, w - 26, h - 4);
        font->drawText(fb, 1, (h - fontHeight + 1) / 2 - 2, items[static_cast<std::size_t>(selected)].c_str(),
                       theme->colors().labelText);
        fb.popRegion();
    }
    drawButton(fb, w - ArrowWidth, 0, ArrowWidth, h, open);
    // The list follows the field when its window moves.
    if (open && popup)
        popup->setBounds(dropdownRect());
}

void ComboBoxWidget::drawDropdown(Framebuffer& fb, Rect client)
{
    if (!theme)
        return;
    const int W = client.w;
    const int H = client.h;
    const bool scrolls = count() > VisibleRows;
    const int R = scrolls ? bounds.w : W;
    const ThemeColors& c = theme->colors();
    fb.fillRect(0, 0, W - 1, H - 1, c.viewBackground);
    fb.drawHLine(0, W - 1, 0, c.buttonText);
    fb.drawHLine(0, W - 1, H - 1, c.buttonText);
    fb.drawVLine(0, 0, H - 1, c.buttonText);
    fb.drawVLine(W - 1, 0, H - 1, c.buttonText);
    if (font) {
        const int fontHeight = font->ascent - font->descent;
        for (int i = 0; i < VisibleRows; ++i) {
            const int n = firstVisible + i;
            if (n < 0 || n >= count())
                continue;
            const int y = RowHeight * i + 1;
            Pixel colour = c.labelText;
            if (n == hovered) {
                theme->fillSelection(fb, Rect{1, y, R - 2, RowHeight});
                colour = c.selectedText;
            }
            fb.pushRegion(1, y, R - 3, RowHeight);
            font->drawText(fb, 3, (17 - fontHeight) / 2, items[static_cast<std::size_t>(n)].c_str(), colour);
            fb.popRegion();
        }
    }
    if (scrolls)
        drawDropdownScrollBar(fb, bounds.w, 1, W - 2, H - 2);
}

void ComboBoxWidget::drawDropdownScrollBar(Framebuffer& fb, int x0, int y0, int x1, int y1)
{
    if (!theme)
        return;
    const int s = x1 - x0 + 1;
    theme->drawScrollArrow(fb, Rect{x0, y0, s, s}, 0, 0);
    theme->drawScrollArrow(fb, Rect{x0, y1 - s + 1, s, s}, 1, 0);
    const int T = y1 - y0 - 2 * s + 1;
    if (T > 0)
        theme->drawScrollTrack(fb, Rect{x0, y0 + s, s, T});
    if (count() > VisibleRows) {
        const int length = std::max(10, T * VisibleRows / count());
        const int top = y0 + s + (T - length) * firstVisible / (count() - VisibleRows);
        theme->drawScrollThumb(fb, Rect{x0, top, s, length});
    }
}
