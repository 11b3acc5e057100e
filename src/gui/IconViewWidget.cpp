#include "gui/IconViewWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "gui/IndexShift.h"
#include "gui/ModifierSource.h"
#include "gui/TickSource.h"

namespace {

constexpr int kCellW = IconViewWidget::CellWidth;
constexpr int kCellH = IconViewWidget::CellHeight;
constexpr int kRowH = 18;        // small-icon and list rows
constexpr int kDetailRow = 16;   // details rows
constexpr int kHeader = 18;      // details header
constexpr std::uint32_t kDoubleClickMs = 499;
constexpr int kCtrl = 0xc0;
constexpr int kShift = 0x03;
constexpr Pixel kDefaultSelection = 0xffd87090;
constexpr Pixel kIconBackdrop = 0xff0e0608;

int sat(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

int ceilDiv(std::int64_t a, std::int64_t b)
{
    return sat((a + b - 1) / b);
}

// Colours used when the widget has no theme.
const ThemeColors& fallbackColors()
{
    static const ThemeColors c = [] {
        ThemeColors t;
        t.face = 0xffc0c0c0;
        t.highlight = 0xffffffff;
        t.shadow = 0xff808080;
        t.buttonText = 0xff000000;
        t.labelText = 0xff000000;
        t.viewBackground = 0xffffffff;
        t.selection = kDefaultSelection;
        t.selectedText = 0xffffffff;
        return t;
    }();
    return c;
}

// Narrows the clip to a rectangle in the current region's coordinates
// (both corners inclusive).
void pushLocalClip(Framebuffer& fb, int x0, int y0, int x1, int y1)
{
    const auto& s = fb.current();
    fb.pushClip(Rect{s.originX + x0, s.originY + y0, x1 - x0 + 1, y1 - y0 + 1});
}

} // namespace

// Everything the layout needs, computed once per query from the items, the
// bounds and the font.
struct IconViewGeometry {
    int i = 0;      // inset
    int hdr = 0;    // details header
    int n = 0;      // item count
    int W = 0, H = 0;
    int lw = 80;    // list column width
    int lh = 0;     // line height
    bool free = false;
    bool flow = false;
    bool vBar = false;
    bool hBar = false;
    int viewW = 0, viewH = 0;
    int cfRows = 1;
    int listRows = 1;
    int gridCols = 1;
    int maxRight = 0;  // largest x + 90
    int maxBottom = 0; // largest y + 80
};

namespace {

IconViewGeometry computeGeometry(const IconViewWidget& v, int listWidth)
{
    IconViewGeometry g;
    g.i = v.showBorder ? 2 : 0;
    g.hdr = v.viewMode == IconViewWidget::Details ? kHeader : 0;
    g.n = static_cast<int>(v.items.size());
    g.W = v.bounds.w;
    g.H = v.bounds.h;
    g.lw = listWidth;
    g.lh = v.font ? v.font->ascent - v.font->descent : 0;
    g.flow = v.columnFlow;
    std::int64_t right = 0, bottom = 0;
    bool anyFree = false;
    for (const IconViewWidget::Item& it : v.items) {
        right = std::max<std::int64_t>(right, std::int64_t(it.x) + kCellW);
        bottom = std::max<std::int64_t>(bottom, std::int64_t(it.y) + kCellH);
        if (it.x >= 0) anyFree = true;
    }
    if (g.n == 0) right = bottom = 0;
    g.maxRight = sat(right);
    g.maxBottom = sat(bottom);
    g.free = v.viewMode == IconViewWidget::LargeIcons && anyFree;

    const int innerW = g.W - 2 * g.i;
    const int innerH = g.H - 2 * g.i;
    const IconViewWidget::ViewMode mode = v.viewMode;

    // Vertical bar.
    if (g.free) {
        g.vBar = g.maxBottom > innerH;
    } else if (mode == IconViewWidget::LargeIcons) {
        if (!g.flow) {
            const int c = innerW < kCellW ? 1 : innerW / kCellW;
            g.vBar = std::int64_t(ceilDiv(g.n, c)) * kCellH > innerH;
        }
    } else if (mode == IconViewWidget::SmallIcons) {
        if (!g.flow) {
            const int c = std::max(1, innerW / g.lw);
            g.vBar = std::int64_t(ceilDiv(g.n, c)) * kRowH > innerH;
        }
    } else if (mode == IconViewWidget::Details) {
        g.vBar = std::int64_t(kDetailRow) * g.n > innerH - kHeader;
    }

    if (!v.scrollBars) g.vBar = false;

    g.cfRows = std::max(1, (innerH - 16) / kCellH);
    g.listRows = std::max(1, (innerH - ((g.flow || mode == IconViewWidget::List) ? 16 : 0)) / kRowH);
    const int v0 = innerW - (g.vBar ? 16 : 0);
    g.viewW = v0;
    const bool largeFlow = mode == IconViewWidget::LargeIcons && g.flow;
    g.gridCols = largeFlow ? std::max(1, ceilDiv(g.n, g.cfRows)) : std::max(1, v0 / kCellW);

    // Horizontal bar.
    if (g.free) {
        g.hBar = g.maxRight > innerW;
    } else if (largeFlow) {
        g.hBar = std::int64_t(g.gridCols) * kCellW > v0;
    } else if (mode == IconViewWidget::List || (mode == IconViewWidget::SmallIcons && g.flow)) {
        g.hBar = std::int64_t(g.lw) * ceilDiv(g.n, g.listRows) > v0;
    } else if (mode == IconViewWidget::Details) {
        g.hBar = v.totalColumnWidth() > v0;
    }
    if (!v.scrollBars) g.hBar = false;
    g.viewH = innerH - g.hdr - (g.hBar ? 16 : 0);
    return g;
}

} // namespace

IconViewWidget::IconViewWidget(Font* f, ResourceManager* r) : font(f), resources(r) {}

// --- items and selection ---

IconViewWidget::Item& IconViewWidget::addItem(Item&& item)
{
    items.push_back(std::move(item));
    return items.back();
}

void IconViewWidget::insertItem(int index, Item&& item)
{
    index = std::clamp(index, 0, count());
    items.insert(items.begin() + index, std::move(item));
    IndexShift::inserted(selection, index);
    IndexShift::inserted(focusItem, index);
}

void IconViewWidget::removeItem(int index)
{
    if (index < 0 || index >= count()) return;
    items.erase(items.begin() + index);
    IndexShift::removed(selection, index);
    IndexShift::removed(focusItem, index);
}

void IconViewWidget::setItemLabel(int index, const std::string& label)
{
    if (index >= 0 && index < count()) items[index].label = label;
}

void IconViewWidget::setItemIcon(int index, int icon)
{
    if (index >= 0 && index < count()) items[index].icon = icon;
}

void IconViewWidget::clear()
{
    items.clear();
    selection.clear();
    focusItem = -1;
}

void IconViewWidget::setSelection(const std::set<int>& s)
{
    selection = s;
    focusItem = selection.empty() ? -1 : *selection.rbegin();
}

void IconViewWidget::selectAll()
{
    selection.clear();
    for (int n = 0; n < count(); ++n) selection.insert(selection.end(), n);
    focusItem = count() - 1;
}

// --- colours ---

Pixel IconViewWidget::backgroundColor() const
{
    if (background != 0) return background;
    if (theme) return theme->colors().viewBackground;
    return 0xffffffff;
}

Pixel IconViewWidget::labelColor() const
{
    const ThemeColors& c = theme ? theme->colors() : fallbackColors();
    return darkCaptions ? c.highlight : c.labelText;
}

Pixel IconViewWidget::highlightColor() const
{
    const ThemeColors& c = theme ? theme->colors() : fallbackColors();
    return c.buttonText;
}

// --- positions ---

bool IconViewWidget::usesFreePositions() const
{
    if (viewMode != LargeIcons) return false;
    for (const Item& it : items)
        if (it.x >= 0) return true;
    return false;
}

int IconViewWidget::maxFreeRight() const
{
    if (items.empty()) return 0;
    std::int64_t m = std::numeric_limits<std::int64_t>::min();
    for (const Item& it : items) m = std::max<std::int64_t>(m, std::int64_t(it.x) + kCellW);
    return sat(m);
}

int IconViewWidget::maxFreeBottom() const
{
    if (items.empty()) return 0;
    std::int64_t m = std::numeric_limits<std::int64_t>::min();
    for (const Item& it : items) m = std::max<std::int64_t>(m, std::int64_t(it.y) + kCellH);
    return sat(m);
}

int IconViewWidget::freeContentWidth() const
{
    return maxFreeRight();
}

int IconViewWidget::freeContentHeight() const
{
    return maxFreeBottom();
}

void IconViewWidget::autoPlaceItems(int left, int top, int rows, int cellWidth, int cellHeight)
{
    if (cellWidth <= 0) cellWidth = kCellW;
    if (cellHeight <= 0) cellHeight = kCellH;
    rows = std::max(1, rows);
    for (int n = 0; n < count(); ++n) {
        Item& it = items[n];
        if (it.x >= 0) continue;
        it.x = sat(std::int64_t(left) + std::int64_t(cellWidth) * (n / rows));
        it.y = sat(std::int64_t(top) + std::int64_t(cellHeight) * (n % rows));
    }
}

void IconViewWidget::arrangeInColumns(int left, int top, int cellWidth, int cellHeight)
{
    if (cellWidth <= 0) cellWidth = kCellW;
    if (cellHeight <= 0) cellHeight = kCellH;
    const int rows = std::max(1, (bounds.h - 2 * inset() - top) / cellHeight);
    for (int n = 0; n < count(); ++n) {
        items[n].x = sat(std::int64_t(left) + std::int64_t(cellWidth) * (n / rows));
        items[n].y = sat(std::int64_t(top) + std::int64_t(cellHeight) * (n % rows));
    }
}

void IconViewWidget::arrangeInRows(int left, int top, int cellWidth, int cellHeight)
{
    if (cellWidth <= 0) cellWidth = kCellW;
    if (cellHeight <= 0) cellHeight = kCellH;
    const int cols = std::max(1, (bounds.w - 2 * inset() - left) / cellWidth);
    for (int n = 0; n < count(); ++n) {
        items[n].x = sat(std::int64_t(left) + std::int64_t(cellWidth) * (n % cols));
        items[n].y = sat(std::int64_t(top) + std::int64_t(cellHeight) * (n / cols));
    }
}

void IconViewWidget::snapItemsToGrid(int originX, int originY, int cellWidth, int cellHeight)
{
    if (cellWidth <= 0) cellWidth = kCellW;
    if (cellHeight <= 0) cellHeight = kCellH;
    auto snap = [](int v, int origin, int cell) {
        const float q = std::round(static_cast<float>(std::int64_t(v) - origin) / static_cast<float>(cell));
        const std::int64_t steps = q > 0.0f ? static_cast<std::int64_t>(q) : 0;
        return sat(std::int64_t(origin) + std::int64_t(cell) * steps);
    };
    for (Item& it : items) {
        if (it.x < 0) continue;
        it.x = snap(it.x, originX, cellWidth);
        it.y = snap(it.y, originY, cellHeight);
    }
}

// --- geometry ---

int IconViewWidget::lineHeight() const
{
    return font ? font->ascent - font->descent : 0;
}

int IconViewWidget::measure(const std::string& text) const
{
    return font ? font->measureText(text.c_str()) : 0;
}

int IconViewWidget::contentTop() const
{
    return bounds.y + inset() + headerHeight();
}

int IconViewWidget::gridRows() const
{
    return std::max(1, (bounds.h - 2 * inset() - (columnFlow ? 16 : 0)) / kCellH);
}

int IconViewWidget::listColumnWidth() const
{
    int widest = 0;
    for (const Item& it : items) widest = std::max(widest, measure(it.label));
    return std::max(80, widest + 24);
}

int IconViewWidget::visibleListRows() const
{
    return std::max(1, (bounds.h - 2 * inset() - ((columnFlow || viewMode == List) ? 16 : 0)) / kRowH);
}

int IconViewWidget::totalColumnWidth() const
{
    std::int64_t sum = 0;
    for (const Column& c : columns) sum += c.width;
    return sat(sum);
}

bool IconViewWidget::flowsInColumns() const
{
    return viewMode == List || (viewMode == SmallIcons && columnFlow);
}

bool IconViewWidget::needsVerticalScroll() const
{
    return computeGeometry(*this, listColumnWidth()).vBar;
}

bool IconViewWidget::needsHorizontalScroll() const
{
    return computeGeometry(*this, listColumnWidth()).hBar;
}

int IconViewWidget::viewWidth() const
{
    return computeGeometry(*this, listColumnWidth()).viewW;
}

int IconViewWidget::viewHeight() const
{
    return computeGeometry(*this, listColumnWidth()).viewH;
}

int IconViewWidget::gridColumns() const
{
    return computeGeometry(*this, listColumnWidth()).gridCols;
}

namespace {

int contentHeightOf(const IconViewWidget& v, const IconViewGeometry& g)
{
    if (g.free) return g.maxBottom;
    switch (v.viewMode) {
    case IconViewWidget::LargeIcons:
        if (g.flow) return g.cfRows * kCellH;
        return sat(std::int64_t(ceilDiv(g.n, g.gridCols)) * kCellH);
    case IconViewWidget::SmallIcons:
        if (!g.flow) return sat(std::int64_t(ceilDiv(g.n, std::max(1, g.viewW / g.lw))) * kRowH);
        [[fallthrough]];
    case IconViewWidget::List:
        return std::max(1, (g.H - 2 * g.i - 16) / kRowH) * kRowH;
    case IconViewWidget::Details:
        return sat(std::int64_t(kDetailRow) * g.n);
    }
    return 0;
}

int contentWidthOf(const IconViewWidget& v, const IconViewGeometry& g)
{
    switch (v.viewMode) {
    case IconViewWidget::LargeIcons:
        return sat(std::int64_t(g.gridCols) * kCellW);
    case IconViewWidget::SmallIcons:
        if (!g.flow) return sat(std::int64_t(g.lw) * std::max(1, g.viewW / g.lw));
        [[fallthrough]];
    case IconViewWidget::List:
        return sat(std::int64_t(g.lw) * ceilDiv(g.n, g.listRows));
    case IconViewWidget::Details:
        return v.totalColumnWidth();
    }
    return 0;
}

} // namespace

int IconViewWidget::contentWidth() const
{
    return contentWidthOf(*this, computeGeometry(*this, listColumnWidth()));
}

int IconViewWidget::contentHeight() const
{
    return contentHeightOf(*this, computeGeometry(*this, listColumnWidth()));
}

void IconViewWidget::clampScroll()
{
    vScroll.position = clampScrollPosition(vScroll.position, vScroll);
    hScroll.position = clampScrollPosition(hScroll.position, hScroll);
}

void IconViewWidget::updateScrollState()
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    if (g.free) {
        vScroll.visible = g.H - 2 * g.i - (g.hBar ? 16 : 0);
        vScroll.total = g.maxBottom;
        hScroll.visible = g.W - 2 * g.i - (g.vBar ? 16 : 0);
        hScroll.total = g.maxRight;
    } else {
        vScroll.visible = g.viewH;
        vScroll.total = contentHeightOf(*this, g);
        hScroll.visible = g.viewW;
        hScroll.total = contentWidthOf(*this, g);
    }
    if (!scrollBars) {
        vScroll.total = vScroll.visible;
        hScroll.total = hScroll.visible;
    }
    clampScroll();
}

