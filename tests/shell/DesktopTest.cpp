// The desktop: icons of the file tree's root and their stored positions,
// the pointer and keys, the context menu's file operations and the backdrop.

#include <gtest/gtest.h>

#include <set>

#include "gui/AppManager.h"
#include "gui/ContextMenu.h"
#include "shell/DesktopFixture.h"

namespace {

using desktoptest::DesktopFixture;

class DesktopTest : public DesktopFixture {};

TEST_F(DesktopTest, RootEntriesArePlacedInColumnsOfSeven) {
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) vfs().writeFile(name, "x");
    vfs().create("box", VirtualFS::Folder);
    const auto& items = view().items;
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(std::make_pair(items[0].x, items[0].y), std::make_pair(8, 8));
    EXPECT_EQ(std::make_pair(items[1].x, items[1].y), std::make_pair(8, 88));
    EXPECT_EQ(std::make_pair(items[2].x, items[2].y), std::make_pair(8, 168));
    EXPECT_EQ(std::make_pair(items[7].x, items[7].y), std::make_pair(98, 8));
    EXPECT_EQ(items[0].icon, desktop().documentIconId());
    EXPECT_EQ(items[8].icon, desktop().folderIconId());
    EXPECT_EQ(view().bounds, (Rect{0, 14, 800, 558}));
    // The seventh cell reaches past the view's bottom; the desktop does not scroll.
    EXPECT_FALSE(view().needsVerticalScroll());
    view().onMouseWheel(0, -3);
    EXPECT_EQ(view().vScroll.position, 0);
}

TEST_F(DesktopTest, StoredPositionsAreReadLikeIntegers) {
    struct Case {
        const char* stored;
        int x, y; // -1: placed automatically at (8, 8)
    } cases[] = {
        {"300,200", 300, 200}, {"40,12px", 40, 12}, {"  5, -6", 5, -6}, {"12,px", -1, -1},
        {"abc,5", -1, -1},     {"7", -1, -1},       {"99999999999,1", -1, -1}, {"", -1, -1},
    };
    for (const Case& c : cases) {
        shell->registry.set(Desktop::PositionSection, "pos_f", c.stored);
        vfs().remove("f");
        vfs().writeFile("f", "");
        const auto& it = view().items.at(0);
        if (c.x < 0)
            EXPECT_EQ(std::make_pair(it.x, it.y), std::make_pair(8, 8)) << c.stored;
        else
            EXPECT_EQ(std::make_pair(it.x, it.y), std::make_pair(c.x, c.y)) << c.stored;
    }
}

TEST_F(DesktopTest, DraggingAnIconStoresEveryPosition) {
    vfs().writeFile("a", "");
    vfs().writeFile("b", "");
    drag(iconX("b"), iconY("b"), 400, 300);
    EXPECT_EQ(position("a"), "8,8");
    EXPECT_EQ(position("b"), std::to_string(400 - 45) + "," + std::to_string(300 - 18 - 14));
    // A refresh keeps them, and so does a new desktop over the same save.
    vfs().writeFile("c", "");
    EXPECT_EQ(view().items[icon("b")].x, 355);
}

TEST_F(DesktopTest, RenamesAndMovesCarryOrClearTheStoredPosition) {
    vfs().create("box", VirtualFS::Folder);
    vfs().writeFile("box/inner", "");
    vfs().writeFile("note", "");
    shell->registry.set(Desktop::PositionSection, "pos_note", "300,100");
    shell->registry.set(Desktop::PositionSection, "pos_inner", "200,200");

    ASSERT_TRUE(vfs().rename("note", "memo"));
    EXPECT_EQ(position("memo"), "300,100");
    EXPECT_EQ(position("note"), "");

    // Inside a folder nothing on the desktop is touched.
    ASSERT_TRUE(vfs().rename("box/inner", "note2"));
    ASSERT_TRUE(vfs().rename("box/note2", "inner"));
    EXPECT_EQ(position("inner"), "200,200");

    // Into a folder: the name's position goes.
    EXPECT_EQ(vfs().move("memo", "box"), "box/memo");
    EXPECT_EQ(position("memo"), "");
}

