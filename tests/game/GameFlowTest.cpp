// The game's course: developer start, title choices, day scripts, shutdown
// and the next day, against a real save and real scripts in a private
// folder.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "gui/GuiFixture.h"
#include "support/DiskFaults.h"

#include "apps/NotepadApp.h"
#include "game/GameFlow.h"
#include "gui/ButtonWidget.h"
#include "gui/StaticTextWidget.h"
#include "gui/Window.h"
#include "game/LaunchOptions.h"
#include "gui/AppManager.h"
#include "script/ScriptEngine.h"
#include "shell/BootScreen.h"
#include "shell/ScriptErrorScreen.h"
#include "shell/Shell.h"
#include "shell/ShutdownScreen.h"
#include "shell/TitleScreen.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"

namespace fs = std::filesystem;

namespace {

// A private per-user folder and a working folder holding only the scripts a
// test writes (fonts are linked from the real assets).
class GameFlowTest : public guitest::WmFixture {
protected:
    GameFlowTest()
    {
        char templ[] = "/tmp/vh_flow_XXXXXX";
        dir = mkdtemp(templ);
        oldCwd = fs::current_path();
        const char* home = std::getenv("XDG_DATA_HOME");
        oldHome = home ? home : "";
        setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
        fs::create_directories(dir / "work/assets/scripts/days");
        fs::create_symlink(oldCwd / "assets/fonts", dir / "work/assets/fonts");
        fs::current_path(dir / "work");
    }
    ~GameFlowTest() override
    {
        fs::current_path(oldCwd);
        setenv("XDG_DATA_HOME", oldHome.c_str(), 1);
        fs::remove_all(dir);
    }
    void script(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / "work/assets/scripts" / name) << text;
    }
    // Scripts that leave a trace of each run in the registry.
    void tracingScripts()
    {
        script("seed.wren", "import \"game\" for Registry\nRegistry.set(\"Trace\", \"seed\", \"yes\")\n");
        script("common.wren", "import \"game\" for Registry\nRegistry.set(\"Trace\", \"common\", \"yes\")\n");
        for (int day = 1; day <= 3; ++day)
            script("days/day" + std::to_string(day) + ".wren",
                   "import \"game\" for Registry\nRegistry.set(\"Trace\", \"day\", \"" + std::to_string(day) + "\")\n");
        script("days/skip_to_day3.wren", "import \"game\" for Registry\nRegistry.set(\"Trace\", \"skip\", \"3\")\n");
    }
    template <class T>
    std::shared_ptr<T> top()
    {
        auto& list = shell.appManager().apps;
        return list.empty() ? nullptr : std::dynamic_pointer_cast<T>(list.back());
    }
    std::string trace(const char* key) { return shell.registry.get("Trace", key, ""); }
    // The visible window with that title and the texts of its static
    // labels, the last one made first; null when there is none.
    Window* visibleWindow(const std::string& title)
    {
        for (auto it = wm.windows.rbegin(); it != wm.windows.rend(); ++it)
            if ((*it)->visible && (*it)->style.title == title) return it->get();
        return nullptr;
    }
    static std::string label(Window* w)
    {
        for (const auto& widget : w->widgets)
            if (auto* text = dynamic_cast<StaticTextWidget*>(widget.get())) return text->text;
        return "";
    }
    std::string saveBytes() { return readAll(Shell::savePath(0)); }
    static std::string readAll(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir, oldCwd;
    std::string oldHome;
    GameClock clock;
    Shell shell{wm, resources, clock};
    ScriptEngine scripts{shell};
    ContentScheduler scheduler{&shell.registry, &clock};
    LaunchOptions options;
    GameFlow flow{shell, scripts, scheduler, resources, options};
};

TEST_F(GameFlowTest, CurrentDayIsReadLikeStrtol)
{
    const struct {
        const char* text;
        int day;
    } cases[] = {{"3", 3}, {"12abc", 12}, {"  7", 7}, {"abc", 1}, {"", 1}, {"99999999999", 1}, {"+4", 4}};
    for (const auto& c : cases) EXPECT_EQ(GameFlow::parseCurrentDay(c.text), c.day) << c.text;
}

TEST_F(GameFlowTest, FailingScriptsGiveOneBlockEachInOrder)
{
    script("common.wren", "var x = \n");
    script("days/day1.wren", "Fiber.abort(\"broken day\")\n");
    ASSERT_TRUE(shell.initNewGame(0));
    const std::string errors = flow.runDayScripts();
    const auto common = errors.find("--- common.wren ---\n");
    const auto day = errors.find("--- assets/scripts/days/day1.wren ---\n");
    ASSERT_NE(common, std::string::npos) << errors;
    ASSERT_NE(day, std::string::npos) << errors;
    EXPECT_LT(common, day);
    EXPECT_NE(errors.find("broken day"), std::string::npos);

    shell.database->setGameState("current_day", "not a number");
    script("common.wren", "");
    script("days/day1.wren", "");
    EXPECT_EQ(flow.runDayScripts(), "");
}

TEST_F(GameFlowTest, DeveloperStartAtDayThreeMakesANewGameOverAnOldOne)
{
    tracingScripts();
    ASSERT_TRUE(shell.initNewGame(0));
    shell.registry.set("Trace", "old", "yes");
    shell.saveGame();

    options.dev = options.fresh = true;
    options.day = 3;
    flow.developerStart();
    ASSERT_TRUE(shell.database);
    EXPECT_EQ(shell.database->getGameState("current_day", ""), "3");
    EXPECT_EQ(shell.database->getGameState("session", ""), "3");
    EXPECT_EQ(trace("old"), "");
    EXPECT_EQ(trace("seed"), "yes");
    EXPECT_EQ(trace("skip"), "3");
    EXPECT_EQ(trace("day"), "3");
    EXPECT_FALSE(top<ScriptErrorScreen>());
}

TEST_F(GameFlowTest, TitleNewGameRunsTheDayUnderTheBootScreenAndQuitStopsTheRun)
{
    tracingScripts();
    options.demo = true;
    flow.showTitleScreen();
    ASSERT_TRUE(top<TitleScreen>());
    flow.onTitleChoice(TitleScreen::NewGame);
    EXPECT_TRUE(top<BootScreen>());
    EXPECT_EQ(trace("seed"), "yes");
    EXPECT_EQ(trace("day"), "1");
    EXPECT_EQ(shell.registry.get("Game", "Demo", ""), "true");
    EXPECT_TRUE(Shell::saveExists(0));

    flow.onTitleChoice(TitleScreen::Quit);
    EXPECT_FALSE(flow.keepRunning);
}

TEST_F(GameFlowTest, ShutdownThenPowerOnStartsTheNextDay)
{
    tracingScripts();
    flow.install();
    flow.onTitleChoice(TitleScreen::NewGame);
    shell.shutdownHandler(Shell::Cancel);
    EXPECT_FALSE(shell.sessionEnded);

    shell.advanceSession("1999-11-09", 22, 0);
    shell.shutdownHandler(Shell::ShutDown);
    EXPECT_TRUE(shell.sessionEnded);
    auto screen = top<ShutdownScreen>();
    ASSERT_TRUE(screen);
    shell.shutdownHandler(Shell::ShutDown); // while the day has ended: ignored
    EXPECT_EQ(top<ShutdownScreen>(), screen);

    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    EXPECT_FALSE(shell.sessionEnded);
    EXPECT_EQ(trace("day"), "2");
    EXPECT_TRUE(top<BootScreen>());

    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
    auto title = top<TitleScreen>();
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->hasSave);
}

