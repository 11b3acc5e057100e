#include "web/HtmlTableLayout.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

HtmlTableLayout::Row HtmlTableLayout::readRow(const HtmlNode& tr)
{
    Row row;
    const std::string& rowBg = tr.attr("bgcolor");
    row.hasBackground = !rowBg.empty();
    row.bgColor = HtmlLayout::parseColor(rowBg, 0);
    row.align = HtmlLayout::parseAlign(tr.attr("align"), 0);
    row.valign = HtmlLayout::parseVAlign(tr.attr("valign"), 0);
    for (const auto& child : tr.children) {
        if (child->type != HtmlNode::Element || (child->tag != "td" && child->tag != "th")) continue;
        const HtmlNode& td = *child;
        Cell cell;
        cell.element = &td;
        const std::string& bg = td.attr("bgcolor");
        cell.hasBackground = !bg.empty();
        cell.bgColor = HtmlLayout::parseColor(bg, 0);
        const std::string& width = td.attr("width");
        if (!width.empty() && width.back() == '%')
            cell.widthPercent = HtmlLayout::readNumber(width);
        else
            cell.width = HtmlLayout::readNumber(width);
        const std::int32_t span = HtmlLayout::readNumber(td.attr("colspan"), HtmlLayout::MaxSpan);
        cell.colspan = span > 1 ? span : 1;
        const std::string& align = td.attr("align");
        cell.align = td.tag == "th" && align.empty() ? 1 : HtmlLayout::parseAlign(align, row.align);
        cell.valign = HtmlLayout::parseVAlign(td.attr("valign"), row.valign);
        const std::string& padding = td.attr("padding");
        cell.padding = padding.empty() ? -1 : HtmlLayout::readNumber(padding);
        const std::string& border = td.attr("border");
        cell.border = border.empty() ? -1 : HtmlLayout::readNumber(border);
        const std::string& borderColor = td.attr("bordercolor");
        cell.hasBorderColor = !borderColor.empty();
        cell.borderColor = HtmlLayout::parseColor(borderColor, 0xff808080);
        row.cells.push_back(cell);
    }
    return row;
}

namespace {

struct CellResult {
    std::vector<DrawCommand> commands;
    std::int64_t height = 0;
    std::size_t column = 0;
    std::int64_t width = 0;
    Pixel bgColor = 0;
    bool hasBackground = false;
    std::int32_t valign = 0;
    std::int32_t padding = 0;
    std::int32_t border = 0;
    bool hasBorderColor = false;
    Pixel borderColor = 0;
};

DrawCommand frame(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int32_t width,
                  bool solid, Pixel color, Pixel shade)
{
    DrawCommand c;
    c.kind = solid ? DrawCommand::SolidBorder : DrawCommand::Bevel;
    c.x = HtmlLayout::sat(x);
    c.y = HtmlLayout::sat(y);
    c.w = HtmlLayout::sat(w);
    c.h = HtmlLayout::sat(h);
    c.borderWidth = width;
    c.color = color;
    c.shadeColor = solid ? 0 : shade;
    return c;
}

// Keeps only the command with the largest right edge (the first of equals).
void keepRightmost(std::vector<DrawCommand>& commands)
{
    if (commands.size() < 2) return;
    auto edge = [](const DrawCommand& c) { return std::int64_t(c.x) + c.w; };
    auto best = std::max_element(commands.begin(), commands.end(),
                                 [&](const DrawCommand& a, const DrawCommand& b) { return edge(a) < edge(b); });
    DrawCommand kept = std::move(*best);
    commands.clear();
    commands.push_back(std::move(kept));
}

} // namespace

