// Widget dispatch inside a window, focus and capture, repaint requests, and
// widgets or windows removed from inside their own callbacks.

#include "GuiFixture.h"

using guitest::FakeWidget;
using guitest::WmFixture;

namespace {

class WindowTest : public WmFixture {
protected:
    WindowTest() {
        w = normal(100, 100, 300, 200);
        lower = addFake(w, "lower", Rect{10, 10, 100, 50});
        upper = addFake(w, "upper", Rect{50, 20, 100, 50});
        w->dirtyRects.clear();
    }
    Window* w = nullptr;
    FakeWidget* lower = nullptr;
    FakeWidget* upper = nullptr;
};

TEST_F(WindowTest, PressesGoTopmostFirstAndFallThroughWhenDeclined) {
    upper->takesPress = false;
    EXPECT_TRUE(w->dispatchMouseDown(60, 30, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"upper: down 10,10 b1", "lower: down 50,20 b1"}));
    EXPECT_EQ(w->captureWidget, lower);
    w->dispatchMouseUp(500, 500, 1);
    EXPECT_EQ(w->captureWidget, nullptr);

    log.clear();
    int windowPresses = 0;
    w->onMouseDown = [&](int, int, int) { ++windowPresses; };
    press(w, 250, 150);  // no widget there: the window's own callback
    EXPECT_EQ(windowPresses, 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowTest, FocusFollowsPressesOnFocusableWidgets) {
    lower->focusable = true;
    w->dispatchMouseDown(15, 15, 1);
    w->dispatchMouseUp(15, 15, 1);
    EXPECT_EQ(w->focusWidget, lower);
    EXPECT_TRUE(lower->focused);
    log.clear();
    w->dispatchMouseDown(15, 15, 1);  // again: no lost or gained
    w->dispatchMouseUp(15, 15, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"lower: down 5,5 b1", "lower: up 5,5"}));

    log.clear();
    w->dispatchMouseDown(140, 60, 1);  // a non-focusable taker removes the focus
    w->dispatchMouseUp(140, 60, 1);
    EXPECT_EQ(w->focusWidget, nullptr);
    EXPECT_FALSE(lower->focused);
    EXPECT_EQ(log[1], "lower: lost");

    w->dispatchMouseDown(15, 15, 1);
    w->dispatchMouseUp(15, 15, 1);
    EXPECT_FALSE(w->dispatchMouseDown(250, 150, 1));  // nothing there removes it too
    EXPECT_EQ(w->focusWidget, nullptr);

    // Keys go to the focus widget and are consumed whether used or not.
    w->dispatchMouseDown(15, 15, 1);
    w->dispatchMouseUp(15, 15, 1);
    int windowKeys = 0;
    w->onKeyDown = [&](int, int) { ++windowKeys; };
    wm.onKeyDown(4, 0);
    wm.onTextInput("q");
    EXPECT_EQ(windowKeys, 0);
    EXPECT_EQ(log.back(), "lower: text q");
}

TEST_F(WindowTest, SetFocusMovesTheFocusBetweenOwnWidgetsOnly) {
    w->setFocus(lower);
    EXPECT_EQ(w->focusWidget, lower);
    w->setFocus(lower); // already focused: nothing
    w->setFocus(upper);
    EXPECT_EQ(log, (std::vector<std::string>{"lower: gained", "lower: lost", "upper: gained"}));
    EXPECT_TRUE(upper->focused);
    EXPECT_FALSE(lower->focused);
    FakeWidget stranger("stranger", &log, Rect{});
    w->setFocus(&stranger); // not in this window
    EXPECT_EQ(w->focusWidget, upper);
    EXPECT_FALSE(w->dirtyRects.empty());
}

TEST_F(WindowTest, MovesGoToTheCaptureAloneOrToEveryWidget) {
    w->dispatchMouseDown(15, 15, 1);
    log.clear();
    w->dispatchMouseMove(500, 5);
    EXPECT_EQ(log, std::vector<std::string>{"lower: move 490,-5"});
    w->dispatchMouseUp(500, 5, 1);

    w->dirtyRects.clear();
    w->dispatchMouseMove(20, 20);  // entering lower repaints it
    EXPECT_EQ(w->dirtyRects.size(), 1u);
    log.clear();
    w->dirtyRects.clear();
    w->dispatchMouseMove(5, 5);  // outside both: both hear it
    EXPECT_EQ(log, (std::vector<std::string>{"lower: move -5,-5", "upper: move -45,-15"}));
    EXPECT_EQ(w->dirtyRects.size(), 1u);  // lower: the pointer left it
    w->dirtyRects.clear();
    w->dispatchMouseMove(6, 5);
    EXPECT_TRUE(w->dirtyRects.empty());
}

TEST_F(WindowTest, WheelsGoToTheWidgetUnderThePointerEvenWhenIgnored) {
    int windowWheels = 0;
    w->onMouseWheel = [&](int, int) { ++windowWheels; };
    const Rect c = client(w);
    wm.onMouseWheel(c.x + 60, c.y + 30, 0, 2);
    EXPECT_EQ(log, std::vector<std::string>{"upper: wheel 2"});
    EXPECT_EQ(windowWheels, 0);
    wm.onMouseWheel(c.x + 250, c.y + 150, 0, 1);
    EXPECT_EQ(windowWheels, 1);
    lower->focusable = true;
    w->dispatchMouseDown(15, 15, 1);
    w->dispatchMouseUp(15, 15, 1);
    wm.onMouseWheel(c.x + 250, c.y + 150, 0, -1);  // the focus widget takes it
    EXPECT_EQ(log.back(), "lower: wheel -1");
}

