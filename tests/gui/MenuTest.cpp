// Menu bars, drop-down menus, mnemonics and keyboard menu navigation.

#include "GuiFixture.h"

using guitest::WmFixture;

namespace {

constexpr int KeyReturn = 40, KeyEscape = 41, KeyRight = 79, KeyLeft = 80, KeyDown = 81, KeyUp = 82;
constexpr int KeyAlt = 226;
constexpr int KeyE = 8, KeyF = 9, KeyO = 18, KeyS = 22, KeyX = 27;
constexpr int ModAlt = 0x0100;

class MenuTest : public WmFixture {
protected:
    MenuTest() {
        w = normal(100, 100, 300, 200);
        MenuItem disabled("&Disabled", [this] { chosen.push_back("disabled"); });
        disabled.enabled = false;
        MenuItem separator;
        separator.separator = true;
        w->style.menus = {
            MenuDef{"&File",
                    {MenuItem("&Open", [this] { chosen.push_back("open"); }), separator, disabled,
                     MenuItem("&Save", nullptr)}},
            MenuDef{"&Edit", {MenuItem("&Copy", [this] { chosen.push_back("copy"); })}},
        };
        w->onMenuCommand = [this](int menu, int item) {
            chosen.push_back("command " + std::to_string(menu) + "," + std::to_string(item));
        };
        w->onKeyDown = [this](int sc, int) { chosen.push_back("key " + std::to_string(sc)); };
    }
    // With the probe font the titles sit at x + 26 and x + 60, 32 wide; the
    // File drop-down's rows start at y + 18: Open, separator (7 rows),
    // Disabled, Save.
    void clickTitle(int menu) {
        wm.onMouseDown(w->rect.x + 30 + 34 * menu, w->rect.y + 5, 1);
        wm.onMouseUp(w->rect.x + 30 + 34 * menu, w->rect.y + 5, 1);
    }
    void clickRow(int y) {
        wm.onMouseDown(w->rect.x + 40, w->rect.y + y, 1);
        wm.onMouseUp(w->rect.x + 40, w->rect.y + y, 1);
    }
    int highlighted() { return wm.styleForDrawing(w).highlightedMenu; }