TEST_F(GameFlowTest, ScriptErrorsLeadThroughTheErrorScreenToTheTitle)
{
    tracingScripts();
    script("days/day1.wren", "Fiber.abort(\"no coffee\")\n");
    flow.onTitleChoice(TitleScreen::NewGame);
    auto errors = top<ScriptErrorScreen>();
    ASSERT_TRUE(errors);
    EXPECT_NE(errors->text.find("no coffee"), std::string::npos);
    errors->done();
    EXPECT_TRUE(top<TitleScreen>());
}

// However a day ends, every "Shut Down" question left open goes with it, and
// a click on one that still arrives does not end the next day.
TEST_F(GameFlowTest, ShutDownQuestionsCloseWithTheirDay)
{
    tracingScripts();
    resources.regularFont = &font;
    shell.scriptEngine = &scripts;
    flow.install();
    enum Next { PowerOn, TitleNewGame, TitleContinue };
    const struct {
        bool byScript; // Game.shutdown(), else the question's own "Shut Down"
        Next next;
    } cases[] = {{false, PowerOn}, {true, PowerOn}, {false, TitleNewGame}, {true, TitleContinue}};
    for (const auto& c : cases) {
        flow.onTitleChoice(TitleScreen::NewGame);
        shell.requestShutdown();
        shell.requestShutdown();
        std::vector<std::int32_t> ids;
        std::vector<std::function<void()>> answers;
        for (const auto& w : wm.windows)
            if (w->visible && w->style.title == "Shut Down") {
                ids.push_back(w->id);
                answers.push_back(dynamic_cast<ButtonWidget&>(*w->widgets[1]).onClick);
            }
        ASSERT_EQ(ids.size(), 2u);
        if (c.byScript) {
            ASSERT_TRUE(scripts.runSource("import \"game\" for Game\nGame.shutdown()\n"));
            scripts.update(0.f);
        } else {
            answers[1]();
        }
        ASSERT_TRUE(top<ShutdownScreen>()) << c.byScript;
        EXPECT_FALSE(visibleWindow("Shut Down")) << c.byScript << c.next;

        if (c.next == PowerOn) {
            flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        } else {
            flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
            flow.onTitleChoice(c.next == TitleNewGame ? TitleScreen::NewGame : TitleScreen::Continue);
        }
        wm.destroyClosedWindows();
        shell.appManager().update();
        ASSERT_TRUE(top<BootScreen>()) << c.byScript << c.next;
        EXPECT_FALSE(visibleWindow("Shut Down")) << c.byScript << c.next;
        answers[0](); // an answer from the day before
        EXPECT_FALSE(shell.sessionEnded) << c.byScript << c.next;
        EXPECT_TRUE(top<BootScreen>()) << c.byScript << c.next;
    }
}

