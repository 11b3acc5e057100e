// Creation, stacking, focus, closing, input routing, dragging, resizing,
// minimise, maximise and placement memory of the window manager.

#include "GuiFixture.h"
#include "gui/MessageBox.h"

using guitest::FakeApp;
using guitest::FakeWidget;
using guitest::WmFixture;

namespace {

using WindowManagerTest = WmFixture;

TEST_F(WindowManagerTest, CascadePlacementFollowsTheStepAndItsLimits) {
    struct Case {
        int count, w, h;
        Rect expected;
    } cases[] = {
        {0, 300, 200, {10, 19, 300, 200}},
        {10, 300, 200, {10, 19, 300, 200}},  // the step repeats every ten windows
        {1, 769, 200, {10, 41, 769, 200}},   // 10 + 22 + 769 reaches 801
        {1, 768, 200, {32, 41, 768, 200}},   // right edge exactly at 800
        {1, 300, 560, {32, 19, 300, 560}},   // 19 + 22 + 560 exceeds 572
    };
    for (const Case& c : cases) {
        wm.cascadeCount = c.count;
        Window* w = wm.createWindow(nullptr, -1, -1, c.w, c.h);
        EXPECT_EQ(w->rect, c.expected) << "count " << c.count << " size " << c.w << "x" << c.h;
        EXPECT_EQ(wm.cascadeCount, c.count + 1);
    }
    // A coordinate that is given is kept.
    wm.cascadeCount = 3;
    EXPECT_EQ(wm.createWindow(nullptr, 200, -1, 100, 100)->rect, (Rect{200, 85, 100, 100}));
}

TEST_F(WindowManagerTest, CreationGivesIdsZLayersAndFocus) {
    Window* desktop = wm.createDesktopWindow(0, 0, 800, 600);
    Window* panel = wm.createPanelWindow(0, 572, 800, 28);
    EXPECT_FALSE(desktop->active);
    EXPECT_FALSE(panel->active);
    EXPECT_EQ(wm.activeWindow, nullptr);
    EXPECT_TRUE(desktop->style.frameless);
    EXPECT_FALSE(panel->style.showInTaskbar);

    Window* a = normal();
    EXPECT_EQ(a->id, 2);
    EXPECT_EQ(a->z, 3);
    EXPECT_TRUE(a->style.showInTaskbar);
    Window* b = normal();
    EXPECT_TRUE(b->active);
    EXPECT_FALSE(a->active);
    EXPECT_EQ(wm.activeWindow, b);

    wm.focusWindow(a);
    EXPECT_GT(a->z, b->z);
    EXPECT_EQ(a->id, 2);
    EXPECT_EQ(wm.windowAt(200, 200), a);

    wm.fullRedraw = false;
    Window* fs = wm.createFullscreenWindow();
    EXPECT_TRUE(wm.fullRedraw);
    EXPECT_FALSE(fs->active);
    EXPECT_EQ(wm.topFullscreenWindow(), fs);

    // Draw order: layer, then z.
    std::vector<Window*> order;
    for (int i : wm.drawOrder()) order.push_back(wm.windows[i].get());
    EXPECT_EQ(order, (std::vector<Window*>{desktop, b, a, panel, fs}));
}

TEST_F(WindowManagerTest, ClosingIsDeferredAndTellsTheOwnerOnDestruction) {
    FakeApp app;
    app.windowManager = &wm;
    Window* w = app.createWindow(100, 100, 300, 200);
    ASSERT_TRUE(w->active);
    wm.closeWindow(w);
    EXPECT_FALSE(w->visible);
    EXPECT_FALSE(w->style.showInTaskbar);
    EXPECT_EQ(wm.activeWindow, nullptr);
    EXPECT_EQ(wm.windows.size(), 1u);
    EXPECT_TRUE(app.closedWindows.empty());

    wm.closeWindow(w);  // queued twice: the second destruction finds nothing
    wm.destroyClosedWindows();
    EXPECT_TRUE(wm.windows.empty());
    EXPECT_EQ(app.closedWindows, std::vector<Window*>{w});
    EXPECT_TRUE(app.closed);  // its last window went and it has no tray entry
}

TEST_F(WindowManagerTest, DestroyingDrainsWindowsClosedByTheOwnersCallback) {
    FakeApp app;
    app.windowManager = &wm;
    Window* first = app.createWindow(100, 100, 300, 200);
    Window* second = app.createWindow(150, 150, 300, 200);
    Window* stray = normal();
    app.onClosed = [&](Window* gone) {
        if (gone == first) wm.closeWindow(stray);
    };
    wm.closeWindow(first);
    wm.destroyClosedWindows();
    ASSERT_EQ(wm.windows.size(), 1u);
    EXPECT_EQ(wm.windows[0].get(), second);
    EXPECT_TRUE(wm.closeQueue.empty());
}

TEST_F(WindowManagerTest, ClosingForgetsEveryReferenceToTheWindow) {
    // A held title button.
    Window* w = normal();
    wm.onMouseDown(w->rect.x + 8, w->rect.y + 30, 1);
    ASSERT_EQ(wm.pressedButtonWindow, w);
    wm.closeWindow(w);
    EXPECT_EQ(wm.pressedButtonWindow, nullptr);
    wm.destroyClosedWindows();
    wm.onMouseMove(10, 10);
    wm.onMouseUp(10, 10, 1);  // nothing left to act on

    // A caption drag, an edge resize and the caption double-click memory.
    w = normal();
    wm.onMouseDown(captionX(w), captionY(w), 1);
    ASSERT_EQ(wm.dragWindow, w);
    wm.closeWindow(w);
    EXPECT_EQ(wm.dragWindow, nullptr);
    wm.destroyClosedWindows();
    Window* next = normal();  // may reuse the address
    wm.onMouseUp(0, 0, 1);
    wm.onMouseDown(captionX(next), captionY(next), 1);
    EXPECT_FALSE(next->maximized);
    wm.onMouseUp(0, 0, 1);

    w = normal();
    wm.onMouseDown(w->rect.x + 22, w->rect.y + 100, 1);
    ASSERT_EQ(wm.resizeWindow, w);
    wm.closeWindow(w);
    EXPECT_EQ(wm.resizeWindow, nullptr);

    // An open drop-down, the last closed menu and keyboard menu mode.
    w = normal();
    w->style.menus = {MenuDef{"&File", {MenuItem("&Open", nullptr)}}};
    wm.openMenuDropdown(w, 0);
    wm.closeMenuDropdown();
    ASSERT_EQ(wm.lastClosedMenuWindow, w);
    wm.openMenuFromKeyboard(w, 0);
    ASSERT_EQ(wm.dropdownWindow, w);
    ASSERT_EQ(wm.menuBarWindow, w);
    wm.closeWindow(w);
    EXPECT_EQ(wm.dropdownWindow, nullptr);
    EXPECT_EQ(wm.lastClosedMenuWindow, nullptr);
    EXPECT_EQ(wm.menuBarWindow, nullptr);
    EXPECT_FALSE(wm.isMenuPopupVisible());

    // The desktop's press capture.
    Window* desk = wm.createDesktopWindow(0, 0, 800, 600);
    wm.onMouseDown(700, 500, 1);
    ASSERT_EQ(wm.desktopCapture, desk);
    wm.closeWindow(desk);
    EXPECT_EQ(wm.desktopCapture, nullptr);
    wm.destroyClosedWindows();
    wm.onMouseUp(700, 500, 1);
}

TEST_F(WindowManagerTest, CaptionDoubleClickMaximizesWithin499Ms) {
    Window* w = normal();
    wm.onMouseDown(captionX(w), captionY(w), 1);
    wm.onMouseUp(captionX(w), captionY(w), 1);
    now += 499;
    wm.onMouseDown(captionX(w), captionY(w), 1);
    EXPECT_TRUE(w->maximized);
    EXPECT_EQ(wm.dragWindow, nullptr);
    wm.onMouseUp(0, 0, 1);

    // On the maximized window a double click restores it.
    now += 1000;
    wm.onMouseDown(captionX(w), captionY(w), 1);
    wm.onMouseUp(captionX(w), captionY(w), 1);
    now += 100;
    wm.onMouseDown(captionX(w), captionY(w), 1);
    EXPECT_FALSE(w->maximized);
    EXPECT_EQ(wm.dragWindow, nullptr);
    wm.onMouseUp(0, 0, 1);

    now += 1000;
    wm.onMouseDown(captionX(w), captionY(w), 1);
    wm.onMouseUp(captionX(w), captionY(w), 1);
    now += 500;
    wm.onMouseDown(captionX(w), captionY(w), 1);
    EXPECT_FALSE(w->maximized);
    EXPECT_EQ(wm.dragWindow, w);
    wm.onMouseUp(0, 0, 1);
}

TEST_F(WindowManagerTest, TitleButtonsActOnlyWhenReleasedOverThem) {
    Window* w = normal();
    const int bx = w->rect.x + 8, by = w->rect.y + 30;  // close button
    wm.onMouseDown(bx, by, 1);
    EXPECT_EQ(wm.styleForDrawing(w).pressedButton, FrameHit::CloseButton);
    EXPECT_TRUE(wm.styleForDrawing(w).buttonPressed);
    EXPECT_EQ(w->style.pressedButton, 0);  // the window's own style keeps its default
    wm.onMouseMove(bx + 100, by);
    EXPECT_FALSE(wm.pressedButtonHot);
    wm.onMouseUp(bx + 100, by, 1);
    EXPECT_TRUE(w->visible);

    wm.onMouseDown(bx, by, 1);
    wm.onMouseMove(bx + 100, by);
    wm.onMouseMove(bx, by);
    wm.onMouseUp(bx, by, 1);
    EXPECT_FALSE(w->visible);

    Window* asks = normal();
    int requests = 0;
    asks->onCloseRequest = [&] { ++requests; };
    wm.onMouseDown(asks->rect.x + 8, asks->rect.y + 30, 1);
    wm.onMouseUp(asks->rect.x + 8, asks->rect.y + 30, 1);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(asks->visible);

    // Minimize and maximize buttons.
    wm.onMouseDown(asks->rect.x + 8, asks->rect.y + 62, 1);
    wm.onMouseUp(asks->rect.x + 8, asks->rect.y + 62, 1);
    EXPECT_TRUE(asks->maximized);
    wm.onMouseDown(asks->rect.x + 8, asks->rect.y + 46, 1);
    wm.onMouseUp(asks->rect.x + 8, asks->rect.y + 46, 1);
    EXPECT_TRUE(asks->minimized);
    EXPECT_FALSE(asks->visible);
}

TEST_F(WindowManagerTest, DraggingKeepsTheCaptionReachable) {
    Window* w = normal(100, 100, 300, 200);
    wm.onMouseDown(110, 200, 1);  // grab offset (10, 100)
    struct Case {
        int x, y;
        int left, top;
    } cases[] = {
        {210, 250, 200, 150}, {-1000, 200, -268, 100}, {2000, 200, 768, 100},
        {110, -500, 100, 14},  {110, 2000, 100, 540},
    };
    for (const Case& c : cases) {
        wm.onMouseMove(c.x, c.y);
        EXPECT_EQ(w->rect, (Rect{c.left, c.top, 300, 200})) << c.x << "," << c.y;
    }
    wm.onMouseUp(110, 2000, 1);
    EXPECT_EQ(wm.dragWindow, nullptr);

    // A maximized window is restored under the pointer at half its width.
    Window* m = normal(100, 100, 300, 200);
    wm.toggleMaximize(m);
    int resized = 0;
    m->onResize = [&](int cw, int ch) {
        ++resized;
        EXPECT_EQ(cw, 276);
        EXPECT_EQ(ch, 198);
    };
    wm.onMouseDown(10, 114, 1);
    wm.onMouseMove(400, 300);
    EXPECT_FALSE(m->maximized);
    EXPECT_EQ(m->rect, (Rect{250, 290, 300, 200}));
    EXPECT_EQ(resized, 1);
    wm.onMouseUp(400, 300, 1);
}

TEST_F(WindowManagerTest, EdgeResizeHonoursMinimumSizeAndWorkArea) {
    struct Case {
        Rect start;
        int px, py;  // press on the edge
        int mx, my;  // move to
        Rect expected;
    } cases[] = {
        // Left edge past the minimum width: the right edge stays.
        {{100, 100, 300, 200}, 122, 200, 372, 200, {300, 100, 100, 200}},
        // Top edge above the work area: stops at 14, the bottom stays.
        {{100, 100, 300, 200}, 200, 101, 200, 0, {100, 14, 300, 286}},
        // Bottom edge: stops at 568.
        {{100, 400, 300, 200}, 200, 598, 200, 599, {100, 400, 300, 168}},
        // ... but never below the minimum height.
        {{100, 530, 300, 60}, 200, 587, 200, 588, {100, 530, 300, 60}},
        // Bottom-right corner, growing.
        {{100, 100, 300, 200}, 398, 298, 448, 338, {100, 100, 350, 240}},
    };
    for (const Case& c : cases) {
        Window* w = normal(c.start.x, c.start.y, c.start.w, c.start.h);
        Rect got{};
        w->onResize = [&](int cw, int ch) { got = Rect{0, 0, cw, ch}; };
        wm.onMouseDown(c.px, c.py, 1);
        ASSERT_EQ(wm.resizeWindow, w) << c.px << "," << c.py;
        wm.onMouseMove(c.mx, c.my);
        EXPECT_EQ(w->rect, c.start);  // unchanged until the release
        EXPECT_EQ(wm.resizeRect, c.expected);
        wm.fullRedraw = false;
        wm.onMouseUp(c.mx, c.my, 1);
        EXPECT_EQ(w->rect, c.expected);
        EXPECT_EQ(got, (Rect{0, 0, c.expected.w - 24, c.expected.h - 2}));
        EXPECT_TRUE(wm.fullRedraw);
        EXPECT_EQ(wm.resizeWindow, nullptr);
        wm.closeWindow(w);
        wm.destroyClosedWindows();
    }
}

TEST_F(WindowManagerTest, DesktopAndPanelPressesRouteKeysAndFocus) {
    Window* desk = wm.createDesktopWindow(0, 0, 800, 600);
    Window* bar = wm.createPanelWindow(0, 572, 800, 28);
    std::vector<std::string> got;
    desk->onKeyDown = [&](int sc, int) { got.push_back("desk " + std::to_string(sc)); };
    desk->onMouseDown = [&](int x, int y, int) { got.push_back("desk down " + std::to_string(x) + "," + std::to_string(y)); };
    bar->onMouseDown = [&](int x, int y, int) { got.push_back("bar down " + std::to_string(x) + "," + std::to_string(y)); };
    Window* w = normal();
    w->onKeyDown = [&](int sc, int) { got.push_back("win " + std::to_string(sc)); };

    wm.onMouseDown(20, 580, 1);
    wm.onMouseUp(20, 580, 1);
    EXPECT_EQ(wm.activeWindow, w);  // the panel press leaves it active
    wm.onKeyDown(4, 0);
    wm.onMouseDown(700, 500, 1);
    EXPECT_EQ(wm.activeWindow, nullptr);
    EXPECT_FALSE(w->active);
    wm.onMouseUp(700, 500, 1);
    wm.onKeyDown(5, 0);
    EXPECT_EQ(got, (std::vector<std::string>{"bar down 20,8", "win 4", "desk down 700,500", "desk 5"}));
}

TEST_F(WindowManagerTest, FullscreenWindowTakesAllInputButWheelsSkipItsWidgets) {
    Window* w = normal();
    int windowKeys = 0;
    w->onKeyDown = [&](int, int) { ++windowKeys; };
    Window* fs = wm.createFullscreenWindow();
    FakeWidget* field = addFake(fs, "field", Rect{10, 10, 100, 20});
    field->focusable = true;
    int wheels = 0;
    fs->onMouseWheel = [&](int, int dy) { wheels += dy; };
    wm.onMouseDown(20, 15, 1);
    wm.onMouseUp(20, 15, 1);
    wm.onKeyDown(4, 0);
    wm.onTextInput("a");
    wm.onMouseWheel(20, 15, 0, 3);
    EXPECT_EQ(windowKeys, 0);
    EXPECT_EQ(wheels, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"field: down 10,5 b1", "field: gained", "field: up 10,5",
                                             "field: key 4", "field: text a"}));
}

