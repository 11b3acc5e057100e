// The system tray's entries, layout, clicks and frame animation.

#include <gtest/gtest.h>

#include "core/Font.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/SystemTray.h"

namespace {

class SystemTrayTest : public ::testing::Test {
protected:
    Font bold, regular;
    ResourceManager resources;
    KorvelTheme theme;
    WindowManager wm{bold, regular, resources, theme};
    bool fontSet = [this] {
        resources.regularFont = &regular;
        return true;
    }();
    SystemTray tray{wm, resources};

    // The tray's popup menu window (the one popup panel the tray made).
    Window* menuWindow() {
        for (auto& w : wm.windows)
            if (w->popup) return w.get();
        return nullptr;
    }
};

TEST_F(SystemTrayTest, IdsGrowAndWidthFollowsTheEntries) {
    EXPECT_EQ(tray.width(), 0);
    EXPECT_FALSE(tray.handleClick(0, 0, 1, 0, 0, 20));
    const int a = tray.addEntry(-1, "a");
    const int b = tray.addEntry(-1, "b");
    const int c = tray.addEntry(-1, "c");
    EXPECT_EQ(tray.width(), 52);
    tray.removeEntry(b);
    EXPECT_NE(tray.findEntry(a), nullptr);
    EXPECT_NE(tray.findEntry(c), nullptr);
    EXPECT_EQ(tray.findEntry(b), nullptr);
    EXPECT_EQ(tray.addEntry(-1, "d"), 3);
    tray.removeEntry(99);  // unknown ids are ignored
    EXPECT_EQ(tray.width(), 52);
}

TEST_F(SystemTrayTest, ClicksHitIconsNotGaps) {
    std::vector<int> clicked;
    const int a = tray.addEntry(-1, "a");
    const int b = tray.addEntry(-1, "b");
    tray.setOnClick(a, [&] { clicked.push_back(0); });
    tray.setMenu(a, {SystemTray::TrayMenuItem{"Open", false, true, nullptr}});
    tray.setOnClick(b, [&] { clicked.push_back(1); });
    const int x = 700, top = 574, bottom = 597;
    EXPECT_TRUE(tray.handleClick(x + 15, 580, 1, x, top, bottom));
    EXPECT_FALSE(tray.handleClick(x + 16, 580, 1, x, top, bottom));  // the gap
    EXPECT_TRUE(tray.handleClick(x + 18, 580, 1, x, top, bottom));
    EXPECT_FALSE(tray.handleClick(x + 34, 580, 1, x, top, bottom));  // beyond the width
    EXPECT_FALSE(tray.handleClick(x + 5, 598, 1, x, top, bottom));
    EXPECT_TRUE(tray.handleClick(x + 5, 580, 3, x, top, bottom));  // right button: no action
    EXPECT_EQ(clicked, (std::vector<int>{0, 1}));
}

TEST_F(SystemTrayTest, AnEntryWithoutAnActionOpensItsMenuUpwards) {
    const int a = tray.addEntry(-1, "a");
    int chosen = 0;
    tray.setMenu(a, {SystemTray::TrayMenuItem{"&Open", false, true, [&] { ++chosen; }},
                     SystemTray::TrayMenuItem{"", true, false, nullptr},
                     SystemTray::TrayMenuItem{"E&xit", false, false, nullptr}});
    ASSERT_NE(menuWindow(), nullptr);
    EXPECT_TRUE(tray.handleClick(705, 580, 1, 700, 574, 597));
    Window* m = menuWindow();
    ASSERT_TRUE(m->visible);
    // Two items and a separator: 2 + 16 + 7 + 16 = 41 rows above the box.
    EXPECT_EQ(m->rect, (Rect{700, 574 - 41, 100, 41}));
    wm.onMouseDown(710, 574 - 41 + 5, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(m->visible);

    // A box near the top of the screen opens it at y 0.
    EXPECT_TRUE(tray.handleClick(705, 20, 3, 700, 10, 30));
    EXPECT_EQ(menuWindow()->rect.y, 0);
}

TEST_F(SystemTrayTest, AnimationAdvancesOneFramePerIntervalAtMost) {
    const int id = tray.addEntry(5, "anim");
    tray.setAnimation(id, {}, 500);
    EXPECT_FALSE(tray.isAnimating());
    EXPECT_EQ(tray.findEntry(id)->icon, 5);
    tray.setAnimation(id, {10, 11, 12}, 500);
    EXPECT_TRUE(tray.isAnimating());
    EXPECT_EQ(tray.findEntry(id)->icon, 10);
    tray.animate(1000);  // starts the clock
    tray.animate(1400);
    EXPECT_EQ(tray.findEntry(id)->icon, 10);
    tray.animate(1500);
    EXPECT_EQ(tray.findEntry(id)->icon, 11);
    tray.animate(9000);  // a long pause moves one frame only
    EXPECT_EQ(tray.findEntry(id)->icon, 12);
    tray.stopAnimation(id);
    tray.animate(20000);
    EXPECT_EQ(tray.findEntry(id)->icon, 12);
    tray.setIcon(id, 4);
    EXPECT_EQ(tray.findEntry(id)->icon, 4);
}

}  // namespace
