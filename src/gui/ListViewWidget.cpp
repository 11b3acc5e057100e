#include "gui/ListViewWidget.h"

#include <algorithm>
#include <cstdint>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"
#include "gui/IndexShift.h"
#include "gui/ModifierSource.h"
#include "gui/TickSource.h"

namespace {

constexpr int kRow = 16;
constexpr int kHeader = 18;
constexpr std::uint32_t kDoubleClickMs = 499;
constexpr int kCtrl = 0xc0;
constexpr int kShift = 0x03;

int lineHeight(const Font* f)
{
    return f ? f->ascent - f->descent : 0;
}

// Narrows the clip to a rectangle given in the current region's coordinates.
void pushLocalClip(Framebuffer& fb, int x0, int y0, int x1, int y1)
{
    const auto& s = fb.current();
    fb.pushClip(Rect{s.originX + x0, s.originY + y0, x1 - x0 + 1, y1 - y0 + 1});
}

} // namespace

ListViewWidget::ListViewWidget(Font* f) : font(f) {}

void ListViewWidget::addRow(std::vector<std::string>&& cells)
{
    rows.push_back(std::move(cells));
    rowFonts.push_back(nullptr);
}

void ListViewWidget::insertRow(int index, std::vector<std::string>&& cells)
{
    index = std::clamp(index, 0, rowCount());
    rows.insert(rows.begin() + index, std::move(cells));
    rowFonts.insert(rowFonts.begin() + std::min<std::size_t>(index, rowFonts.size()), nullptr);
    if (multiSelect) IndexShift::inserted(selectedRows, index);
    IndexShift::inserted(selectedRow, index);
}

void ListViewWidget::removeRow(int row)
{
    if (row < 0 || row >= rowCount()) return;
    rows.erase(rows.begin() + row);
    if (static_cast<std::size_t>(row) < rowFonts.size()) rowFonts.erase(rowFonts.begin() + row);
    if (multiSelect) IndexShift::removed(selectedRows, row);
    IndexShift::removed(selectedRow, row);
}

void ListViewWidget::setRow(int row, std::vector<std::string>&& cells)
{
    if (row < 0 || row >= rowCount()) return;
    rows[row] = std::move(cells);
}

void ListViewWidget::clear()
{
    rows.clear();
    rowFonts.clear();
    selectedRows.clear();
    selectedRow = -1;
}

bool ListViewWidget::isSelected(int row) const
{
    return multiSelect ? selectedRows.count(row) != 0 : row == selectedRow;
}

void ListViewWidget::clearSelection()
{
    selectedRows.clear();
    selectedRow = -1;
}

void ListViewWidget::selectRow(int row)
{
    selectedRows.clear();
    if (row >= 0 && row < rowCount()) {
        selectedRows.insert(row);
        selectedRow = row;
    }
}

void ListViewWidget::selectRange(int a, int b)
{
    const int lo = std::max(0, std::min(a, b));
    const int hi = std::min(rowCount() - 1, std::max(a, b));
    for (int r = lo; r <= hi; ++r) selectedRows.insert(r);
}

void ListViewWidget::selectAll()
{
    for (int r = 0; r < rowCount(); ++r) selectedRows.insert(r);
}