// An error box raised above the screens takes the input as they do, and
// its close button closes it, on release over the button only.
TEST_F(WindowManagerTest, ABoxAboveTheScreensClosesFromItsCloseButton) {
    Window* screen = wm.createFullscreenWindow();
    int screenDowns = 0;
    screen->onMouseDown = [&](int, int, int) { ++screenDowns; };
    Window* box = showErrorOverScreens(wm, font, "Save", "The game could not be saved.");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(wm.topFullscreenWindow(), box);
    int cx = -1, cy = -1;
    for (int y = box->rect.y; y < box->rect.y + 30 && cx < 0; ++y)
        for (int x = box->rect.x; x < box->rect.x + box->rect.w; ++x)
            if (wm.hitTestAt(x, y) == FrameHit::CloseButton) {
                cx = x;
                cy = y;
                break;
            }
    ASSERT_GE(cx, 0) << "the box has a close button";

    wm.onMouseDown(cx, cy, 1);
    wm.onMouseMove(box->rect.x + box->rect.w / 2, box->rect.y + box->rect.h / 2);
    wm.onMouseUp(box->rect.x + box->rect.w / 2, box->rect.y + box->rect.h / 2, 1);
    EXPECT_TRUE(box->visible) << "released away from the button";

    wm.onMouseDown(cx, cy, 1);
    wm.onMouseUp(cx, cy, 1);
    EXPECT_FALSE(box->visible);
    EXPECT_EQ(wm.topFullscreenWindow(), screen);
    EXPECT_EQ(screenDowns, 0);
    wm.onMouseDown(cx, cy, 1);
    EXPECT_EQ(screenDowns, 1) << "the screen beneath takes the input again";
}

