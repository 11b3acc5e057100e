#pragma once

#include <cstdint>

class Framebuffer;

// Shapes of the software mouse pointer.
struct CursorKind {
    enum : std::int32_t {
        Arrow = 0,
        ResizeVertical = 1,   // up and down arrows
        ResizeHorizontal = 2, // left and right arrows
        ResizeDiagonalUp = 3, // to the top right and bottom left
        ResizeDiagonalDown = 4, // to the top left and bottom right
        // 5 is drawn like ResizeVertical; nothing chooses it.
        Hand = 6,
    };
};

// Cursor wishes of windows and widgets (Window::cursorAt, Widget::cursorAt).
struct CursorWish {
    enum : std::int32_t { None = 0, ColumnResize = 1, Hand = 2, RowResize = 3 };
};

// Draws the kind's shape with its hot spot at (x, y), pixel by pixel through
// the framebuffer's origin and clip; a kind outside 0..6 draws nothing.
void drawMouseCursor(std::int32_t kind, Framebuffer& fb, std::int32_t x, std::int32_t y);

// The cursor kind over a frame part (a FrameHit code).
std::int32_t cursorForFrameHit(std::int32_t hit);

// The cursor kind for a window or widget wish; Arrow when there is none.
std::int32_t cursorForWish(std::int32_t wish);

// Chooses the cursor kind at a screen point: the client-area wish of the
// window under the point wins, else the frame part under it decides. The
// manager answers cursorAt (the wish, 0 outside client areas) and hitTestAt
// (the FrameHit code of the window frame under the point).
template <class Manager>
void updateMouseCursor(std::int32_t& kind, Manager& manager, std::int32_t x, std::int32_t y)
{
    std::int32_t wish = manager.cursorAt(x, y);
    if (wish == CursorWish::RowResize || wish == CursorWish::Hand ||
        wish == CursorWish::ColumnResize)
        kind = cursorForWish(wish);
    else
        kind = cursorForFrameHit(manager.hitTestAt(x, y));
}
