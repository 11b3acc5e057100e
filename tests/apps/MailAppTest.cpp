// The mail client: launch and the single instance with its tray entry,
// reading a message, the folder tree, status texts, sorting, links in
// bodies, the splitters and closing and reopening the window.

#include "FileAppsFixture.h"

#include "apps/MailApp.h"
#include "gui/ListViewWidget.h"
#include "gui/RichTextWidget.h"
#include "shell/SystemTray.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class MailAppTest : public appstest::FileAppsFixture {
protected:
    MailStore& store() { return shell->mailStore; }
    void mail(const std::string& subject, const std::string& date, bool read = false,
              const std::string& folder = "inbox", const std::string& body = "")
    {
        Email m;
        m.from = "from " + subject;
        m.to = "me";
        m.subject = subject;
        m.date = date;
        m.body = body;
        m.read = read;
        store().addMessage(m, folder);
    }
    MailApp* launch()
    {
        MailApp::launch(apps(), resources);
        return MailApp::instance();
    }
    // The client with its window open (a first launch without unread mail
    // opens none).
    MailApp* openClient()
    {
        MailApp* app = launch();
        if (!app->window) launch();
        return app;
    }
    std::string status() { return MailApp::instance()->window->style.statusText; }
    std::vector<std::string> spanTexts(const RichTextWidget::Line& line)
    {
        std::vector<std::string> out;
        for (const auto& s : line.spans) out.push_back(s.text + (s.link.empty() ? "" : "->" + s.link));
        return out;
    }
    int trayEntries()
    {
        int n = 0;
        for (int id = 0; id < 32; ++id)
            if (shell->systemTray->findEntry(id) && shell->systemTray->findEntry(id)->tooltip == "Mail") ++n;
        return n;
    }
};

TEST_F(MailAppTest, LaunchOpensAWindowOnlyForUnreadInboxMail)
{
    mail("old", "1999-01-01", true);
    mail("elsewhere", "1999-01-01", false, "trash"); // unread, but not in the inbox
    MailApp* app = launch();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->window, nullptr);
    EXPECT_EQ(trayEntries(), 1);

    EXPECT_EQ(launch(), app); // again: one instance, now with its window
    ASSERT_NE(app->window, nullptr);
    EXPECT_TRUE(app->window->active);
    wm.minimizeWindow(app->window);
    launch();
    EXPECT_FALSE(app->window->minimized);
    EXPECT_EQ(trayEntries(), 1);

    // Closing the window keeps the client and its tray entry.
    wm.closeWindow(app->window);
    frame();
    EXPECT_EQ(MailApp::instance(), app);
    EXPECT_EQ(app->window, nullptr);
    mail("new", "1999-01-02");
    store().notifyNewMail();
    ASSERT_NE(app->window, nullptr);
    EXPECT_TRUE(app->window->minimized);
    EXPECT_TRUE(app->window->flashing);

    // New mail while the window is the active one: no flashing.
    wm.restoreWindow(app->window);
    app->window->setFlashing(false);
    store().notifyNewMail();
    EXPECT_FALSE(app->window->flashing);
}

TEST_F(MailAppTest, UnreadInboxMailAtLaunchStartsMinimisedAndFlashingUntilStartedAgain)
{
    mail("hello", "1999-01-01");
    MailApp* app = launch();
    ASSERT_NE(app->window, nullptr);
    EXPECT_TRUE(app->window->minimized);
    EXPECT_TRUE(app->window->flashing);
    EXPECT_NE(wm.activeWindow, app->window);
    EXPECT_EQ(status(), "1 message, 1 unread");
    EXPECT_EQ(trayEntries(), 1);

    // The second start shows the window, restored and active.
    EXPECT_EQ(launch(), app);
    EXPECT_FALSE(app->window->minimized);
    EXPECT_EQ(wm.activeWindow, app->window);
    EXPECT_EQ(trayEntries(), 1);
}

TEST_F(MailAppTest, OpeningAnUnreadMessageMarksItReadAndKeepsItSelected)
{
    mail("first", "1999-01-01", true);
    mail("second", "1999-01-02");
    std::vector<std::string> readIds;
    store().onRead = [&](const std::string& id) { readIds.push_back(id); };
    clock.elapsedSeconds = 42.0;
    MailApp* app = launch();
    wm.restoreWindow(app->window);
    EXPECT_EQ(app->messageList->rows, (Rows{{"from second", "second", "1999-01-02"}, {"from first", "first", "1999-01-01"}}));
    EXPECT_EQ(app->messageList->rowFonts[0], resources.boldFont);
    EXPECT_EQ(status(), "2 messages, 1 unread");

    app->messageList->onSelect(0);
    EXPECT_TRUE(store().folders[0].messages[0].read);
    EXPECT_EQ(app->messageList->rowFonts[0], app->messageList->font);
    EXPECT_EQ(app->messageList->selectedRow, 0);
    EXPECT_EQ(status(), "2 messages");
    EXPECT_EQ(readIds.size(), 1u);
    ASSERT_GE(app->preview->lines.size(), 5u);
    EXPECT_EQ(spanTexts(app->preview->lines[0]), (std::vector<std::string>{"From: from second"}));
    EXPECT_EQ(spanTexts(app->preview->lines[3]), (std::vector<std::string>{"Subject: second"}));

    app->messageList->onSelect(1); // already read: the store is left alone
    EXPECT_EQ(readIds.size(), 1u);
}