Rect IconViewWidget::verticalBarRect() const
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    return Rect{g.W - g.i - 16, g.i + g.hdr, 16, g.H - 2 * g.i - g.hdr - (g.hBar ? 16 : 0)};
}

Rect IconViewWidget::horizontalBarRect() const
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    return Rect{g.i, g.H - g.i - 16, g.W - 2 * g.i - (g.vBar ? 16 : 0), 16};
}

// --- hit tests ---

int IconViewWidget::itemAt(int x, int y) const
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    if (g.free) return itemAtFreePosition(x, y);
    const std::int64_t xp = std::int64_t(x) - g.i;
    const std::int64_t yp = std::int64_t(y) - g.i - g.hdr;
    if (xp < 0 || yp < 0 || xp >= g.viewW || yp >= g.viewH) return -1;
    std::int64_t index = -1;
    switch (viewMode) {
    case LargeIcons:
        if (!g.flow) {
            if (xp / kCellW >= g.gridCols) return -1;
            index = xp / kCellW + std::int64_t(g.gridCols) * ((yp + vScroll.position) / kCellH);
        } else {
            if (yp / kCellH >= g.cfRows) return -1;
            index = yp / kCellH + std::int64_t(g.cfRows) * ((xp + hScroll.position) / kCellW);
        }
        break;
    case SmallIcons: {
        const int c = std::max(1, g.viewW / g.lw);
        if (xp / g.lw >= c) return -1;
        index = xp / g.lw + std::int64_t(c) * ((yp + vScroll.position) / kRowH);
        break;
    }
    case List:
        if (yp / kRowH >= g.listRows) return -1;
        index = yp / kRowH + std::int64_t(g.listRows) * ((xp + hScroll.position) / g.lw);
        break;
    case Details:
        index = (yp + vScroll.position) / kDetailRow;
        break;
    }
    if (index < 0 || index >= g.n) return -1;
    return static_cast<int>(index);
}

