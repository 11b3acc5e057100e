/*
 * Builds a cascading menu from a tree of MenuItem. At construction each column becomes a hidden
 * popup panel window: the main column ends at ButtonTop, and, taken depth first, each item with
 * children gets an overlay of its own. open and close change only visibility and the hover and
 * open-child state. Each overlay's callbacks turn window coordinates into screen coordinates and
 * pass them, with the column's index (-1 for the main one), to shared column code. That code works
 * through a Column view of the column's items, hover index, open-child index and item-to-submenu
 * map.
 */
#include "shell/StartMenu.h"

#include <cstdlib>
#include <functional>
#include <utility>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

constexpr int kMainRow = 32;
constexpr int kSubRow = 22;
constexpr int kSeparatorRow = 9;
constexpr int kSubmenuBottom = 572; // a submenu's last row: the taskbar's top line

// Separators take 9 pixels whatever the column's row height.
int rowHeight(const MenuItem& item, int height) { return item.separator ? kSeparatorRow : height; }

int columnHeight(const std::vector<MenuItem>& items, int height)
{
    // The 6 pixels are the frame, 3 above and 3 below the rows. Four 32-pixel items and one
    // separator give 6 + 128 + 9 = 143.
    int h = 6;
    for (const MenuItem& item : items) h += rowHeight(item, height);
    return h;
}

// Half-open: a point on the right or bottom edge falls outside.
bool contains(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

} // namespace

StartMenu::StartMenu(WindowManager& windowManager, ResourceManager& resources, std::vector<MenuItem> items)
    : boldFont_(resources.boldFont), font_(resources.regularFont), resources_(&resources),
      theme_(windowManager.theme), windowManager_(&windowManager), items_(std::move(items))
{
    createOverlays(windowManager);
}

StartMenu::~StartMenu()
{
    // Closes each overlay the window manager still finds and skips the rest.
    if (Window* w = windowManager_->findWindow(main_)) windowManager_->closeWindow(w);
    for (const SubMenu& s : subMenus_)
        if (Window* w = windowManager_->findWindow(s.overlay)) windowManager_->closeWindow(w);
}

// --- geometry ---

int StartMenu::menuHeight() const { return columnHeight(items_, kMainRow); }

int StartMenu::subMenuHeight(const std::vector<MenuItem>& items) { return columnHeight(items, kSubRow); }

Rect StartMenu::itemRect(int i) const
{
    // The main overlay's top is ButtonTop minus the menu height, and rows start 3 pixels into it,
    // as in drawRows. The rows before i are summed, so a separator moves each item below it down
    // by 9 rather than 32.
    int y = ButtonTop + 3 - menuHeight();
    for (int k = 0; k < i && k < static_cast<int>(items_.size()); ++k) y += rowHeight(items_[k], kMainRow);
    // An index out of range still gets a full-height rect, at the position after the last row.
    const int h = i >= 0 && i < static_cast<int>(items_.size()) ? rowHeight(items_[i], kMainRow) : kMainRow;
    // x 5 is the overlay's left edge at 2 plus the 3-pixel frame, the same inset drawRows uses.
    return Rect{5, y, 142, h};
}

Rect StartMenu::subItemRect(int submenu, int i) const
{
    // An unknown submenu yields an empty rect, which contains no point.
    if (submenu < 0 || submenu >= static_cast<int>(subMenus_.size())) return {};
    const SubMenu& s = subMenus_[submenu];
    const std::vector<MenuItem>& items = *s.items;
    int y = s.y + 3;
    for (int k = 0; k < i && k < static_cast<int>(items.size()); ++k) y += rowHeight(items[k], kSubRow);
    const int h = i >= 0 && i < static_cast<int>(items.size()) ? rowHeight(items[i], kSubRow) : kSubRow;
    return Rect{s.x + 3, y, s.width - 6, h};
}

Rect StartMenu::rowRect(int submenu, int i) const { return submenu < 0 ? itemRect(i) : subItemRect(submenu, i); }

// --- construction ---