TEST_F(MailAppTest, FoldersWithASlashAreGroupedUnderTheirFirstPart)
{
    mail("a", "1", true, "news/daily");
    mail("b", "1", true, "news/weekly");
    mail("c", "1", true, "news");
    MailApp* app = openClient();
    EXPECT_EQ(app->folderList->rows,
              (Rows{{"Inbox"}, {"Sent"}, {"Drafts"}, {"Trash"}, {"news"}, {"News"}, {"daily"}, {"weekly"}}));
    EXPECT_EQ(app->folderList->rowIndents, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 12, 12}));
    EXPECT_EQ(app->folderList->selectedRow, 0);

    app->folderList->onSelect(5); // the group row does nothing
    EXPECT_EQ(app->currentFolder, 0);
    app->folderList->onSelect(6);
    EXPECT_EQ(app->messageList->rows, (Rows{{"from a", "a", "1"}}));
    EXPECT_EQ(status(), "1 message");
    app->folderList->onSelect(1);
    EXPECT_EQ(status(), "0 messages");
}

TEST_F(MailAppTest, HeaderClicksSortTheFolderAndNewMailIsNotResorted)
{
    mail("b", "1999-01-02", true);
    mail("c", "1999-01-01", true);
    mail("a", "1999-01-03", true);
    MailApp* app = openClient();
    EXPECT_EQ(app->messageList->sortColumn, 2);
    EXPECT_FALSE(app->messageList->sortAscending);
    app->messageList->onHeaderClick(1);
    EXPECT_EQ(app->messageList->rows[0][1], "a");
    app->messageList->onHeaderClick(1);
    EXPECT_EQ(app->messageList->rows[0][1], "c");
    EXPECT_FALSE(app->messageList->sortAscending);
    mail("d", "1999-01-04", true);
    EXPECT_EQ(app->messageList->rows[0][1], "d"); // where the store put it
}

TEST_F(MailAppTest, BodyLinesBecomePlainAndLinkSpans)
{
    mail("links", "1", true, "inbox", "see [our page](home) now\n\na [b] c\n[x](\n[x]()\r\ntrailing\n");
    MailApp* app = openClient();
    app->messageList->onSelect(0);
    const auto& lines = app->preview->lines;
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(spanTexts(lines[5]), (std::vector<std::string>{"see ", "our page->home", " now"}));
    EXPECT_EQ(lines[5].spans[1].colour, 0xffdd6688u);
    EXPECT_EQ(spanTexts(lines[6]), (std::vector<std::string>{" "}));
    EXPECT_EQ(spanTexts(lines[7]), (std::vector<std::string>{"a [", "b] c"}));
    EXPECT_EQ(spanTexts(lines[8]), (std::vector<std::string>{"[", "x]("}));
    EXPECT_EQ(spanTexts(lines[9]), (std::vector<std::string>{"x", "\r"}));
    EXPECT_EQ(lines[9].spans[0].colour, 0xffdd6688u);
    EXPECT_EQ(spanTexts(lines[10]), (std::vector<std::string>{"trailing"}));

    const std::size_t before = apps().apps.size();
    app->preview->onLinkClick("home"); // a link opens the browser
    EXPECT_EQ(apps().apps.size(), before + 1);
}

TEST_F(MailAppTest, SplittersClampWhenDraggedAndAfterResizes)
{
    MailApp* app = openClient();
    ASSERT_NE(app->window, nullptr);
    const int w = app->clientWidth;
    const int h = app->clientHeight;
    app->window->onMouseDown(app->folderPaneWidth + 1, 10, 1);
    EXPECT_EQ(app->dragState, 1);
    app->window->onMouseMove(10, 10);
    EXPECT_EQ(app->folderPaneWidth, 60);
    app->window->onMouseMove(w, 10);
    EXPECT_EQ(app->folderPaneWidth, w - 64);
    app->window->onMouseUp(0, 0, 1);
    app->window->onMouseDown(w - 10, h / 2 + 1, 1);
    EXPECT_EQ(app->dragState, 3);
    app->window->onMouseMove(w - 10, 10);
    EXPECT_EQ(app->split, 60);
    app->window->onMouseUp(0, 0, 1);
    EXPECT_EQ(app->window->onCursor(app->folderPaneWidth, 100), 1);

    // A much smaller client area: no pane gets a negative size.
    app->layout(120, 40);
    EXPECT_GE(app->messageList->bounds.w, 0);
    EXPECT_GE(app->preview->bounds.h, 0);
    EXPECT_LE(app->folderList->bounds.w + 4 + app->messageList->bounds.w, 120);
}

TEST_F(MailAppTest, ReopenedWindowKeepsThePaneWidthAndResetsTheRest)
{
    mail("x", "1", true, "sent");
    MailApp* app = openClient();
    app->folderPaneWidth = 150;
    app->split = 100;
    app->folderList->onSelect(1);
    wm.closeWindow(app->window);
    frame();
    EXPECT_EQ(app->split, -1);
    EXPECT_EQ(app->currentFolder, 0);
    launch();
    EXPECT_EQ(app->folderList->bounds.w, 150);
    EXPECT_EQ(app->messageList->bounds.h, app->clientHeight / 2);
    EXPECT_EQ(app->folderList->selectedRow, 0);
}

TEST_F(MailAppTest, ClosingTheClientReleasesTheStoreAndTheTray)
{
    launch();
    apps().closeAll();
    frame();
    EXPECT_EQ(MailApp::instance(), nullptr);
    EXPECT_FALSE(store().onChange);
    EXPECT_FALSE(store().onNewMail);
    EXPECT_EQ(trayEntries(), 0);
    mail("late", "1");
    store().notifyNewMail(); // nobody listens: nothing happens

    // A new client started while the closed one is still held takes over.
    launch();
    apps().closeAll();
    MailApp* fresh = launch();
    frame();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(store().onChange);
    EXPECT_EQ(MailApp::instance(), fresh);
}

} // namespace