int IconViewWidget::itemAtFreePosition(int x, int y) const
{
    const int i = inset();
    const int lh = lineHeight();
    const std::int64_t px = std::int64_t(x) + hScroll.position;
    const std::int64_t py = std::int64_t(y) + vScroll.position;
    int hit = -1;
    for (int n = 0; n < count(); ++n) {
        const Item& it = items[n];
        const std::int64_t gx = std::int64_t(it.x) + i;
        const std::int64_t gy = std::int64_t(it.y) + i;
        if (px >= gx + 29 && px <= gx + 60 && py >= gy + 2 && py <= gy + 33) {
            hit = n;
            continue;
        }
        // Cheap reject before wrapping the caption.
        if (py < gy + 37 || py > gy + 37 + 3 * (std::int64_t(lh) + 1)) continue;
        const std::vector<std::string> lines = wrapCaption(font, it.label);
        int m = 0;
        for (const std::string& l : lines) m = std::max(m, measure(l));
        const std::int64_t left = gx + 45 - m / 2 - 1;
        const std::int64_t right = gx + 45 - m / 2 + m;
        const std::int64_t bottom = gy + 37 + std::int64_t(lines.size()) * (lh + 1);
        if (px >= left && px <= right && py >= gy + 37 && py <= bottom) hit = n;
    }
    return hit;
}