// Exit to Title stops the day: nothing of it runs or writes behind the title
// screen, and Continue starts it again.
TEST_F(GameFlowTest, ExitToTitleStopsTheDay)
{
    tracingScripts();
    script("days/day1.wren", "import \"game\" for Game, Registry\n"
                             "Game.after(1) {\n"
                             "  Registry.set(\"Trace\", \"late\", \"yes\")\n"
                             "  Game.advanceSession(\"1999-11-09\", 22, 0)\n"
                             "  Game.shutdown()\n"
                             "}\n");
    shell.scriptEngine = &scripts;
    flow.install();
    flow.onTitleChoice(TitleScreen::NewGame);
    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
    const std::string saved = saveBytes();
    EXPECT_FALSE(scripts.vm);
    EXPECT_FALSE(shell.database);
    EXPECT_FALSE(scheduler.database);
    EXPECT_FALSE(shell.gameTimeRuns());
    for (int i = 0; i < 8; ++i) {
        clock.advance(0.5f);
        shell.update(0.5f);
        scripts.update(0.5f);
    }
    EXPECT_TRUE(top<TitleScreen>());
    EXPECT_FALSE(shell.sessionEnded);
    EXPECT_EQ(saveBytes(), saved);

    flow.onTitleChoice(TitleScreen::Continue);
    EXPECT_TRUE(shell.gameTimeRuns());
    EXPECT_EQ(trace("late"), "");
    EXPECT_EQ(shell.database->getGameState("current_day", ""), "1");
    scripts.update(1.5f);
    scripts.update(0.f); // the shutdown the timer asked for
    EXPECT_EQ(trace("late"), "yes");
    EXPECT_TRUE(top<ShutdownScreen>());
}

TEST_F(GameFlowTest, ContinueWithASaveThatCannotBeReadSaysSoAndChangesNothing)
{
    tracingScripts();
    fs::create_directories(fs::path(Shell::savePath(0)).parent_path());
    std::ofstream(Shell::savePath(0), std::ios::binary) << std::string(4096, 'x');
    const std::string before = saveBytes();
    flow.showTitleScreen();
    flow.onTitleChoice(TitleScreen::Continue);
    EXPECT_TRUE(top<TitleScreen>());
    Window* box = visibleWindow("Continue");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->layer, WindowLayer::Fullscreen);
    EXPECT_EQ(label(box), "The save could not be loaded. Nothing was changed.");
    EXPECT_EQ(saveBytes(), before);
    EXPECT_FALSE(shell.database);
    EXPECT_FALSE(scripts.vm);
    EXPECT_EQ(trace("day"), "");
}

