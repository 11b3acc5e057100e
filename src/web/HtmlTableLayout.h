#pragma once

#include <cstdint>
#include <vector>

#include "core/Pixel.h"
#include "web/HtmlLayout.h"
#include "web/HtmlNode.h"

// Lays out one <table> for HtmlLayout's pass: reads its rows and cells,
// shares the width out among the columns (percent, pixel and natural widths),
// lays every cell out in a context of its own and places the cells, their
// backgrounds and borders below the cursor of the enclosing context.
//
// Column spans and column counts are clamped to HtmlLayout::MaxSpan. A cell's
// natural width is measured once per pass (kept in the pass state), so nested
// tables cost quadratic, not exponential, time in their depth.
class HtmlTableLayout {
public:
    using LayoutContext = HtmlLayout::LayoutContext;

    struct Cell {
        const HtmlNode* element = nullptr;
        Pixel bgColor = 0;
        bool hasBackground = false;
        std::int32_t width = 0;
        std::int32_t widthPercent = 0;
        std::int32_t colspan = 1;
        std::int32_t align = 0;
        std::int32_t valign = 0;
        std::int32_t padding = -1;
        std::int32_t border = -1;
        bool hasBorderColor = false;
        Pixel borderColor = 0xff808080;
    };
    struct Row {
        std::vector<Cell> cells;
        Pixel bgColor = 0;
        bool hasBackground = false;
        std::int32_t align = 0;
        std::int32_t valign = 0;
    };

    // Lays `table` out at the context's cursor and moves the cursor below it.
    static void layout(LayoutContext& ctx, const HtmlNode& table);
    // The attributes of a <tr> and of its <td> and <th> children.
    static Row readRow(const HtmlNode& tr);
};
