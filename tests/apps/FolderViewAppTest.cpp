// Folder windows: listing, titles and navigation, opening by extension,
// following the tree, the view modes, and the file operations (context
// menu, clipboard, delete, rename, new entries, keys).

#include "FileAppsFixture.h"
#include "state/StoreTestSupport.h"

#include "apps/FolderViewApp.h"
#include "apps/NotepadApp.h"
#include "apps/UpArrowButton.h"
#include "apps/ViewModeButton.h"
#include "gui/ContextMenu.h"
#include "gui/IconViewWidget.h"
#include "gui/LabelWidget.h"

namespace {

using Names = std::vector<std::string>;

class FolderViewAppTest : public appstest::FileAppsFixture {
protected:
    FolderViewAppTest()
    {
        fs().writeFile("Documents/Letters/a.txt", "a");
        fs().create("Documents/Let", VirtualFS::Folder);
        fs().writeFile("notes.txt", "n");
    }

    FolderViewApp* launch(const std::string& path = "")
    {
        FolderViewApp::launch(apps(), resources, fs(), path);
        app = std::dynamic_pointer_cast<FolderViewApp>(apps().apps.back());
        return app.get();
    }
    Names labels(FolderViewApp* a = nullptr)
    {
        Names out;
        for (const auto& item : (a ? a : app.get())->view->items) out.push_back(item.label);
        return out;
    }
    int indexOf(const std::string& label)
    {
        for (std::size_t i = 0; i < app->view->items.size(); ++i)
            if (app->view->items[i].label == label) return static_cast<int>(i);
        return -1;
    }
    // A right press on an item (or on empty space for ""), then the entry.
    void rightClick(const std::string& label)
    {
        const int i = indexOf(label);
        const IconViewWidget::Item* item = i >= 0 ? &app->view->items[static_cast<std::size_t>(i)] : nullptr;
        const int x = item ? item->x + 45 : 380;
        const int y = item ? item->y + 20 : 280;
        app->onRightButton(x + app->view->bounds.x, y + app->view->bounds.y, 3);
    }
    Names menuLabels()
    {
        Names out;
        for (const MenuItem& item : FolderViewApp::contextMenu().items)
            out.push_back(item.separator ? "-" : item.label);
        return out;
    }
    void choose(const std::string& entry)
    {
        for (const MenuItem& item : FolderViewApp::contextMenu().items)
            if (item.label == entry) {
                if (item.action) item.action();
                FolderViewApp::contextMenu().close();
                return;
            }
        FAIL() << entry;
    }
    void renameTo(const std::string& name)
    {
        Window* box = windowTitled("Rename");
        ASSERT_NE(box, nullptr);
        widget<TextInputWidget>(box)->text = name;
        clickButton(box, "OK");
    }