int ListViewWidget::totalColumnWidth() const
{
    std::int64_t sum = 0;
    for (const Column& c : columns) sum += c.width;
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

bool ListViewWidget::needsHorizontalScroll() const
{
    const int a = bounds.h - 4 - headerHeight();
    const bool vOnly = std::int64_t(a) < std::int64_t(kRow) * rowCount();
    return bounds.w - 4 - (vOnly ? 16 : 0) < totalColumnWidth();
}

bool ListViewWidget::needsVerticalScroll() const
{
    const int a = bounds.h - 4 - headerHeight();
    const std::int64_t content = std::int64_t(kRow) * rowCount();
    const bool vOnly = a < content;
    return vOnly || (needsHorizontalScroll() && a - 16 < content);
}

int ListViewWidget::viewWidth() const
{
    return bounds.w - 4 - (needsVerticalScroll() ? 16 : 0);
}

int ListViewWidget::viewHeight() const
{
    return bounds.h - 4 - headerHeight() - (needsHorizontalScroll() ? 16 : 0);
}

void ListViewWidget::clampScroll()
{
    vScroll.position = clampScrollPosition(vScroll.position, vScroll);
    hScroll.position = clampScrollPosition(hScroll.position, hScroll);
}

void ListViewWidget::updateScrollState()
{
    vScroll.total = static_cast<int>(std::min<std::int64_t>(std::int64_t(kRow) * rowCount(), INT32_MAX));
    vScroll.visible = viewHeight();
    hScroll.total = totalColumnWidth();
    hScroll.visible = viewWidth();
    clampScroll();
}

Rect ListViewWidget::verticalScrollBarRect() const
{
    return Rect{bounds.w - 18, 2, 16, hScroll.visible < hScroll.total ? bounds.h - 20 : bounds.h - 4};
}

Rect ListViewWidget::horizontalScrollBarRect() const
{
    return Rect{2, bounds.h - 18, vScroll.visible < vScroll.total ? bounds.w - 20 : bounds.w - 4, 16};
}

int ListViewWidget::rowAt(int y) const
{
    const std::int64_t sum = std::int64_t(y) + vScroll.position - 2 - headerHeight();
    if (sum < 0) return -1;
    const std::int64_t row = sum / kRow;
    return row < rowCount() ? static_cast<int>(row) : -1;
}

int ListViewWidget::columnBorderAt(int x) const
{
    std::int64_t border = 2 - std::int64_t(hScroll.position);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        border += columns[k].width;
        if (border >= std::int64_t(x) - 4 && border <= std::int64_t(x) + 4) return static_cast<int>(k);
    }
    return -1;
}

void ListViewWidget::scrollToRow(int row)
{
    if (row < 0 || row >= rowCount()) return;
    updateScrollState();
    vScroll.position = clampScrollPosition(std::int64_t(kRow) * row + 8 - viewHeight() / 2, vScroll);
}

void ListViewWidget::drawSortMarker(Framebuffer& fb, int left, Pixel colour) const
{
    // A hollow 7 x 4 triangle on rows 6..9: apex up when ascending.
    for (int k = 0; k < 4; ++k) {
        const int row = sortAscending ? 6 + k : 9 - k;
        if (k == 3) {
            fb.drawHLine(left, left + 6, row, colour);
        } else {
            fb.setPixel(left + 3 - k, row, colour);
            fb.setPixel(left + 3 + k, row, colour);
        }
    }
}