// Over the desktop the same box is a window among the others: the taskbar
// and the other windows answer while it is open, and a screen that comes
// later covers it as it covers them. One opened over a screen stands in
// front of the screens until the last of them closes, and is then a window
// among the others too.
TEST_F(WindowManagerTest, ABoxAboveTheScreensIsAWindowAmongTheOthersOverTheDesktop) {
    Window* bar = wm.createPanelWindow(0, 572, 800, 28);
    int barDowns = 0;
    bar->onMouseDown = [&](int, int, int) { ++barDowns; };
    Window* other = normal(400, 300, 300, 200);
    Window* box = showErrorOverScreens(wm, font, "Save", "The game could not be saved.");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->layer, WindowLayer::Normal);
    EXPECT_EQ(wm.topFullscreenWindow(), nullptr);
    wm.onMouseDown(20, 585, 1);
    wm.onMouseUp(20, 585, 1);
    EXPECT_EQ(barDowns, 1) << "the start button answers";
    wm.onMouseDown(550, 400, 1);
    wm.onMouseUp(550, 400, 1);
    EXPECT_EQ(wm.activeWindow, other);
    Window* down = wm.createFullscreenWindow();
    EXPECT_EQ(wm.topFullscreenWindow(), down);
    wm.closeWindow(down);
    wm.closeWindow(box);

    Window* title = wm.createFullscreenWindow();
    Window* told = showErrorOverScreens(wm, font, "Save", "The game could not be saved.");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(wm.topFullscreenWindow(), told);
    EXPECT_TRUE(wm.desktopHidden());
    Window* boot = wm.createFullscreenWindow();
    wm.closeWindow(title);
    EXPECT_EQ(told->layer, WindowLayer::Fullscreen) << "a screen is still shown";
    wm.closeWindow(boot);
    wm.destroyClosedWindows();
    EXPECT_EQ(told->layer, WindowLayer::Normal);
    EXPECT_EQ(wm.topFullscreenWindow(), nullptr);
    EXPECT_TRUE(told->visible);
    wm.onMouseDown(20, 585, 1);
    EXPECT_EQ(barDowns, 2);
}

