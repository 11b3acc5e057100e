#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gui/IconViewWidget.h"
#include "gui/ModifierSource.h"
#include "gui/TickSource.h"
#include "support/DrawFixture.h"

namespace {

using Lines = std::vector<std::string>;
using Sel = std::set<int>;

constexpr int kShift = 0x01, kCtrl = 0x40;
constexpr int kHome = 74, kEnd = 77, kPageUp = 75, kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81,
              kUp = 82, kReturn = 40;
constexpr Pixel kRed = 0xff0000ff;

class IconViewTest : public drawtest::DrawFixture {
protected:
    IconViewTest() : view(&font, &resources)
    {
        view.theme = &theme;
        view.setBounds(Rect{0, 0, 400, 300}); // inset 2: 396 x 296 inside
        TickSource::set([this] { return tick; });
        ModifierSource::set(0);
        view.onSelect = [this](int n) { log.push_back("select " + std::to_string(n)); };
        view.onActivate = [this](int n) { log.push_back("activate " + std::to_string(n)); };
        view.onItemsMoved = [this] { log.push_back("moved"); };
    }
    ~IconViewTest() override
    {
        TickSource::reset();
        ModifierSource::reset();
    }

    void add(int n, bool freePositions = false)
    {
        for (int k = 0; k < n; ++k) {
            IconViewWidget::Item it;
            it.label = "i" + std::to_string(k);
            if (freePositions) {
                it.x = 10 + 100 * (k % 3);
                it.y = 10 + 100 * (k / 3);
            }
            view.addItem(std::move(it));
        }
    }
    bool press(int x, int y, int button = 1, int mods = 0)
    {
        ModifierSource::set(mods);
        const bool taken = view.onMouseDown(x, y, button);
        ModifierSource::set(0);
        return taken;
    }
    void clickAt(int x, int y, int mods = 0)
    {
        press(x, y, 1, mods);
        view.onMouseUp(x, y, 1);
        tick += 1000;
    }
    // The middle of a large-icon grid cell (4 columns in this view).
    static int cellX(int n) { return 2 + 90 * (n % 4) + 45; }
    static int cellY(int n) { return 2 + 80 * (n / 4) + 20; }
    void clickItem(int n, int mods = 0) { clickAt(cellX(n), cellY(n), mods); }
    // The middle of a free item's icon.
    int iconX(int n) const { return view.items[n].x + 2 + 45; }
    int iconY(int n) const { return view.items[n].y + 2 + 16; }

    void paint(int x = 0, int y = 0)
    {
        fb.clear(0xff000000);
        fb.pushRegion(x, y, view.bounds.w, view.bounds.h);
        view.draw(fb);
        fb.popRegion();
    }