bool IconViewWidget::itemIntersects(int index, int left, int top, int right, int bottom) const
{
    if (index < 0 || index >= count()) return false;
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    const int i = g.i;
    std::int64_t cx, cy;
    if (g.free) {
        cx = std::int64_t(items[index].x) + i - hScroll.position;
        cy = std::int64_t(items[index].y) + i - vScroll.position;
        return cx < right && left < cx + kCellW && cy < bottom && top < cy + kCellH;
    }
    switch (viewMode) {
    case LargeIcons: {
        if (!g.flow) {
            cx = i + std::int64_t(index % g.gridCols) * kCellW;
            cy = i + std::int64_t(index / g.gridCols) * kCellH - vScroll.position;
        } else {
            cx = i + std::int64_t(index / g.cfRows) * kCellW - hScroll.position;
            cy = i + std::int64_t(index % g.cfRows) * kCellH;
        }
        return cx < right && cx + kCellW - 1 >= left && cy < bottom && cy + kCellH - 1 >= top;
    }
    case SmallIcons:
    case List: {
        if (viewMode == SmallIcons) {
            const int c = std::max(1, g.viewW / g.lw);
            cx = i + std::int64_t(index % c) * g.lw;
            cy = i + std::int64_t(index / c) * kRowH - vScroll.position;
        } else {
            cx = i + std::int64_t(index / g.listRows) * g.lw - hScroll.position;
            cy = i + std::int64_t(index % g.listRows) * kRowH;
        }
        return cx < right && left < cx + g.lw && cy < bottom && cy + kRowH - 1 >= top;
    }
    case Details: {
        cy = i + kHeader + std::int64_t(kDetailRow) * index - vScroll.position;
        return i < right && left < i + g.viewW && cy < bottom && cy + kDetailRow - 1 >= top;
    }
    }
    return false;
}

int IconViewWidget::columnBorderAt(int x) const
{
    if (viewMode != Details || columns.empty()) return -1;
    std::int64_t border = std::int64_t(inset()) - hScroll.position;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        border += columns[k].width;
        if (border >= std::int64_t(x) - 4 && border <= std::int64_t(x) + 4) return static_cast<int>(k);
    }
    return -1;
}

// --- drawing ---

void IconViewWidget::drawSmallIcon(Framebuffer& fb, int x, int y, int icon) const
{
    if (icon < 0 || !resources) return;
    const Pixel* p = resources->smallPixels(icon);
    if (!p) return;
    fb.blitAlpha(p, resources->smallWidth(icon), resources->smallHeight(icon), x, y);
}

void IconViewWidget::drawLargeIcon(Framebuffer& fb, int x, int y, int icon, bool selected) const
{
    if (iconBackdrop && theme) {
        fb.fillRect(x - 1, y - 1, x + 32, y + 32, kIconBackdrop);
        const Pixel shadow = theme->colors().shadow;
        fb.drawHLine(x - 2, x + 33, y - 2, shadow);
        fb.drawHLine(x - 2, x + 33, y + 33, shadow);
        fb.drawVLine(x - 2, y - 2, y + 33, shadow);
        fb.drawVLine(x + 33, y - 2, y + 33, shadow);
    }
    if (icon < 0 || !resources) return;
    const Pixel sel = theme ? theme->colors().selection : kDefaultSelection;
    if (resources->hasLarge(icon) && resources->largeWidth(icon) >= 32 && resources->largeHeight(icon) >= 32) {
        const Pixel* p = resources->largePixels(icon);
        const int w = resources->largeWidth(icon), h = resources->largeHeight(icon);
        if (!p) return;
        if (!selected) {
            fb.blitAlpha(p, w, h, x, y);
            return;
        }
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if ((p[std::size_t(r) * w + c] >> 24) < 128) fb.setPixel(x + c, y + r, sel);
        return;
    }
    const Pixel* p = resources->smallPixels(icon);
    const int w = resources->smallWidth(icon), h = resources->smallHeight(icon);
    if (!p || h <= 0 || w <= 0) return;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const Pixel px = p[std::size_t(r) * w + c];
            const bool opaque = (px >> 24) >= 128;
            if (opaque == selected) continue;
            const Pixel colour = selected ? sel : px;
            fb.fillRect(x + 2 * c, y + 2 * r, x + 2 * c + 1, y + 2 * r + 1, colour);
        }
    }
}

