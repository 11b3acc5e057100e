// The open and save dialog: listing and navigation, what a confirmation
// reports in each mode, the names it refuses, Cancel and the close button,
// New Folder, and a dialog that outlives its caller.

#include "FileAppsFixture.h"

#include "apps/FileRequester.h"
#include "gui/LabelWidget.h"
#include "gui/ListViewWidget.h"
#include "gui/StaticTextWidget.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class FileRequesterTest : public appstest::FileAppsFixture {
protected:
    FileRequesterTest()
    {
        fs().writeFile("docs/letters/reply.txt", "hello");
        fs().writeFile("docs/empty.txt", "");
        fs().writeFile("docs/big.bin", std::string(1024, 'x'));
        fs().create("docs/Sub", VirtualFS::Folder);
        fs().writeFile("notes.txt", "n");
    }

    void open(FileRequester::Mode mode, const std::string& start = "")
    {
        FileRequester::show(wm, resources, fs(), mode, start, [this](const std::string& p) { results.push_back(p); });
        dialog = windowTitled(mode == FileRequester::Open ? "Open" : "Save As");
        ASSERT_NE(dialog, nullptr);
        list = widget<ListViewWidget>(dialog);
        name = widget<TextInputWidget>(dialog);
    }
    std::string label() { return widget<LabelWidget>(dialog)->text; }
    void confirmName(const std::string& typed)
    {
        name->text = typed;
        clickButton(dialog, dialogButton());
    }
    std::string dialogButton() { return dialog->style.title == "Open" ? "Open" : "Save"; }
    bool closed() { return !dialog->visible; }

    Window* dialog = nullptr;
    ListViewWidget* list = nullptr;
    TextInputWidget* name = nullptr;
    std::vector<std::string> results;
};

TEST_F(FileRequesterTest, ListsFoldersFirstAndWalksUpAndDown)
{
    open(FileRequester::Open);
    EXPECT_EQ(label(), "Desktop");
    EXPECT_EQ(list->rows, (Rows{{"docs", "<DIR>"}, {"notes.txt", "1 B"}}));
    EXPECT_EQ(dialog->focusWidget, name);

    list->onActivate(0);
    EXPECT_EQ(list->rows, (Rows{{"..", "<DIR>"}, {"letters", "<DIR>"}, {"Sub", "<DIR>"}, {"empty.txt", "0 B"},
                                {"big.bin", "1024 B"}}));
    list->onActivate(1);
    EXPECT_EQ(label(), "Desktop/docs/letters");
    list->onActivate(0);
    EXPECT_EQ(label(), "Desktop/docs");
    list->onActivate(0);
    EXPECT_EQ(label(), "Desktop");
    EXPECT_TRUE(results.empty());
}

TEST_F(FileRequesterTest, ClicksFillTheNameAndDoubleClicksOpen)
{
    open(FileRequester::Open, "docs");
    list->onSelect(3); // empty.txt
    EXPECT_EQ(name->text, "empty.txt");
    list->onSelect(1); // a folder
    list->onSelect(0); // ".."
    list->onSelect(99);
    EXPECT_EQ(name->text, "empty.txt");
    list->onActivate(4); // a file: confirmed at once
    EXPECT_EQ(results, (std::vector<std::string>{"docs/big.bin"}));
    EXPECT_TRUE(closed());
}

TEST_F(FileRequesterTest, OpenAcceptsOnlyExistingFilesSaveAnyCleanName)
{
    for (const char* typed : {"", "missing.txt", "letters", "letters/none.txt"}) {
        open(FileRequester::Open, "docs");
        confirmName(typed);
        EXPECT_FALSE(closed()) << typed;
        wm.closeWindow(dialog);
    }
    EXPECT_TRUE(results.empty());

    open(FileRequester::Open, "docs");
    confirmName("letters/reply.txt"); // a name with '/' reaches into subfolders
    EXPECT_EQ(results.back(), "docs/letters/reply.txt");

    for (const char* typed : {"missing.txt", "letters", "new/deeper/file.txt"}) {
        open(FileRequester::Save, "docs");
        confirmName(typed);
        EXPECT_TRUE(closed()) << typed;
        EXPECT_EQ(results.back(), std::string("docs/") + typed);
    }
}