void ListViewWidget::draw(Framebuffer& fb)
{
    updateScrollState();
    const int w = fb.current().width;
    const int h = fb.current().height;
    if (!theme) return;
    const ThemeColors& colors = theme->colors();
    theme->drawBorder(fb, Rect{0, 0, w, h});
    fb.fillRect(2, 2, w - 3, h - 3, colors.viewBackground);

    const bool vBar = vScroll.visible < vScroll.total;
    const bool hBar = hScroll.visible < hScroll.total;
    const int cw = vBar ? w - 21 : w - 4;
    const int rh = (showHeader ? h - 22 : h - 4) - (hBar ? 17 : 0);
    const int lh = lineHeight(font);

    if (showHeader) {
        fb.pushRegion(2, 2, cw, kHeader);
        std::int64_t x = -std::int64_t(hScroll.position);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Column& col = columns[k];
            const int xi = static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
            theme->drawButton(fb, Rect{xi, 0, col.width, kHeader}, 0);
            const int lo = std::max(0, xi + 2);
            const int hi = std::min(cw - 1, xi + col.width - 3);
            if (hi >= lo) {
                pushLocalClip(fb, lo, 0, hi, kHeader - 1);
                if (font) font->drawText(fb, xi + 4, (19 - lh) / 2, col.title.c_str(), colors.labelText);
                if (static_cast<int>(k) == sortColumn)
                    drawSortMarker(fb, xi + col.width - 14, colors.labelText);
                fb.popRegion();
            }
            x += col.width;
        }
        if (x < cw) {
            const int xi = static_cast<int>(x);
            theme->drawButton(fb, Rect{xi, 0, cw - xi, kHeader}, 0);
        }
        fb.popRegion();
    }

    fb.pushRegion(2, showHeader ? 20 : 2, cw, rh);
    if (cw > 0 && rh > 0) fb.fillRect(0, 0, cw - 1, rh - 1, colors.viewBackground);
    for (int n = 0; n < rowCount(); ++n) {
        const std::int64_t y64 = std::int64_t(kRow) * n - vScroll.position;
        if (y64 < -kRow) continue;
        if (y64 > rh) break;
        const int y = static_cast<int>(y64);
        const bool selected = isSelected(n);
        if (selected) theme->fillSelection(fb, Rect{0, y, cw, kRow});
        const Pixel colour = selected ? colors.selectedText : colors.labelText;
        Font* rowFont = (static_cast<std::size_t>(n) < rowFonts.size() && rowFonts[n]) ? rowFonts[n] : font;
        if (!rowFont) continue;
        const int rlh = lineHeight(rowFont);
        const std::vector<std::string>& cells = rows[n];
        std::int64_t x = -std::int64_t(hScroll.position);
        for (std::size_t k = 0; k < cells.size() && k < columns.size(); ++k) {
            const int width = columns[k].width;
            const std::int64_t lo = std::max<std::int64_t>(0, x + 2);
            const std::int64_t hi = std::min<std::int64_t>(cw - 1, x + width - 2);
            if (hi > lo) {
                int indent = 0;
                if (k == 0 && static_cast<std::size_t>(n) < rowIndents.size()) indent = rowIndents[n];
                pushLocalClip(fb, static_cast<int>(lo), y, static_cast<int>(hi), y + kRow - 1);
                rowFont->drawText(fb, static_cast<int>(x) + 4 + indent, y + (17 - rlh) / 2,
                                  cells[k].c_str(), colour);
                fb.popRegion();
            }
            x += width;
        }
    }
    fb.popRegion();

    if (vBar) drawVerticalScrollBar(fb, *theme, verticalScrollBarRect(), vScroll);
    if (hBar) drawHorizontalScrollBar(fb, *theme, horizontalScrollBarRect(), hScroll);
    if (vBar && hBar) fb.fillRect(w - 18, h - 18, w - 3, h - 3, colors.face);
}

bool ListViewWidget::onMouseDown(int x, int y, int)
{
    updateScrollState();

    if (showHeader && y >= 2 && y < 20) {
        const int border = columnBorderAt(x);
        if (border >= 0) {
            resizeColumn = border;
            resizePressX = x;
            resizeStartWidth = columns[border].width;
        } else if (onHeaderClick) {
            std::int64_t left = 2 - std::int64_t(hScroll.position);
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const std::int64_t right = left + columns[k].width;
                if (x >= left && x < right) {
                    onHeaderClick(static_cast<int>(k));
                    break;
                }
                left = right;
            }
        }
        return true;
    }

    auto step = [this](ScrollState& s, ScrollBarPart part, int line) {
        if (stepScroll(s, part, line)) invalidate();
    };

    if (vScroll.visible < vScroll.total) {
        const Rect r = verticalScrollBarRect();
        if (x >= bounds.w - 18 && x <= bounds.w - 3 && y >= 2 && y < r.y + r.h) {
            const ScrollBarPart part = hitVerticalScrollBar(r, vScroll, x, y);
            if (part == ScrollBarPart::Thumb) {
                vThumbDrag = true;
                vThumbGrab = y - verticalScrollThumb(r, vScroll).y;
            } else {
                step(vScroll, part, 48);
            }
            return true;
        }
    }
    if (hScroll.visible < hScroll.total) {
        const Rect r = horizontalScrollBarRect();
        if (x >= 2 && x <= r.w + 1 && y >= bounds.h - 18 && y <= bounds.h - 3) {
            const ScrollBarPart part = hitHorizontalScrollBar(r, hScroll, x, y);
            if (part == ScrollBarPart::Thumb) {
                hThumbDrag = true;
                hThumbGrab = x - horizontalScrollThumb(r, hScroll).x;
            } else {
                step(hScroll, part, 20);
            }
            return true;
        }
    }

    if (y <= (showHeader ? 19 : 1)) return true;
    const int row = rowAt(y);
    if (row < 0) return true;

    const std::uint32_t now = TickSource::now();
    if (row == lastClickRow && now - lastClickTick <= kDoubleClickMs) {
        if (onActivate) onActivate(row);
        lastClickRow = -1;
        lastClickTick = 0;
        return true;
    }
    lastClickRow = row;
    lastClickTick = now;

    const int mods = ModifierSource::now();
    if (multiSelect) {
        if ((mods & kShift) && selectedRow >= 0) {
            if (!(mods & kCtrl)) selectedRows.clear();
            selectRange(selectedRow, row);
        } else if (mods & kCtrl) {
            if (!selectedRows.erase(row)) selectedRows.insert(row);
            selectedRow = row;
        } else {
            selectedRows = {row};
            selectedRow = row;
        }
    } else {
        selectedRow = row;
    }
    if (onSelect) onSelect(row);
    return true;
}