void StartMenu::installCallbacks(Window* overlay, int submenu)
{
    auto weak = anchor_.weak();
    // The main overlay paints only while the menu is open; a submenu paints whenever its overlay
    // is drawn.
    overlay->onDraw = weakCallback(weak, [submenu](StartMenu& m, Framebuffer& fb, Rect) {
        if (submenu < 0) {
            if (m.open_) m.drawMenu(fb);
        } else {
            m.drawSubMenu(fb, submenu);
        }
    });
    // Window coordinates to screen coordinates: the overlay's own place.
    overlay->onPopupClick = weakCallback(weak, [submenu](StartMenu& m, int x, int y, int) {
        if (!m.open_) return false;
        // The main overlay sits at x 2 with its top at menuTop(), so those are added; a submenu
        // adds its own x and y.
        if (submenu < 0) return m.onMenuMouseDown(x + 2, y + m.menuTop());
        const SubMenu& s = m.subMenus_[submenu];
        return m.onSubMenuMouseDown(x + s.x, y + s.y, submenu);
    });
    overlay->onMouseMove = weakCallback(weak, [submenu](StartMenu& m, int x, int y) {
        if (!m.open_) return;
        if (submenu < 0) {
            m.onMenuMouseMove(x + 2, y + m.menuTop());
        } else {
            const SubMenu& s = m.subMenus_[submenu];
            m.onSubMenuMouseMove(x + s.x, y + s.y, submenu);
        }
    });
    // Losing the popup closes the whole menu, every submenu with it.
    overlay->onPopupDismissed = weakCallback(weak, [](StartMenu& m) { m.close(); });
}

void StartMenu::createOverlays(WindowManager& windowManager)
{
    const int h = menuHeight();
    // Every overlay is made once here and hidden. Submenus keep pointers into items_, so items_
    // must not change after construction.
    main_ = windowManager.createPanelWindow(2, ButtonTop - h, MainWidth, h);
    main_->popup = true;
    main_->setVisible(false);
    installCallbacks(main_, -1);
    // subIndex_ maps each main item to its submenu's index, or -1 for an item without children.
    subIndex_.assign(items_.size(), -1);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].children.empty())
            subIndex_[i] = createSubOverlays(windowManager, items_[i].children, 147, itemRect(int(i)).y);
}

int StartMenu::createSubOverlays(WindowManager& windowManager, const std::vector<MenuItem>& items, int a, int b)
{
    const int h = subMenuHeight(items);
    const int x = a - 1;
    // The overlay starts one pixel left of a and 3 pixels above the parent row, so its first row
    // (3 pixels into its frame) lines up with that row.
    int y = b - 3;
    // A submenu that would reach past row 572 is moved up to end there. With h 100 and b 520, y is
    // 517 and its bottom 617 is past, so y becomes 472. It is then kept from rising above the
    // screen top.
    if (y + h >= kSubmenuBottom + 1) y = kSubmenuBottom - h;
    if (y < 0) y = 0;

    SubMenu s;
    s.items = &items;
    s.x = x;
    s.y = y;
    s.width = SubWidth;
    s.height = h;
    s.subIndex.assign(items.size(), -1);
    s.overlay = windowManager.createPanelWindow(x, y, SubWidth, h);
    s.overlay->popup = true;
    s.overlay->setVisible(false);
    // Submenus are addressed by index, not by reference, because the push_back here and in the
    // recursion below can reallocate subMenus_.
    const int index = static_cast<int>(subMenus_.size());
    subMenus_.push_back(std::move(s));
    installCallbacks(subMenus_[index].overlay, index);

    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].children.empty()) continue;
        // Deeper columns step 159 pixels right of their parent's a. Indices are given depth first,
        // so a submenu's children follow it in subMenus_.
        const int child = createSubOverlays(windowManager, items[i].children, a + 159, subItemRect(index, int(i)).y);
        subMenus_[index].subIndex[i] = child;
    }
    return index;
}

// --- open and close ---

void StartMenu::toggle()
{
    if (isOpen())
        close();
    else
        open();
}