// Saving under a refused name says why in a box and keeps the dialog, with
// the name, for another try; opening says nothing, as for any name that
// finds no file.
TEST_F(FileRequesterTest, RefusesNamesWithEmptyDotOrDotDotPartsAndPathsThroughFiles)
{
    const std::string slash = "The file name is not valid: each \"/\" must stand between two names.";
    const std::string dots = "The file name is not valid: \".\" and \"..\" cannot name a file or folder.";
    const std::string throughEmpty = "The file cannot be saved there: docs/empty.txt is a file, not a folder.";
    const struct {
        const char* start;
        const char* typed;
        std::string why;
    } cases[] = {
        {"docs", "/abs.txt", slash},
        {"docs", "a/", slash},
        {"docs", "a//b", slash},
        {"docs", ".", dots},
        {"docs", "..", dots},
        {"docs", "../up.txt", dots},
        {"docs", "x/./y", dots},
        {"docs", "empty.txt/inner.txt", throughEmpty},
        {"docs", "empty.txt/deeper/inner.txt", throughEmpty},
        // A start folder that is a file: nothing can be saved below it.
        {"notes.txt", "x.txt", "The file cannot be saved there: notes.txt is a file, not a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open(FileRequester::Save, c.start);
        confirmName(c.typed);
        EXPECT_FALSE(closed());
        EXPECT_EQ(name->text, c.typed);
        Window* box = windowTitled("Save As");
        ASSERT_NE(box, dialog);
        const auto* words = widget<StaticTextWidget>(box);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words->text, c.why);
        clickButton(box, "OK");
        wm.closeWindow(dialog);
    }
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(fs().resolve("notes.txt")->children.empty());
    EXPECT_EQ(fs().resolve("docs/a"), nullptr);

    open(FileRequester::Open, "docs");
    const std::size_t windows = wm.windows.size();
    confirmName("../notes.txt");
    EXPECT_FALSE(closed());
    EXPECT_EQ(wm.windows.size(), windows);
}

TEST_F(FileRequesterTest, CancelReportsEmptyTheCloseButtonNothing)
{
    open(FileRequester::Save);
    clickButton(dialog, "Cancel");
    EXPECT_EQ(results, (std::vector<std::string>{""}));
    EXPECT_TRUE(closed());

    open(FileRequester::Save);
    wm.closeWindow(dialog); // what the title-bar close button does
    frame();
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(FileRequesterTest, NewFolderTakesTheFirstFreeNumber)
{
    open(FileRequester::Save, "docs");
    clickButton(dialog, "New Folder");
    clickButton(dialog, "New Folder");
    clickButton(dialog, "New Folder");
    EXPECT_TRUE(fs().exists("docs", "New Folder"));
    EXPECT_TRUE(fs().exists("docs", "New Folder (2)"));
    EXPECT_TRUE(fs().exists("docs", "New Folder (3)"));
    EXPECT_EQ(list->rows[4][0], "New Folder (2)");
    EXPECT_EQ(list->selectedRow, -1);
    EXPECT_EQ(label(), "Desktop/docs"); // not entered
}

TEST_F(FileRequesterTest, MissingStartFolderStillNamesItAndSavesIntoIt)
{
    open(FileRequester::Save, "My Pictures");
    EXPECT_EQ(list->rows, (Rows{{"..", "<DIR>"}}));
    EXPECT_EQ(label(), "Desktop/My Pictures");
    confirmName("a.png");
    EXPECT_EQ(results, (std::vector<std::string>{"My Pictures/a.png"}));
}

TEST_F(FileRequesterTest, DialogOutlivesItsCaller)
{
    std::string got = "untouched";
    {
        auto owner = std::make_shared<int>(0);
        std::weak_ptr<int> weak = owner;
        FileRequester::show(wm, resources, fs(), FileRequester::Save, "", [weak, &got](const std::string& p) {
            if (weak.lock()) got = p;
        });
    }
    dialog = windowTitled("Save As");
    widget<TextInputWidget>(dialog)->text = "late.txt";
    clickButton(dialog, "Save");
    EXPECT_EQ(got, "untouched");
    frame();
    frame(); // the state goes with the window; ASan decides
}

} // namespace