std::vector<std::string> IconViewWidget::wrapCaption(Font* f, const std::string& label)
{
    auto width = [f](const std::string& s) { return f ? f->measureText(s.c_str()) : 0; };
    if (width(label) <= CaptionWidth) return {label};
    std::vector<std::string> lines;
    std::string rest = label;
    while (!rest.empty() && lines.size() < 3) {
        if (width(rest) <= CaptionWidth) {
            lines.push_back(rest);
            break;
        }
        std::size_t kept = std::string::npos, keptNext = 0;
        for (std::size_t p = 0; p < rest.size(); ++p) {
            std::size_t len, next;
            if (rest[p] == ' ') {
                len = p;
                next = p + 1;
            } else if (rest[p] == '.' || rest[p] == '_') {
                len = p + 1;
                next = p + 1;
            } else {
                continue;
            }
            if (width(rest.substr(0, len)) > CaptionWidth) break;
            kept = len;
            keptNext = next;
        }
        if (kept != std::string::npos && lines.size() != 2) {
            lines.push_back(rest.substr(0, kept));
            rest.erase(0, keptNext);
            continue;
        }
        std::string line = rest;
        while (line.size() > 1 && width(line + "...") > CaptionWidth) line.pop_back();
        lines.push_back(line + "...");
        rest.clear();
    }
    return lines;
}

void IconViewWidget::drawCaption(Framebuffer& fb, int centreX, int top, const std::string& label,
                                 bool selected) const
{
    if (!font) return;
    const ThemeColors& c = theme ? theme->colors() : fallbackColors();
    const int lh = lineHeight();
    const std::vector<std::string> lines = wrapCaption(font, label);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const char* text = lines[k].c_str();
        const int w = font->measureText(text);
        const int x = centreX - w / 2;
        const int y = top + static_cast<int>(k) * (lh + 1);
        if (selected) {
            if (theme) theme->fillSelection(fb, Rect{x - 1, y - 1, w + 2, lh + 2});
            font->drawText(fb, x, y, text, c.selectedText);
        } else if (captionBackdrop) {
            fb.fillRect(x - 1, y - 1, x + w, y + lh, c.viewBackground);
            font->drawText(fb, x, y, text, c.labelText);
        } else if (darkCaptions) {
            font->drawText(fb, x + 1, y + 1, text, c.buttonText);
            font->drawText(fb, x, y, text, c.highlight);
        } else {
            font->drawText(fb, x, y, text, c.labelText);
        }
    }
}

void IconViewWidget::drawIconGrid(Framebuffer& fb)
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    fb.pushRegion(g.i, g.i, g.viewW, g.viewH);
    for (int n = 0; n < g.n; ++n) {
        std::int64_t cx, cy;
        if (!g.flow) {
            cx = std::int64_t(n % g.gridCols) * kCellW;
            cy = std::int64_t(n / g.gridCols) * kCellH - vScroll.position;
            if (cy < -kCellH || cy > g.viewH) continue;
        } else {
            cx = std::int64_t(n / g.cfRows) * kCellW - hScroll.position;
            cy = std::int64_t(n % g.cfRows) * kCellH;
            if (cx < -kCellW || cx > g.viewW) continue;
        }
        const bool sel = selection.count(n) != 0;
        drawLargeIcon(fb, int(cx) + 29, int(cy) + 2, items[n].icon, sel);
        drawCaption(fb, int(cx) + 45, int(cy) + 38, items[n].label, sel);
    }
    fb.popRegion();
}

void IconViewWidget::drawFreeIcons(Framebuffer& fb)
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    fb.pushRegion(g.i, g.i, g.W - 2 * g.i - (g.vBar ? 16 : 0), g.H - 2 * g.i - (g.hBar ? 16 : 0));
    const bool dragging = dragStarted && dragItem >= 0 && dragItem < g.n;
    for (int n = 0; n < g.n; ++n) {
        const Item& it = items[n];
        const bool sel = selection.count(n) != 0;
        std::int64_t x = it.x, y = it.y;
        if (dragging) {
            if (n == dragItem) {
                x = dragX;
                y = dragY;
            } else if (sel && static_cast<std::size_t>(n) < dragOffsets.size()) {
                x = std::int64_t(dragX) + dragOffsets[n].dx;
                y = std::int64_t(dragY) + dragOffsets[n].dy;
            }
        }
        x -= hScroll.position;
        y -= vScroll.position;
        if (x < INT32_MIN / 2 || x > INT32_MAX / 2 || y < INT32_MIN / 2 || y > INT32_MAX / 2) continue;
        drawLargeIcon(fb, int(x) + 29, int(y) + 2, it.icon, sel);
        drawCaption(fb, int(x) + 45, int(y) + 38, it.label, sel);
    }
    fb.popRegion();
}