TEST_F(DesktopTest, RightPressSelectsOpensTheMenuAndNeverDrags) {
    vfs().writeFile("a", "");
    vfs().writeFile("b", "");
    const int x = iconX("a"), y = iconY("a");
    wm->onMouseDown(x, y, 3);
    wm->onMouseMove(x + 100, y + 100);
    wm->onMouseMove(x + 200, y + 200);
    wm->onMouseUp(x + 200, y + 200, 3);
    EXPECT_EQ(view().items[icon("a")].x, 8);
    EXPECT_EQ(position("a"), "");
    EXPECT_EQ(view().focusItem, icon("a"));
    ContextMenu& m = desktop().contextMenu();
    ASSERT_TRUE(m.shown);
    ASSERT_EQ(m.items.size(), 7u);
    EXPECT_EQ(m.items[0].label, "Open");
    EXPECT_TRUE(m.items[0].bold);

    // Empty space after a selection: the selection goes, the other menu shows.
    click(600, 400);
    click(600, 400, 3);
    EXPECT_TRUE(view().selection.empty());
    ASSERT_EQ(m.items.size(), 6u);
    EXPECT_EQ(m.items[0].label, "New Folder");
    EXPECT_EQ(m.items[3].label, "Paste");
    EXPECT_FALSE(m.items[3].action); // empty clipboard: the entry only closes the menu
}

TEST_F(DesktopTest, CopyAndPasteMakeNumberedCopies) {
    vfs().writeFile("report.txt", "data");
    vfs().setDate("report.txt", "1999-11-08");
    vfs().writeFile(".profile", "p");
    vfs().create("box", VirtualFS::Folder);
    vfs().writeFile("box/inside", "i");

    menu(iconX("report.txt"), iconY("report.txt"), "Copy");
    EXPECT_EQ(shell->clipboardMode, 2);
    menu(600, 400, "Paste");
    menu(600, 400, "Paste");
    EXPECT_EQ(vfs().readFile("report (2).txt"), "data");
    EXPECT_EQ(vfs().readFile("report (3).txt"), "data");
    EXPECT_EQ(vfs().resolve("report (2).txt")->date, ""); // a new file, undated

    menu(iconX(".profile"), iconY(".profile"), "Copy");
    menu(600, 400, "Paste");
    EXPECT_EQ(vfs().readFile(" (2).profile"), "p");

    menu(iconX("box"), iconY("box"), "Copy");
    menu(600, 400, "Paste");
    const VirtualFS::Node* copy = vfs().resolve("box (2)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, VirtualFS::Folder);
    EXPECT_EQ(vfs().readFile("box (2)/inside"), "i"); // with what the folder holds
}

TEST_F(DesktopTest, CutAndPaste) {
    vfs().writeFile("top", "t");
    vfs().create("box", VirtualFS::Folder);
    vfs().writeFile("box/deep", "d");

    menu(iconX("top"), iconY("top"), "Cut");
    menu(600, 400, "Paste"); // already on the desktop
    EXPECT_EQ(shell->clipboardMode, 1);
    EXPECT_EQ(shell->clipboardPath, "top");

    // As a folder window would leave it.
    shell->clipboardMode = 1;
    shell->clipboardPath = "box/deep";
    menu(600, 400, "Paste");
    EXPECT_EQ(vfs().readFile("deep"), "d");
    EXPECT_EQ(shell->clipboardMode, 0);
    EXPECT_EQ(shell->clipboardPath, "");

    shell->clipboardMode = 2;
    shell->clipboardPath = "missing";
    menu(600, 400, "Paste");
    EXPECT_EQ(view().items.size(), 3u);
}

TEST_F(DesktopTest, NewFolderTakesTheNextFreeNameAndOpensTheRenameWindow) {
    vfs().create("New Folder", VirtualFS::Folder);
    vfs().create("New Folder (2)", VirtualFS::Folder);
    menu(600, 400, "New Folder");
    ASSERT_NE(vfs().resolve("New Folder (3)"), nullptr);
    EXPECT_EQ(view().selection, std::set<int>{icon("New Folder (3)")});
    Window* w = window("Rename");
    ASSERT_NE(w, nullptr);
    auto* field = widget<TextInputWidget>(w);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, "New Folder (3)");
    EXPECT_EQ(w->focusWidget, field);

    field->text = "Letters";
    field->onSubmit();
    EXPECT_NE(vfs().resolve("Letters"), nullptr);
    EXPECT_FALSE(w->visible);

    menu(600, 400, "New Text Document");
    EXPECT_NE(vfs().resolve("New Document.txt"), nullptr);
    ASSERT_NE(window("Rename"), nullptr);
    button(window("Rename"), "Cancel")->onClick();
    EXPECT_EQ(window("Rename"), nullptr);
}

