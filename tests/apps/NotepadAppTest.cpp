// The text editor: the title rule, the save question and its answers, Save
// As through the dialog, a refused write, following renames and moves,
// the clipboard entries, and dialogs and questions that outlive the editor.

#include "FileAppsFixture.h"

#include <SDL.h>

#include "apps/NotepadApp.h"
#include "gui/StaticTextWidget.h"
#include "gui/TextEditWidget.h"
#include "state/StoreTestSupport.h"

namespace {

class NotepadAppTest : public appstest::FileAppsFixture {
protected:
    NotepadAppTest() { fs().writeFile("letters/reply.txt", "Dear Sir"); }

    NotepadApp* launch(const std::string& path = "")
    {
        NotepadApp::launch(apps(), resources, fs(), path);
        app = std::dynamic_pointer_cast<NotepadApp>(apps().apps.back());
        return app.get();
    }
    std::string barText() { return app->window->style.menuBarText; }
    void type(const char* text) { wm.onTextInput(text); }
    // Runs a File or Edit menu entry the way the drop-down does.
    void menu(int m, const std::string& label)
    {
        for (const MenuItem& item : app->window->style.menus[static_cast<std::size_t>(m)].items)
            if (item.label == label && item.action) {
                item.action();
                return;
            }
        FAIL() << label;
    }
    void saveAsIn(const std::string& name)
    {
        Window* dialog = windowTitled("Save As");
        ASSERT_NE(dialog, nullptr);
        widget<TextInputWidget>(dialog)->text = name;
        clickButton(dialog, "Save");
    }

    // The editor's newest message box (they share its title).
    Window* box()
    {
        Window* w = windowTitled("EDIT");
        return w != app->window ? w : nullptr;
    }