void HtmlTableLayout::layout(LayoutContext& ctx, const HtmlNode& table)
{
    ctx.flushLine();
    HtmlLayout::advance(ctx.cursorY, 4);

    std::vector<Row> rows;
    for (const auto& child : table.children) {
        if (child->type != HtmlNode::Element) continue;
        if (child->tag == "tr") {
            rows.push_back(readRow(*child));
        } else if (child->tag == "thead" || child->tag == "tbody" || child->tag == "tfoot") {
            for (const auto& grand : child->children)
                if (grand->type == HtmlNode::Element && grand->tag == "tr") rows.push_back(readRow(*grand));
        }
    }
    std::int64_t numCols64 = 0;
    for (const auto& row : rows) {
        std::int64_t sum = 0;
        for (const auto& cell : row.cells) sum += cell.colspan;
        numCols64 = std::max(numCols64, sum);
    }
    const std::size_t numCols = static_cast<std::size_t>(std::min<std::int64_t>(numCols64, HtmlLayout::MaxSpan));
    if (rows.empty() || numCols == 0) return;

    const std::string& tableBgAttr = table.attr("bgcolor");
    const bool tableHasBg = !tableBgAttr.empty();
    const Pixel tableBg = HtmlLayout::parseColor(tableBgAttr, 0);
    const std::int32_t border = std::max(0, HtmlLayout::readNumber(table.attr("border")));
    const std::string& borderColorAttr = table.attr("bordercolor");
    const bool tableHasBorderColor = !borderColorAttr.empty();
    const Pixel tableBorderColor = HtmlLayout::parseColor(borderColorAttr, 0xff808080);
    const std::string& paddingAttr = table.attr("cellpadding");
    const std::int32_t cellpadding = paddingAttr.empty() ? 4 : HtmlLayout::readNumber(paddingAttr);
    const std::string& spacingAttr = table.attr("cellspacing");
    const std::int32_t cellspacing = spacingAttr.empty() ? (border > 0 ? 2 : 0) : HtmlLayout::readNumber(spacingAttr);

    const std::int64_t avail = ctx.avail();
    std::int64_t tableW = avail;
    const std::string& widthAttr = table.attr("width");
    if (!widthAttr.empty() && widthAttr.back() == '%') {
        const std::int64_t percent = HtmlLayout::readNumber(widthAttr);
        if (percent >= 1 && percent <= 100) tableW = avail * percent / 100;
    } else if (!widthAttr.empty() && HtmlLayout::readNumber(widthAttr) > 0) {
        tableW = std::min<std::int64_t>(HtmlLayout::readNumber(widthAttr), avail);
    }

    const std::int64_t minW = 2 * std::int64_t(cellpadding) + 4;
    std::vector<std::int64_t> colPercent(numCols, -1), colPixels(numCols, 0), colWidth(numCols, minW),
        colX(numCols + 1, 0);

    // Columns are claimed by the first single-column cell with a width.
    for (const auto& row : rows) {
        std::size_t c = 0;
        for (const auto& cell : row.cells) {
            if (c >= numCols) break;
            if (cell.colspan == 1 && colPercent[c] == -1 && colPixels[c] == 0) {
                if (cell.widthPercent >= 1)
                    colPercent[c] = cell.widthPercent;
                else if (cell.width > 0)
                    colPixels[c] = cell.width;
            }
            c += static_cast<std::size_t>(cell.colspan);
        }
    }
    auto isAuto = [&](std::size_t c) { return colPercent[c] < 1 && colPixels[c] < 1; };
    auto cellContext = [&](const Cell& cell, std::int64_t boxWidth, std::int32_t align, bool measuring) {
        LayoutContext inner = ctx.nested(HtmlLayout::sat(boxWidth));
        inner.align = align;
        inner.measuring = inner.measuring || measuring;
        if (cell.element->tag == "th") {
            HtmlLayout::InlineStyle& st = inner.styles.back();
            st.font = HtmlLayout::fontFor(ctx, HtmlLayout::Bold, st.size);
            st.bold = true;
        }
        for (const auto& child : cell.element->children) HtmlLayout::layoutNode(inner, *child);
        inner.flushLine();
        inner.settle();
        return inner;
    };

    // How far right a cell's content reaches: laid out in a box of 10000,
    // its natural width, or (least) in a box of 1, its widest word or
    // picture. Kept per pass, by cell, font and bold flag.
    auto measuredWidth = [&](const Cell& cell, bool least) {
        const HtmlLayout::InlineStyle& st = ctx.style();
        const bool th = cell.element->tag == "th";
        const auto key = std::make_tuple(cell.element, th ? HtmlLayout::fontFor(ctx, HtmlLayout::Bold, st.size) : st.font,
                                         th || st.bold);
        auto* known = ctx.pass ? (least ? &ctx.pass->leastWidths : &ctx.pass->naturalWidths) : nullptr;
        if (known) {
            const auto it = known->find(key);
            if (it != known->end()) return it->second;
        }
        LayoutContext measured = cellContext(cell, least ? 1 : 10000, 0, true);
        const std::int64_t width = HtmlLayout::rightEdge(measured.commands);
        if (known) known->emplace(key, width);
        return width;
    };
    // Calls visit(column, cell) for every cell that spans one column.
    auto forEachSingleCell = [&](const auto& visit) {
        for (const auto& row : rows) {
            std::size_t c = 0;
            for (const auto& cell : row.cells) {
                if (c >= numCols) break;
                if (cell.colspan == 1) visit(c, cell);
                c += static_cast<std::size_t>(cell.colspan);
            }
        }
    };
    forEachSingleCell([&](std::size_t c, const Cell& cell) {
        if (isAuto(c))
            colWidth[c] = std::max(colWidth[c], measuredWidth(cell, false) + 2 * std::int64_t(cellpadding));
    });
    // What each column needs so that no word or picture of its cells reaches
    // past them: the widest one plus the cell's padding. Measured when a
    // column may end up narrower than its natural width.
    std::vector<std::int64_t> need;
    auto needs = [&]() -> const std::vector<std::int64_t>& {
        if (need.empty()) {
            need.assign(numCols, 0);
            forEachSingleCell([&](std::size_t c, const Cell& cell) {
                const std::int64_t pad = cell.padding < 0 ? cellpadding : cell.padding;
                need[c] = std::max(need[c], measuredWidth(cell, true) + 2 * pad);
            });
        }
        return need;
    };

    const std::int64_t n = static_cast<std::int64_t>(numCols);
    const std::int64_t room = std::max(tableW - 2 * std::int64_t(border) - std::int64_t(cellspacing) * (n + 1), n);
    bool anyPercent = false, allAuto = true;
    for (std::size_t c = 0; c < numCols; ++c) {
        anyPercent = anyPercent || colPercent[c] >= 1;
        allAuto = allAuto && isAuto(c);
    }
    // Auto columns that all keep their natural widths need no more checks.
    bool natural = allAuto;
    if (anyPercent) {
        std::int64_t total = 0, autoSum = 0, autoCount = 0;
        for (std::size_t c = 0; c < numCols; ++c) {
            if (colPercent[c] >= 1) {
                colWidth[c] = room * colPercent[c] / 100;
                total += colPercent[c];
            } else if (colPixels[c] >= 1) {
                colWidth[c] = colPixels[c];
            } else {
                autoSum += colWidth[c];
                ++autoCount;
            }
        }
        if (autoCount > 0 && total < 100) {
            const std::int64_t rest = (100 - total) * room / 100;
            for (std::size_t c = 0; c < numCols; ++c)
                if (isAuto(c)) colWidth[c] = autoSum > 0 ? rest * colWidth[c] / autoSum : rest / autoCount;
        }
    } else {
        std::int64_t sum = 0;
        for (std::size_t c = 0; c < numCols; ++c) {
            if (colPixels[c] >= 1) colWidth[c] = std::max(colWidth[c], colPixels[c]);
            sum += colWidth[c];
        }
        // Too wide for the room: no column narrower than its widest word;
        // the room above that is shared in proportion to what each column
        // wants beyond it. When even that does not fit, the table is wider
        // than the room.
        std::vector<std::int64_t> least(numCols, minW + 6);
        std::int64_t leastSum = 0;
        if (room < sum) {
            natural = false;
            for (std::size_t c = 0; c < numCols; ++c) {
                least[c] = std::min(colWidth[c], std::max(least[c], needs()[c]));
                leastSum += least[c];
            }
        }
        if (room < sum && leastSum < room) {
            std::int64_t wants = 0;
            for (std::size_t c = 0; c < numCols; ++c) wants += std::max<std::int64_t>(0, colWidth[c] - least[c]);
            for (std::size_t c = 0; c < numCols; ++c)
                colWidth[c] = least[c] + (room - leastSum) * std::max<std::int64_t>(0, colWidth[c] - least[c]) /
                                             std::max<std::int64_t>(1, wants);
        } else if (room < sum) {
            colWidth = least;
        } else if (sum < room && !widthAttr.empty()) {
            for (auto& w : colWidth) w += (room - sum) / n;
        }
    }
    // A column given in pixels or percent, or one that had to share, may be
    // narrower than a word of its cells: it grows to hold it, and what it
    // took comes out of the others' width above their own needs as far as
    // they have it. A word is never cut; what still does not fit makes the
    // table wider than the room.
    for (auto& w : colWidth) w = std::clamp(w, minW, HtmlLayout::CoordLimit);
    if (!natural) {
        std::int64_t total = 0, spare = 0, raised = 0;
        for (std::size_t c = 0; c < numCols; ++c) {
            raised += std::max<std::int64_t>(0, needs()[c] - colWidth[c]);
            colWidth[c] = std::max(colWidth[c], needs()[c]);
            spare += colWidth[c] - needs()[c];
            total += colWidth[c];
        }
        std::int64_t take = std::min({spare, raised, std::max<std::int64_t>(0, total - room)});
        if (take > 0) {
            const std::int64_t share = take;
            for (std::size_t c = 0; c < numCols; ++c) {
                const std::int64_t above = colWidth[c] - needs()[c];
                const std::int64_t cut =
                    std::min(above, static_cast<std::int64_t>(double(share) / double(spare) * double(above)));
                colWidth[c] -= cut;
                take -= cut;
            }
            // What rounding left over, a pixel at a time.
            for (std::size_t c = 0; c < numCols && take > 0; ++c)
                if (colWidth[c] > needs()[c]) {
                    --colWidth[c];
                    --take;
                }
        }
    }
    for (auto& w : colWidth) w = std::clamp(w, minW, HtmlLayout::CoordLimit);

    colX[0] = std::int64_t(ctx.leftIndent) + border + cellspacing;
    for (std::size_t c = 0; c < numCols; ++c) colX[c + 1] = std::min(colX[c] + colWidth[c] + cellspacing, HtmlLayout::CoordLimit);

    const std::int32_t tableTop = ctx.cursorY;
    if (border > 0) HtmlLayout::advance(ctx.cursorY, border);
    HtmlLayout::advance(ctx.cursorY, cellspacing);
    const std::size_t firstIndex = ctx.commands.size();

    std::vector<CellResult> results;
    for (const auto& row : rows) {
        const std::int64_t rowTop = ctx.cursorY;
        results.clear();
        std::size_t c = 0;
        for (const auto& cell : row.cells) {
            if (c >= numCols) break;
            const std::int32_t span = static_cast<std::int32_t>(
                std::min<std::int64_t>(cell.colspan, std::int64_t(numCols - c)));
            std::int64_t width = colWidth[c];
            for (std::int32_t k = 1; k < span; ++k) width += cellspacing + colWidth[c + std::size_t(k)];
            const std::int32_t pad = cell.padding < 0 ? cellpadding : cell.padding;
            LayoutContext inner = cellContext(cell, std::max<std::int64_t>(1, width - 2 * std::int64_t(pad)),
                                              cell.align, false);
            CellResult r;
            r.commands = std::move(inner.commands);
            // A measuring pass reads only right edges: the rightmost command
            // stands for the cell, so the levels above do not carry every
            // command of the levels below.
            if (inner.measuring) keepRightmost(r.commands);
            r.height = std::int64_t(inner.cursorY) + 2 * std::int64_t(pad);
            r.column = c;
            r.width = width;
            if (cell.hasBackground) {
                r.hasBackground = true;
                r.bgColor = cell.bgColor;
            } else if (row.hasBackground) {
                r.hasBackground = true;
                r.bgColor = row.bgColor;
            } else if (tableHasBg) {
                r.hasBackground = true;
                r.bgColor = tableBg;
            }
            r.valign = cell.valign;
            r.padding = pad;
            r.border = cell.border >= 0 ? cell.border : border;
            if (cell.hasBorderColor) {
                r.hasBorderColor = true;
                r.borderColor = cell.borderColor;
            } else if (tableHasBorderColor) {
                r.hasBorderColor = true;
                r.borderColor = tableBorderColor;
            }
            results.push_back(std::move(r));
            c += static_cast<std::size_t>(span);
        }
        std::int64_t rowH = 0;
        for (const auto& r : results) rowH = std::max(rowH, r.height);
        if (rowH == 0) rowH = HtmlLayout::fontHeight(ctx.style().font);
        for (auto& r : results) {
            const std::int64_t x = colX[r.column];
            if (r.hasBackground) ctx.commands.push_back(HtmlLayout::boxCommand(x, rowTop, r.width, rowH, r.bgColor));
            if (r.border > 0)
                ctx.commands.push_back(frame(x, rowTop, r.width, rowH, r.border, r.hasBorderColor,
                                             r.hasBorderColor ? r.borderColor : 0xffffffff, 0xff808080));
            std::int64_t contentY = rowTop + r.padding;
            if (r.valign == 1)
                contentY = rowTop + (rowH - r.height) / 2 + r.padding;
            else if (r.valign == 2)
                contentY = rowTop + rowH - r.height + r.padding;
            const std::int64_t dx = x + r.padding;
            for (auto& cmd : r.commands) {
                cmd.x = HtmlLayout::sat(cmd.x + dx);
                cmd.y = HtmlLayout::sat(cmd.y + contentY);
                ctx.commands.push_back(std::move(cmd));
            }
        }
        ctx.cursorY = HtmlLayout::sat(rowTop + rowH + cellspacing);
    }

    const std::int64_t x = ctx.leftIndent;
    const std::int64_t w = colX[numCols - 1] + colWidth[numCols - 1] + cellspacing + border - x;
    const std::int64_t h = std::int64_t(border) + ctx.cursorY - tableTop;
    if (tableHasBg) ctx.placeBefore(firstIndex, HtmlLayout::boxCommand(x, tableTop, w, h, tableBg));
    if (border > 0)
        ctx.commands.push_back(frame(x, tableTop, w, h, border, tableHasBorderColor,
                                     tableHasBorderColor ? tableBorderColor : 0xff808080, 0xffffffff));
    HtmlLayout::advance(ctx.cursorY, 4);
}
