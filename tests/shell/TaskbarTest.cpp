// The taskbar: layout, the start button and its hint, window buttons,
// repaint economy, the balloon, and cutting texts by whole characters.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/StartMenu.h"
#include "shell/Taskbar.h"
#include "state/Registry.h"
#include "state/StoreTestSupport.h"
#include "support/DrawFixture.h"

namespace {

class TaskbarTest : public drawtest::DrawFixture {
protected:
    TaskbarTest() {
        TickSource::set([this] { return now; }, [this](std::uint32_t ms) { now += ms; });
        resources.regularFont = &font;
        resources.boldFont = &boldFont;
        registry.database = &save.db;
        std::vector<MenuItem> items;
        items.emplace_back("ONE", [this] { ++chosen; });
        menu = std::make_unique<StartMenu>(wm, resources, std::move(items));
        bar = std::make_unique<Taskbar>(wm, resources, *menu, registry);
    }
    ~TaskbarTest() override {
        bar.reset();
        menu.reset();
        TickSource::reset();
    }

    Window* normal(const std::string& title) {
        Window* w = wm.createWindow(nullptr, 100, 100, 200, 150);
        w->style.title = title;
        return w;
    }
    // Screen x of the middle of window button i (of n listed).
    int buttonX(int i, int n) { return 65 + i * (bar->windowButtonWidth(n) + 4) + 10; }
    void press(int x, int y) {
        wm.onMouseDown(x, y, 1);
        wm.onMouseUp(x, y, 1);
    }
    bool barDirty() {
        std::vector<Rect> rects;
        bar->window()->takeDirtyRects(rects);
        return !rects.empty();
    }
    void paint() {
        wm.invalidateAll();
        wm.render(fb);
    }

    std::uint32_t now = 50000;
    int chosen = 0;
    FreshSave save;
    Registry registry;
    WindowManager wm{boldFont, font, resources, theme};
    std::unique_ptr<StartMenu> menu;
    std::unique_ptr<Taskbar> bar;
};

TEST_F(TaskbarTest, WindowButtonWidthsAndLimits) {
    EXPECT_EQ(bar->windowButtonWidth(0), 80);
    EXPECT_EQ(bar->windowButtonWidth(1), 80);
    EXPECT_EQ(bar->windowButtonWidth(10), 69);
    EXPECT_EQ(bar->windowButtonWidth(27), 24);
    EXPECT_EQ(bar->windowButtonsEnd(), 795);
    bar->tray.addEntry(-1, "a");
    bar->tray.addEntry(-1, "b");
    EXPECT_EQ(bar->windowButtonsEnd(), 754);
    EXPECT_EQ(bar->windowButtonWidth(10), (689 - 40 + 4) / 10);
    EXPECT_EQ(bar->window()->rect, (Rect{0, 572, 800, 28}));
    EXPECT_EQ(bar->window()->z, -1000);
}

TEST_F(TaskbarTest, StartButtonOpensAndClosesTheMenu) {
    bar->flashStart();
    EXPECT_TRUE(bar->hintActive);
    press(20, 585);
    EXPECT_TRUE(menu->isOpen());
    EXPECT_FALSE(bar->hintActive);
    EXPECT_TRUE(bar->startEverOpened);
    EXPECT_EQ(registry.getInt("Taskbar", "StartEverOpened", 0), 1);
    bar->update(0.f);
    press(20, 585); // the popup rule closes it; the press does not reopen it
    EXPECT_FALSE(menu->isOpen());
    bar->update(0.f);
    bar->flashStart(); // refused once the menu was opened
    EXPECT_FALSE(bar->hintActive);
}

TEST_F(TaskbarTest, HintKeepsBlinkingUntilStopped) {
    bar->flashStart();
    bar->markStartOpened();
    EXPECT_TRUE(bar->hintActive);
    paint();
    EXPECT_EQ(px(10, 580), theme.colors().selection); // first half second lit
    now += 500;
    paint();
    EXPECT_NE(px(10, 580), theme.colors().selection);
    bar->stopFlashStart();
    EXPECT_FALSE(bar->hintActive);
}

TEST_F(TaskbarTest, WindowButtonsMinimiseRestoreAndRaise) {
    Window* a = normal("Alpha");
    Window* b = normal("Beta");
    ASSERT_TRUE(b->active);
    press(buttonX(1, 2), 585);
    EXPECT_TRUE(b->minimized);
    press(buttonX(1, 2), 585);
    EXPECT_FALSE(b->minimized);
    EXPECT_TRUE(b->active);
    press(buttonX(0, 2), 585);
    EXPECT_TRUE(a->active);
    press(100 + 2 * 84 + 20, 585); // right of the last button
    EXPECT_TRUE(a->active);
    bool startHit = true;
    EXPECT_EQ(bar->hitTest(buttonX(0, 2), 571, 1, startHit, wm), nullptr);
    EXPECT_FALSE(startHit);
}

TEST_F(TaskbarTest, RepaintsOnlyWhenWhatItShowsChanges) {
    Window* a = normal("Alpha");
    bar->update(0.f);
    barDirty();
    bar->update(0.f);
    EXPECT_FALSE(barDirty());
    a->style.title = "Gamma";
    bar->update(0.f);
    EXPECT_TRUE(barDirty());
    bar->tray.addEntry(-1, "t");
    bar->update(0.f);
    EXPECT_TRUE(barDirty());
    menu->open();
    bar->update(0.f);
    EXPECT_TRUE(barDirty());
    bar->update(0.f);
    EXPECT_FALSE(barDirty());
}

TEST_F(TaskbarTest, FlashingStopsOnceTheWindowIsActive) {
    Window* a = normal("Alpha");
    normal("Beta");
    a->setFlashing(true);
    paint();
    EXPECT_TRUE(a->flashing); // inactive: it blinks
    EXPECT_EQ(px(65 + 4, 585), theme.colors().selection);
    wm.focusWindow(a);
    paint();
    EXPECT_FALSE(a->flashing);
}

TEST_F(TaskbarTest, LabelsAreCutByWholeCharacters) {
    // Probe font: 5 px a character; a 40-px limit keeps 8 characters.
    EXPECT_EQ(Taskbar::fitLabel(font, "abcdefghij", 40), "abcdefgh");
    EXPECT_EQ(Taskbar::fitLabel(font, "abcdefg\xc3\xa9xyz", 40), "abcdefg\xc3\xa9");
    EXPECT_EQ(Taskbar::fitLabel(font, "abcdefgh\xe2\x82\xac", 40), "abcdefgh");
    EXPECT_EQ(Taskbar::fitLabel(font, "", 40), "");
    EXPECT_EQ(Taskbar::fitLabel(font, "abc", 2), "");
}

TEST_F(TaskbarTest, BalloonTextWrapsAtSpacesAndWholeCharacters) {
    const auto lines = Taskbar::wrapBalloonText(font, "aaaa bbbb cc", 40);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "aaaa ");
    EXPECT_EQ(lines[1], "bbbb cc");
    // No space to break at: as many whole characters as fit.
    const auto cut = Taskbar::wrapBalloonText(font, "\xc3\xa9\xc3\xa9\xc3\xa9", 10);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], "\xc3\xa9\xc3\xa9");
    EXPECT_EQ(cut[1], "\xc3\xa9");
    // Narrower than one character: one character a line.
    EXPECT_EQ(Taskbar::wrapBalloonText(font, "ab", 1).size(), 2u);
    EXPECT_EQ(Taskbar::wrapBalloonText(font, "a b c d", 0, 2).size(), 2u);
}

