// The start menu: geometry, submenus opened by hover and click, choosing
// leaves, closing through the popup rule, and painting.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/StartMenu.h"
#include "support/DrawFixture.h"

namespace {

MenuItem separator() {
    MenuItem s;
    s.separator = true;
    return s;
}

class StartMenuTest : public drawtest::DrawFixture {
protected:
    StartMenuTest() {
        resources.regularFont = &font;
        resources.boldFont = &boldFont;
    }

    // The shell's list: six applications, a separator and SHUT DOWN.
    std::vector<MenuItem> systemList() {
        std::vector<MenuItem> items;
        for (const char* label : {"MAIL", "DAVAZED", "TERMINAL", "EDIT", "CALC", "VIRADO"})
            items.emplace_back(label, [this, label] { chosen.push_back(label); });
        items.push_back(separator());
        items.emplace_back("SHUT DOWN", [this] { chosen.push_back("SHUT DOWN"); });
        return items;
    }
    // A tree: "Games" with two entries (one of them a submenu), a plain
    // entry, and ten entries under "Long" at the bottom.
    std::vector<MenuItem> tree() {
        std::vector<MenuItem> items;
        MenuItem games("Games", nullptr);
        games.children.emplace_back("Solitaire", [this] { chosen.push_back("Solitaire"); });
        MenuItem more("More", nullptr);
        more.children.emplace_back("Chess", [this] { chosen.push_back("Chess"); });
        games.children.push_back(more);
        items.push_back(games);
        items.emplace_back("Plain", [this] { chosen.push_back("Plain"); });
        items.push_back(separator());
        MenuItem longOne("Long", nullptr);
        for (int i = 0; i < 10; ++i) longOne.children.emplace_back("x" + std::to_string(i), nullptr);
        items.push_back(longOne);
        return items;
    }
    void build(std::vector<MenuItem> items) { menu = std::make_unique<StartMenu>(wm, resources, std::move(items)); }
    void press(int x, int y) {
        wm.onMouseDown(x, y, 1);
        wm.onMouseUp(x, y, 1);
    }
    bool shown(int submenu) { return menu->subMenus()[submenu].overlay->visible; }

    std::vector<std::string> chosen;
    WindowManager wm{boldFont, font, resources, theme};
    std::unique_ptr<StartMenu> menu;
};

TEST_F(StartMenuTest, SystemListGeometry) {
    build(systemList());
    EXPECT_EQ(menu->menuHeight(), 239);
    EXPECT_EQ(menu->mainOverlay()->rect, (Rect{2, 336, 145, 239}));
    EXPECT_EQ(menu->itemRect(0), (Rect{5, 339, 142, 32}));
    EXPECT_EQ(menu->itemRect(6).h, 9);
    EXPECT_EQ(menu->itemRect(7), (Rect{5, 540, 142, 32}));
    EXPECT_TRUE(menu->mainOverlay()->popup);
    EXPECT_FALSE(menu->mainOverlay()->visible);

    std::vector<MenuItem> none;
    build(none);
    EXPECT_EQ(menu->menuTop(), 569);
}

TEST_F(StartMenuTest, ChoosingALeafRunsItThenCloses) {
    build(systemList());
    menu->open();
    ASSERT_TRUE(menu->mainOverlay()->visible);
    press(146, 540 + 5); // the right-most column of the row still counts
    EXPECT_EQ(chosen, std::vector<std::string>{"SHUT DOWN"});
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(menu->mainOverlay()->visible);

    menu->open();
    press(50, 540 - 5); // the separator: swallowed, the menu stays
    EXPECT_TRUE(menu->isOpen());
    press(400, 300); // outside: the popup rule closes it
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(chosen.size(), 1u);

    press(50, 350); // closed: nothing
    EXPECT_EQ(chosen.size(), 1u);
    menu->toggle();
    EXPECT_TRUE(menu->isOpen());
    menu->toggle();
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(StartMenuTest, SubmenusFollowThePointer) {
    build(tree());
    ASSERT_EQ(menu->subMenus().size(), 3u); // Games, More, Long
    const Rect games = menu->itemRect(0), plain = menu->itemRect(1), sep = menu->itemRect(2);
    EXPECT_EQ(menu->subMenus()[0].x, 146);
    EXPECT_EQ(menu->subMenus()[0].y, games.y - 3);
    EXPECT_EQ(menu->subMenus()[1].x, 146 + 159);
    EXPECT_EQ(menu->subMenus()[2].y, 572 - menu->subMenus()[2].height); // moved up
    EXPECT_EQ(menu->subMenus()[2].height, 226);

    menu->open();
    wm.onMouseMove(games.x + 10, games.y + 10);
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(menu->hoveredItem(), 0);
    wm.onMouseMove(sep.x + 10, sep.y + 4); // a separator keeps it
    EXPECT_TRUE(shown(0));
    wm.onMouseMove(plain.x + 10, plain.y + 10); // a plain row closes it
    EXPECT_FALSE(shown(0));

    press(games.x + 10, games.y + 10);
    EXPECT_TRUE(shown(0));
    press(games.x + 10, games.y + 10); // a second click folds it
    EXPECT_FALSE(shown(0));
    wm.onMouseMove(games.x + 10, games.y + 11);
    EXPECT_TRUE(shown(0));

    const Rect more = menu->subItemRect(0, 1);
    wm.onMouseMove(more.x + 10, more.y + 5);
    EXPECT_TRUE(shown(1));
    const Rect chess = menu->subItemRect(1, 0);
    press(chess.x + 10, chess.y + 5);
    EXPECT_EQ(chosen, std::vector<std::string>{"Chess"});
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_EQ(menu->openSubMenuItem(), -1);
}

TEST_F(StartMenuTest, EveryLeafRunsDisabledOrNot) {
    std::vector<MenuItem> items;
    items.emplace_back("Off", [this] { chosen.push_back("Off"); });
    items.back().enabled = false;
    items.emplace_back("Empty", nullptr);
    build(std::move(items));
    menu->open();
    press(20, menu->itemRect(0).y + 5);
    EXPECT_EQ(chosen, std::vector<std::string>{"Off"});
    menu->open();
    press(20, menu->itemRect(1).y + 5);
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(StartMenuTest, PaintsRowsHoverAndTheSubmenuArrow) {
    build(tree());
    menu->open();
    const Rect plain = menu->itemRect(1);
    wm.onMouseMove(plain.x + 10, plain.y + 10);
    wm.invalidateAll();
    wm.render(fb);
    const ThemeColors& c = theme.colors();
    EXPECT_EQ(px(plain.x + 100, plain.y + 2), c.selection);       // hovered row
    EXPECT_EQ(px(plain.x + 100, plain.y - 2), c.face);            // the row above
    const Rect games = menu->itemRect(0);
    const int x1 = 2 + 141, mid = games.y + 16;
    EXPECT_EQ(px(x1 - 8, mid), c.buttonText);                     // arrow: 4 px on the middle row
    EXPECT_EQ(px(x1 - 5, mid), c.buttonText);
    EXPECT_EQ(px(x1 - 4, mid), c.face);
    EXPECT_EQ(px(x1 - 8, mid - 3), c.buttonText);                 // 1 px on the outer rows
    EXPECT_EQ(px(x1 - 7, mid - 3), c.face);
}

} // namespace
