/*
 * Checks the mouse cursor code: how frame hit-test results map to cursor kinds, how a window's own
 * cursor wish overrides that mapping, and how each kind is drawn into the framebuffer around the
 * pointer. FakeManager answers the two queries updateMouseCursor makes with fixed values, so the
 * choice can be tested without real windows. The drawing tests clear an 800 x 600 framebuffer to a
 * colour no shape uses, then measure what each kind painted. The last test repeats the choice with
 * the real WindowManager, fonts and theme from the drawing fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Framebuffer.h"
#include "game/MouseCursor.h"
#include "gui/Theme.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "support/DrawFixture.h"

namespace {

// No cursor shape uses this colour, so any pixel that differs from it was painted by the cursor.
constexpr Pixel kBack = 0xff123456;
constexpr Pixel kBlack = 0xff000000;
constexpr Pixel kWhite = 0xffffffff;

// Implements only the two queries updateMouseCursor makes here, and ignores the coordinates.
struct FakeManager {
    int wish = 0;
    int hit = 0;
    int cursorAt(int, int) const { return wish; }
    int hitTestAt(int, int) const { return hit; }
};

} // namespace

TEST(MouseCursor, FrameHitsMapToShapes)
{
    // Expected kind for each hit value from 0 to 20 in order; a value outside that range, such as
    // -1, falls back to the arrow.
    const int expected[] = {0, 0, 6, 6, 6, 0, 0, 0, 0, 0, 1, 1, 2, 2, 4, 3, 3, 4, 4, 0, 0};
    for (int hit = 0; hit < 21; ++hit)
        EXPECT_EQ(cursorForFrameHit(hit), expected[hit]) << "hit " << hit;
    EXPECT_EQ(cursorForFrameHit(-1), CursorKind::Arrow);
    EXPECT_EQ(cursorForFrameHit(FrameHit::ResizeBottomRight), CursorKind::ResizeDiagonalDown);
    EXPECT_EQ(cursorForFrameHit(FrameHit::CloseButton), CursorKind::Hand);
}

TEST(MouseCursor, WindowWishWinsOverTheFrame)
{
    struct Case {
        int wish, hit, kind;
    };
    // A known non-zero wish beats the frame even over an edge. Wish 0 or the unknown wish 7 leaves
    // the choice to the frame hit.
    const Case cases[] = {
        {2, FrameHit::ResizeRight, CursorKind::Hand},              // a link over an edge
        {3, FrameHit::Client, CursorKind::ResizeVertical},         // row splitter
        {1, FrameHit::Client, CursorKind::ResizeHorizontal},       // column border
        {0, FrameHit::ResizeBottomRight, CursorKind::ResizeDiagonalDown},
        {0, FrameHit::CloseButton, CursorKind::Hand},
        {7, FrameHit::ResizeTop, CursorKind::ResizeVertical},      // unknown wish: the frame decides
        {0, FrameHit::Client, CursorKind::Arrow},
    };
    for (const Case& c : cases) {
        FakeManager wm{c.wish, c.hit};
        // Starting from a value that is not a kind shows that the call writes the result instead
        // of leaving it.
        int kind = -5;
        updateMouseCursor(kind, wm, 10, 10);
        EXPECT_EQ(kind, c.kind) << "wish " << c.wish << " hit " << c.hit;
    }
}

TEST(MouseCursor, ShapesSitOnTheirHotSpotsInsideTheRepaintBox)
{
    struct Case {
        int kind;
        Rect box;       // the shape's extent relative to the pointer
        Pixel atPointer;
    };
    // box is the drawn extent's top-left offset from the pointer, followed by its width and
    // height. For kind 1 the shape starts 4 pixels left of and 8 above the pointer and covers 9 x
    // 17 pixels.
    const Case cases[] = {
        {0, {0, 0, 11, 19}, kBlack},   // the arrow's tip is the pointer
        {1, {-4, -8, 9, 17}, kWhite},
        {2, {-8, -4, 17, 9}, kWhite},
        {3, {-6, -6, 13, 13}, kWhite},
        {4, {-6, -6, 13, 13}, kWhite},
        {5, {-4, -8, 9, 17}, kWhite},
        {6, {-6, 0, 15, 19}, kBlack},
    };
    Framebuffer fb;
    const int px = 400, py = 300;
    for (const Case& c : cases) {
        fb.clear(kBack);
        drawMouseCursor(c.kind, fb, px, py);
        EXPECT_EQ(fb.pixelAt(px, py), c.atPointer) << "kind " << c.kind;
        // The scan covers the whole framebuffer, building the bounding box of every non-background
        // pixel and counting pixels that are neither black nor white.
        int x0 = 800, y0 = 600, x1 = -1, y1 = -1, other = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                Pixel p = fb.pixelAt(x, y);
                if (p == kBack)
                    continue;
                if (p != kBlack && p != kWhite)
                    ++other;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        EXPECT_EQ(other, 0);
        EXPECT_EQ((Rect{x0 - px, y0 - py, x1 - x0 + 1, y1 - y0 + 1}), c.box) << "kind " << c.kind;
        // Inside the 24 x 28 box the loop repaints around the pointer.
        EXPECT_GE(x0, px - 8);
        EXPECT_GE(y0, py - 8);
        EXPECT_LE(x1, px + 15);
        EXPECT_LE(y1, py + 19);
    }
    // Kind 5 is drawn exactly like kind 1.
    Framebuffer a, b;
    drawMouseCursor(1, a, 50, 50);
    drawMouseCursor(5, b, 50, 50);
    EXPECT_TRUE(std::equal(a.pixels(), a.pixels() + 800 * 600, b.pixels()));
}

TEST(MouseCursor, ArrowPixelsAndTransparency)
{
    Framebuffer fb;
    fb.clear(kBack);
    drawMouseCursor(CursorKind::Arrow, fb, 0, 0);
    // Row 11 "BWWWWWWBBBB" and row 12 "BWWWBWWB...".
    const char* row11 = "BWWWWWWBBBB";
    const char* row12 = "BWWWBWWB...";
    for (int x = 0; x < 11; ++x) {
        Pixel e11 = row11[x] == 'B' ? kBlack : row11[x] == 'W' ? kWhite : kBack;
        Pixel e12 = row12[x] == 'B' ? kBlack : row12[x] == 'W' ? kWhite : kBack;
        EXPECT_EQ(fb.pixelAt(x, 11), e11) << x;
        EXPECT_EQ(fb.pixelAt(x, 12), e12) << x;
    }
}

TEST(MouseCursor, OutOfRangeKindsAndClippingDrawNothingOutside)
{
    Framebuffer fb;
    fb.clear(kBack);
    drawMouseCursor(7, fb, 100, 100);
    drawMouseCursor(-1, fb, 100, 100);
    // Kinds 7 and -1 lie outside 0 to 6 and must leave every pixel at kBack.
    for (int i = 0; i < 800 * 600; ++i)
        ASSERT_EQ(fb.pixels()[i], kBack);
    // At the screen corner only the visible part is drawn.
    drawMouseCursor(CursorKind::Hand, fb, 799, 599);
    EXPECT_EQ(fb.pixelAt(799, 599), kBlack); // row 0, column 6 (the hot spot)
    EXPECT_EQ(fb.pixelAt(798, 599), kBack);  // row 0, column 5 is transparent
    EXPECT_EQ(fb.pixelAt(799, 598), kBack);
}

// With the real window manager and theme.
class MouseCursorOverWindows : public drawtest::DrawFixture {};

TEST_F(MouseCursorOverWindows, ChoosesShapesFromFramesAndWishes)
{
    // The fixture supplies the fonts, resources and theme that the real window manager needs.
    WindowManager wm(boldFont, font, resources, theme);
    Window* w = wm.createWindow(nullptr, 100, 100, 300, 200);
    ASSERT_NE(w, nullptr);
    w->style.title = "Hello";
    int wish = 0;
    // The callback is captured by reference, so each case changes the wish just by assigning to
    // wish.
    w->onCursor = [&](int, int) { return wish; };

    struct Case {
        int x, y, wish, kind;
    };
    // The window spans x 100 to 399 and y 100 to 299. Corners and edges give resize kinds whatever
    // the wish, a wish counts only inside the client area, and a point outside every window gives
    // the arrow.
    const Case cases[] = {
        {399, 299, 0, CursorKind::ResizeDiagonalDown}, // bottom-right corner
        {399, 100, 0, CursorKind::ResizeDiagonalUp},   // top-right corner
        {250, 299, 0, CursorKind::ResizeVertical},
        {122, 200, 0, CursorKind::ResizeHorizontal},
        {108, 130, 0, CursorKind::Hand},               // close button
        {110, 180, 0, CursorKind::Arrow},              // caption tab
        {250, 200, 0, CursorKind::Arrow},              // client area
        {250, 200, 2, CursorKind::Hand},               // a link
        {250, 200, 3, CursorKind::ResizeVertical},     // a row splitter
        {250, 200, 1, CursorKind::ResizeHorizontal},
        {399, 299, 2, CursorKind::ResizeDiagonalDown}, // the corner is not client area
        {600, 500, 2, CursorKind::Arrow},              // no window
    };
    for (const Case& c : cases) {
        wish = c.wish;
        int kind = -1;
        updateMouseCursor(kind, wm, c.x, c.y);
        EXPECT_EQ(kind, c.kind) << "(" << c.x << ", " << c.y << ") wish " << c.wish;
    }
}