// Only the main column shows, with hover and open item cleared; submenus stay hidden until pointed
// at.
void StartMenu::open()
{
    open_ = true;
    hovered_ = -1;
    openItem_ = -1;
    main_->setVisible(true);
    main_->invalidate();
}

// Hides every submenu, not just those on the open path, and resets each one's hover and open
// child.
void StartMenu::close()
{
    open_ = false;
    hovered_ = -1;
    openItem_ = -1;
    main_->setVisible(false);
    for (SubMenu& s : subMenus_) {
        s.overlay->setVisible(false);
        s.hovered = -1;
        s.openChild = -1;
    }
}

void StartMenu::closeSubMenu(int submenu)
{
    if (submenu < 0 || submenu >= static_cast<int>(subMenus_.size())) return;
    const int child = subMenus_[submenu].openChild;
    // The open child is closed first, recursively, so the whole branch below this column goes down
    // with it.
    if (child >= 0 && child < static_cast<int>(subMenus_[submenu].subIndex.size()))
        closeSubMenu(subMenus_[submenu].subIndex[child]);
    SubMenu& s = subMenus_[submenu];
    s.overlay->setVisible(false);
    s.hovered = -1;
    s.openChild = -1;
}

void StartMenu::closeOpenSubMenu()
{
    if (openItem_ >= 0 && openItem_ < static_cast<int>(subIndex_.size())) closeSubMenu(subIndex_[openItem_]);
    openItem_ = -1;
}

void StartMenu::showSubMenu(int submenu)
{
    if (submenu < 0 || submenu >= static_cast<int>(subMenus_.size())) return;
    subMenus_[submenu].overlay->setVisible(true);
}

// --- pointer ---

StartMenu::Column StartMenu::column(int submenu)
{
    // Gathers pointers to one column's state, so the click and move code below serves the main
    // column and every submenu alike.
    if (submenu < 0) return Column{&items_, &hovered_, &openItem_, &subIndex_, main_};
    SubMenu& s = subMenus_[submenu];
    return Column{s.items, &s.hovered, &s.openChild, &s.subIndex, s.overlay};
}

bool StartMenu::columnMouseDown(int submenu, int x, int y)
{
    const Column c = column(submenu);
    const std::vector<MenuItem>& items = *c.items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        // Separators and rows the point misses are passed over; the first row that holds the point
        // decides.
        if (items[i].separator || !contains(rowRect(submenu, i), x, y)) continue;
        if (items[i].children.empty()) {
            // The action runs while the menu is still open.
            const std::function<void()> action = items[i].action;
            if (action) action();
            // After the action runs, the whole menu closes.
            close();
            return true;
        }
        const int sub = (*c.subIndex)[i];
        // A click on the item whose submenu is open closes that submenu; a click on another item
        // with children swaps the open submenu for its own.
        if (*c.openItem == i) {
            closeSubMenu(sub);
            *c.openItem = -1;
        } else {
            if (*c.openItem >= 0) closeSubMenu((*c.subIndex)[*c.openItem]);
            *c.openItem = i;
            showSubMenu(sub);
        }
        return true;
    }
    // True comes back for any click, on a row or not.
    return true;
}

void StartMenu::columnMouseMove(int submenu, int x, int y)
{
    const Column c = column(submenu);
    const std::vector<MenuItem>& items = *c.items;
    // Hover is cleared first and set only for a row under the pointer. Leaving every row therefore
    // removes the highlight without closing the open submenu, so the pointer can travel into it.
    const int before = *c.hovered;
    *c.hovered = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (items[i].separator || !contains(rowRect(submenu, i), x, y)) continue;
        *c.hovered = i;
        // Pointing at an item with children opens its submenu at once; pointing at a leaf closes
        // any open sibling submenu.
        if (!items[i].children.empty()) {
            if (*c.openItem != i) {
                if (*c.openItem >= 0) closeSubMenu((*c.subIndex)[*c.openItem]);
                *c.openItem = i;
                showSubMenu((*c.subIndex)[i]);
            }
        } else if (*c.openItem >= 0) {
            closeSubMenu((*c.subIndex)[*c.openItem]);
            *c.openItem = -1;
        }
        break;
    }
    // Only a change of hover repaints this column.
    if (*c.hovered != before && c.overlay) c.overlay->invalidate();
}