TEST_F(WindowManagerTest, CursorAndHitTestFollowTheWindowUnderThePointer) {
    Window* w = normal(100, 100, 300, 200);
    EXPECT_EQ(wm.hitTestAt(399, 299), FrameHit::ResizeBottomRight);
    EXPECT_EQ(wm.hitTestAt(108, 130), FrameHit::CloseButton);
    EXPECT_EQ(wm.hitTestAt(50, 50), 0);
    // The caption column below the tab is outside the window's shape.
    Window* tall = normal(100, 50, 300, 400);
    EXPECT_EQ(wm.windowAt(105, 440), nullptr);
    wm.closeWindow(tall);

    FakeWidget* link = addFake(w, "link", Rect{0, 0, 50, 20});
    link->cursor = 2;
    EXPECT_EQ(wm.cursorAt(130, 105), 2);
    w->onCursor = [](int, int) { return 3; };
    EXPECT_EQ(wm.cursorAt(130, 105), 3);
    EXPECT_EQ(wm.cursorAt(399, 299), 0);  // a frame edge is no client point
}

TEST_F(WindowManagerTest, MinimizeActivatesTheTopVisibleWindowAndAnimatesToItsSlot) {
    Window* bar = wm.createPanelWindow(0, 572, 800, 28);
    Window* w = normal();
    wm.framebuffer = &fb;
    int presents = 0;
    wm.present = [&] { ++presents; };
    wm.nextZ = 10;
    Window* ten = normal();
    ASSERT_EQ(ten->id, 10);
    fb.clear(0xff000000);
    wm.fullRedraw = false;
    wm.minimizeWindow(ten);
    EXPECT_EQ(presents, 5);
    EXPECT_EQ(delays, (std::vector<std::uint32_t>(5, 20)));
    EXPECT_EQ(px(265, 576), rtheme.colors().selection);  // the last outline is the slot
    EXPECT_TRUE(wm.fullRedraw);
    EXPECT_TRUE(ten->minimized);
    EXPECT_FALSE(ten->visible);
    EXPECT_EQ(wm.activeWindow, w);

    wm.minimizeWithoutAnimation(w);
    EXPECT_EQ(wm.activeWindow, bar);  // even a panel
    EXPECT_TRUE(bar->active);

    wm.restoreWindow(ten);
    EXPECT_TRUE(ten->visible);
    EXPECT_FALSE(ten->minimized);
    EXPECT_EQ(wm.activeWindow, ten);
    EXPECT_GT(ten->z, bar->z);
}