void ListViewWidget::onMouseMove(int x, int y)
{
    if (resizeColumn >= 0 && static_cast<std::size_t>(resizeColumn) < columns.size()) {
        columns[resizeColumn].width =
            static_cast<int>(std::max<std::int64_t>(20, std::int64_t(resizeStartWidth) + x - resizePressX));
    } else if (vThumbDrag) {
        vScroll.position = clampScrollPosition(
            dragVerticalScrollThumb(verticalScrollBarRect(), vScroll, y, vThumbGrab), vScroll);
    } else if (hThumbDrag) {
        hScroll.position = clampScrollPosition(
            dragHorizontalScrollThumb(horizontalScrollBarRect(), hScroll, x, hThumbGrab), hScroll);
    } else {
        return;
    }
    invalidate();
}

void ListViewWidget::onMouseUp(int, int, int)
{
    vThumbDrag = false;
    hThumbDrag = false;
    resizeColumn = -1;
}

void ListViewWidget::onMouseWheel(int, int dy)
{
    updateScrollState();
    vScroll.position = clampScrollPosition(std::int64_t(vScroll.position) - std::int64_t(48) * dy, vScroll);
    invalidate();
}

void ListViewWidget::onKeyDown(int scancode, int modifiers)
{
    const int R = rowCount();
    if (R == 0) return;
    if (scancode == 4 && (modifiers & kCtrl)) {
        if (!multiSelect) return;
        selectAll();
        if (onSelect) onSelect(selectedRow);
        return;
    }
    if (scancode == 40) {
        if (selectedRow >= 0 && onActivate) onActivate(selectedRow);
        return;
    }
    const int s = selectedRow;
    const int last = R - 1;
    const int vh = viewHeight();
    const int page = vh >= 32 ? vh / kRow : 1;
    int t;
    switch (scancode) {
    case 74: t = 0; break;
    case 77: t = last; break;
    case 82: t = s - 1 <= 0 ? 0 : s - 1; break;
    case 81: t = s + 1 >= last ? last : s + 1; break;
    case 75: t = std::int64_t(s) - page <= 0 ? 0 : s - page; break;
    case 78: t = std::int64_t(s) + page >= last ? last : s + page; break;
    default: return;
    }
    if (t == s) return;
    if (multiSelect) {
        if ((modifiers & kShift) && s >= 0)
            selectRange(s, t);
        else
            selectedRows = {t};
    }
    selectedRow = t;
    if (onSelect) onSelect(t);

    updateScrollState();
    const std::int64_t top = std::int64_t(kRow) * t;
    if (top < vScroll.position)
        vScroll.position = static_cast<int>(top);
    else if (std::int64_t(vScroll.position) + vScroll.visible < top + kRow)
        vScroll.position = static_cast<int>(top + kRow - vScroll.visible);
    clampScroll();
    invalidate();
}

bool ListViewWidget::isFocusable()
{
    return true;
}

int ListViewWidget::cursorAt(int x, int y)
{
    if (showHeader && y >= 2 && y < 20 && columnBorderAt(x) >= 0) return 1;
    return 0;
}