void IconViewWidget::drawRowCell(Framebuffer& fb, int cx, int cy, const Item& item, bool selected) const
{
    const ThemeColors& c = theme ? theme->colors() : fallbackColors();
    const int lh = lineHeight();
    if (font) {
        const char* text = item.label.c_str();
        if (selected) {
            if (theme) theme->fillSelection(fb, Rect{cx + 21, cy, font->measureText(text) + 2, kRowH});
            font->drawText(fb, cx + 22, cy + (kRowH - lh) / 2, text, c.selectedText);
        } else {
            font->drawText(fb, cx + 22, cy + (kRowH - lh) / 2, text, darkCaptions ? c.highlight : c.labelText);
        }
    }
    drawSmallIcon(fb, cx + 2, cy + 1, item.icon);
}

void IconViewWidget::drawSmallIcons(Framebuffer& fb)
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    fb.pushRegion(g.i, g.i, g.viewW, g.viewH);
    const int c = std::max(1, g.viewW / g.lw);
    for (int n = 0; n < g.n; ++n) {
        const std::int64_t cx = std::int64_t(n % c) * g.lw;
        const std::int64_t cy = std::int64_t(n / c) * kRowH - vScroll.position;
        if (cy < -kRowH || cy > g.viewH) continue;
        drawRowCell(fb, int(cx), int(cy), items[n], selection.count(n) != 0);
    }
    fb.popRegion();
}

void IconViewWidget::drawList(Framebuffer& fb)
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    fb.pushRegion(g.i, g.i, g.viewW, g.viewH);
    for (int n = 0; n < g.n; ++n) {
        const std::int64_t cx = std::int64_t(n / g.listRows) * g.lw - hScroll.position;
        const std::int64_t cy = std::int64_t(n % g.listRows) * kRowH;
        if (cx + g.lw < 0 || cx > g.viewW) continue;
        drawRowCell(fb, int(cx), int(cy), items[n], selection.count(n) != 0);
    }
    fb.popRegion();
}

void IconViewWidget::drawDetails(Framebuffer& fb)
{
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    const ThemeColors& colors = theme ? theme->colors() : fallbackColors();
    const int lh = g.lh;

    fb.pushRegion(g.i, g.i, g.viewW, kHeader);
    std::int64_t x = -std::int64_t(hScroll.position);
    for (const Column& col : columns) {
        const int xi = sat(x);
        if (theme) theme->drawButton(fb, Rect{xi, 0, col.width, kHeader}, 0);
        if (font && col.width - 9 > 0) {
            pushLocalClip(fb, xi + 4, 0, xi + 4 + col.width - 9 - 1, kHeader - 1);
            font->drawText(fb, xi + 4, (kHeader - lh) / 2, col.title.c_str(), colors.labelText);
            fb.popRegion();
        }
        x += col.width;
    }
    if (x < g.viewW && theme) theme->drawButton(fb, Rect{int(x), 0, g.viewW - int(x), kHeader}, 0);
    fb.popRegion();

    fb.pushRegion(g.i, g.i + kHeader, g.viewW, g.viewH);
    for (int n = 0; n < g.n; ++n) {
        const std::int64_t y64 = std::int64_t(kDetailRow) * n - vScroll.position;
        if (y64 < -kDetailRow || y64 > g.viewH) continue;
        const int y = int(y64);
        const bool sel = selection.count(n) != 0;
        if (sel && theme) theme->fillSelection(fb, Rect{0, y, g.viewW, kDetailRow});
        const Pixel colour = sel ? colors.selectedText : colors.labelText;
        const int textY = y + (kDetailRow - lh) / 2;
        const Item& it = items[n];
        std::int64_t cx = -std::int64_t(hScroll.position);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const int width = columns[k].width;
            const std::int64_t lo = std::max<std::int64_t>(0, cx + 2);
            const std::int64_t hi = std::min<std::int64_t>(g.viewW - 1, cx + width - 4);
            if (hi >= lo) {
                pushLocalClip(fb, int(lo), y, int(hi), y + kDetailRow - 1);
                if (k == 0) {
                    drawSmallIcon(fb, int(cx) + 2, y, it.icon);
                    if (font) font->drawText(fb, int(cx) + 22, textY, it.label.c_str(), colour);
                } else if (k - 1 < it.columnTexts.size() && font) {
                    font->drawText(fb, int(cx) + 4, textY, it.columnTexts[k - 1].c_str(), colour);
                }
                fb.popRegion();
            }
            cx += width;
        }
    }
    fb.popRegion();
}

void IconViewWidget::drawRubberBand(Framebuffer& fb) const
{
    const Pixel colour = theme ? theme->colors().selection : kDefaultSelection;
    const int left = std::min(bandAnchorX, bandX), right = std::max(bandAnchorX, bandX);
    const int top = std::min(bandAnchorY, bandY), bottom = std::max(bandAnchorY, bandY);
    for (std::int64_t x = left; x <= right; x += 2) {
        fb.setPixel(int(x), top, colour);
        fb.setPixel(int(x), bottom, colour);
    }
    for (std::int64_t y = top; y <= bottom; y += 2) {
        fb.setPixel(left, int(y), colour);
        fb.setPixel(right, int(y), colour);
    }
}

void IconViewWidget::draw(Framebuffer& fb)
{
    const int w = fb.current().width;
    const int h = fb.current().height;
    const int i = inset();
    if (showBorder) {
        if (theme) theme->drawBorder(fb, Rect{0, 0, w, h});
        fb.fillRect(2, 2, w - 3, h - 3, backgroundColor());
    } else if (background != 0) {
        fb.fillRect(0, 0, w - 1, h - 1, background);
    }
    updateScrollState();

    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());
    switch (viewMode) {
    case List: drawList(fb); break;
    case Details: drawDetails(fb); break;
    case SmallIcons: drawSmallIcons(fb); break;
    case LargeIcons:
        if (g.free)
            drawFreeIcons(fb);
        else
            drawIconGrid(fb);
        break;
    }
    if (rubberBand) drawRubberBand(fb);

    if (!theme) return;
    const int hdr = g.hdr;
    if (g.vBar)
        drawVerticalScrollBar(fb, *theme, Rect{w - i - 16, i + hdr, 16, h - 2 * i - hdr - (g.hBar ? 16 : 0)},
                              vScroll);
    if (g.hBar)
        drawHorizontalScrollBar(fb, *theme, Rect{i, h - i - 16, w - 2 * i - (g.vBar ? 16 : 0), 16}, hScroll);
    if (g.vBar && g.hBar) fb.fillRect(w - i - 16, h - i - 16, w - i - 1, h - i - 1, theme->colors().face);
}