    IconViewWidget view;
    std::uint32_t tick = 10000;
    std::vector<std::string> log;
};

// ---- captions ----

TEST_F(IconViewTest, CaptionWrapping)
{
    struct Case {
        std::string label;
        Lines lines;
    } cases[] = {
        {std::string(17, 'a'), {std::string(17, 'a')}},                // 85 px
        {std::string(18, 'a'), {std::string(14, 'a') + "..."}},        // no break: shortened
        {"hello_world_file.txt", {"hello_world_file.", "txt"}},        // separators stay above
        {"aaaa bbbbbbbbbbbbbbbb cc", {"aaaa", "bbbbbbbbbbbbbbbb", "cc"}}, // spaces are dropped
        {"aaaaaaaaaaaaaaa bbbbbbbbbbbbbbb ccccccccccccccc ddddd",
         {"aaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbb", std::string(14, 'c') + "..."}}, // never a fourth line
        {"a_" + std::string(30, 'b'), {"a_", std::string(14, 'b') + "..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IconViewWidget::wrapCaption(&font, c.label), c.lines);
    }

    // A narrow font: exactly 86 px stays one line, 88 px is wrapped.
    std::string bdf = drawtest::probeFontBdf();
    for (std::size_t p = bdf.find("DWIDTH 5 0"); p != std::string::npos; p = bdf.find("DWIDTH 5 0"))
        bdf.replace(p, 10, "DWIDTH 2 0");
    const std::string path = drawtest::scratchFile("narrow.bdf");
    drawtest::writeFile(path, bdf);
    Font narrow;
    ASSERT_TRUE(narrow.loadBDF(path.c_str()));
    std::remove(path.c_str());
    EXPECT_EQ(IconViewWidget::wrapCaption(&narrow, std::string(43, 'x')).size(), 1u);
    EXPECT_EQ(IconViewWidget::wrapCaption(&narrow, std::string(44, 'x')),
              Lines{std::string(40, 'x') + "..."});
}

// ---- geometry ----

TEST_F(IconViewTest, EmptyViewGeometry)
{
    for (auto mode : {IconViewWidget::LargeIcons, IconViewWidget::SmallIcons, IconViewWidget::List,
                      IconViewWidget::Details}) {
        view.viewMode = mode;
        EXPECT_EQ(view.listColumnWidth(), 80);
        EXPECT_EQ(view.itemAt(50, 50), -1);
        EXPECT_FALSE(view.needsVerticalScroll());
    }
    EXPECT_EQ(view.contentHeight(), 0);
    EXPECT_EQ(view.contentTop(), 2 + 18);
    view.showBorder = false;
    view.setBounds(Rect{10, 20, 400, 300});
    EXPECT_EQ(view.contentTop(), 20 + 18);
}

TEST_F(IconViewTest, ScrollNeedsByMode)
{
    struct Case {
        IconViewWidget::ViewMode mode;
        bool flow;
        int items, h;
        bool vBar, hBar;
        int contentW, contentH;
    } cases[] = {
        // Details: 16 x N against H - 4 - 18.
        {IconViewWidget::Details, false, 10, 182, false, false, 150, 160},
        {IconViewWidget::Details, false, 10, 181, true, false, 150, 160},
        // Large icons: 4 columns of 90 in 396 px, rows of 80.
        {IconViewWidget::LargeIcons, false, 12, 244, false, false, 360, 240},
        {IconViewWidget::LargeIcons, false, 13, 244, true, false, 360, 320},
        // Column flow: rows (H - 4 - 16) / 80, scrolls sideways.
        {IconViewWidget::LargeIcons, true, 13, 300, false, true, 450, 240},
        // List: (H - 4 - 16) / 18 rows; columns of 80 px.
        {IconViewWidget::List, false, 60, 200, false, true, 80 * 6, 180},
        {IconViewWidget::List, false, 40, 200, false, false, 80 * 4, 180},
        // Small icons: rows of 18 under (W - 4 - 16 with the bar) / 80 columns.
        {IconViewWidget::SmallIcons, false, 60, 200, true, false, 80 * 4, 15 * 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " h " + std::to_string(c.h) + " n " + std::to_string(c.items));
        view.clear();
        view.viewMode = c.mode;
        view.columnFlow = c.flow;
        view.columns = {{"Name", 100}, {"Size", 50}};
        view.setBounds(Rect{0, 0, 400, c.h});
        add(c.items);
        EXPECT_EQ(view.needsVerticalScroll(), c.vBar);
        EXPECT_EQ(view.needsHorizontalScroll(), c.hBar);
        EXPECT_EQ(view.contentWidth(), c.contentW);
        EXPECT_EQ(view.contentHeight(), c.contentH);
        paint(); // every mode draws, bars included
    }
}

TEST_F(IconViewTest, GridHitTests)
{
    add(10);
    EXPECT_EQ(view.gridColumns(), 4);
    EXPECT_EQ(view.itemAt(cellX(1), cellY(1)), 1);
    EXPECT_EQ(view.itemAt(2 + 90 * 3 + 89, 2 + 80 + 79), 7); // the whole cell, caption included
    EXPECT_EQ(view.itemAt(2 + 360, 10), -1);                // past the last column
    EXPECT_EQ(view.itemAt(cellX(2), cellY(10)), -1);        // past the last item
    EXPECT_EQ(view.itemAt(1, 10), -1);

    view.viewMode = IconViewWidget::Details;
    view.columns = {{"Name", 100}};
    EXPECT_EQ(view.itemAt(50, 2 + 18 + 16 * 3 + 2), 3);
    EXPECT_EQ(view.itemAt(50, 2 + 17), -1); // the header
    view.viewMode = IconViewWidget::List;   // 15 rows of 18 in 280 px
    EXPECT_EQ(view.itemAt(10, 2 + 18 * 4 + 3), 4);
}

TEST_F(IconViewTest, FreePositionHitTests)
{
    add(2, true);
    view.items[1].x = 20; // overlaps item 0
    view.items[1].y = 10;
    EXPECT_TRUE(view.usesFreePositions());
    // Icon of item 0 spans x 41..72, of item 1 51..82: the later one wins.
    EXPECT_EQ(view.itemAt(60, 20), 1);
    EXPECT_EQ(view.itemAt(45, 20), 0);
    EXPECT_EQ(view.itemAt(45, 10), -1); // above the icons
    // Caption "i0" is 10 px wide, centred on gx + 45: x 51..61 from y 49.
    view.items[1].x = 300;
    EXPECT_EQ(view.itemAt(51, 50), 0);
    EXPECT_EQ(view.itemAt(50, 50), -1);
    EXPECT_EQ(view.itemAt(61, 58), 0);

    // An item without a position sits at x = -1 until placed.
    IconViewWidget::Item loose;
    loose.label = "loose";
    loose.y = 150;
    view.addItem(std::move(loose));
    EXPECT_EQ(view.itemAt(-1 + 2 + 30, 150 + 2 + 5), 2);
    view.snapItemsToGrid(8, 8, 0, 0);
    EXPECT_EQ(view.items[2].x, -1);
    EXPECT_EQ(view.items[1].x, 278); // 8 + 90 x round(292 / 90)
    view.autoPlaceItems(8, 8, 7, 0, 0);
    EXPECT_EQ(view.items[2].x, 8);
    EXPECT_EQ(view.items[2].y, 8 + 80 * 2);
    EXPECT_EQ(view.items[1].x, 278); // placed items stay
}

TEST_F(IconViewTest, ArrangingAndSnapping)
{
    add(7);
    view.arrangeInRows(8, 8, 0, 0); // (400 - 4 - 8) / 90 = 4 columns
    EXPECT_EQ(view.items[5].x, 8 + 90);
    EXPECT_EQ(view.items[5].y, 8 + 80);
    view.arrangeInColumns(8, 8, 0, 0); // (300 - 4 - 8) / 80 = 3 rows
    EXPECT_EQ(view.items[5].x, 8 + 90);
    EXPECT_EQ(view.items[5].y, 8 + 160);

    struct Case {
        int x, snapped;
    } cases[] = {{53, 98}, {52, 8}, {0, 8}, {143, 188}, {142, 98}};
    for (const Case& c : cases) {
        view.items[0].x = c.x;
        view.snapItemsToGrid(8, 8, 0, 0);
        EXPECT_EQ(view.items[0].x, c.snapped) << c.x;
    }
}

TEST_F(IconViewTest, InsertAndRemoveKeepSelectionInStep)
{
    add(5);
    view.setSelection({1, 3});
    EXPECT_EQ(view.focusItem, 3);
    view.insertItem(2, IconViewWidget::Item{});
    EXPECT_EQ(view.selection, (Sel{1, 4}));
    EXPECT_EQ(view.focusItem, 4);
    view.removeItem(4);
    EXPECT_EQ(view.selection, (Sel{1}));
    EXPECT_EQ(view.focusItem, -1);
    view.removeItem(0);
    EXPECT_EQ(view.selection, (Sel{0}));
    view.removeItem(17);
    EXPECT_EQ(view.items.size(), 4u);
    view.selectAll();
    EXPECT_EQ(view.focusItem, 3);
    view.setItemLabel(9, "x");
    view.clear();
    EXPECT_EQ(view.focusItem, -1);
    EXPECT_TRUE(view.selection.empty());
}

// ---- selection by mouse ----

TEST_F(IconViewTest, ClickSelection)
{
    add(10);
    clickItem(2);
    EXPECT_EQ(view.selection, (Sel{2}));
    clickItem(2, kCtrl); // Ctrl on the only selected item empties the selection
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(view.focusItem, 2);
    clickItem(5, kShift); // range from the focus item, which stays
    EXPECT_EQ(view.selection, (Sel{2, 3, 4, 5}));
    EXPECT_EQ(view.focusItem, 2);
    EXPECT_EQ(log, (Lines{"select 2", "select 2", "select 5"}));

    view.setSelection({});
    view.focusItem = -1;
    clickItem(6, kShift); // no focus item: a plain click
    EXPECT_EQ(view.selection, (Sel{6}));
    EXPECT_EQ(view.focusItem, 6);
}

TEST_F(IconViewTest, DoubleClicks)
{
    add(4);
    press(cellX(1), cellY(1));
    tick += 499;
    press(cellX(1), cellY(1));
    EXPECT_EQ(log, (Lines{"select 1", "activate 1"}));

    log.clear();
    tick += 2000;
    press(cellX(1), cellY(1));
    tick += 500;
    press(cellX(1), cellY(1));
    EXPECT_EQ(log, (Lines{"select 1", "select 1"}));

    // A right click in between breaks the pair.
    log.clear();
    tick += 2000;
    press(cellX(2), cellY(2));
    tick += 100;
    EXPECT_FALSE(press(cellX(2), cellY(2), 3));
    tick += 100;
    press(cellX(2), cellY(2));
    EXPECT_EQ(log, (Lines{"select 2", "select 2", "select 2"}));
}

TEST_F(IconViewTest, PressOnAGroupKeepsItUntilRelease)
{
    add(6);
    view.setSelection({0, 1, 2});
    press(cellX(1), cellY(1));
    EXPECT_EQ(view.selection, (Sel{0, 1, 2}));
    view.onMouseMove(cellX(1) + 2, cellY(1));
    view.onMouseUp(cellX(1) + 2, cellY(1), 1);
    EXPECT_EQ(view.selection, (Sel{1}));
    EXPECT_EQ(log, (Lines{"select 1", "select 1"}));
}

TEST_F(IconViewTest, RubberBand)
{
    add(8); // two rows of four
    view.setSelection({7});
    EXPECT_TRUE(press(10, 270)); // empty space below the items
    EXPECT_TRUE(view.rubberBand);
    EXPECT_EQ(log, (Lines{"select -1"}));
    view.onMouseMove(150, 60); // reaches cells 0, 1 (row 0) and 4, 5 (row 1)
    EXPECT_EQ(view.selection, (Sel{0, 1, 4, 5}));
    EXPECT_EQ(view.focusItem, 5);
    paint();
    EXPECT_EQ(px(10, 60), theme.colors().selection);
    EXPECT_NE(px(11, 60), theme.colors().selection);
    view.onMouseUp(150, 60, 1);
    EXPECT_FALSE(view.rubberBand);
    EXPECT_EQ(log.size(), 1u);

    // Ctrl keeps what was selected.
    press(10, 270, 1, kCtrl);
    view.onMouseMove(20, 200); // row 2 top is 162: nothing new yet... row 1 reaches 161
    view.onMouseMove(20, 100);
    EXPECT_EQ(view.selection, (Sel{0, 1, 4, 5}));
    view.onMouseUp(20, 100, 1);
}

TEST_F(IconViewTest, RightPressOnEmptySpaceStartsNoBand)
{
    add(8);
    view.setSelection({1});
    EXPECT_FALSE(press(10, 270, 3));
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(log, (Lines{"select -1"}));
    EXPECT_FALSE(view.rubberBand);
    // The window never sends this release; plain moves select nothing.
    view.onMouseMove(300, 10);
    EXPECT_TRUE(view.selection.empty());
    // With Ctrl the selection stays.
    view.setSelection({2});
    EXPECT_FALSE(press(10, 270, 3, kCtrl));
    EXPECT_EQ(view.selection, (Sel{2}));
}

// ---- dragging free items ----

class IconDragTest : public IconViewTest {
protected:
    IconDragTest()
    {
        view.dragEnabled = true;
        add(6, true); // (10,10) (110,10) (210,10) / (10,110) (110,110) (210,110)
        view.onDropOnItem = [this](const Sel& s, int target) {
            dropped = s;
            log.push_back("drop " + std::to_string(target));
        };
    }
    Sel dropped;
};

TEST_F(IconDragTest, DragBeginsAtFourPixels)
{
    press(iconX(0), iconY(0));
    view.onMouseMove(iconX(0) + 3, iconY(0) + 2); // squared distance 13
    EXPECT_FALSE(view.dragStarted);
    view.onMouseMove(iconX(0) + 4, iconY(0));
    EXPECT_TRUE(view.dragStarted);
    EXPECT_EQ(view.dragX, 14);
}

TEST_F(IconDragTest, GroupMovesByThePointersMovement)
{
    view.setSelection({0, 1, 2});
    view.vScroll.position = 0;
    press(iconX(1), iconY(1));
    view.onMouseMove(iconX(1) + 30, iconY(1) + 250); // over empty space
    paint();
    view.onMouseUp(iconX(1) + 30, iconY(1) + 250, 1);
    EXPECT_EQ(view.selection, (Sel{0, 1, 2}));
    EXPECT_EQ(view.items[0].x, 40);
    EXPECT_EQ(view.items[1].x, 140);
    EXPECT_EQ(view.items[2].y, 260);
    EXPECT_EQ(view.items[3].x, 10); // not selected
    EXPECT_EQ(log.back(), "moved");
}

TEST_F(IconDragTest, RightPressSelectsButNeverDrags)
{
    view.onMouseDown(iconX(0), iconY(0), 3);
    EXPECT_EQ(view.selection, (Sel{0}));
    view.onMouseMove(iconX(0) + 40, iconY(0) + 40);
    view.onMouseUp(iconX(0) + 40, iconY(0) + 40, 3);
    EXPECT_FALSE(view.dragStarted);
    EXPECT_EQ(view.items[0].x, 10);
    EXPECT_TRUE(log.empty() || log.back() != "moved");
}

TEST_F(IconDragTest, DropOnAnUnselectedItem)
{
    view.setSelection({0, 1});
    press(iconX(0), iconY(0));
    view.onMouseMove(iconX(4), iconY(4));
    view.onMouseUp(iconX(4), iconY(4), 1);
    EXPECT_EQ(log.back(), "drop 4");
    EXPECT_EQ(dropped, (Sel{0, 1}));
    EXPECT_EQ(view.items[0].x, 10);
    EXPECT_EQ(view.items[1].x, 110);
    EXPECT_EQ(view.dragItem, -1);

    // Onto a selected item the group moves.
    log.clear();
    tick += 1000;
    press(iconX(0), iconY(0));
    view.onMouseMove(iconX(1), iconY(1));
    view.onMouseUp(iconX(1), iconY(1), 1);
    EXPECT_EQ(log.back(), "moved");
    EXPECT_EQ(view.items[0].x, 110);

    // Without the callback a drop on an item moves too.
    view.onDropOnItem = nullptr;
    view.setSelection({5});
    tick += 1000;
    press(iconX(5), iconY(5));
    view.onMouseMove(iconX(3), iconY(3));
    view.onMouseUp(iconX(3), iconY(3), 1);
    EXPECT_EQ(view.items[5].x, 10);
    EXPECT_EQ(log.back(), "moved");
}

TEST_F(IconDragTest, DragOfAnItemRemovedMeanwhileIsIgnored)
{
    view.setSelection({4, 5});
    press(iconX(5), iconY(5));
    view.onMouseMove(iconX(5) + 20, iconY(5) + 20);
    ASSERT_TRUE(view.dragStarted);
    // The owner refreshes its items in the middle of the gesture.
    view.items.resize(2);
    view.onMouseMove(iconX(1), iconY(1));
    paint();
    view.onMouseUp(iconX(1), iconY(1), 1);
    EXPECT_EQ(view.items[1].x, 110);
    EXPECT_EQ(std::count(log.begin(), log.end(), "moved"), 0);
    EXPECT_EQ(view.dragItem, -1);

    // A pending single selection of a vanished item is dropped too.
    view.clear();
    add(3, true);
    view.setSelection({0, 2});
    press(iconX(2), iconY(2));
    view.items.resize(1);
    log.clear();
    view.onMouseUp(0, 0, 1);
    EXPECT_TRUE(log.empty());
}

// ---- keyboard ----

TEST_F(IconViewTest, KeysByMode)
{
    add(10);
    struct Case {
        IconViewWidget::ViewMode mode;
        int focus, key, target; // target -1: nothing happens
    } cases[] = {
        {IconViewWidget::LargeIcons, 5, kRight, 6}, {IconViewWidget::LargeIcons, 5, kLeft, 4},
        {IconViewWidget::LargeIcons, 5, kDown, 9},  {IconViewWidget::LargeIcons, 7, kDown, 9},
        {IconViewWidget::LargeIcons, 5, kUp, 1},    {IconViewWidget::LargeIcons, 2, kUp, -1},
        {IconViewWidget::LargeIcons, 9, kRight, -1}, {IconViewWidget::LargeIcons, 5, kPageDown, -1},
        {IconViewWidget::LargeIcons, -1, kHome, 0}, {IconViewWidget::LargeIcons, -1, kUp, 0},
        {IconViewWidget::LargeIcons, 0, kLeft, -1},
        {IconViewWidget::List, 5, kDown, 6},        {IconViewWidget::List, 5, kRight, -1},
        {IconViewWidget::List, 5, kPageUp, 0},      {IconViewWidget::List, 5, kPageDown, 9},
        {IconViewWidget::SmallIcons, 9, kDown, -1}, {IconViewWidget::SmallIcons, 3, kEnd, 9},
        {IconViewWidget::Details, 9, kPageUp, 0},   {IconViewWidget::Details, 0, kPageDown, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " focus " + std::to_string(c.focus) + " key " +
                     std::to_string(c.key));
        view.viewMode = c.mode;
        view.columns = {{"Name", 100}};
        view.setSelection({});
        view.focusItem = c.focus;
        log.clear();
        view.onKeyDown(c.key, 0);
        if (c.target < 0) {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(view.focusItem, c.focus);
        } else {
            EXPECT_EQ(log, (Lines{"select " + std::to_string(c.target)}));
            EXPECT_EQ(view.selection, (Sel{c.target}));
        }
    }
    // Details pages by the rows in sight: (296 - 18) / 16 = 17, clamped by the count.
    view.clear();
    add(40);
    view.viewMode = IconViewWidget::Details;
    view.focusItem = 2;
    view.onKeyDown(kPageDown, 0);
    EXPECT_EQ(view.focusItem, 19);
}

TEST_F(IconViewTest, ShiftCtrlAndReturnKeys)
{
    add(10);
    view.viewMode = IconViewWidget::Details;
    view.setSelection({3});
    view.onKeyDown(kDown, kShift);
    view.onKeyDown(kDown, kShift); // the focus item stays: the same range
    EXPECT_EQ(view.selection, (Sel{3, 4}));
    EXPECT_EQ(view.focusItem, 3);
    view.onKeyDown(kEnd, kCtrl); // Ctrl moves the focus, keeps the selection
    EXPECT_EQ(view.selection, (Sel{3, 4}));
    EXPECT_EQ(view.focusItem, 9);
    log.clear();
    view.onKeyDown(4, kCtrl);
    EXPECT_EQ(view.selection.size(), 10u);
    EXPECT_EQ(view.focusItem, 9);
    view.onKeyDown(kReturn, 0);
    EXPECT_EQ(log, (Lines{"select 9", "activate 9"}));
    view.clear();
    log.clear();
    view.onKeyDown(kHome, 0);
    EXPECT_TRUE(log.empty());
}

// ---- details columns ----

TEST_F(IconViewTest, DetailsColumnsResizeAndHeaderPresses)
{
    add(3);
    view.viewMode = IconViewWidget::Details;
    view.columns = {{"Name", 160}, {"Size", 70}, {"Date Modified", 120}};
    // Right borders at 2 + 160 = 162, 232, 352.
    EXPECT_EQ(view.cursorAt(158, 10), 1);
    EXPECT_EQ(view.cursorAt(157, 10), 0);
    EXPECT_EQ(view.cursorAt(162, 20), 0); // below the header
    EXPECT_EQ(view.columnBorderAt(236), 1);

    press(230, 5);
    ASSERT_EQ(view.resizeColumn, 1);
    view.onMouseMove(180, 5);
    EXPECT_EQ(view.columns[1].width, 20);
    view.onMouseMove(260, 5);
    EXPECT_EQ(view.columns[1].width, 100);
    view.onMouseUp(260, 5, 1);
    EXPECT_EQ(view.resizeColumn, -1);

    // Away from a border the press clears the selection and starts a band.
    view.setSelection({1});
    log.clear();
    EXPECT_TRUE(press(60, 10));
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(log, (Lines{"select -1"}));
    EXPECT_TRUE(view.rubberBand);
    view.onMouseUp(60, 10, 1);
}

TEST_F(IconViewTest, WheelSteps)
{
    struct Case {
        IconViewWidget::ViewMode mode;
        bool flow;
        int items;
        bool horizontal;
        int step;
    } cases[] = {
        {IconViewWidget::LargeIcons, false, 60, false, 240}, {IconViewWidget::LargeIcons, true, 60, true, 270},
        {IconViewWidget::Details, false, 60, false, 54},     {IconViewWidget::List, false, 200, true, 54},
        {IconViewWidget::SmallIcons, false, 200, false, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        view.clear();
        add(c.items);
        view.viewMode = c.mode;
        view.columnFlow = c.flow;
        view.columns = {{"Name", 100}};
        view.hScroll.position = view.vScroll.position = 0;
        view.onMouseWheel(0, -1);
        ScrollState& s = c.horizontal ? view.hScroll : view.vScroll;
        EXPECT_EQ(s.position, c.step);
        view.onMouseWheel(0, 3);
        EXPECT_EQ(s.position, 0);
    }
}

TEST_F(IconViewTest, ScrollBarPresses)
{
    add(40);
    view.viewMode = IconViewWidget::Details;
    view.columns = {{"Name", 500}}; // wider than the view: both bars
    view.onMouseWheel(0, 0);
    ASSERT_TRUE(view.needsVerticalScroll());
    ASSERT_TRUE(view.needsHorizontalScroll());
    // Vertical bar (400 - 2 - 16, 2 + 18, 16, 300 - 4 - 18 - 16).
    EXPECT_TRUE(press(390, 300 - 2 - 16 - 3));
    EXPECT_EQ(view.vScroll.position, 54);
    EXPECT_TRUE(press(390, 2 + 18 + 3));
    EXPECT_EQ(view.vScroll.position, 0);
    // Horizontal bar (2, 300 - 2 - 16, 400 - 4 - 16, 16): arrows step 20.
    EXPECT_TRUE(press(400 - 2 - 16 - 3, 290));
    EXPECT_EQ(view.hScroll.position, 20);
    EXPECT_TRUE(press(5, 290));
    EXPECT_EQ(view.hScroll.position, 0);
    // Thumb drag to the far end.
    const Rect bar{400 - 2 - 16, 2 + 18, 16, 300 - 4 - 18 - 16};
    const Rect thumb = verticalScrollThumb(bar, view.vScroll);
    EXPECT_TRUE(press(390, thumb.y + 1));
    view.onMouseMove(390, 5000);
    EXPECT_EQ(view.vScroll.position, view.vScroll.total - view.vScroll.visible);
    view.onMouseUp(390, 5000, 1);
    EXPECT_FALSE(view.vThumbDrag);
    EXPECT_TRUE(log.empty()); // bar presses select nothing
}

TEST_F(IconViewTest, CaptionStylesAndIconBackdrop)
{
    add(1);
    const ThemeColors& c = theme.colors();
    const int tx = 2 + 40, ty = 2 + 38; // caption "i0" of cell 0
    view.darkCaptions = true;
    paint();
    EXPECT_EQ(px(tx, ty), c.highlight);
    EXPECT_EQ(px(tx + 4, ty + 6), c.buttonText); // the one-pixel shadow
    EXPECT_EQ(view.labelColor(), c.highlight);

    view.darkCaptions = false;
    view.captionBackdrop = true;
    view.background = 0xff123456;
    paint();
    EXPECT_EQ(px(tx, ty), c.labelText);
    EXPECT_EQ(px(tx - 1, ty - 1), c.viewBackground);
    EXPECT_EQ(px(tx + 10, ty + 8), c.viewBackground);
    EXPECT_EQ(px(tx + 11, ty + 9), 0xff123456u);

    view.iconBackdrop = true;
    paint();
    EXPECT_EQ(px(2 + 29 - 1, 2 + 2 - 1), 0xff0e0608u);
    EXPECT_EQ(px(2 + 29 - 2, 2 + 2 - 2), c.shadow);
    EXPECT_EQ(px(2 + 29 + 33, 2 + 2 + 33), c.shadow);
    EXPECT_EQ(px(2 + 29 + 34, 2 + 2), 0xff123456u);

    // Without a border only a set background is painted.
    view.showBorder = false;
    view.background = 0;
    fb.clear(0xff010203);
    fb.pushRegion(0, 0, 400, 300);
    view.draw(fb);
    fb.popRegion();
    EXPECT_EQ(px(300, 250), 0xff010203u);
}

// ---- drawing ----

TEST_F(IconViewTest, DrawsLargeIconsAndCaptions)
{
    // A 32 x 32 red icon with one transparent corner pixel.
    std::vector<Pixel> big(32 * 32, kRed);
    big[0] = 0;
    std::vector<Pixel> small(16 * 16, kRed);
    const int bigImage = resources.addImage(32, 32, big);
    const int smallImage = resources.addImage(16, 16, small);
    const int icon = resources.addIcon(smallImage, bigImage);
    const int smallOnly = resources.addIcon(smallImage, -1);
    add(2);
    view.items[0].icon = icon;
    view.items[1].icon = smallOnly;
    const Pixel bg = view.backgroundColor();
    paint(100, 100);
    // Icon at cell + (29, 2), inside the 2-px inset.
    EXPECT_EQ(px(100 + 2 + 29 + 1, 100 + 2 + 2), kRed);
    EXPECT_EQ(px(100 + 2 + 29, 100 + 2 + 2), bg); // transparent pixel
    // The small image at twice its size in cell 1.
    EXPECT_EQ(inkBox(bg, Rect{100 + 2 + 90, 100 + 2, 90, 36}), (Rect{100 + 2 + 90 + 29, 100 + 4, 32, 32}));
    // Caption "i0" (10 px) centred on x = cell + 45, top at cell + 38.
    EXPECT_EQ(inkBox(bg, Rect{100 + 2, 100 + 2 + 36, 90, 20}), (Rect{100 + 2 + 40, 100 + 2 + 38, 9, 6}));

    // Selected: the icon shows as a cut-out in the selection colour.
    view.setSelection({0});
    paint(100, 100);
    const Pixel sel = theme.colors().selection;
    EXPECT_EQ(px(100 + 2 + 29, 100 + 2 + 2), sel);
    EXPECT_EQ(px(100 + 2 + 29 + 1, 100 + 2 + 2), bg);
    EXPECT_EQ(px(100 + 2 + 40, 100 + 2 + 38), theme.colors().selectedText);
}

TEST_F(IconViewTest, DrawsRowsInSmallIconsListAndDetails)
{
    add(3);
    view.items[1].columnTexts = {"12 KB"};
    view.setSelection({1});
    const Pixel label = theme.colors().labelText;
    const Pixel selected = theme.colors().selectedText;
    const int lh = 8;

    view.viewMode = IconViewWidget::List;
    paint();
    // Row 1 label at (cell x + 22, 18 + (18 - 8) / 2) inside the inset.
    EXPECT_EQ(px(2 + 22, 2 + 18 + (18 - lh) / 2), selected);
    EXPECT_EQ(px(2 + 22, 2 + (18 - lh) / 2), label);

    view.viewMode = IconViewWidget::Details;
    view.columns = {{"Name", 100}, {"Size", 70}, {"Tiny", 5}};
    paint();
    // Header title at (x + 4, (18 - 8) / 2); row 0 at y 18 + (16 - 8) / 2.
    EXPECT_EQ(px(2 + 4, 2 + 5), label);
    EXPECT_EQ(px(2 + 22, 2 + 18 + 4), label);
    EXPECT_EQ(px(2 + 100 + 4, 2 + 18 + 16 + 4), selected); // "12 KB" in the selected row
    EXPECT_NE(px(2 + 100 + 4, 2 + 18 + 4), label);         // row 0 has no size text
}

} // namespace