TEST_F(GameFlowTest, ADeveloperStartWithARefusedSaveSaysSoOnTheScreenAndInOneLine)
{
    tracingScripts();
    const fs::path saves = fs::path(Shell::savePath(0)).parent_path();
    options.dev = true;
    std::unique_ptr<ReadOnlyFile> readOnly;
    std::unique_ptr<FullDisk> disk;
    struct Case {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"damaged", [] { std::ofstream(Shell::savePath(0), std::ios::binary) << std::string(4096, 'x'); }},
        {"in a folder that cannot be written", [&] { readOnly = std::make_unique<ReadOnlyFile>(saves.string()); }},
        {"on a full disk", [&] { disk->fill(); }},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "on a full disk") {
            disk = std::make_unique<FullDisk>(saves.string(), 1 << 20);
            GTEST_SKIP_WITHOUT_FULL_DISK(*disk);
        }
        ASSERT_TRUE(shell.initNewGame(0)) << c.what;
        ASSERT_TRUE(shell.saveGame()) << c.what;
        shell.closeSave();
        c.spoil();
        const std::string before = saveBytes();
        testing::internal::CaptureStderr();
        flow.developerStart();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(shell.database) << c.what;
        Window* box = visibleWindow("Continue");
        ASSERT_TRUE(box) << c.what;
        EXPECT_EQ(label(box), "The save could not be loaded. Nothing was changed.") << c.what;
        EXPECT_EQ(saveBytes(), before) << c.what;
        // The refusal is one line, whatever else the start says.
        EXPECT_EQ(err.rfind("[save] Failed to open " + Shell::savePath(0) + ": ", 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(err.find(Shell::savePath(0)), err.rfind(Shell::savePath(0))) << c.what << ": " << err;
        EXPECT_EQ(err.find("[dev] The save"), std::string::npos) << c.what << ": " << err;
        wm.closeWindow(box);
        readOnly.reset();
    }
}

TEST_F(GameFlowTest, ADeveloperStartWhoseNewGameCannotBeSavedSaysSoOnTheScreen)
{
    tracingScripts();
    // The saves folder is a file: nothing can be created below it.
    fs::create_directories(dir / "home/Vornhaven");
    std::ofstream(dir / "home/Vornhaven/saves") << "in the way";
    options.dev = options.fresh = true;
    testing::internal::CaptureStderr();
    flow.developerStart();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(shell.database);
    Window* box = visibleWindow("New Game");
    ASSERT_TRUE(box) << err;
    EXPECT_EQ(label(box), "The new game could not be saved. Nothing was started.");
    EXPECT_EQ(err.find("[dev] The new game"), std::string::npos) << err;
}

TEST_F(GameFlowTest, AMissingDayScriptIsNamedInItsBlock)
{
    script("common.wren", "");
    ASSERT_TRUE(shell.initNewGame(0));
    shell.database->setGameState("current_day", "4");
    EXPECT_EQ(flow.runDayScripts(), "--- assets/scripts/days/day4.wren ---\n"
                                    "[file error] cannot open 'assets/scripts/days/day4.wren'\n\n");
    // After a broken common script the missing day's block names only the
    // missing file.
    script("common.wren", "Fiber.abort(\"common broke\")");
    const std::string errors = flow.runDayScripts();
    EXPECT_EQ(errors.find("common broke"), errors.rfind("common broke")) << errors;
    EXPECT_NE(errors.find("--- assets/scripts/days/day4.wren ---\n"
                          "[file error] cannot open 'assets/scripts/days/day4.wren'\n\n"),
              std::string::npos)
        << errors;
}

TEST_F(GameFlowTest, ANewGameThatCannotBeSavedStaysOnTheTitle)
{
    tracingScripts();
    // The saves folder is a file: nothing can be created below it.
    fs::create_directories(dir / "home/Vornhaven");
    std::ofstream(dir / "home/Vornhaven/saves") << "in the way";
    flow.showTitleScreen();
    auto first = top<TitleScreen>();
    // Chosen with the pointer: the flow closes every application, the
    // reporting title screen among them, from inside its own handler.
    wm.onMouseMove(400, 423);
    wm.onMouseDown(400, 423, 1);
    wm.onMouseUp(400, 423, 1);
    shell.appManager().update();
    EXPECT_TRUE(first->closed);
    EXPECT_TRUE(top<TitleScreen>());
    EXPECT_NE(top<TitleScreen>(), first);
    EXPECT_FALSE(shell.database);
    EXPECT_EQ(trace("day"), "");
}

} // namespace