// --- pointer ---

void IconViewWidget::resetInteraction()
{
    dragItem = -1;
    dragStarted = false;
    vThumbDrag = false;
    hThumbDrag = false;
    resizeColumn = -1;
}

bool IconViewWidget::onMouseDown(int x, int y, int button)
{
    updateScrollState();
    const IconViewGeometry g = computeGeometry(*this, listColumnWidth());

    if (g.vBar) {
        const Rect r = verticalBarRect();
        const ScrollBarPart part = hitVerticalScrollBar(r, vScroll, x, y);
        if (part != ScrollBarPart::None) {
            if (part == ScrollBarPart::Thumb) {
                vThumbDrag = true;
                vThumbGrab = y - verticalScrollThumb(r, vScroll).y;
            } else {
                stepScroll(vScroll, part, 54);
            }
            return true;
        }
    }
    if (g.hBar) {
        const Rect r = horizontalBarRect();
        const ScrollBarPart part = hitHorizontalScrollBar(r, hScroll, x, y);
        if (part != ScrollBarPart::None) {
            if (part == ScrollBarPart::Thumb) {
                hThumbDrag = true;
                hThumbGrab = x - horizontalScrollThumb(r, hScroll).x;
            } else {
                stepScroll(hScroll, part, 20);
            }
            return true;
        }
    }
    if (viewMode == Details && y >= g.i && y <= g.i + 17) {
        const int k = columnBorderAt(x);
        if (k >= 0) {
            resizeColumn = k;
            resizePressX = x;
            resizeStartWidth = columns[k].width;
            return true;
        }
    }

    const int index = itemAt(x, y);
    const std::uint32_t now = TickSource::now();
    const int mods = ModifierSource::now();
    const bool ctrl = (mods & kCtrl) != 0;
    const bool shift = (mods & kShift) != 0;
    const bool right = button == 3;

    if (right) lastClickTick = 0;

    if (index < 0) {
        if (!ctrl && !shift) {
            selection.clear();
            focusItem = -1;
            if (onSelect) onSelect(-1);
        }
        dragItem = -1;
        lastClickItem = -1;
        if (right) {
            // A right press is not taken, so its release may never come
            // back here: it starts no band.
            return false;
        }
        rubberBand = true;
        bandAnchorX = bandX = x;
        bandAnchorY = bandY = y;
        lastClickTick = now;
        bandBase = ctrl ? selection : std::set<int>{};
        return true;
    }

    if (!right && index == lastClickItem && now - lastClickTick <= kDoubleClickMs) {
        if (onActivate) onActivate(index);
        dragItem = -1;
        lastClickItem = -1;
        lastClickTick = 0;
        return true;
    }

    pendingSingle = false;
    if (ctrl) {
        if (!selection.erase(index)) selection.insert(index);
        focusItem = index;
    } else if (shift && focusItem >= 0) {
        selection.clear();
        for (int n = std::min(index, focusItem); n <= std::max(index, focusItem); ++n) selection.insert(n);
    } else if (selection.count(index) && selection.size() > 1) {
        pendingSingle = true;
        pendingItem = index;
        focusItem = index;
    } else {
        selection = {index};
        focusItem = index;
    }
    if (onSelect) onSelect(index);
    // A right click never counts as the first click of a double click.
    lastClickItem = right ? -1 : index;
    lastClickTick = right ? 0 : now;

    // The owner may have changed the items from the callback. A right
    // press selects but never drags: its release may go elsewhere.
    if (!right && dragEnabled && index < count() && usesFreePositions()) {
        const Item& it = items[index];
        dragItem = index;
        dragStarted = false;
        pressX = x;
        pressY = y;
        grabX = sat(std::int64_t(x) - it.x);
        grabY = sat(std::int64_t(y) - it.y);
        dragX = it.x;
        dragY = it.y;
        dragOffsets.assign(items.size(), DragOffset{});
        for (int n : selection) {
            if (n == index || n < 0 || n >= count()) continue;
            dragOffsets[n] = DragOffset{sat(std::int64_t(items[n].x) - it.x), sat(std::int64_t(items[n].y) - it.y)};
        }
    } else {
        dragItem = -1;
    }
    return !right;
}

void IconViewWidget::onMouseMove(int x, int y)
{
    if (vThumbDrag) {
        vScroll.position =
            clampScrollPosition(dragVerticalScrollThumb(verticalBarRect(), vScroll, y, vThumbGrab), vScroll);
    } else if (hThumbDrag) {
        hScroll.position =
            clampScrollPosition(dragHorizontalScrollThumb(horizontalBarRect(), hScroll, x, hThumbGrab), hScroll);
    } else if (resizeColumn >= 0) {
        if (static_cast<std::size_t>(resizeColumn) < columns.size())
            columns[resizeColumn].width = sat(std::max<std::int64_t>(20, std::int64_t(resizeStartWidth) + x - resizePressX));
    } else if (rubberBand) {
        bandX = x;
        bandY = y;
        selectInRubberBand();
    } else if (dragItem >= 0 && dragItem < count()) {
        if (!dragStarted) {
            const std::int64_t dx = std::int64_t(x) - pressX, dy = std::int64_t(y) - pressY;
            if (dx * dx + dy * dy < 16) return;
            dragStarted = true;
        }
        dragX = sat(std::int64_t(x) - grabX);
        dragY = sat(std::int64_t(y) - grabY);
    }
}