    std::shared_ptr<NotepadApp> app;
};

TEST_F(NotepadAppTest, TitleMarksChangesAndTheQuestionNamesTheDocument)
{
    launch();
    EXPECT_EQ(app->window->style.title, "EDIT");
    EXPECT_EQ(barText(), "Untitled");
    EXPECT_EQ(app->window->focusWidget, app->editor);
    type("a");
    EXPECT_EQ(barText(), "Untitled *");
    menu(0, "E&xit");
    ASSERT_NE(box(), nullptr);
    clickButton(box(), "Cancel");
    EXPECT_FALSE(app->closed);
    EXPECT_EQ(app->editor->text, "a");
    EXPECT_EQ(barText(), "Untitled *");

    launch("letters/reply.txt");
    EXPECT_EQ(barText(), "reply.txt");
    EXPECT_EQ(app->editor->text, "Dear Sir");
    EXPECT_EQ(app->editor->cursor(), 0);
    menu(0, "&New"); // nothing unsaved: at once
    EXPECT_EQ(barText(), "Untitled");
    EXPECT_EQ(app->editor->text, "");
}

TEST_F(NotepadAppTest, AnswersOnATitledDocument)
{
    struct Case {
        const char* answer;
        const char* stored;
        const char* bar;
        bool closed;
    };
    for (const Case& c : {Case{"Yes", "Dear Sir!", "", true}, Case{"No", "Dear Sir", "", true},
                          Case{"Cancel", "Dear Sir", "reply.txt *", false}}) {
        fs().writeFile("letters/reply.txt", "Dear Sir");
        launch("letters/reply.txt");
        app->editor->setCursor(8);
        type("!");
        menu(0, "E&xit");
        answer("EDIT", c.answer);
        EXPECT_EQ(fs().readFile("letters/reply.txt"), c.stored) << c.answer;
        EXPECT_EQ(app->closed, c.closed) << c.answer;
        if (!c.closed) {
            EXPECT_EQ(barText(), c.bar);
            app->close();
        }
        frame();
    }
}

TEST_F(NotepadAppTest, YesOnAnUntitledDocumentWaitsForTheSaveDialog)
{
    launch();
    type("draft");
    menu(0, "E&xit");
    answer("EDIT", "Yes");
    clickButton(windowTitled("Save As"), "Cancel"); // the exit is dropped too
    EXPECT_FALSE(app->closed);
    EXPECT_EQ(barText(), "Untitled *");

    menu(0, "E&xit");
    answer("EDIT", "Yes");
    saveAsIn("draft"); // no extension is added
    EXPECT_EQ(fs().readFile("draft"), "draft");
    EXPECT_TRUE(app->closed);
}

TEST_F(NotepadAppTest, NoThenACancelledOpenKeepsTheTextUnmarked)
{
    launch("letters/reply.txt");
    type("x");
    menu(0, "&Open...");
    answer("EDIT", "No");
    clickButton(windowTitled("Open"), "Cancel");
    EXPECT_EQ(app->editor->text, "xDear Sir");
    EXPECT_EQ(barText(), "reply.txt");

    menu(0, "&Open...");
    Window* dialog = windowTitled("Open");
    widget<TextInputWidget>(dialog)->text = "letters/reply.txt";
    clickButton(dialog, "Open");
    EXPECT_EQ(app->editor->text, "Dear Sir");
    menu(1, "&Undo"); // nothing recorded against the old text applies
    EXPECT_EQ(app->editor->text, "Dear Sir");
}

TEST_F(NotepadAppTest, ARefusedWriteKeepsTheDocumentModifiedAndTheWindowOpen)
{
    FreshSave save;
    fs().setDatabase(&save.db);
    fs().writeFile("letters/reply.txt", "Dear Sir");
    launch("letters/reply.txt");
    type("!");
    save.refuseFiles(true);

    menu(0, "&Save");
    ASSERT_NE(box(), nullptr) << "no error box";
    clickButton(box(), "OK");
    EXPECT_EQ(barText(), "reply.txt *");

    menu(0, "E&xit");
    answer("EDIT", "Yes");
    EXPECT_FALSE(app->closed);
    EXPECT_EQ(barText(), "reply.txt *");
    EXPECT_EQ(fs().readFile("letters/reply.txt"), "Dear Sir");
    clickButton(box(), "OK");

    menu(0, "Save &As...");
    saveAsIn("other.txt");
    EXPECT_EQ(barText(), "reply.txt *"); // not saved there: the old name stays
    EXPECT_EQ(fs().resolve("other.txt"), nullptr);
    clickButton(box(), "OK");

    save.refuseFiles(false);
    menu(0, "&Save");
    EXPECT_EQ(fs().readFile("letters/reply.txt"), "!Dear Sir");
    EXPECT_EQ(barText(), "reply.txt");
    app->close();
    frame();
    fs().setDatabase(nullptr);
}

// Save As from the keyboard: the letter that chose it is not the name's
// first; a name that cannot be saved under is refused in words, and the
// document stays as it was until a sound name is given.
TEST_F(NotepadAppTest, SaveAsByKeyboardAndARefusedNameSaysWhy)
{
    constexpr int KeyA = 4, KeyE = 8, KeyF = 9, KeyAlt = 226, ModAlt = 0x0100;
    const auto stroke = [&](int scancode, int mod, const char* text) {
        wm.onKeyDown(scancode, mod);
        if (text) wm.onTextInput(text);
        wm.onKeyUp(scancode, mod);
    };
    const auto accelerator = [&](int menuKey, int itemKey, const char* itemText) {
        wm.onKeyDown(KeyAlt, ModAlt);
        stroke(menuKey, ModAlt, nullptr);
        wm.onKeyUp(KeyAlt, 0);
        stroke(itemKey, 0, itemText);
    };
    launch("letters/reply.txt");
    type("!");
    accelerator(KeyE, KeyA, "a"); // Edit, Select All
    EXPECT_EQ(app->editor->text, "!Dear Sir");
    EXPECT_EQ(app->editor->selectedText(), "!Dear Sir");

    accelerator(KeyF, KeyA, "a"); // File, Save As...
    Window* dialog = windowTitled("Save As");
    ASSERT_NE(dialog, nullptr);
    TextInputWidget* field = widget<TextInputWidget>(dialog);
    EXPECT_EQ(field->text, "");

    const struct {
        const char* refused;
        const char* why;
    } cases[] = {
        {"../reply.txt", "\"..\" cannot name"},
        {"/reply.txt", "\"/\" must stand between two names"},
        {"letters/reply.txt/x.txt", "letters/reply.txt is a file, not a folder"},
    };
    for (const auto& [refused, why] : cases) {
        field->text = refused;
        clickButton(dialog, "Save");
        Window* box = windowTitled("Save As");
        ASSERT_NE(box, dialog) << refused << ": no word";
        const auto* words = widget<StaticTextWidget>(box);
        ASSERT_NE(words, nullptr);
        EXPECT_NE(words->text.find(why), std::string::npos) << words->text;
        clickButton(box, "OK");
        EXPECT_TRUE(dialog->visible) << refused; // open for another name
        EXPECT_EQ(app->path, "letters/reply.txt");
        EXPECT_EQ(barText(), "reply.txt *");
        EXPECT_EQ(app->editor->text, "!Dear Sir");
        EXPECT_EQ(fs().readFile("letters/reply.txt"), "Dear Sir");
    }
    EXPECT_EQ(fs().resolve("reply.txt"), nullptr);

    field->text = "letters/copy.txt";
    clickButton(dialog, "Save");
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(fs().readFile("letters/copy.txt"), "!Dear Sir");
    EXPECT_EQ(barText(), "copy.txt");
}

TEST_F(NotepadAppTest, FollowsRenamesAndMovesAndSurvivesDeletion)
{
    launch("letters/reply.txt");
    fs().create("let", VirtualFS::Folder);
    fs().rename("let", "other"); // "let" is no prefix of the document's folder
    EXPECT_EQ(app->path, "letters/reply.txt");
    fs().rename("letters", "mail");
    EXPECT_EQ(app->path, "mail/reply.txt");
    EXPECT_EQ(barText(), "reply.txt");
    fs().move("mail/reply.txt", "other");
    EXPECT_EQ(app->path, "other/reply.txt");

    fs().remove("other");
    type("new");
    menu(0, "&Save"); // writes the file again, with its folder
    EXPECT_EQ(fs().readFile("other/reply.txt"), "newDear Sir");
}

TEST_F(NotepadAppTest, CutCopiesTheSelectionAndPasteMarksModified)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_SetClipboardText("clip");
    launch("letters/reply.txt");
    menu(1, "Cu&t"); // nothing selected: the clipboard stays
    app->editor->selectAll();
    menu(1, "Cu&t");
    EXPECT_EQ(app->editor->text, "");
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "Dear Sir");
    SDL_free(text);
    SDL_SetClipboardText("clip");
    menu(1, "&Copy"); // nothing selected: the clipboard stays
    menu(1, "&Paste");
    EXPECT_EQ(app->editor->text, "clip");
    EXPECT_EQ(barText(), "reply.txt *");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(NotepadAppTest, QuestionsAndDialogsOutliveTheEditor)
{
    launch();
    type("a");
    menu(0, "Save &As...");
    menu(0, "&New");
    answer("EDIT", "No"); // discards; the Save As dialog is still open
    menu(0, "E&xit");
    EXPECT_TRUE(app->closed);
    frame();
    std::weak_ptr<NotepadApp> gone = app;
    app.reset();
    EXPECT_TRUE(gone.expired());
    saveAsIn("late.txt"); // reaches no editor
    EXPECT_EQ(fs().resolve("late.txt"), nullptr);
    frame();
}

TEST_F(NotepadAppTest, ReopeningAPathRestoresItsGeometryWithTheTextAreaFilling)
{
    launch("letters/reply.txt");
    wm.toggleMaximize(app->window);
    app->close();
    frame();
    launch("letters/reply.txt");
    EXPECT_TRUE(app->window->maximized);
    const Rect client = wm.clientRectOf(app->window);
    EXPECT_EQ(app->editor->bounds.w, client.w);
    EXPECT_EQ(app->editor->bounds.h, client.h);
}

} // namespace