TEST_F(WindowTest, RemovingTheFocusWidgetLosesFocusBeforeDetach) {
    lower->focusable = true;
    w->dispatchMouseDown(15, 15, 1);
    log.clear();
    w->removeWidget(lower);
    EXPECT_EQ(log, (std::vector<std::string>{"lower: lost", "lower: detach", "lower: destroyed"}));
    EXPECT_EQ(w->focusWidget, nullptr);
    EXPECT_EQ(w->captureWidget, nullptr);
    w->removeWidget(lower);  // no longer there: nothing
    EXPECT_EQ(w->widgets.size(), 1u);

    // Destroying the window calls neither.
    upper->focusable = true;
    w->dispatchMouseDown(60, 30, 1);
    log.clear();
    wm.closeWindow(w);
    wm.destroyClosedWindows();
    EXPECT_EQ(log, std::vector<std::string>{"upper: destroyed"});
}

TEST_F(WindowTest, WidgetsRemovedInsideTheirOwnCallbacksAreDestroyedAfterwards) {
    // A widget that removes itself while taking a press.
    lower->focusable = true;
    lower->onDown = [&] { w->removeWidget(lower); };
    EXPECT_TRUE(w->dispatchMouseDown(15, 15, 1));
    EXPECT_EQ(w->captureWidget, nullptr);
    EXPECT_EQ(w->focusWidget, nullptr);
    EXPECT_EQ(log.back(), "lower: destroyed");  // only once the dispatch returned

    // A widget that clears the whole window while the pointer moves.
    FakeWidget* third = addFake(w, "third", Rect{0, 0, 5, 5});
    upper->onMove = [&] { w->clearWidgets(); };
    log.clear();
    w->dispatchMouseMove(1, 1);
    EXPECT_TRUE(w->widgets.empty());
    EXPECT_EQ(log.front(), "upper: move -49,-19");
    EXPECT_EQ(std::count(log.begin(), log.end(), "third: move 1,1"), 0);  // removed before its turn
    EXPECT_EQ(log.back(), "third: destroyed");
    (void)third;
}

TEST_F(WindowTest, WindowClosedFromItsOwnCallbackStaysUsableUntilTheFrameEnds) {
    upper->onDown = [&] { wm.closeWindow(w); };
    press(w, 60, 30);
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(wm.activeWindow, nullptr);
    release(w, 60, 30);
    wm.destroyClosedWindows();
    EXPECT_TRUE(wm.windows.empty());
}

TEST_F(WindowTest, ClientRepaintsAreClippedToTheClientArea) {
    const Rect c = client(w);
    w->invalidateClientRect(Rect{-10, -10, 20, 20});
    w->invalidateClientRect(Rect{1000, 0, 20, 20});
    w->invalidateClientRect(Rect{0, 0, 0, 5});
    EXPECT_EQ(w->dirtyRects, (std::vector<Rect>{{c.x, c.y, 10, 10}}));
    w->dirtyRects.clear();
    w->setBounds(w->rect);
    EXPECT_TRUE(w->dirtyRects.empty());
}

TEST_F(WindowTest, FlashingRecordsItsStartAndRepaintsEverything) {
    wm.fullRedraw = false;
    w->setFlashing(true);
    EXPECT_EQ(w->flashStart, now);
    EXPECT_TRUE(wm.fullRedraw);
    wm.fullRedraw = false;
    now += 700;
    w->setFlashing(true);  // unchanged: nothing
    EXPECT_FALSE(wm.fullRedraw);
    EXPECT_EQ(w->flashStart, now - 700);
    w->setFlashing(false);
    EXPECT_TRUE(wm.fullRedraw);
}

TEST_F(WindowTest, WidgetSetBoundsRepaintsAndResizesOnlyOnChange) {
    log.clear();
    lower->setBounds(lower->bounds);
    EXPECT_TRUE(w->dirtyRects.empty());
    lower->setBounds(Rect{20, 10, 100, 50});  // a pure move
    EXPECT_EQ(w->dirtyRects.size(), 2u);
    EXPECT_TRUE(log.empty());
    w->dirtyRects.clear();
    lower->setBounds(Rect{20, 10, 60, 50});
    EXPECT_EQ(log, std::vector<std::string>{"lower: resize"});
    EXPECT_EQ(w->dirtyRects.size(), 2u);
    const Rect c = client(w);
    EXPECT_EQ(lower->screenRect(), (Rect{c.x + 20, c.y + 10, 60, 50}));

    FakeWidget loose("loose", &log, Rect{1, 2, 3, 4});
    loose.setBounds(Rect{1, 2, 5, 5});
    EXPECT_EQ(log.back(), "loose: resize");
    EXPECT_EQ(loose.screenRect(), (Rect{1, 2, 5, 5}));
}

}  // namespace