TEST_F(TaskbarTest, BalloonSizeTimeoutAndClick) {
    const std::string text(60, 'x'); // 300 px
    bar->showBalloon("Hi", text, 10000);
    Window* b = bar->balloonWindow();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rect.w, 260);
    EXPECT_EQ(b->rect.x, 537);
    EXPECT_EQ(b->rect.h, 8 + 2 * 8 + 26);
    EXPECT_EQ(b->rect.y, 572 - b->rect.h);
    paint();
    const int t = 260 - 19;
    EXPECT_EQ(px(537 + t, b->rect.y + b->rect.h - 1), 0xff000000u); // the tail's tip
    EXPECT_EQ(px(537 + 100, b->rect.y + 3), 0xffe1ffffu);
    now += 9999;
    bar->update(0.f);
    EXPECT_TRUE(bar->balloonVisible);
    now += 1;
    bar->update(0.f);
    EXPECT_FALSE(bar->balloonVisible);
    EXPECT_FALSE(b->visible);

    bar->showBalloon("NightOwl", "Sleep.", 0);
    now += 100000;
    bar->update(0.f);
    EXPECT_TRUE(bar->balloonVisible);
    press(b->rect.x + 20, b->rect.y + 10);
    EXPECT_FALSE(bar->balloonVisible);
    EXPECT_EQ(bar->balloonText, "Sleep.");
}

TEST_F(TaskbarTest, ClockTextFollowsTheSetting) {
    char buf[16];
    EXPECT_EQ(bar->clockText(buf, sizeof buf), 5);
    EXPECT_EQ(bar->clockWidth(), 25);
    registry.setInt("Taskbar", "Clock24Hour", 0);
    Taskbar twelve(wm, resources, *menu, registry);
    EXPECT_FALSE(twelve.clock24Hour());
    EXPECT_EQ(twelve.clockText(buf, sizeof buf), 8);
    const std::string suffix(buf + 6);
    EXPECT_TRUE(suffix == "AM" || suffix == "PM") << buf;
    EXPECT_TRUE(bar->hasStartIcon());
}

} // namespace
