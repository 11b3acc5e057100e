#include "game/MouseCursor.h"

#include "core/Framebuffer.h"

namespace {

struct Shape {
    int w, h, hotX, hotY;
    const char* const* rows; // '.' transparent, 'B' black, 'W' white
};

const char* const kArrow[] = {
    "B..........", "BB.........", "BWB........", "BWWB.......", "BWWWB......",
    "BWWWWB.....", "BWWWWWB....", "BWWWWWWB...", "BWWWWWWWB..", "BWWWWWWWWB.",
    "BWWWWWWWWWB", "BWWWWWWBBBB", "BWWWBWWB...", "BWWB.BWWB..", "BWB..BWWB..",
    "BB....BWWB.", "B.....BWWB.", ".......BWB.", ".......BB..",
};

const char* const kVertical[] = {
    "....B....", "...BWB...", "..BWWWB..", ".BWWWWWB.", "BBBWWWBBB", "..BWWWB..",
    "..BWWWB..", "..BWWWB..", "..BWWWB..", "..BWWWB..", "..BWWWB..", "..BWWWB..",
    "BBBWWWBBB", ".BWWWWWB.", "..BWWWB..", "...BWB...", "....B....",
};

const char* const kHorizontal[] = {
    "....B.......B....", "...BWB.....BWB...", "..BWWB.....BWWB..",
    ".BWWWBBBBBBBWWWB.", "BWWWWWWWWWWWWWWWB", ".BWWWBBBBBBBWWWB.",
    "..BWWB.....BWWB..", "...BWB.....BWB...", "....B.......B....",
};

const char* const kDiagonalUp[] = {
    ".......BBBBBB", ".......BWWWWB", ".........BWWB", "........BWWWB", ".......BWWWBB",
    "......BWWWB.B", ".B...BWWWB...", "BB..BWWWB....", "BWBBWWWB.....", "BWWWWWB......",
    "BWWWWB.......", "BWWWB........", "BBBBBB.......",
};

const char* const kDiagonalDown[] = {
    "BBBBBB.......", "BWWWWB.......", "BWWWB........", "BWWWWB.......", "BWBWWWB......",
    "BB.BWWWB.....", "....BWWWB..B.", ".....BWWWB.BB", "......BWWWBWB", ".......BWWWWB",
    "........BWWWB", ".........BWWB", ".......BBBBBB",
};

const char* const kHand[] = {
    "......BB.......", ".....BWWB......", ".....BWWB......", ".....BWWB......",
    ".....BWWB......", ".....BWWBBB....", ".....BWWBWWBB..", ".....BWWBWWBWB.",
    "BB...BWWBWWBWWB", "BWB..BWWWWWWWWB", ".BWB.BWWWWWWWWB", "..BWBBWWWWWWWWB",
    "...BWWWWWWWWWWB", "....BWWWWWWWWB.", "....BWWWWWWWWB.", ".....BWWWWWWB..",
    ".....BWWWWWWB..", "......BWWWWB...", "......BWWWWB...",
};

const Shape kShapes[7] = {
    {11, 19, 0, 0, kArrow},      {9, 17, 4, 8, kVertical},    {17, 9, 8, 4, kHorizontal},
    {13, 13, 6, 6, kDiagonalUp}, {13, 13, 6, 6, kDiagonalDown}, {9, 17, 4, 8, kVertical},
    {15, 19, 6, 0, kHand},
};

} // namespace

void drawMouseCursor(std::int32_t kind, Framebuffer& fb, std::int32_t x, std::int32_t y)
{
    if (kind < 0 || kind > 6)
        return;
    const Shape& s = kShapes[kind];
    for (int row = 0; row < s.h; ++row) {
        const char* line = s.rows[row];
        for (int col = 0; col < s.w; ++col) {
            if (line[col] == 'B')
                fb.setPixel(x - s.hotX + col, y - s.hotY + row, 0xff000000u);
            else if (line[col] == 'W')
                fb.setPixel(x - s.hotX + col, y - s.hotY + row, 0xffffffffu);
        }
    }
}

std::int32_t cursorForFrameHit(std::int32_t hit)
{
    switch (hit) {
    case 2:
    case 3:
    case 4:
        return CursorKind::Hand;
    case 10:
    case 11:
        return CursorKind::ResizeVertical;
    case 12:
    case 13:
        return CursorKind::ResizeHorizontal;
    case 15:
    case 16:
        return CursorKind::ResizeDiagonalUp;
    case 14:
    case 17:
    case 18:
        return CursorKind::ResizeDiagonalDown;
    default:
        return CursorKind::Arrow;
    }
}

std::int32_t cursorForWish(std::int32_t wish)
{
    switch (wish) {
    case CursorWish::RowResize:
        return CursorKind::ResizeVertical;
    case CursorWish::Hand:
        return CursorKind::Hand;
    case CursorWish::ColumnResize:
        return CursorKind::ResizeHorizontal;
    default:
        return CursorKind::Arrow;
    }
}
