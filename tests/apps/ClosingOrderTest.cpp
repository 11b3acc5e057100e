// Applications closed in every order, and the whole program torn down,
// while their dialogs, questions and rename windows are still open: the
// open windows answer into nothing (ASan decides).

#include "FileAppsFixture.h"

#include <algorithm>
#include <array>

#include "apps/FileRequester.h"
#include "apps/FolderViewApp.h"
#include "apps/MailApp.h"
#include "apps/NotepadApp.h"
#include "gui/IconViewWidget.h"
#include "gui/TextEditWidget.h"

namespace {

class ClosingOrderTest : public appstest::FileAppsFixture {
protected:
    // The three applications, each with something of its own left open.
    std::array<std::shared_ptr<Application>, 3> openAll()
    {
        fs().writeFile("Documents/a.txt", "a");
        Email m;
        m.subject = "unread";
        shell->mailStore.addMessage(m, "inbox");
        MailApp::launch(apps(), resources);
        auto mail = apps().apps.back();

        NotepadApp::launch(apps(), resources, fs(), "Documents/a.txt");
        auto editor = std::dynamic_pointer_cast<NotepadApp>(apps().apps.back());
        editor->editor->text += "!";
        editor->editor->onChange();
        editor->saveFileAs();  // a Save As dialog
        editor->newFile();     // and the save question

        FolderViewApp::launch(apps(), resources, fs(), "Documents");
        auto folder = std::dynamic_pointer_cast<FolderViewApp>(apps().apps.back());
        folder->view->focusItem = 0;
        folder->renameSelected();
        folder->deleteSelected();
        return {mail, editor, folder};
    }
    // Answers whatever is still open.
    void answerEverything()
    {
        if (Window* w = windowTitled("Save As")) {
            widget<TextInputWidget>(w)->text = "late.txt";
            clickButton(w, "Save");
        }
        if (Window* w = windowTitled("Rename")) {
            widget<TextInputWidget>(w)->text = "b.txt";
            clickButton(w, "OK");
        }
        if (Window* w = windowTitled("Confirm Delete")) clickButton(w, "No");
        for (int guard = 0; guard < 4; ++guard) {
            Window* w = windowTitled("EDIT");
            if (!w || !button(w, "Yes")) break;
            clickButton(w, "Yes");
            frame();
        }
        frame();
    }
};

TEST_F(ClosingOrderTest, EveryOrderOfClosingLeavesOpenWindowsHarmless)
{
    std::array<int, 3> order{0, 1, 2};
    do {
        auto running = openAll();
        for (int i : order) {
            running[static_cast<std::size_t>(i)]->close();
            frame();
        }
        running = {};
        frame();
        EXPECT_EQ(MailApp::instance(), nullptr);
        answerEverything();
        EXPECT_EQ(fs().resolve("late.txt"), nullptr); // the editor was gone
        EXPECT_NE(fs().resolve("Documents/b.txt"), nullptr); // the rename window acts alone
        fs().remove("Documents");
        for (auto& w : wm.windows) // what is left of the round; the shell's own stay
            if (w->layer == WindowLayer::Normal) wm.closeWindow(w.get());
        frame();
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(ClosingOrderTest, TheProgramEndsWithDialogsOpen)
{
    openAll();
    FileRequester::show(wm, resources, fs(), FileRequester::Open, "", {});
    shell.reset(); // applications go with the shell, the windows stay with the manager
}

} // namespace