TEST_F(DesktopTest, RefusedRenamesCloseTheWindowAndChangeNothing) {
    vfs().writeFile("keep", "");
    vfs().writeFile("other", "");
    for (const char* name : {"keep", "", "a/b", "other"}) {
        click(iconX("keep"), iconY("keep"));
        wm->onKeyDown(59, 0); // F2
        Window* w = window("Rename");
        ASSERT_NE(w, nullptr) << name;
        widget<TextInputWidget>(w)->text = name;
        button(w, "OK")->onClick();
        EXPECT_FALSE(w->visible) << name;
        wm->destroyClosedWindows();
        EXPECT_NE(vfs().resolve("keep"), nullptr) << name;
    }
}

TEST_F(DesktopTest, DeleteAsksFirst) {
    vfs().writeFile("a", "");
    vfs().writeFile("b", "");
    wm->onKeyDown(76, 0); // nothing focused: nothing asked
    EXPECT_EQ(window("Confirm Delete"), nullptr);

    click(iconX("a"), iconY("a"));
    wm->onKeyDown(76, 0);
    Window* box = window("Confirm Delete");
    ASSERT_NE(box, nullptr);
    button(box, "No")->onClick();
    EXPECT_NE(vfs().resolve("a"), nullptr);

    menu(iconX("a"), iconY("a"), "Delete");
    button(window("Confirm Delete"), "Yes")->onClick();
    EXPECT_EQ(vfs().resolve("a"), nullptr);
    EXPECT_EQ(view().items.size(), 1u);
}

TEST_F(DesktopTest, DroppingIconsOnAFolderMovesTheEntries) {
    vfs().create("box", VirtualFS::Folder);
    vfs().writeFile("a", "");
    vfs().writeFile("b", "");
    vfs().writeFile("file", "");
    // Select a and b with a band from empty space, then drag them onto the folder.
    drag(2, 14 + 95, 150, 14 + 180); // cells are 80 rows: a at 88, b at 168
    EXPECT_EQ(view().selection.size(), 2u);
    drag(iconX("a"), iconY("a"), iconX("file"), iconY("file"));
    EXPECT_NE(vfs().resolve("a"), nullptr); // a file is no target
    drag(iconX("a"), iconY("a"), iconX("box"), iconY("box"));
    EXPECT_NE(vfs().resolve("box/a"), nullptr);
    EXPECT_NE(vfs().resolve("box/b"), nullptr);
    EXPECT_EQ(view().items.size(), 2u);
}

TEST_F(DesktopTest, DoubleClickOpensAndRunsTheHookArrangeLinesUp) {
    vfs().writeFile("a", "");
    vfs().writeFile("b", "");
    int hooks = 0;
    desktop().activationHook = [&] { ++hooks; };
    const int x = iconX("a"), y = iconY("a");
    wm->onMouseDown(x, y, 1);
    wm->onMouseUp(x, y, 1);
    now += 100;
    wm->onMouseDown(x, y, 1);
    wm->onMouseUp(x, y, 1);
    EXPECT_EQ(hooks, 1);

    drag(iconX("b"), iconY("b"), 500, 400);
    menu(600, 200, "Arrange Icons");
    EXPECT_EQ(std::make_pair(view().items[1].x, view().items[1].y), std::make_pair(8, 88));
}

TEST_F(DesktopTest, BackdropIsThePlainColourWithoutAWallpaper) {
    EXPECT_EQ(desktop().backdrop().size(), 800u * 600u); // the default wallpaper
    EXPECT_FALSE(desktop().loadWallpaper("assets/wallpapers/missing.png"));
    EXPECT_TRUE(desktop().backdrop().empty());
    EXPECT_EQ(desktop().wallpaperPath, "assets/wallpapers/missing.png");
    EXPECT_FALSE(desktop().loadWallpaper("/etc/passwd")); // only pictures of the game
    EXPECT_TRUE(desktop().loadWallpaper(nullptr));
    wm->invalidateAll();
    wm->render(fb);
    EXPECT_EQ(px(400, 300), theme.colors().desktop);
    desktop().setBackgroundColor(0xff336699);
    wm->invalidateAll();
    wm->render(fb);
    EXPECT_EQ(px(400, 300), 0xff336699u);
}

} // namespace