    std::shared_ptr<FolderViewApp> app;
};

TEST_F(FolderViewAppTest, RootAndSubfolderTitlesAndTheUpButton)
{
    launch();
    EXPECT_EQ(app->window->style.title, "Desktop");
    EXPECT_EQ(app->pathLabel->text, "Desktop");
    EXPECT_TRUE(app->upButton->disabled);
    click(app->upButton);
    EXPECT_EQ(app->path, "");

    app->openItem(indexOf("Documents"));
    app->openItem(indexOf("Letters"));
    EXPECT_EQ(app->window->style.title, "Documents/Letters");
    EXPECT_EQ(app->pathLabel->text, "Desktop/Documents/Letters");
    EXPECT_FALSE(app->upButton->disabled);
    click(app->upButton);
    EXPECT_EQ(labels(), (Names{"Letters", "Let"}));

    const Rect client = wm.clientRectOf(app->window);
    EXPECT_EQ(app->view->bounds, (Rect{0, 22, client.w, client.h - 22}));
    EXPECT_EQ(app->detailsButton->bounds.x, client.w - 25);
}

TEST_F(FolderViewAppTest, FoldersFirstInStoredOrderWithSizesAndDates)
{
    fs().writeFile("Mixed/b.txt", std::string(1535, 'x'));
    fs().create("Mixed/Sub", VirtualFS::Folder);
    fs().writeFile("Mixed/a.txt", "");
    fs().setDate("Mixed/Sub", "1999-11-08");
    launch("Mixed");
    EXPECT_EQ(labels(), (Names{"Sub", "b.txt", "a.txt"}));
    EXPECT_EQ(app->view->items[0].columnTexts, (Names{"", "1999-11-08"}));
    EXPECT_EQ(app->view->items[1].columnTexts[0], "1 KB");
    EXPECT_EQ(app->view->items[1].icon, FolderViewApp::registerDocumentIcon(resources));
    for (auto [bytes, text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {1535, "1 KB"}, {1536, "2 KB"}, {1048576, "1024 KB"}})
        EXPECT_EQ(FolderViewApp::sizeText(bytes), text) << bytes;
}

TEST_F(FolderViewAppTest, FilesOpenByExtension)
{
    for (const char* name : {"NOTES.TXT", "photo.JPeG", "setup.exe", "data.xyz", "archive.", "README"})
        fs().writeFile(std::string("Box/") + name, "");
    launch("Box");
    const std::size_t before = apps().apps.size();
    app->openItem(indexOf("NOTES.TXT"));
    ASSERT_EQ(apps().apps.size(), before + 1);
    EXPECT_EQ(std::dynamic_pointer_cast<NotepadApp>(apps().apps.back())->path, "Box/NOTES.TXT");

    app->openItem(indexOf("setup.exe"));
    ASSERT_NE(windowTitled("Error"), nullptr);
    clickButton(windowTitled("Error"), "OK");
    for (const char* name : {"data.xyz", "archive."}) {
        app->openItem(indexOf(name));
        ASSERT_NE(windowTitled("Open"), nullptr) << name;
        clickButton(windowTitled("Open"), "OK");
    }
    const std::size_t windows = wm.windows.size();
    app->openItem(indexOf("README"));
    app->openItem(99);
    EXPECT_EQ(wm.windows.size(), windows);

    app->openItem(indexOf("photo.JPeG"));
    EXPECT_NE(windowTitled("Image Viewer"), nullptr);
}

TEST_F(FolderViewAppTest, FollowsTheTreeOnTheNextFrame)
{
    launch("Documents/Letters");
    FolderViewApp* second = app.get();
    auto keep = app;
    launch("Documents/Letters"); // a second, independent window
    fs().rename("Documents/Let", "Other"); // not a prefix of the shown path
    EXPECT_EQ(app->path, "Documents/Letters");
    fs().rename("Documents/Letters", "Mail");
    fs().rename("Documents", "Docs");
    EXPECT_TRUE(app->refreshPending);
    frame();
    EXPECT_EQ(app->window->style.title, "Docs/Mail");
    EXPECT_EQ(second->window->style.title, "Docs/Mail");

    app->view->setSelection({0});
    fs().writeFile("elsewhere.txt", "");
    frame();
    EXPECT_TRUE(app->view->selection.empty()); // any change rebuilds the list

    fs().remove("Docs");
    frame();
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(app->window->style.title, "Docs/Mail");
}

TEST_F(FolderViewAppTest, ViewModesSwitchButtonsAndArrangement)
{
    for (int i = 0; i < 5; ++i) fs().create("Grid/f" + std::to_string(i), VirtualFS::Folder);
    launch("Grid");
    EXPECT_TRUE(app->iconsButton->selected);
    click(app->detailsButton);
    EXPECT_EQ(app->view->viewMode, IconViewWidget::Details);
    EXPECT_FALSE(app->view->iconBackdrop);
    EXPECT_TRUE(app->detailsButton->selected);
    EXPECT_FALSE(app->iconsButton->selected);
    click(app->iconsButton);
    EXPECT_EQ(app->view->viewMode, IconViewWidget::LargeIcons);
    EXPECT_TRUE(app->view->iconBackdrop);
    // Four 90-pixel columns in a 400-pixel view, from (8, 8).
    EXPECT_EQ(app->view->items[3].x, 8 + 270);
    EXPECT_EQ(app->view->items[4].x, 8);
    EXPECT_EQ(app->view->items[4].y, 88);
}

TEST_F(FolderViewAppTest, ContextMenusForAnItemAndForEmptySpace)
{
    launch("Documents");
    rightClick("Letters");
    EXPECT_EQ(app->view->focusItem, indexOf("Letters"));
    EXPECT_EQ(menuLabels(), (Names{"Open", "-", "Cut", "Copy", "-", "Rename", "Delete"}));
    EXPECT_TRUE(FolderViewApp::contextMenu().items[0].bold);
    choose("Open");
    EXPECT_EQ(app->path, "Documents/Letters");

    rightClick("");
    EXPECT_EQ(app->view->focusItem, -1);
    EXPECT_EQ(menuLabels(), (Names{"New Folder", "New Text Document", "-", "Paste"}));
    EXPECT_FALSE(FolderViewApp::contextMenu().items[3].action); // empty clipboard
}

TEST_F(FolderViewAppTest, CopiesTakeTheFirstFreeNumberedName)
{
    fs().writeFile("Copy/notes.txt", "n");
    fs().writeFile("Copy/archive.tar.gz", "z");
    fs().writeFile("Copy/README", "r");
    fs().writeFile("Copy/Docs/inner.txt", "i");
    fs().setDate("Copy/notes.txt", "1999-11-08");
    fs().setDate("Copy/Docs/inner.txt", "1999-11-08");
    launch("Copy");
    for (const char* name : {"notes.txt", "notes.txt", "archive.tar.gz", "README", "Docs"}) {
        app->view->focusItem = indexOf(name);
        app->copySelected();
        app->paste();
        frame();
    }
    EXPECT_EQ(labels(), (Names{"Docs", "Docs (2)", "notes.txt", "archive.tar.gz", "README", "notes (2).txt",
                               "notes (3).txt", "archive.tar (2).gz", "README (2)"}));
    EXPECT_EQ(fs().readFile("Copy/notes (3).txt"), "n");
    EXPECT_EQ(fs().readFile("Copy/Docs (2)/inner.txt"), "i"); // with what the folder holds
    // Copies are new entries, undated.
    EXPECT_EQ(fs().resolve("Copy/notes (2).txt")->date, "");
    EXPECT_EQ(fs().resolve("Copy/Docs (2)/inner.txt")->date, "");
    EXPECT_EQ(shell->clipboardMode, 2);
}

TEST_F(FolderViewAppTest, AFolderCopyTheSaveRefusesLeavesNothingAndIsReported)
{
    FreshSave save;
    fs().setDatabase(&save.db);
    fs().writeFile("Copy/Docs/inner.txt", "i");
    fs().writeFile("Copy/Docs/Sub/deeper.txt", "d");
    launch("Copy");
    app->view->focusItem = indexOf("Docs");
    app->copySelected();
    save.refuseFiles(true);
    app->paste();
    save.refuseFiles(false);
    frame();
    EXPECT_EQ(labels(), (Names{"Docs"}));
    EXPECT_EQ(fs().resolve("Copy/Docs (2)"), nullptr);
    EXPECT_NE(windowTitled("Error"), nullptr);

    app->paste(); // the store takes it now
    frame();
    EXPECT_EQ(fs().readFile("Copy/Docs (2)/Sub/deeper.txt"), "d");
    app->close();
    frame();
    fs().setDatabase(nullptr);
}

TEST_F(FolderViewAppTest, CutAndPasteMovesOnceAndEmptiesTheClipboard)
{
    launch("Documents");
    app->view->focusItem = indexOf("Letters");
    app->cutSelected();
    app->paste(); // into its own folder: refused, clipboard emptied
    EXPECT_EQ(shell->clipboardMode, 0);
    EXPECT_NE(fs().resolve("Documents/Letters"), nullptr);

    app->cutSelected();
    app->openItem(indexOf("Letters"));
    app->paste(); // into itself: refused
    EXPECT_EQ(shell->clipboardMode, 0);

    shell->clipboardMode = 1;
    shell->clipboardPath = "notes.txt";
    app->paste();
    EXPECT_NE(fs().resolve("Documents/Letters/notes.txt"), nullptr);
    EXPECT_EQ(shell->clipboardPath, "");
    app->paste(); // nothing on the clipboard
    EXPECT_EQ(fs().resolve("notes.txt"), nullptr);
}

TEST_F(FolderViewAppTest, DeleteAsksAndActsOnTheNamedEntryEvenAfterClosing)
{
    fs().writeFile("Documents/keep.txt", "k");
    fs().protect("Documents/keep.txt", true);
    launch("Documents");
    app->view->focusItem = indexOf("Letters");
    app->deleteSelected();
    answer("Confirm Delete", "No");
    EXPECT_NE(fs().resolve("Documents/Letters"), nullptr);

    app->view->focusItem = indexOf("keep.txt");
    app->deleteSelected();
    answer("Confirm Delete", "Yes");
    EXPECT_NE(fs().resolve("Documents/keep.txt"), nullptr); // protected

    app->view->focusItem = indexOf("Letters");
    app->deleteSelected();
    app->close();
    frame();
    app.reset();
    answer("Confirm Delete", "Yes");
    EXPECT_EQ(fs().resolve("Documents/Letters"), nullptr);
    EXPECT_EQ(fs().resolve("Documents/Letters/a.txt"), nullptr);
}

TEST_F(FolderViewAppTest, RenameWindowRefusesQuietlyAndOutlivesTheFolderWindow)
{
    fs().writeFile("Documents/b.txt", "b");
    launch("Documents");
    for (const char* name : {"Letters", "b.txt", "x/y", ""}) {
        app->view->focusItem = indexOf("Letters");
        app->renameSelected();
        Window* box = windowTitled("Rename");
        EXPECT_EQ(box->focusWidget, widget<TextInputWidget>(box));
        renameTo(name);
        EXPECT_FALSE(box->visible) << name;
        frame();
    }
    EXPECT_NE(fs().resolve("Documents/Letters"), nullptr);

    app->view->focusItem = indexOf("Letters");
    app->renameSelected();
    app->close();
    frame();
    app.reset();
    renameTo("Mail");
    EXPECT_NE(fs().resolve("Documents/Mail/a.txt"), nullptr);
}

TEST_F(FolderViewAppTest, NewEntriesTakeFreeNamesAndStartRenaming)
{
    fs().create("Fresh/New Folder", VirtualFS::Folder);
    fs().create("Fresh/New Folder (3)", VirtualFS::Folder);
    launch("Fresh");
    app->newFolder();
    EXPECT_TRUE(fs().exists("Fresh", "New Folder (2)"));
    clickButton(windowTitled("Rename"), "Cancel");

    app->newTextDocument();
    EXPECT_EQ(fs().readFile("Fresh/New Document.txt"), "");
    EXPECT_EQ(app->view->selection, (std::set<int>{indexOf("New Document.txt")}));
    Window* box = windowTitled("Rename");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(widget<TextInputWidget>(box)->text, "New Document.txt");
    frame();
    EXPECT_FALSE(app->view->selection.empty()); // no late refresh sweeps it away
}

TEST_F(FolderViewAppTest, DeleteAndF2ReachTheWindowThroughTheFocusedView)
{
    launch("Documents");
    wm.focusWindow(app->window);
    const IconViewWidget::Item& item = app->view->items[static_cast<std::size_t>(indexOf("Letters"))];
    const Rect view = app->view->screenRect();
    wm.onMouseDown(view.x + item.x + 45, view.y + item.y + 20, 1);
    wm.onMouseUp(view.x + item.x + 45, view.y + item.y + 20, 1);
    ASSERT_EQ(app->window->focusWidget, app->view);
    ASSERT_EQ(app->view->focusItem, indexOf("Letters"));
    key(74); // Home, the view's own key: the focus goes to the first item
    ASSERT_EQ(app->view->focusItem, 0);
    const std::string first = app->view->items[0].label;
    key(76);
    Window* box = windowTitled("Confirm Delete");
    ASSERT_NE(box, nullptr);
    clickButton(box, "No");
    frame();
    wm.focusWindow(app->window);
    key(59);
    Window* rename = windowTitled("Rename");
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(widget<TextInputWidget>(rename)->text, first);
}

TEST_F(FolderViewAppTest, DeleteAndF2NeedAFocusItemAndNoFocusedWidget)
{
    launch("Documents");
    app->onKey(76, 0);
    app->onKey(59, 0);
    EXPECT_EQ(windowTitled("Confirm Delete"), nullptr);
    EXPECT_EQ(windowTitled("Rename"), nullptr);

    rightClick("Letters"); // selects it and leaves the window without a focus widget
    FolderViewApp::contextMenu().close();
    EXPECT_EQ(app->window->focusWidget, nullptr);
    wm.focusWindow(app->window);
    key(59);
    EXPECT_NE(windowTitled("Rename"), nullptr);
    key(76);
    EXPECT_EQ(windowTitled("Confirm Delete"), nullptr); // the Rename field has the keys now
}

} // namespace
