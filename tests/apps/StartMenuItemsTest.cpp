// The start menu's entries launch the applications.

#include "AppsFixture.h"
#include "apps/CalculatorApp.h"
#include "apps/MediaPlayerApp.h"
#include "apps/TerminalApp.h"
#include "script/ScriptEngine.h"
#include "apps/MailApp.h"
#include "shell/StartMenu.h"

namespace {

class StartMenuItemsTest : public appstest::AppsFixture {
protected:
    const MenuItem& item(const std::string& label) {
        auto* menu = dynamic_cast<StartMenu*>(shell->launcher);
        for (const MenuItem& i : menu->items())
            if (i.label == label) return i;
        ADD_FAILURE() << label;
        static const MenuItem none;
        return none;
    }
    template <class App>
    App* newest() {
        return apps().apps.empty() ? nullptr : dynamic_cast<App*>(apps().apps.back().get());
    }
};

TEST_F(StartMenuItemsTest, EntriesInOrderWithOneSeparator) {
    auto* menu = dynamic_cast<StartMenu*>(shell->launcher);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> labels;
    for (const MenuItem& i : menu->items()) labels.push_back(i.separator ? "-" : i.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"MAIL", "DAVAZED", "TERMINAL", "EDIT", "CALC", "VIRADO", "-",
                                                "SHUT DOWN"}));
    EXPECT_FALSE(menu->items()[6].action);
}

TEST_F(StartMenuItemsTest, ApplicationsOpenAndTheTerminalGetsTheEngineStoredLater) {
    ScriptEngine engine{*shell};
    shell->scriptEngine = &engine;  // after the list was built
    item("TERMINAL").action();
    ASSERT_NE(newest<TerminalApp>(), nullptr);
    EXPECT_EQ(engine.terminalApp, newest<TerminalApp>());

    item("CALC").action();
    EXPECT_NE(newest<CalculatorApp>(), nullptr);
    item("CALC").action();
    EXPECT_EQ(apps().apps.size(), 3u);  // a new one every time

    item("VIRADO").action();
    ASSERT_NE(newest<MediaPlayerApp>(), nullptr);
    EXPECT_EQ(newest<MediaPlayerApp>()->currentTrack, 0);

    // MAIL with unread mail: its window minimised, the taskbar button
    // flashing; chosen again, the window restored and active.
    Email unread;
    unread.subject = "waiting";
    shell->mailStore.addMessage(unread, "inbox");
    item("MAIL").action();
    MailApp* mail = newest<MailApp>();
    ASSERT_NE(mail, nullptr);
    ASSERT_NE(mail->window, nullptr);
    EXPECT_TRUE(mail->window->minimized);
    EXPECT_TRUE(mail->window->flashing);
    EXPECT_NE(wm.activeWindow, mail->window);
    item("MAIL").action();
    EXPECT_EQ(newest<MailApp>(), mail);
    EXPECT_FALSE(mail->window->minimized);
    EXPECT_EQ(wm.activeWindow, mail->window);
}

}  // namespace