void IconViewWidget::selectInRubberBand()
{
    const int left = std::min(bandAnchorX, bandX), right = std::max(bandAnchorX, bandX);
    const int top = std::min(bandAnchorY, bandY), bottom = std::max(bandAnchorY, bandY);
    std::set<int> s = bandBase;
    for (int n = 0; n < count(); ++n)
        if (itemIntersects(n, left, top, right, bottom)) s.insert(n);
    selection = std::move(s);
    focusItem = selection.empty() ? -1 : *selection.rbegin();
}

void IconViewWidget::onMouseUp(int x, int y, int)
{
    rubberBand = false;
    const bool dragValid = dragStarted && dragItem >= 0 && dragItem < count();
    if (pendingSingle) {
        pendingSingle = false;
        if (!dragStarted && pendingItem >= 0 && pendingItem < count()) {
            selection = {pendingItem};
            focusItem = pendingItem;
            if (onSelect) onSelect(pendingItem);
        }
    }
    if (dragValid && dragItem < count()) {
        const int target = usesFreePositions() ? itemAtFreePosition(x, y) : itemAt(x, y);
        if (target >= 0 && !selection.count(target) && onDropOnItem) {
            const std::set<int> dropped = selection;
            resetInteraction();
            onDropOnItem(dropped, target);
            return;
        }
        const std::int64_t baseX = std::int64_t(x) - grabX, baseY = std::int64_t(y) - grabY;
        items[dragItem].x = sat(baseX);
        items[dragItem].y = sat(baseY);
        for (int n : selection) {
            if (n == dragItem || n < 0 || n >= count() || static_cast<std::size_t>(n) >= dragOffsets.size())
                continue;
            items[n].x = sat(baseX + dragOffsets[n].dx);
            items[n].y = sat(baseY + dragOffsets[n].dy);
        }
        resetInteraction();
        if (onItemsMoved) onItemsMoved();
        return;
    }
    resetInteraction();
}

void IconViewWidget::onMouseWheel(int, int dy)
{
    updateScrollState();
    const bool free = usesFreePositions();
    ScrollState* s = &vScroll;
    int stepPx = 54;
    if (!free && flowsInColumns()) {
        s = &hScroll;
        stepPx = 54;
    } else if (!free && viewMode == LargeIcons && columnFlow) {
        s = &hScroll;
        stepPx = 270;
    } else if (viewMode == LargeIcons) {
        stepPx = 240;
    }
    s->position = clampScrollPosition(std::int64_t(s->position) - std::int64_t(dy) * stepPx, *s);
}

// --- keyboard ---

void IconViewWidget::onKeyDown(int scancode, int modifiers)
{
    const int n = count();
    auto passOn = [&] {
        if (onOtherKey) onOtherKey(scancode, modifiers);
    };
    if (n == 0) {
        passOn();
        return;
    }
    const bool ctrl = (modifiers & kCtrl) != 0;
    const bool shift = (modifiers & kShift) != 0;
    if (scancode == 4 && ctrl) {
        for (int k = 0; k < n; ++k) selection.insert(k);
        if (onSelect) onSelect(focusItem);
        return;
    }
    if (scancode == 40) {
        if (focusItem >= 0 && onActivate) onActivate(focusItem);
        return;
    }
    const int cur = std::max(focusItem, 0);
    const int last = n - 1;
    int t = cur;
    bool noMove = false;
    if (viewMode == LargeIcons) {
        const int c = std::max(1, gridColumns());
        switch (scancode) {
        case 74: t = 0; break;
        case 77: t = last; break;
        case 79: t = std::min(last, cur + 1); break;
        case 80: t = focusItem < 1 ? 0 : cur - 1; break;
        case 81: t = std::int64_t(cur) + c >= n ? last : cur + c; break;
        case 82:
            if (cur < c)
                noMove = true;
            else
                t = cur - c;
            break;
        default:
            passOn();
            return;
        }
    } else {
        int page = 10;
        if (viewMode == Details) {
            const int vh = viewHeight();
            page = vh >= 32 ? vh / kDetailRow : 1;
        }
        switch (scancode) {
        case 74: t = 0; break;
        case 77: t = last; break;
        case 81: t = std::min(last, cur + 1); break;
        case 82: t = focusItem < 1 ? 0 : cur - 1; break;
        case 75:
            if (viewMode == Details)
                t = std::max(0, cur - page);
            else
                t = focusItem < 10 ? 0 : cur - 10;
            break;
        case 78: t = static_cast<int>(std::min<std::int64_t>(last, std::int64_t(cur) + page)); break;
        default:
            passOn();
            return;
        }
    }
    if (noMove || t == cur) {
        if (focusItem >= 0) return;
        t = 0;
    }
    if (shift) {
        if (!ctrl) selection.clear();
        for (int k = std::min(t, cur); k <= std::max(t, cur); ++k) selection.insert(k);
    } else {
        if (!ctrl) selection = {t};
        focusItem = t;
    }
    if (onSelect) onSelect(focusItem);
}

bool IconViewWidget::isFocusable()
{
    return true;
}

int IconViewWidget::cursorAt(int x, int y)
{
    const int i = inset();
    if (viewMode == Details && y >= i && y <= i + 17 && columnBorderAt(x) >= 0) return 1;
    return 0;
}
