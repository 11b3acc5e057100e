// The day: mail delivery by day window and gate, the session counters, the
// shut-down question and the file clipboard's resting state.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "core/Font.h"
#include "gui/ButtonWidget.h"
#include "gui/StaticTextWidget.h"
#include "gui/Window.h"

using shelltest::addMail;
using shelltest::ShellTest;

namespace {

bool delivered(Shell& shell, const std::string& id)
{
    return shell.mailStore.findMessage(id) != nullptr;
}

}  // namespace

TEST_F(ShellTest, MailIsDeliveredByDayWindowAndGate)
{
    ASSERT_TRUE(shell->initNewGame(0));
    SaveDatabase& db = *shell->database;
    int changes = 0, notices = 0;
    shell->mailStore.onChange = [&] { ++changes; };
    shell->mailStore.onNewMail = [&] { ++notices; };

    addMail(db, "open", "");
    addMail(db, "flagged", "flag:met_vera");
    addMail(db, "later", "", 3, 0);
    addMail(db, "over", "", 0, 0);
    db.setGameState("current_day", "2");
    addMail(db, "gone", "", 0, 1);
    testing::internal::CaptureStderr();
    shell->checkMailGates();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[mail] Gate passed [], delivered: open (About open)\n"), std::string::npos) << log;
    EXPECT_TRUE(delivered(*shell, "open"));
    EXPECT_TRUE(delivered(*shell, "over"));
    EXPECT_FALSE(delivered(*shell, "flagged"));
    EXPECT_FALSE(delivered(*shell, "later"));
    EXPECT_FALSE(delivered(*shell, "gone"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(notices, 1);

    // Nothing passing: no notice.
    shell->checkMailGates();
    EXPECT_EQ(notices, 1);

    shell->registry.set("PlayerActions", "met_vera", "true");
    db.setGameState("current_day", "3");
    testing::internal::CaptureStderr();
    shell->checkMailGates();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[mail] Gate passed [flag:met_vera], delivered: flagged (About flagged)\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(delivered(*shell, "flagged"));
    EXPECT_TRUE(delivered(*shell, "later"));
    EXPECT_EQ(notices, 2);

    // Gates that count sessions read "session", not the day.
    addMail(db, "second", "session>=2");
    db.setGameState("session", "junk");
    shell->checkMailGates();
    EXPECT_FALSE(delivered(*shell, "second"));
    db.setGameState("session", "2");
    shell->checkMailGates();
    EXPECT_TRUE(delivered(*shell, "second"));
}

// The next day is noted while a day still runs; the counters move on only
// when the machine goes down, once however often it was noted.
TEST_F(ShellTest, SessionCountersAdvance)
{
    EXPECT_EQ(shell->session(), 1);
    shell->advanceSession("2000-01-01", 8, 0);  // no save: nothing
    shell->enterNextSession();
    ASSERT_TRUE(shell->initNewGame(0));
    SaveDatabase& db = *shell->database;
    db.setGameState("session", "4");
    db.setGameState("current_day", "4");
    shell->enterNextSession();  // nothing noted: nothing moves
    EXPECT_EQ(db.getGameState("session", ""), "4");
    shell->windingDown = true;
    testing::internal::CaptureStderr();
    shell->advanceSession("not a date", -1, 7);
    shell->advanceSession("not a date", -1, 7);
    EXPECT_EQ(db.getGameState("session", ""), "4");
    EXPECT_EQ(db.getGameState("current_day", ""), "4");
    EXPECT_EQ(shell->session(), 4);
    EXPECT_EQ(db.getGameState("next_boot_date", ""), "not a date");
    EXPECT_EQ(db.getGameState("next_boot_hour", ""), "-1");
    EXPECT_EQ(db.getGameState("next_boot_minute", ""), "7");
    shell->enterNextSession();
    shell->enterNextSession();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[session] Advanced to session 5, date not a date, clock -1:07\n"), std::string::npos) << log;
    EXPECT_EQ(db.getGameState("session", ""), "5");
    EXPECT_EQ(db.getGameState("current_day", ""), "5");
    EXPECT_EQ(db.getGameState("winding_down", ""), "false");
    EXPECT_TRUE(shell->windingDown);  // only the stored flag changes
    // With the mark that the day before was shut down: a kill before the
    // save that follows starts the next day rather than going on with it.
    EXPECT_TRUE(shell->dayShutDown);
    EXPECT_EQ(db.getGameState("day_shut_down", ""), "true");
    EXPECT_EQ(shell->session(), 5);

    const struct {
        const char* stored;
        const char* next;
        int session;
    } cases[] = {{"junk", "2", 1}, {" 12abc", "13", 12}, {"99999999999", "2", 1}, {"2147483647", "2", 2147483647}};
    for (const auto& c : cases) {
        db.setGameState("session", c.stored);
        EXPECT_EQ(shell->session(), c.session) << c.stored;
        shell->advanceSession("d", 0, 0);
        shell->enterNextSession();
        EXPECT_EQ(db.getGameState("session", ""), c.next) << c.stored;
    }
}

TEST_F(ShellTest, ShutDownQuestionAsksOnceAndReportsTheChoice)
{
    std::vector<Shell::ShutdownChoice> choices;
    shell->shutdownHandler = [&](Shell::ShutdownChoice c) { choices.push_back(c); };
    const std::size_t before = wm->windows.size();
    shell->requestShutdown();
    ASSERT_EQ(wm->windows.size(), before + 1);
    Window* dialog = wm->windows.back().get();
    EXPECT_EQ(dialog->style.title, "Shut Down");
    EXPECT_FALSE(dialog->style.minimizeButton);
    EXPECT_FALSE(dialog->style.resizable);
    EXPECT_TRUE(dialog->style.closeButton);
    EXPECT_EQ(dialog->owner, nullptr);

    Font& font = *resources.regularFont;
    const int w = std::max(font.measureText("Are you sure you want to shut down?"), 168);
    ASSERT_EQ(dialog->widgets.size(), 3u);
    auto* text = dynamic_cast<StaticTextWidget*>(dialog->widgets[0].get());
    auto* yes = dynamic_cast<ButtonWidget*>(dialog->widgets[1].get());
    auto* no = dynamic_cast<ButtonWidget*>(dialog->widgets[2].get());
    ASSERT_TRUE(text && yes && no);
    const int h = text->bounds.h;
    EXPECT_EQ(text->bounds.x, 20);
    EXPECT_EQ(text->bounds.w, w);
    EXPECT_EQ(yes->bounds.x, (w - 128) / 2);
    EXPECT_EQ(yes->bounds.y, h + 36);
    EXPECT_EQ(yes->bounds.w, 80);
    EXPECT_EQ(no->bounds.x, (w - 128) / 2 + 88);
    const Rect client = wm->clientRectOf(dialog);
    EXPECT_EQ(client.w, w + 40);
    EXPECT_EQ(client.h, h + 79);
    EXPECT_EQ(dialog->rect.x, (800 - dialog->rect.w) / 2);
    EXPECT_EQ(dialog->rect.y, (600 - dialog->rect.h) / 2);

    no->onClick();
    EXPECT_FALSE(dialog->visible);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0], Shell::Cancel);

    // Two questions open at once: the first "Shut Down" ends the session,
    // a second one left on screen asks nothing more.
    shell->shutdownHandler = [&](Shell::ShutdownChoice c) {
        choices.push_back(c);
        shell->sessionEnded = true;
    };
    shell->requestShutdown();
    shell->requestShutdown();
    const std::size_t n = wm->windows.size();
    auto shutDownButton = [&](std::size_t i) {
        return dynamic_cast<ButtonWidget*>(wm->windows[i]->widgets[1].get());
    };
    shutDownButton(n - 2)->onClick();
    shutDownButton(n - 1)->onClick();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1], Shell::ShutDown);
    EXPECT_EQ(shell->clipboardMode, 0);
    EXPECT_EQ(shell->clipboardPath, "");

    // A question minimised to the taskbar goes with its day as well.
    shell->requestShutdown();
    Window* minimised = wm->windows.back().get();
    wm->minimizeWindow(minimised);
    shell->closeShutdownQuestions();
    EXPECT_NE(std::find(wm->closeQueue.begin(), wm->closeQueue.end(), minimised), wm->closeQueue.end());
    EXPECT_FALSE(minimised->style.showInTaskbar);
}

// The desktop in full view, as a script asks for it: the windows the
// taskbar lists go down to it; a question that cannot be minimised and the
// desktop's own chrome stay.
TEST_F(ShellTest, ShowDesktopMinimisesTheListedWindows)
{
    std::vector<Window*> chrome;
    for (const auto& w : wm->windows)
        if (w->visible) chrome.push_back(w.get());
    Window* editor = wm->createWindow(nullptr, 40, 40, 300, 200);
    Window* browser = wm->createWindow(nullptr, 80, 80, 300, 200);
    shell->requestShutdown();
    Window* question = wm->windows.back().get();

    shell->showDesktop();
    EXPECT_TRUE(editor->minimized);
    EXPECT_TRUE(browser->minimized);
    EXPECT_FALSE(browser->visible);
    EXPECT_TRUE(question->visible);
    EXPECT_FALSE(question->minimized);
    for (Window* w : chrome) EXPECT_TRUE(w->visible) << w->style.title;
}