TEST_F(WindowManagerTest, MaximizeOnlyResizableFramedWindowsWithoutAnimationWhenUnset) {
    Window* fixed = normal();
    fixed->style.resizable = false;
    wm.toggleMaximize(fixed);
    EXPECT_FALSE(fixed->maximized);
    Window* panel = wm.createPanelWindow(0, 0, 100, 100);
    wm.toggleMaximize(panel);
    EXPECT_FALSE(panel->maximized);

    Window* w = normal(100, 100, 300, 200);
    wm.fullRedraw = false;
    wm.toggleMaximize(w);
    EXPECT_TRUE(w->maximized);
    EXPECT_EQ(w->rect, (Rect{0, 14, 800, 558}));
    EXPECT_EQ(w->restoreRect, (Rect{100, 100, 300, 200}));
    EXPECT_FALSE(wm.fullRedraw);  // no framebuffer, no animation
    wm.toggleMaximize(w);
    EXPECT_EQ(w->rect, (Rect{100, 100, 300, 200}));
}

TEST_F(WindowManagerTest, PlacementMemoryRestoresGeometryByKey) {
    Window* w = normal(100, 100, 300, 200);
    wm.restorePlacement(w, "EDIT:/notes.txt");
    EXPECT_EQ(w->placementKey, "EDIT:/notes.txt");
    EXPECT_EQ(w->rect, (Rect{100, 100, 300, 200}));  // no entry yet
    wm.toggleMaximize(w);
    wm.closeWindow(w);
    const WindowPlacement& p = wm.placements.at("EDIT:/notes.txt");
    EXPECT_EQ(p.rect, (Rect{100, 100, 300, 200}));
    EXPECT_TRUE(p.maximized);

    Window* again = normal(10, 10, 50, 50);
    Rect resized{};
    again->onResize = [&](int cw, int ch) { resized = Rect{0, 0, cw, ch}; };
    wm.restorePlacement(again, "EDIT:/notes.txt");
    EXPECT_TRUE(again->maximized);
    EXPECT_EQ(again->rect, (Rect{0, 14, 800, 558}));
    EXPECT_EQ(resized, (Rect{0, 0, 776, 556}));
    wm.toggleMaximize(again);
    EXPECT_EQ(again->rect, (Rect{100, 100, 300, 200}));

    Window* calc = normal(120, 40, 400, 300);
    wm.restorePlacement(calc, "CALC");
    wm.closeWindow(calc);
    Window* calc2 = normal(5, 5, 400, 300);
    wm.restorePlacement(calc2, "CALC");
    EXPECT_EQ(calc2->rect, (Rect{120, 40, 400, 300}));
    EXPECT_FALSE(calc2->maximized);
}