bool StartMenu::onMenuMouseDown(int x, int y) { return columnMouseDown(-1, x, y); }

bool StartMenu::onSubMenuMouseDown(int x, int y, int submenu)
{
    // An unknown submenu index takes the click without acting on it.
    if (submenu < 0 || submenu >= static_cast<int>(subMenus_.size())) return true;
    return columnMouseDown(submenu, x, y);
}

void StartMenu::onMenuMouseMove(int x, int y) { columnMouseMove(-1, x, y); }

void StartMenu::onSubMenuMouseMove(int x, int y, int submenu)
{
    if (submenu < 0 || submenu >= static_cast<int>(subMenus_.size())) return;
    columnMouseMove(submenu, x, y);
}

// --- painting ---

void StartMenu::drawRows(Framebuffer& fb, const std::vector<MenuItem>& items, int x1, int separatorEnd,
                         int height, int hovered)
{
    const ThemeColors& colors = theme_->colors();
    // Rows start 3 pixels in, the same inset itemRect and subItemRect use, so hit tests and
    // painting stay aligned.
    int y = 3;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const MenuItem& item = items[i];
        if (item.separator) {
            fb.fillRect(3, y, x1, y + 8, colors.face);
            fb.drawHLine(5, separatorEnd, y + 3, colors.shadow);
            fb.drawHLine(5, separatorEnd, y + 4, colors.highlight);
            y += kSeparatorRow;
        } else {
            drawItem(fb, item, 3, x1, y, height, i == hovered);
            y += height;
        }
    }
}

void StartMenu::drawMenu(Framebuffer& fb)
{
    const int h = menuHeight();
    fb.fillRect(0, 0, MainWidth - 1, h - 1, theme_->colors().face);
    theme_->drawBorder(fb, Rect{0, 0, MainWidth, h});
    drawRows(fb, items_, 141, 139, kMainRow, hovered_);
}

void StartMenu::drawSubMenu(Framebuffer& fb, int submenu)
{
    if (submenu < 0 || submenu >= static_cast<int>(subMenus_.size())) return;
    const SubMenu& s = subMenus_[submenu];
    theme_->drawBorder(fb, Rect{0, 0, s.width, s.height});
    drawRows(fb, *s.items, s.width - 4, s.width - 6, kSubRow, s.hovered);
}

void StartMenu::drawItem(Framebuffer& fb, const MenuItem& item, int x0, int x1, int y, int height, bool highlighted)
{
    const ThemeColors& colors = theme_->colors();
    fb.fillRect(x0, y, x1, y + height - 1, highlighted ? colors.selection : colors.face);
    const Pixel text = highlighted ? colors.selectedText : colors.buttonText;
    int labelX = x0 + 6;
    // An icon id of 0 or more puts a 16-pixel-high icon 4 pixels in, centred in the row (8 pixels
    // down in a 32-pixel row). It also moves the label from 6 to 24 pixels in, even when the
    // icon's pixels are missing.
    if (item.iconId >= 0) {
        if (const Pixel* p = resources_->smallPixels(item.iconId))
            fb.blitAlpha(p, resources_->smallWidth(item.iconId), resources_->smallHeight(item.iconId), x0 + 4,
                         y + (height - 16) / 2);
        labelX = x0 + 24;
    }
    if (font_) {
        const int lh = font_->ascent - font_->descent;
        font_->drawText(fb, labelX, y + (height - lh) / 2, item.label.c_str(), text);
    }
    if (!item.children.empty()) {
        const int mid = y + height / 2;
        // Seven lines all start at x1 - 8 and shrink from 4 pixels on the middle row to 1 pixel
        // three rows above and below it, forming an arrow that points right.
        for (int i = -3; i <= 3; ++i) fb.drawHLine(x1 - 8, x1 - 5 - std::abs(i), mid + i, text);
    }
}