    Window* w = nullptr;
    std::vector<std::string> chosen;
};

TEST_F(MenuTest, MnemonicsAreScannedInPairs) {
    struct Case {
        const char* text;
        char mnemonic;
    } cases[] = {
        {"&File", 'f'}, {"E&xit", 'x'}, {"&&A", 0}, {"A&&B&c", 'c'}, {"&1st", 0},
        {"trailing&", 0}, {"&&", 0},    {"", 0},    {"&Q&uit", 'q'},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowManager::mnemonicOf(c.text), c.mnemonic) << c.text;
}

TEST_F(MenuTest, ClickingTitlesOpensClosesAndSwitches) {
    clickTitle(0);
    ASSERT_TRUE(wm.isMenuPopupVisible());
    EXPECT_EQ(wm.dropdownMenu, 0);
    EXPECT_EQ(highlighted(), 0);
    EXPECT_EQ(wm.menuPopup->rect.x, w->rect.x + 26);
    EXPECT_EQ(wm.menuPopup->rect.y, w->rect.y + 17);
    EXPECT_EQ(wm.menuPopup->rect.h, 57);

    clickTitle(0);  // the open menu's own title closes it for good
    EXPECT_FALSE(wm.isMenuPopupVisible());
    EXPECT_EQ(wm.lastClosedMenuWindow, nullptr);
    clickTitle(0);
    EXPECT_TRUE(wm.isMenuPopupVisible());
    clickTitle(1);  // another title switches at once
    EXPECT_TRUE(wm.isMenuPopupVisible());
    EXPECT_EQ(wm.dropdownMenu, 1);

    // Moving along the bar follows the pointer.
    wm.onMouseMove(w->rect.x + 30, w->rect.y + 5);
    EXPECT_EQ(wm.dropdownMenu, 0);
    // Hovering an item highlights it; leaving the popup removes the highlight.
    wm.onMouseMove(w->rect.x + 40, w->rect.y + 60);
    EXPECT_EQ(wm.dropdownItem, 3);
    wm.onMouseMove(w->rect.x + 250, w->rect.y + 150);
    EXPECT_EQ(wm.dropdownItem, -1);

    // A menu closed by the keyboard does not swallow the next click on it.
    key(KeyAlt);
    EXPECT_FALSE(wm.isMenuPopupVisible());
    clickTitle(0);
    EXPECT_TRUE(wm.isMenuPopupVisible());
}

TEST_F(MenuTest, ClickingItemsRunsActionsOrTheMenuCommand) {
    clickTitle(0);
    clickRow(20);  // Open
    EXPECT_FALSE(wm.isMenuPopupVisible());
    clickTitle(0);
    clickRow(45);  // Disabled: consumed, stays open
    EXPECT_TRUE(wm.isMenuPopupVisible());
    clickRow(36);  // separator: closes, chooses nothing
    EXPECT_FALSE(wm.isMenuPopupVisible());
    clickTitle(0);
    clickRow(60);  // Save has no action
    EXPECT_EQ(chosen, (std::vector<std::string>{"open", "command 0,3"}));
    // The window keeps working after the menu.
    EXPECT_EQ(wm.activeWindow, w);
}

TEST_F(MenuTest, AltAloneTogglesMenuBarMode) {
    key(KeyAlt);
    EXPECT_EQ(wm.menuBarWindow, w);
    EXPECT_EQ(highlighted(), 0);
    key(KeyRight);
    EXPECT_EQ(highlighted(), 1);
    key(KeyRight);
    EXPECT_EQ(highlighted(), 0);
    key(KeyLeft);
    EXPECT_EQ(highlighted(), 1);
    key(KeyAlt);
    EXPECT_EQ(wm.menuBarWindow, nullptr);
    EXPECT_EQ(highlighted(), -1);

    // Alt used with a key that matches no menu: the key reaches the window
    // and releasing Alt enters no mode.
    wm.onKeyDown(KeyAlt, 0);
    wm.onKeyDown(KeyX, ModAlt);
    wm.onKeyUp(KeyX, ModAlt);
    wm.onKeyUp(KeyAlt, 0);
    EXPECT_EQ(wm.menuBarWindow, nullptr);
    EXPECT_EQ(chosen, std::vector<std::string>{"key 27"});
}

TEST_F(MenuTest, AltLetterOpensTheMenuAndKeysNavigateIt) {
    wm.onKeyDown(KeyAlt, 0);
    wm.onKeyDown(KeyF, ModAlt);
    ASSERT_TRUE(wm.isMenuPopupVisible());
    EXPECT_EQ(wm.dropdownMenu, 0);
    EXPECT_EQ(wm.dropdownItem, 0);
    wm.onKeyUp(KeyF, ModAlt);
    wm.onKeyUp(KeyAlt, 0);  // Alt was used: the menu stays open
    EXPECT_TRUE(wm.isMenuPopupVisible());

    key(KeyDown);  // skips the separator and the disabled item
    EXPECT_EQ(wm.dropdownItem, 3);
    key(KeyDown);  // wraps to the first
    EXPECT_EQ(wm.dropdownItem, 0);
    key(KeyUp);
    EXPECT_EQ(wm.dropdownItem, 3);

    key(KeyRight);  // next menu, first item highlighted
    EXPECT_EQ(wm.dropdownMenu, 1);
    EXPECT_EQ(wm.dropdownItem, 0);
    key(KeyDown);  // its only selectable item stays
    EXPECT_EQ(wm.dropdownItem, 0);
    key(KeyLeft);
    EXPECT_EQ(wm.dropdownMenu, 0);

    key(KeyEscape);  // closes the drop-down, the bar stays in keyboard mode
    EXPECT_FALSE(wm.isMenuPopupVisible());
    EXPECT_EQ(wm.menuBarWindow, w);
    EXPECT_EQ(highlighted(), 0);
    key(KeyE);  // a title's letter opens that menu
    EXPECT_EQ(wm.dropdownMenu, 1);
    key(KeyLeft);
    key(KeyS);  // an item's letter chooses it
    EXPECT_FALSE(wm.isMenuPopupVisible());
    EXPECT_EQ(chosen, std::vector<std::string>{"command 0,3"});

    // Choosing ends keyboard menu mode: the next key reaches the window.
    EXPECT_EQ(wm.menuBarWindow, nullptr);
    key(KeyO);
    EXPECT_EQ(chosen, (std::vector<std::string>{"command 0,3", "key 18"}));
}

// A key's text follows the key: when the key worked a menu, or opened or
// focused another window, its letter is typed nowhere; the next key types.
TEST_F(MenuTest, AKeyThatWorksAMenuOrOpensAWindowTypesNothing) {
    std::vector<std::string> typed;
    w->onTextInput = [&](const char* t) { typed.push_back(t); };
    const auto stroke = [&](int scancode, int mod, const char* text) {
        wm.onKeyDown(scancode, mod);
        if (text) wm.onTextInput(text);
        wm.onKeyUp(scancode, mod);
    };
    wm.onKeyDown(KeyAlt, ModAlt);
    stroke(KeyF, ModAlt, "f");
    wm.onKeyUp(KeyAlt, 0);
    stroke(KeyO, 0, "o"); // the item's letter chooses it and the drop-down closes
    EXPECT_EQ(chosen, std::vector<std::string>{"open"});
    EXPECT_TRUE(typed.empty());

    guitest::FakeWidget* field = nullptr;
    w->onKeyDown = [&](int, int) {
        Window* opened = normal(300, 300, 200, 100);
        field = addFake(opened, "field", Rect{10, 10, 100, 20});
        field->focusable = true;
        opened->setFocus(field);
    };
    stroke(KeyX, 0, "x");
    ASSERT_NE(field, nullptr);
    stroke(KeyO, 0, "o");
    const auto textsOf = [&] {
        std::vector<std::string> texts;
        for (const std::string& line : log)
            if (line.find(": text ") != std::string::npos) texts.push_back(line);
        return texts;
    };
    EXPECT_EQ(textsOf(), std::vector<std::string>{"field: text o"});
    EXPECT_TRUE(typed.empty());
}

TEST_F(MenuTest, ReturnChoosesTheHighlightAndTextIsDroppedMeanwhile) {
    std::vector<std::string> typed;
    w->onTextInput = [&](const char* t) { typed.push_back(t); };
    key(KeyAlt);
    key(KeyReturn);
    ASSERT_TRUE(wm.isMenuPopupVisible());
    EXPECT_EQ(wm.dropdownItem, 0);
    wm.onTextInput("o");
    key(KeyReturn);
    EXPECT_EQ(chosen, std::vector<std::string>{"open"});
    EXPECT_TRUE(typed.empty());

    // A press anywhere ends keyboard mode.
    key(KeyAlt);
    ASSERT_EQ(wm.menuBarWindow, w);
    press(w, 100, 100);
    EXPECT_EQ(wm.menuBarWindow, nullptr);
}

TEST_F(MenuTest, FocusingAnotherWindowClosesTheDropDown) {
    clickTitle(0);
    Window* other = normal(500, 300, 200, 200);
    EXPECT_FALSE(wm.isMenuPopupVisible());
    EXPECT_EQ(wm.dropdownWindow, nullptr);
    EXPECT_EQ(wm.activeWindow, other);
}

}  // namespace