TEST_F(WindowManagerTest, TextAndWheelWhileADropDownIsOpen) {
    Window* below = normal(400, 300, 300, 200);
    Window* w = normal(100, 100, 300, 200);
    w->style.menus = {MenuDef{"&File", {MenuItem("&Open", nullptr)}}};
    std::vector<std::string> got;
    w->onTextInput = [&](const char* t) { got.push_back(std::string("text ") + t); };
    w->onMouseWheel = [&](int, int dy) { got.push_back("wheel " + std::to_string(dy)); };
    below->onMouseWheel = [&](int, int) { got.push_back("below wheel"); };
    wm.openMenuDropdown(w, 0);
    wm.onTextInput("x");
    wm.onMouseWheel(500, 400, 0, -1);
    wm.closeMenuDropdown();
    wm.onTextInput("y");
    wm.onMouseWheel(500, 400, 0, 1);
    EXPECT_EQ(got, (std::vector<std::string>{"wheel -1", "text y", "below wheel"}));
}

TEST_F(WindowManagerTest, PopupPressesComeFirstAndAPressOutsideDismissesThem) {
    Window* w = normal();
    std::vector<std::string> got;
    w->onMouseDown = [&](int, int, int) { got.push_back("window"); };
    Window* pop = wm.createPanelWindow(150, 150, 50, 50);
    pop->popup = true;
    pop->onPopupClick = [&](int x, int y, int) {
        got.push_back("popup " + std::to_string(x) + "," + std::to_string(y));
        return x < 25;
    };
    pop->onPopupDismissed = [&] { got.push_back("dismissed"); };
    wm.onMouseDown(160, 160, 1);  // consumed
    EXPECT_TRUE(pop->visible);
    wm.onMouseDown(190, 160, 1);  // declined: every popup hides, the press goes on
    EXPECT_FALSE(pop->visible);
    EXPECT_EQ(got, (std::vector<std::string>{"popup 10,10", "popup 40,10", "dismissed", "window"}));
}

}  // namespace