namespace {

// The story scripts shipped in assets/ run cleanly on each day start.
TEST_F(GameFlowTest, ShippedScriptsRunWithoutErrors)
{
    // A copy: a link inside the assets folder would lead outside it.
    fs::remove_all(dir / "work/assets/scripts");
    fs::copy(oldCwd / "assets/scripts", dir / "work/assets/scripts", fs::copy_options::recursive);
    scripts.contentScheduler = &scheduler;
    flow.install();
    flow.onTitleChoice(TitleScreen::NewGame);
    EXPECT_FALSE(top<ScriptErrorScreen>());
    EXPECT_TRUE(shell.mailStore.findMessage("day1_handover"));
    shell.advanceSession("1999-11-09", 22, 0);
    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    EXPECT_FALSE(top<ScriptErrorScreen>());
    EXPECT_TRUE(shell.mailStore.findMessage("day2_camera"));
    shell.advanceSession("1999-11-10", 22, 5);
    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    EXPECT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    EXPECT_EQ(clock.date, "1999-11-10");

    for (int day : {2, 3}) {
        scripts.resetVM(); // as at a program start
        options.dev = options.fresh = true;
        options.day = day;
        flow.developerStart();
        EXPECT_FALSE(top<ScriptErrorScreen>()) << day << scripts.errorText;
        EXPECT_TRUE(shell.mailStore.findMessage(day == 2 ? "day1_handover" : "day2_camera")) << day;
        EXPECT_EQ(shell.registry.get("PlayerActions", day == 2 ? "posted_camera3" : "posted_cam4", ""), "true") << day;
    }
    // The third night's letter comes with its first mail check.
    shell.checkMailGates();
    EXPECT_TRUE(shell.mailStore.findMessage("day3_vance"));
}

// The story's nights end when the player has done each night's work: each
// winds down on the desktop, then the machine shuts itself down and only
// then does the save move on; the third ends the story. A night shut down
// too early starts again at its own time with a mail of what is still
// open, and the date turns when a night passes midnight.
TEST_F(GameFlowTest, ShippedNightsEndOnThePlayersActions)
{
    fs::remove_all(dir / "work/assets/scripts");
    fs::copy(oldCwd / "assets/scripts", dir / "work/assets/scripts", fs::copy_options::recursive);
    scripts.contentScheduler = &scheduler;
    flow.install();
    flow.onTitleChoice(TitleScreen::NewGame);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(0.25f);
            shell.update(0.25f);
            scripts.update(0.25f);
        }
    };
    clock.setTime(23, 59);
    frames(40);
    EXPECT_EQ(clock.date, "1999-11-09");
    EXPECT_EQ(clock.hour, 0);

    const struct {
        std::vector<const char*> flags;
        const char *session, *date;
    } nights[] = {{{"read_handover", "rebooted_cam3", "posted_camera3"}, "2", "1999-11-09"},
                  {{"saw_cam4", "posted_cam4"}, "3", "1999-11-10"}};
    for (const auto& night : nights) {
        if (std::string(night.session) == "3") {
            // Shut down before the night's work: it starts again at 22:15,
            // and the desk mails what is still open.
            shell.registry.set("PlayerActions", "saw_cam4", "true");
            clock.setTime(23, 40);
            frames(4);
            shell.shutdownHandler(Shell::ShutDown);
            flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
            frames(24);
            EXPECT_EQ(shell.database->getGameState("session", ""), "2");
            EXPECT_EQ(clock.date, "1999-11-09");
            EXPECT_EQ(clock.hour, 22);
            EXPECT_LT(clock.minute, 20);
            const Email* open = shell.mailStore.findMessage("night2_open");
            ASSERT_NE(open, nullptr);
            EXPECT_NE(open->body.find("NIGHTWATCH"), std::string::npos) << open->body;
            EXPECT_EQ(open->body.find("muxview"), std::string::npos) << open->body; // seen already
        }
        for (const char* flag : night.flags) shell.registry.set("PlayerActions", flag, "true");
        frames(8);
        EXPECT_TRUE(shell.windingDown);
        EXPECT_FALSE(shell.sessionEnded); // the wind-down is seen on the desktop
        EXPECT_NE(shell.database->getGameState("session", ""), night.session);
        frames(40);
        EXPECT_TRUE(shell.sessionEnded);
        EXPECT_TRUE(top<ShutdownScreen>());
        EXPECT_EQ(shell.database->getGameState("session", ""), night.session);
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
        EXPECT_EQ(clock.date, night.date);
    }
    shell.checkMailGates();
    EXPECT_TRUE(shell.mailStore.findMessage("day3_vance"));
    shell.registry.set("PlayerActions", "rebooted_cam4", "true");
    frames(60);
    EXPECT_TRUE(shell.sessionEnded);
    EXPECT_TRUE(top<ShutdownScreen>());
    EXPECT_EQ(shell.database->getGameState("current_day", ""), "3");
    EXPECT_EQ(scripts.errorText, "");
}

} // namespace

namespace {

TEST_F(GameFlowTest, DeveloperStartOpensTheAskedForApplication)
{
    tracingScripts();
    options.dev = true;
    options.app = "edit";
    flow.developerStart();
    ASSERT_FALSE(shell.appManager().apps.empty());
    EXPECT_TRUE(top<NotepadApp>());

    options.app = "solitaire";
    testing::internal::CaptureStderr();
    flow.developerStart();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[dev] Unknown app: solitaire\n"), std::string::npos);
}

} // namespace
