// The game's course: developer start, title choices, day scripts, shutdown
// and the next day, against a real save and real scripts in a private
// folder.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "gui/GuiFixture.h"
#include "support/DiskFaults.h"

#include "apps/MailApp.h"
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
#include "shell/Taskbar.h"
#include "shell/TitleScreen.h"
#include "web/ContentScheduler.h"
#include "web/WebResolver.h"
#include "state/GameClock.h"
#include "state/SaveDatabase.h"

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
    // The story scripts shipped in assets/, copied (a link inside the assets
    // folder would lead outside it), with the flow's handlers in place.
    void shippedScripts()
    {
        fs::remove_all(dir / "work/assets/scripts");
        fs::copy(oldCwd / "assets/scripts", dir / "work/assets/scripts", fs::copy_options::recursive);
        scripts.contentScheduler = &scheduler;
        shell.scriptEngine = &scripts;
        flow.install();
    }
    // New Game on the title screen, as the player starts one again.
    void newGameFromTitle()
    {
        flow.showTitleScreen();
        scripts.resetVM();
        flow.onTitleChoice(TitleScreen::NewGame);
    }
    // A new game of the shipped story from the title screen.
    void newShippedGame()
    {
        shippedScripts();
        flow.onTitleChoice(TitleScreen::NewGame);
    }
    // Frames of a quarter second of play each, as the main loop runs them;
    // none after the day has ended.
    void frames(int n)
    {
        for (int i = 0; i < n && !shell.sessionEnded; ++i) {
            clock.advance(0.25f);
            shell.update(0.25f);
            scripts.update(0.25f);
        }
    }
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
    // How many mails in the mailbox have that subject.
    int mailCount(const std::string& subject)
    {
        int n = 0;
        for (const auto& folder : shell.mailStore.folders)
            for (const Email& m : folder.messages) n += m.subject == subject;
        return n;
    }
    // No mail in the mailbox is dated after the clock.
    void expectNoMailAfterTheClock()
    {
        const std::string now = clock.date + " " + clock.timeText();
        for (const auto& folder : shell.mailStore.folders)
            for (const Email& m : folder.messages) EXPECT_LE(m.date, now) << m.subject;
    }
    // The rows of a query on the save, through a connection of its own,
    // each as its columns' texts (empty for NULL).
    static std::vector<std::vector<std::string>> saveRows(const char* sql)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(Shell::savePath(0).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                std::vector<std::string>& row = rows.emplace_back();
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    row.push_back(text ? reinterpret_cast<const char*>(text) : "");
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
    // One value of the save, through a connection of its own; "-" when
    // it holds none.
    static std::string savedValue(const char* sql)
    {
        const auto rows = saveRows(sql);
        return rows.empty() || rows[0].empty() ? std::string("-") : rows[0][0];
    }
    // Continue from the title: the day goes on from the save as a kill
    // there would leave it (what was held out of it is gone).
    void continueAsKilled()
    {
        flow.showTitleScreen();
        scripts.resetVM();
        flow.onTitleChoice(TitleScreen::Continue);
    }
    // The shipped first night played to its end (camera 3 lost and
    // rebooted, the post made), then night 2 started by Power On on a full
    // disk: its start is refused whole and held.
    void secondNightStartsOnAFullDisk(FullDisk& disk)
    {
        newShippedGame();
        shell.registry.set("PlayerActions", "browsed_works.korvel", "true");
        frames(60);
        scripts.runCommand("camctl", {"camctl", "reboot", "3"});
        for (const char* flag : {"read_handover", "posted_camera3"}) shell.registry.set("PlayerActions", flag, "true");
        frames(800);
        ASSERT_TRUE(shell.sessionEnded);
        // The log is emptied first: every later write needs room of its own.
        ASSERT_TRUE(shell.database->checkpoint());
        disk.fill();
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
        ASSERT_EQ(shell.registry.get("Story", "day2_seeded", ""), "true");
        ASSERT_EQ(savedValue("SELECT value FROM registry WHERE section = 'Story' AND key = 'day2_seeded'"), "-");
    }
    // The starts that open the save there is: Continue on the title, and
    // the developer start without --fresh.
    struct SavedGameStart {
        const char* what;
        std::function<void()> choose;
    };
    std::vector<SavedGameStart> savedGameStarts()
    {
        return {{"Continue",
                 [this] {
                     flow.showTitleScreen();
                     flow.onTitleChoice(TitleScreen::Continue);
                 }},
                {"--dev", [this] {
                     options.dev = true;
                     options.fresh = false;
                     flow.developerStart();
                 }}};
    }
    // A played game of the tracing scripts, saved and closed.
    void playedTracingGame()
    {
        options.dev = options.fresh = true;
        scripts.resetVM();
        flow.developerStart();
        ASSERT_TRUE(shell.database) << scripts.errorText;
        ASSERT_GT(shell.database->nightStartDay(), 0);
        shell.registry.set("Trace", "played", "yes");
        ASSERT_TRUE(shell.saveGame());
        shell.closeSave();
        scripts.resetVM();
    }
    std::string saveBytes() { return readAll(Shell::savePath(0)); }
    // `start` refuses the save as a damaged or foreign one, in one line that
    // says `why` and a box, and leaves it as it was.
    void expectRefusedAsItWas(const SavedGameStart& start, const std::string& why)
    {
        const std::string before = saveBytes();
        testing::internal::CaptureStderr();
        start.choose();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(shell.database);
        Window* box = visibleWindow("Continue");
        ASSERT_TRUE(box);
        EXPECT_EQ(label(box), "The save could not be loaded. Nothing was changed.");
        EXPECT_EQ(saveBytes(), before);
        EXPECT_FALSE(fs::exists(Shell::savePath(0) + "-wal"));
        EXPECT_NE(err.find("[save] Failed to open " + Shell::savePath(0) + why), std::string::npos) << err;
        EXPECT_EQ(err.find("cut short"), std::string::npos) << err;
        EXPECT_EQ(err.find("New game created"), std::string::npos) << err;
        wm.closeWindow(box);
    }
    Taskbar& taskbar() { return *dynamic_cast<Taskbar*>(shell.panel); }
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

TEST_F(GameFlowTest, AShutDownWhoseSaveFailsIsNeverCalledSavedWithoutItsMark)
{
    tracingScripts();
    flow.install();
    FullDisk disk(fs::path(Shell::savePath(0)).parent_path().string(), 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    // The shut down of a winding-down day fails on a full disk. Its save's
    // checkpoint may give the room of a long log back: the save at the
    // program's end then goes in, and holds the day's shut down. Without
    // that room it fails too, and neither says it saved.
    const struct {
        const char* what;
        bool longLog;
    } cases[] = {{"room given back", true}, {"no room", false}};
    for (const auto& c : cases) {
        disk.unfill();
        newGameFromTitle();
        ASSERT_TRUE(shell.database) << c.what;
        if (c.longLog)
            for (int i = 0; i < 300; ++i) shell.registry.set("Story", "notes", std::string(3000, char('a' + i % 20)));
        shell.windingDown = true;
        disk.fill();
        testing::internal::CaptureStderr();
        shell.shutdownHandler(Shell::ShutDown);
        const std::string shutDownLog = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(shell.sessionEnded) << c.what;
        EXPECT_NE(shutDownLog.find("[save] Could not save: "), std::string::npos) << c.what << ": " << shutDownLog;
        EXPECT_EQ(shutDownLog.find("Game saved"), std::string::npos) << c.what << ": " << shutDownLog;

        testing::internal::CaptureStderr();
        const bool saved = shell.saveGame();
        const std::string exitLog = testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, c.longLog) << c.what << ": " << exitLog;
        EXPECT_EQ(count(exitLog, "[save] Game saved\n"), saved ? 1 : 0) << c.what << ": " << exitLog;
        if (!saved) {
            disk.unfill();
            ASSERT_TRUE(shell.saveGame()) << c.what;
        }
        EXPECT_EQ(shell.database->getGameState("day_shut_down", ""), "true") << c.what;
        EXPECT_EQ(shell.database->getGameState("winding_down", ""), "true") << c.what;
        flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
    }
    // The mark is read at the next start: the day starts again.
    disk.unfill();
    scripts.resetVM();
    flow.onTitleChoice(TitleScreen::Continue);
    ASSERT_TRUE(shell.database);
    EXPECT_FALSE(shell.dayResumed);
    EXPECT_EQ(shell.database->getGameState("day_shut_down", ""), "false");
}

// The shutdown screen says that the day's save failed, also when the night
// ends by itself. The box that told of the failure is not closed with the
// applications: it stays where it was, under the shutdown screen. Power On
// then starts the day again from what the save holds.
TEST_F(GameFlowTest, AShutDownWhoseSaveFailsSaysSoOnTheShutdownScreen)
{
    tracingScripts();
    shell.scriptEngine = &scripts;
    flow.install();
    const std::string saves = fs::path(Shell::savePath(0)).parent_path().string();
    FullDisk disk(saves, 16 << 20);
    const struct {
        const char* what;
        bool full;
        bool byScript; // Game.shutdown(), as the night's own end calls it
        bool readOnly;
    } cases[] = {
        {"saved", false, false, false},
        {"full disk", true, false, false},
        {"full disk, the night ending by itself", true, true, false},
        {"a read-only save, said at its start", false, false, true},
    };
    for (const auto& c : cases) {
        // Without a full disk, only the rows that need one are left out.
        if (c.full && !disk.mounted()) continue;
        disk.unfill();
        newGameFromTitle();
        ASSERT_TRUE(shell.database) << c.what;
        std::unique_ptr<ReadOnlyFile> readOnly;
        if (c.readOnly) {
            flow.showTitleScreen();
            readOnly = std::make_unique<ReadOnlyFile>(Shell::savePath(0));
            flow.onTitleChoice(TitleScreen::Continue);
            ASSERT_TRUE(shell.database && shell.database->readOnly()) << c.what;
        }
        shell.windingDown = true;
        if (c.full) disk.fill();
        if (c.byScript) {
            ASSERT_TRUE(scripts.runSource("import \"game\" for Game\nGame.shutdown()\n")) << c.what;
            scripts.update(0.f);
        } else {
            shell.shutdownHandler(Shell::ShutDown);
        }
        auto screen = top<ShutdownScreen>();
        ASSERT_TRUE(screen && screen->window) << c.what;
        EXPECT_EQ(screen->dayNotSaved, c.full) << c.what;
        // The line of its own, under "It is now safe to turn off your computer.".
        screen->window->onDraw(fb, Rect{0, 0, 800, 600});
        EXPECT_NE(countNot(Rect{0, 378, 800, 18}, 0xff000000u), 0) << c.what;
        EXPECT_EQ(countNot(Rect{0, 396, 800, 24}, 0xff000000u) != 0, c.full) << c.what;
        Window* box = visibleWindow("Save");
        EXPECT_EQ(box != nullptr, c.full || c.readOnly) << c.what;
        if (box) EXPECT_LT(box->z, screen->window->z) << c.what << ": under the shutdown screen";
        if (!c.full) {
            flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
            continue;
        }
        // Power On on the full disk: the day starts again, nothing of the
        // save is lost, and once there is room it saves.
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        EXPECT_TRUE(top<BootScreen>()) << c.what;
        EXPECT_FALSE(shell.sessionEnded) << c.what;
        EXPECT_EQ(trace("day"), "1") << c.what;
        disk.unfill();
        EXPECT_TRUE(shell.saveGame()) << c.what;
        EXPECT_EQ(shell.database->getGameState("current_day", ""), "1") << c.what;
        EXPECT_EQ(shell.database->getGameState("day_shut_down", ""), "false") << c.what;
    }
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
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

TEST_F(GameFlowTest, ANewGameCutShortIsMadeAgainByContinueAndTheDeveloperStart)
{
    tracingScripts();
    struct Case {
        const char* what;
        std::function<void()> choose;
    } cases[] = {
        {"Continue", [&] { flow.onTitleChoice(TitleScreen::Continue); }},
        {"--dev",
         [&] {
             options.dev = true;
             options.fresh = false;
             flow.developerStart();
         }},
    };
    for (const Case& c : cases) {
        // A new game whose seed never ended: the program stopped in it.
        flow.showTitleScreen();
        ASSERT_TRUE(shell.initNewGame(0)) << c.what;
        shell.registry.set("Trace", "old", "yes");
        shell.closeSave();
        scripts.resetVM();
        testing::internal::CaptureStderr();
        c.choose();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "[save] The save holds a new game that was cut short before it was whole; "
                                 "a new game is made in its place: " + Shell::savePath(0) + "\n";
        EXPECT_NE(err.find(line), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(err.find("cut short"), err.rfind("cut short")) << c.what << ": " << err;
        ASSERT_TRUE(shell.database) << c.what;
        EXPECT_EQ(trace("old"), "") << c.what;
        EXPECT_EQ(trace("seed"), "yes") << c.what;
        EXPECT_EQ(trace("day"), "1") << c.what;
        EXPECT_FALSE(visibleWindow("Continue")) << c.what;
        EXPECT_FALSE(visibleWindow("New Game")) << c.what;
    }
}

// A played game whose day is gone (its row deleted, or its game_state
// dropped, by hand) is a damaged save, not a new game cut short: Continue
// and the developer start refuse it as they refuse any damaged save, in one
// line and a box, and leave it as it was.
TEST_F(GameFlowTest, APlayedSaveThatLostItsDayIsRefusedNotReplaced)
{
    tracingScripts();
    const struct {
        const char* what;
        const char* spoil;
    } spoils[] = {
        {"its day deleted", "DELETE FROM game_state WHERE key = 'current_day'"},
        {"its game_state dropped", "DROP TABLE game_state"},
    };
    for (const auto& spoil : spoils)
        for (const SavedGameStart& start : savedGameStarts()) {
            SCOPED_TRACE(std::string(spoil.what) + ", " + start.what);
            playedTracingGame();
            sqlite3* db = nullptr;
            sqlite3_open(Shell::savePath(0).c_str(), &db);
            ASSERT_EQ(sqlite3_exec(db, spoil.spoil, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            expectRefusedAsItWas(start, ": its game was played, but it holds no day");
        }
}

// A database of another program at the save's place (tables of its own,
// none of the game's) is no new game cut short: it is refused as a foreign
// save is, and left as it was.
TEST_F(GameFlowTest, AnotherProgramsDatabaseAtTheSavesPlaceIsRefusedNotReplaced)
{
    tracingScripts();
    fs::create_directories(fs::path(Shell::savePath(0)).parent_path());
    for (const SavedGameStart& start : savedGameStarts()) {
        SCOPED_TRACE(start.what);
        SaveDatabase::removeSaveFiles(Shell::savePath(0));
        sqlite3* db = nullptr;
        sqlite3_open(Shell::savePath(0).c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); "
                                   "INSERT INTO notes (text) VALUES ('mine')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        expectRefusedAsItWas(start, ": it is not a save of the game: it holds tables of its own (notes) and none "
                                    "of the game's");
    }
}

// A rollback journal beside a played save is another database's (a save
// in write-ahead-log mode never writes one): it is set aside with one line
// before SQLite could play it into the save, and the save opens as it was.
TEST_F(GameFlowTest, AnotherDatabasesJournalBesideThePlayedSaveIsSetAside)
{
    tracingScripts();
    const std::string journal = Shell::savePath(0) + "-journal";
    for (const SavedGameStart& start : savedGameStarts()) {
        SCOPED_TRACE(start.what);
        playedTracingGame();
        // Another program killed inside a transaction whose changes had
        // spilled into its file leaves this journal, which SQLite would play
        // back into its file.
        const std::string other = (dir / "other.db").string();
        SaveDatabase::removeSaveFiles(other);
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a); "
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                                   "INSERT INTO t SELECT randomblob(3000) FROM n; "
                                   "PRAGMA cache_size = 10; BEGIN; UPDATE t SET a = randomblob(3000)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        fs::copy_file(other + "-journal", journal, fs::copy_options::overwrite_existing);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        testing::internal::CaptureStderr();
        start.choose();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(shell.database) << err;
        EXPECT_EQ(trace("played"), "yes");
        EXPECT_FALSE(visibleWindow("Continue"));
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_TRUE(fs::exists(journal + ".foreign"));
        EXPECT_NE(err.find("[save] Set aside a journal that does not belong to this save: " + journal + ".foreign\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("Set aside"), err.rfind("Set aside")) << err;
        EXPECT_EQ(err.find("Failed to open"), std::string::npos) << err;
        EXPECT_EQ(err.find("cut short"), std::string::npos) << err;
        shell.closeSave();
        fs::remove(journal + ".foreign");
        // Nothing of the other file went into the save.
        EXPECT_EQ(savedValue("PRAGMA integrity_check"), "ok");
    }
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
        {"with a table the game cannot write",
         [] {
             sqlite3* db = nullptr;
             sqlite3_open(Shell::savePath(0).c_str(), &db);
             sqlite3_exec(db, "ALTER TABLE vfs DROP COLUMN protected; PRAGMA wal_checkpoint(TRUNCATE)", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         }},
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

TEST_F(GameFlowTest, ASaveHeldByAnotherRunningCopyIsNotTakenAndNothingChanges)
{
    tracingScripts();
    ASSERT_TRUE(shell.initNewGame(0));
    ASSERT_TRUE(shell.saveGame());
    shell.closeSave();
    // The other copy plays on: its last write is only in its log.
    SaveDatabase firstCopy;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(firstCopy.open(Shell::savePath(0)));
    ASSERT_TRUE(firstCopy.setGameState("elapsed", "6"));
    testing::internal::GetCapturedStderr();
    const std::string before = saveBytes();
    const std::string log = readAll(Shell::savePath(0) + "-wal");
    ASSERT_FALSE(log.empty());

    struct Case {
        const char* what;
        const char* caption;
        std::function<void()> choose;
    } cases[] = {
        {"Continue", "Continue",
         [&] {
             flow.showTitleScreen();
             flow.onTitleChoice(TitleScreen::Continue);
         }},
        {"New Game", "New Game",
         [&] {
             flow.showTitleScreen();
             flow.onTitleChoice(TitleScreen::NewGame);
         }},
        {"--dev", "Continue",
         [&] {
             options.dev = true;
             options.fresh = false;
             flow.developerStart();
         }},
        {"--dev --fresh", "New Game",
         [&] {
             options.dev = options.fresh = true;
             flow.developerStart();
         }},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        c.choose();
        const std::string err = testing::internal::GetCapturedStderr();
        Window* box = visibleWindow(c.caption);
        ASSERT_TRUE(box) << c.what << ": " << err;
        EXPECT_EQ(label(box), "The save is in use by another running copy of the game. Nothing was changed.")
            << c.what;
        EXPECT_NE(err.find("[save] Failed to open " + Shell::savePath(0) +
                           ": the save is in use by another running copy of the game\n"),
                  std::string::npos)
            << c.what << ": " << err;
        EXPECT_FALSE(shell.database) << c.what;
        EXPECT_EQ(trace("day"), "") << c.what;
        EXPECT_TRUE(saveBytes() == before) << c.what;
        EXPECT_TRUE(readAll(Shell::savePath(0) + "-wal") == log) << c.what;
        wm.closeWindow(box);
    }
    // The first copy's play goes on where it was.
    EXPECT_EQ(firstCopy.getGameState("elapsed", ""), "6");
    EXPECT_TRUE(firstCopy.setGameState("elapsed", "7"));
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
    newShippedGame();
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
// then does the save move on; the third ends the story. The night's last
// answer (the reply on the forum) stays on the screen for a minute and more
// before the machine goes down. A night shut down too early starts again
// at its own time with a mail of what is still open, and the date turns
// when a night passes midnight.
TEST_F(GameFlowTest, ShippedNightsEndOnThePlayersActions)
{
    newShippedGame();
    clock.setTime(23, 59);
    frames(40);
    EXPECT_EQ(clock.date, "1999-11-09");
    EXPECT_EQ(clock.hour, 0);

    const struct {
        std::vector<const char*> flags;
        const char *session, *date, *thread; // the next session and date; where the answer comes
    } nights[] = {{{"rebooted_cam3", "posted_camera3"}, "2", "1999-11-09", "ls_camera3"}, // the handover mail unread
                  {{"saw_cam4", "posted_cam4"}, "3", "1999-11-10", "nw_desk3"}};
    for (const auto& night : nights) {
        if (std::string(night.session) == "3") {
            // Shut down before the night's work: it starts again at 22:15,
            // from where it started (input 4 not seen yet, nothing of the
            // abandoned try in the mailbox), and the desk mails what is
            // still open.
            shell.registry.set("PlayerActions", "saw_cam4", "true");
            clock.setTime(23, 40);
            frames(40);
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
            EXPECT_NE(open->body.find("muxview"), std::string::npos) << open->body; // taken back
            EXPECT_EQ(shell.mailStore.findMessage("day2_multiplex"), nullptr);
            for (const auto& folder : shell.mailStore.folders)
                for (const Email& m : folder.messages) EXPECT_LE(m.date, "1999-11-09 22:20") << m.subject;
        }
        // The last action's result (the answer on the forum, a few seconds
        // later) stays in view a moment; then the night winds down (the
        // farewell over the tray), and the machine goes down no sooner than
        // a minute after the answer came. The windows stay where the player
        // has them all the while, also one opened in the wind-down.
        NotepadApp::launch(shell.appManager(), resources, shell.vfs, "");
        Window* editor = wm.windows.back().get();
        const std::size_t posts = shell.database->getForumPostsForThread(night.thread).size();
        for (const char* flag : night.flags) shell.registry.set("PlayerActions", flag, "true");
        frames(16);
        EXPECT_FALSE(shell.windingDown);
        EXPECT_TRUE(editor->visible);
        EXPECT_EQ(shell.database->getForumPostsForThread(night.thread).size(), posts + 1); // answered by now
        frames(24);
        EXPECT_TRUE(shell.windingDown);
        EXPECT_TRUE(taskbar().balloonVisible);
        EXPECT_NE(taskbar().balloonText.find("Go home."), std::string::npos) << taskbar().balloonText;
        NotepadApp::launch(shell.appManager(), resources, shell.vfs, "");
        Window* late = wm.windows.back().get();
        frames(4 * 54);
        EXPECT_FALSE(shell.sessionEnded); // a minute after the answer
        for (Window* w : {editor, late}) {
            EXPECT_TRUE(w->visible);
            EXPECT_FALSE(w->minimized);
        }
        // The save waits for the machine to go down before it moves on.
        EXPECT_NE(shell.database->getGameState("session", ""), night.session);
        frames(4 * 10);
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
    frames(4 * 70);
    EXPECT_TRUE(shell.sessionEnded);
    EXPECT_TRUE(top<ShutdownScreen>());
    EXPECT_EQ(shell.database->getGameState("current_day", ""), "3");
    EXPECT_EQ(scripts.errorText, "");
}

// The date turns at every midnight the clock passes: a night left running
// into a second day, and the closed desk after a last night that had
// passed midnight already.
TEST_F(GameFlowTest, ShippedNightsAndTheClosedDeskTurnTheDateAtEveryMidnight)
{
    newShippedGame();
    for (const char* date : {"1999-11-09", "1999-11-10"}) {
        clock.setTime(23, 59);
        frames(40);
        EXPECT_EQ(clock.date, date);
    }

    scripts.resetVM();
    options.dev = options.fresh = true;
    options.day = 3;
    flow.developerStart();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    shell.checkMailGates();
    shell.mailStore.markRead("day3_vance", 0.f);
    frames(48);
    clock.setTime(23, 59);
    frames(40);
    ASSERT_EQ(clock.date, "1999-11-11");
    ASSERT_TRUE(scripts.runCommand("camctl", {"camctl", "reboot", "4"}).has_value());
    frames(4 * 120);
    ASSERT_TRUE(shell.sessionEnded);
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    frames(40);
    EXPECT_EQ(clock.date, "1999-11-11");
    for (const char* date : {"1999-11-12", "1999-11-13"}) {
        clock.setTime(23, 59);
        frames(40);
        EXPECT_EQ(clock.date, date);
    }
    EXPECT_EQ(scripts.errorText, "");
}

// Once nothing of the night is open, no reminder comes, also one due in the
// moments before the night winds down.
TEST_F(GameFlowTest, ShippedNightWhoseWorkIsDoneRemindsOfNothing)
{
    shippedScripts();
    options.dev = options.fresh = true;
    options.day = 2;
    flow.developerStart();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    frames(40);
    clock.setTime(22, 59);
    ASSERT_NE(shell.nightOwl.messageFor("23:00").find("Still open"), std::string::npos);
    testing::internal::CaptureStderr();
    for (const char* flag : {"saw_cam4", "posted_cam4"}) shell.registry.set("PlayerActions", flag, "true");
    frames(4 * 20);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(clock.hour * 60 + clock.minute, 23 * 60 + 1);
    EXPECT_TRUE(shell.windingDown);
    EXPECT_NE(err.find("night 2 is done"), std::string::npos) << err;
    EXPECT_EQ(err.find("[nightowl] Balloon: It is"), std::string::npos) << err;
    EXPECT_TRUE(shell.nightOwl.reminders.empty());
}

// Nothing of a night comes out before the night starts: while a night winds
// down, its windows still on the screen, none of the next night's forum
// threads and posts, blog articles or mail is released, and nothing
// released is ever dated after the machine's clock. Once the next night has
// started, its own come out. The player does all that each night offers, so
// that the gates of the next night's content would pass.
TEST_F(GameFlowTest, ShippedNightsReleaseNothingBeforeTheyStart)
{
    newShippedGame();
    // Everything the save has released: what it is, its date, the first day it is for.
    struct Released {
        std::string what, date;
        int day;
    };
    auto released = [] {
        std::vector<Released> out;
        for (const auto& row : saveRows(
                 "SELECT 'thread ' || id, created_at, min_day FROM forum_threads WHERE posted = 1 UNION ALL "
                 "SELECT 'post by ' || author || ' in ' || thread_id, posted_at, min_day FROM forum_posts "
                 "WHERE posted = 1 UNION ALL "
                 "SELECT 'article ' || id, date, min_day FROM blog_articles WHERE posted = 1 UNION ALL "
                 "SELECT 'mail ' || id, date, min_day FROM mail_messages WHERE delivered = 1"))
            out.push_back({row[0], row[1], std::atoi(row[2].c_str())});
        return out;
    };
    // Seconds of play as the main loop runs them, the content released once
    // a second; after each second, what is out belongs to the night and is
    // dated no later than the clock (each fault told once).
    int checked = 0;
    std::set<std::string> faults;
    auto play = [&](int night, int seconds) {
        for (int s = 0; s < seconds && !shell.sessionEnded; ++s) {
            frames(4);
            if (shell.sessionEnded) break;
            scheduler.publishDueContent();
            const std::string now = clock.date + " " + clock.timeText();
            for (const Released& r : released()) {
                ++checked;
                if (r.day > night && faults.insert(r.what + " early").second)
                    ADD_FAILURE() << r.what << " (night " << r.day << ") is out on night " << night << " at "
                                  << now << (shell.windingDown ? ", winding down" : "");
                if (r.date > now && faults.insert(r.what + " dated").second)
                    ADD_FAILURE() << r.what << " is dated " << r.date << ", after the clock: " << now;
            }
        }
    };
    auto out = [&](const std::string& what) {
        for (const Released& r : released())
            if (r.what == what) return true;
        return false;
    };
    const struct {
        std::vector<const char*> flags;
        const char* first; // released once the next night has started
    } nights[] = {{{"read_handover", "browsed_works.korvel", "rebooted_cam3", "viewed_cam3", "posted_camera3"},
                   "thread ls_stairwell"},
                  {{"saw_cam4", "posted_cam4"}, "thread fm_step"},
                  {{"read_vance", "rebooted_cam4"}, nullptr}};
    for (int night = 1; night <= 3; ++night) {
        SCOPED_TRACE(night);
        const auto& n = nights[night - 1];
        play(night, 10);
        // Every thread read, every mail read, the night's work done.
        scheduler.forumStore.markAllRead();
        for (const auto& folder : shell.mailStore.folders)
            for (const Email& m : folder.messages) shell.mailStore.markRead(m.id, 0.f);
        for (const char* flag : n.flags) shell.registry.set("PlayerActions", flag, "true");
        play(night, 20);
        EXPECT_TRUE(shell.windingDown);
        play(night, 120);
        ASSERT_TRUE(shell.sessionEnded);
        if (!n.first) break;
        EXPECT_FALSE(out(n.first));
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
        play(night + 1, 2);
        EXPECT_TRUE(out(n.first));
    }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(scripts.errorText, "");
}

// Each night, new, points at its first mail once the machine has started
// up: MAIL waits minimised on the taskbar, flashing, and the balloon names
// the mail; the balloon goes once the mail is read. Its words hold with
// MAIL's window already in front. Once only: a continued night does not
// say it again, and a player who has read the mail by then is not told.
// A night shut down too early starts again pointing the same way at the
// desk's mail of what is still open.
TEST_F(GameFlowTest, ShippedNightsPointAtTheirFirstMail)
{
    shippedScripts();
    auto mailRunning = [&] {
        for (const auto& app : shell.appManager().apps)
            if (std::dynamic_pointer_cast<MailApp>(app)) return true;
        return false;
    };
    const struct {
        int day;
        const char *id, *subject;
    } nights[] = {{1, "day1_handover", "Your first night"},
                  {2, "day2_camera", "About last night"},
                  {3, "day3_vance", "About L."}};
    for (const auto& night : nights) {
        SCOPED_TRACE(night.subject);
        const std::string pointer = std::string("Marguerite Vance has mailed you: \"") + night.subject +
                                    "\". Read it in MAIL, on the taskbar.";
        // A program started with `--day N`, after the last night's run.
        auto startNight = [&] {
            flow.showTitleScreen();
            shell.appManager().closeAll();
            scripts.resetVM();
            options.dev = options.fresh = true;
            options.day = night.day;
            flow.developerStart();
            ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
            shell.checkMailGates(); // the third night's letter comes with the first check
            frames(4 * 5);
            EXPECT_FALSE(taskbar().balloonVisible);
        };

        // Left alone.
        startNight();
        EXPECT_FALSE(mailRunning());
        frames(4 * 2);
        ASSERT_TRUE(mailRunning());
        Window* mail = MailApp::instance()->window;
        ASSERT_NE(mail, nullptr);
        EXPECT_TRUE(mail->minimized);
        EXPECT_TRUE(mail->flashing);
        EXPECT_TRUE(taskbar().balloonVisible);
        EXPECT_EQ(taskbar().balloonText, pointer);
        shell.saveGame();
        flow.showTitleScreen();
        scripts.resetVM();
        testing::internal::CaptureStderr();
        flow.onTitleChoice(TitleScreen::Continue);
        frames(4 * 10);
        EXPECT_TRUE(shell.dayResumed);
        EXPECT_FALSE(mailRunning());
        EXPECT_FALSE(taskbar().balloonVisible); // nor left up from before the title

        // Read before the machine has started up: nothing to point at.
        startNight();
        shell.mailStore.markRead(night.id, 0.f);
        frames(4 * 5);
        EXPECT_FALSE(mailRunning());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find(pointer), std::string::npos) << log;

        // MAIL started and in front by then: the same words, and they go
        // once the mail is opened.
        startNight();
        MailApp::launch(shell.appManager(), resources);
        MailApp::instance()->bringForward();
        frames(4 * 2);
        mail = MailApp::instance()->window;
        ASSERT_NE(mail, nullptr);
        EXPECT_FALSE(mail->minimized);
        EXPECT_TRUE(mail->active);
        EXPECT_TRUE(taskbar().balloonVisible);
        EXPECT_EQ(taskbar().balloonText, pointer);
        shell.mailStore.markRead(night.id, 0.f);
        frames(1);
        EXPECT_FALSE(taskbar().balloonVisible) << taskbar().balloonText;

        // Shut down before the night's work is done, then Power On: the
        // night starts again and points the same way at the desk's mail of
        // what is still open.
        shell.shutdownHandler(Shell::ShutDown);
        ASSERT_TRUE(shell.sessionEnded);
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        frames(4 * 6);
        const std::string open = "night" + std::to_string(night.day) + "_open";
        ASSERT_NE(shell.mailStore.findMessage(open), nullptr);
        ASSERT_TRUE(mailRunning());
        mail = MailApp::instance()->window;
        ASSERT_NE(mail, nullptr);
        EXPECT_TRUE(mail->minimized);
        EXPECT_TRUE(mail->flashing);
        EXPECT_TRUE(taskbar().balloonVisible);
        EXPECT_EQ(taskbar().balloonText,
                  "Your shift is not signed off yet. The Building Monitor has mailed you what is still open.");
        shell.mailStore.markRead(open, 0.f);
        frames(1);
        EXPECT_FALSE(taskbar().balloonVisible) << taskbar().balloonText;
    }
    EXPECT_EQ(scripts.errorText, "");
}

// A night left without shutting down (the program ended, then Continue)
// goes on where it was: the clock as saved, nothing sent twice, the
// reminders already shown not shown again, what comes a while into the
// night still coming, and the night still ends on the player's actions.
// Only a Shut Down before the work is done starts it again, and then
// nothing delivered is dated after the clock.
TEST_F(GameFlowTest, ContinuedNightGoesOnWhereItWasLeft)
{
    newShippedGame();
    auto count = [&](const std::string& subject) { return mailCount(subject); };
    auto noMailAfterTheClock = [&] { expectNoMailAfterTheClock(); };
    // A fresh night names what is still open in its reminders.
    EXPECT_NE(shell.nightOwl.messageFor("23:30").find("camctl reboot 3"), std::string::npos)
        << shell.nightOwl.messageFor("23:30");
    shell.mailStore.markRead("day1_handover", 0.f);
    frames(4 * 100); // the coffee note (90 s)
    EXPECT_EQ(count("Coffee machine"), 1);
    EXPECT_EQ(count("New on the Network: Live Cams"), 0);
    clock.setTime(1, 40);
    frames(8); // the half-hourly reminders from 23:30 come now
    EXPECT_EQ(shell.nightOwl.firedList(), "23:30,00:00,00:30,01:00,01:30");
    const std::string left = clock.date + " " + clock.timeText();

    // The program ends (it saves), a later run continues.
    auto continueLater = [&] {
        shell.saveGame();
        flow.showTitleScreen();
        scripts.resetVM();
        flow.onTitleChoice(TitleScreen::Continue);
    };
    testing::internal::CaptureStderr();
    continueLater();
    frames(8);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shell.dayResumed);
    EXPECT_GE(clock.date + " " + clock.timeText(), left);
    EXPECT_EQ(log.find("starts again"), std::string::npos) << log;
    EXPECT_EQ(log.find("Fired reminder"), std::string::npos) << log;
    EXPECT_EQ(count("Coffee machine"), 1);
    EXPECT_EQ(shell.mailStore.findMessage("night1_open"), nullptr);
    frames(4 * 50); // past 150 s into the night: camera 3's drop and the news letter come once
    EXPECT_EQ(count("Camera 3: signal lost"), 1);
    EXPECT_EQ(count("New on the Network: Live Cams"), 1);
    noMailAfterTheClock();
    // The next reminder names the reboot, still open.
    clock.setTime(2, 0);
    testing::internal::CaptureStderr();
    frames(2);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[nightowl] Balloon: It is 02:00. Your shift is not signed off. Still open: reboot camera 3"),
              std::string::npos)
        << log;

    // Shut down before the work is done, then Exit to Title and Continue:
    // the night starts again at its own time, the desk says what is open.
    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
    scripts.resetVM();
    flow.onTitleChoice(TitleScreen::Continue);
    frames(24);
    EXPECT_FALSE(shell.dayResumed);
    EXPECT_EQ(clock.date, "1999-11-08");
    EXPECT_EQ(clock.hour, 22);
    ASSERT_NE(shell.mailStore.findMessage("night1_open"), nullptr);
    noMailAfterTheClock();
    // What the abandoned try delivered is taken back.
    EXPECT_EQ(count("New on the Network: Live Cams"), 0);
    EXPECT_EQ(count("Coffee machine"), 0);

    // Left again without a shut down: the replayed night goes on.
    clock.setTime(23, 10);
    frames(4);
    continueLater();
    EXPECT_TRUE(shell.dayResumed);
    EXPECT_EQ(clock.hour, 23);
    // And it still ends on the player's actions, also when the program
    // ends before the wind-down has begun.
    for (const char* flag : {"rebooted_cam3", "posted_camera3"}) shell.registry.set("PlayerActions", flag, "true");
    frames(8);
    EXPECT_FALSE(shell.windingDown);
    continueLater();
    frames(4 * 10);
    EXPECT_TRUE(shell.windingDown);
    // Left in the wind-down: the night winds down again, still itself, and
    // leads on once the machine goes down.
    continueLater();
    EXPECT_EQ(shell.database->getGameState("session", ""), "1");
    frames(4 * 10);
    EXPECT_TRUE(shell.windingDown);
    frames(4 * 60);
    EXPECT_TRUE(shell.sessionEnded);
    EXPECT_EQ(shell.database->getGameState("session", ""), "2");
    EXPECT_EQ(scripts.errorText, "");
}

// The desk's mail of a night started again is due from the night's start:
// a night left (or killed) in the seconds before it came sends it, pointed
// at, when it is continued, and only once.
TEST_F(GameFlowTest, ANightStartedAgainStillMailsWhatIsOpenWhenLeftBeforeTheMailCame)
{
    newShippedGame();
    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
    scripts.resetVM();
    flow.onTitleChoice(TitleScreen::Continue);
    ASSERT_FALSE(shell.dayResumed);
    frames(4);  // a second: the mail comes at four
    ASSERT_EQ(mailCount("Shift not signed off"), 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "continued before the mail" : "continued after it");
        shell.saveGame();
        flow.showTitleScreen();
        scripts.resetVM();
        flow.onTitleChoice(TitleScreen::Continue);
        ASSERT_TRUE(shell.dayResumed);
        frames(4 * 6);
        EXPECT_EQ(mailCount("Shift not signed off"), 1);
        if (i == 0) {
            EXPECT_TRUE(taskbar().balloonVisible);
            EXPECT_EQ(taskbar().balloonText,
                      "Your shift is not signed off yet. The Building Monitor has mailed you what is still open.");
        }
    }
    EXPECT_EQ(scripts.errorText, "");
}

// A night whose work was done but not yet called done (the game killed
// between the player's last action and the story's answer to it) ends on
// Continue: the answer runs again.
TEST_F(GameFlowTest, ANightWhoseWorkWasDoneBeforeAKillEndsOnContinue)
{
    newShippedGame();
    frames(4);
    for (const char* flag : {"rebooted_cam3", "posted_camera3"})
        ASSERT_TRUE(shell.database->setRegistry("PlayerActions", flag, "true"));
    shell.saveGame();
    flow.showTitleScreen();
    scripts.resetVM();
    flow.onTitleChoice(TitleScreen::Continue);
    ASSERT_TRUE(shell.dayResumed);
    EXPECT_EQ(shell.registry.get("Story", "day1_end", ""), "true");
    frames(4 * 10);
    EXPECT_TRUE(shell.windingDown);
    EXPECT_EQ(scripts.errorText, "");
}

// A night left just past midnight, before the story turned its date (the
// clock reads 00:01 of the day the night began on), goes on without its
// mail dated back before the night began; a night that starts again still
// dates what its lost part delivered at its start.
TEST_F(GameFlowTest, ADayStartNeverDatesMailBeforeTheNightsStart)
{
    shippedScripts();
    // A mail the night delivers once its date has turned: five seconds into
    // a start, or at once when the clock has passed midnight as its scripts
    // run (a start after the lost part of a night, before the clock is set
    // back). It is dated with the clock.
    const fs::path day1 = dir / "work/assets/scripts/days/day1.wren";
    std::string story = readAll(day1);
    const std::string imports = "import \"common\" for Cameras, Desk, Night\n";
    ASSERT_NE(story.find(imports), std::string::npos);
    story.insert(story.find(imports) + imports.size(),
                 "var afterMidnight = Fn.new {\n"
                 "  if (Game.date() != \"1999-11-09\") return\n"
                 "  Mail.add(\"after_midnight\", \"inbox\", \"desk\", \"desk\", \"After midnight\", Desk.now, \"\", \"\")\n"
                 "}\n"
                 "afterMidnight.call()\n"
                 "Game.after(5) { afterMidnight.call() }\n");
    std::ofstream(day1) << story;
    flow.onTitleChoice(TitleScreen::NewGame);
    const std::string nightStart = clock.date + " " + clock.timeText();
    frames(4 * 100);  // the coffee note (90 s)
    const Email* handover = shell.mailStore.findMessage("day1_handover");
    ASSERT_NE(handover, nullptr);
    const std::string handoverDate = handover->date;
    clock.setTime(0, 1);
    shell.saveGame();
    flow.showTitleScreen();
    scripts.resetVM();
    flow.onTitleChoice(TitleScreen::Continue);
    EXPECT_TRUE(shell.dayResumed);
    auto storedDate = [&](const std::string& id) {
        for (const SaveDatabase::MailRow& row : shell.database->getDeliveredMail())
            if (row.id == id) return row.date;
        return std::string("(missing)");
    };
    EXPECT_EQ(storedDate("day1_handover"), handoverDate);
    frames(4 * 3);
    EXPECT_EQ(clock.date, "1999-11-09");  // the story turns it
    frames(4 * 3);
    EXPECT_EQ(storedDate("after_midnight").substr(0, 11), "1999-11-09 ");

    // Shut down before the work is done: the night starts again at its
    // start, and what came later is dated there, no earlier.
    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    EXPECT_FALSE(shell.dayResumed);
    EXPECT_EQ(clock.date + " " + clock.timeText(), nightStart);
    for (const SaveDatabase::MailRow& row : shell.database->getDeliveredMail())
        if (!row.date.empty()) EXPECT_LE(row.date, nightStart) << row.id;
    EXPECT_EQ(storedDate("after_midnight"), nightStart);
    EXPECT_EQ(storedDate("day1_handover"), handoverDate);
    EXPECT_EQ(scripts.errorText, "");
}

} // namespace

namespace {

// The first night's task is seen when it comes: camera 3 goes quiet a little
// after the camera page is first opened, and everything that shows the
// camera says so until the desk reboots it; the monitor's mail and the
// balloon name the command. Before the drop there is nothing to reboot.
TEST_F(GameFlowTest, ShippedFirstNightShowsCameraThreeLost)
{
    newShippedGame();
    auto command = [&](const char* a, const char* b, const char* c) {
        return scripts.runCommand(a, {a, b, c}).value_or("(none)");
    };
    const Email* handover = shell.mailStore.findMessage("day1_handover");
    ASSERT_NE(handover, nullptr);
    EXPECT_NE(handover->body.find("camctl reboot 3"), std::string::npos);
    EXPECT_NE(handover->body.find("must do"), std::string::npos) << handover->body;
    EXPECT_EQ(command("camctl", "reboot", "3"), "camctl: CAM03 is recording. Nothing to reboot.");
    EXPECT_EQ(shell.registry.get("PlayerActions", "rebooted_cam3", ""), "");

    testing::internal::CaptureStderr();
    shell.registry.set("PlayerActions", "browsed_works.korvel", "true");
    frames(60);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[nightowl] Balloon: Camera 3 (Hall B) has gone quiet. Reboot it from the TERMINAL: "
                       "camctl reboot 3"),
              std::string::npos) << err;
    const Email* report = shell.mailStore.findMessage("day1_report");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->body.find("No action required"), std::string::npos) << report->body;
    EXPECT_NE(report->body.find("camctl reboot 3"), std::string::npos) << report->body;
    std::string page = scripts.servePage("works.korvel/cams");
    EXPECT_NE(page.find("SIGNAL LOST"), std::string::npos);
    EXPECT_NE(page.find("img/snow.gif"), std::string::npos);
    EXPECT_NE(command("camctl", "status", "").find("SIGNAL LOST"), std::string::npos);
    EXPECT_NE(command("camctl", "view", "3").find("no signal"), std::string::npos);

    const std::string out = command("camctl", "reboot", "3");
    EXPECT_NE(out.find("CAM03 signal ...... restored"), std::string::npos) << out;
    frames(1);
    EXPECT_EQ(shell.registry.get("PlayerActions", "rebooted_cam3", ""), "true");
    page = scripts.servePage("works.korvel/cams");
    EXPECT_EQ(page.find("SIGNAL LOST"), std::string::npos);
    EXPECT_NE(page.find("webcam:hallway"), std::string::npos);
    const std::string log = shell.registry.get("Story", "cam_log", "");
    EXPECT_LT(log.find("CAM03 signal lost"), log.find("CAM03 signal restored")) << log;
    EXPECT_EQ(scripts.errorText, "");
}

// The second night tells the first as it was and shows that the desk was
// used in between: Marguerite's count is the monitor's, the camera log has
// the desk's logon at night, the forum that was never visited by the player
// was visited at 03:52, a forum's last visit is the player's own from the
// night before, and the mail from The Late Shift points at its new threads.
TEST_F(GameFlowTest, ShippedSecondNightAgreesWithTheFirst)
{
    shippedScripts();
    fs::create_symlink(oldCwd / "assets/www", dir / "work/assets/www"); // the forums' page templates

    flow.onTitleChoice(TitleScreen::NewGame);
    EXPECT_NE(scripts.servePage("lateshift").find("last visit 1999-11-07 03:40"), std::string::npos);
    const std::string firstVisit = clock.date + " " + clock.timeText();
    shell.registry.set("PlayerActions", "browsed_works.korvel", "true");
    frames(60);
    const std::string lost = shell.registry.get("Story", "cam3_lost", "");
    ASSERT_EQ(lost.size(), 5u);
    scripts.runCommand("camctl", {"camctl", "reboot", "3"});
    for (const char* flag : {"read_handover", "posted_camera3"}) shell.registry.set("PlayerActions", flag, "true");
    frames(800);
    ASSERT_TRUE(shell.sessionEnded);
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;

    const Email* vance = shell.mailStore.findMessage("day2_camera");
    const Email* monitor = shell.mailStore.findMessage("day2_monitor");
    ASSERT_TRUE(vance && monitor);
    EXPECT_NE(vance->body.find("again last night, at " + lost + "."), std::string::npos) << vance->body;
    EXPECT_NE(monitor->body.find("signal lost " + lost + ","), std::string::npos) << monitor->body;
    EXPECT_NE(shell.registry.get("Story", "cam_log", "").find("1999-11-09 03:31  desk terminal: logon"),
              std::string::npos);
    EXPECT_TRUE(shell.mailStore.findMessage("day2_nw_welcome"));
    EXPECT_NE(scripts.servePage("nightwatch").find("last on: 1999-11-09 03:52"), std::string::npos);
    EXPECT_NE(scripts.servePage("lateshift").find("last visit " + firstVisit), std::string::npos) << firstVisit;
    shell.checkMailGates();
    const Email* digest = shell.mailStore.findMessage("day2_lateshift");
    ASSERT_NE(digest, nullptr);
    for (const char* thread : {"ls_camera3", "ls_stairwell", "ls_spout"})
        EXPECT_NE(digest->body.find(std::string("lateshift/thread/") + thread), std::string::npos) << thread;
    EXPECT_EQ(scripts.errorText, "");
}

// The third night has two ends: camera 4 rebooted, or the machine shut down
// once input 4 is up again. Either is the end of the story, said on the
// desktop a minute before the machine goes down, with the handover to read
// in the one and that the story is over in both; every start after it says
// the desk is closed and how, and no night starts again. A shut-down before
// input 4 is up only replays the night.
TEST_F(GameFlowTest, ShippedThirdNightEndsEitherWay)
{
    for (const std::string way : {"home", "operator"}) {
        SCOPED_TRACE(way);
        shippedScripts();
        scripts.resetVM();
        options.dev = options.fresh = true;
        options.day = 3;
        flow.developerStart();
        ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
        auto story = [&](const char* key) { return shell.registry.get("Story", key, ""); };
        testing::internal::CaptureStderr();
        if (way == "home") {
            // Too early: nothing is up yet, the night starts again.
            shell.shutdownHandler(Shell::ShutDown);
            EXPECT_TRUE(top<ShutdownScreen>());
            flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
            EXPECT_EQ(story("ended"), "");
        }
        shell.checkMailGates();
        ASSERT_TRUE(shell.mailStore.findMessage("day3_vance"));
        // While the letter is unread the reminders name it with the night's choice.
        EXPECT_NE(shell.nightOwl.messageFor("23:30").find("read Marguerite's mail \"About L.\"; reboot CAM04"),
                  std::string::npos) << shell.nightOwl.messageFor("23:30");
        // Reading it opens nothing over it: the balloon that says the input
        // is up says what changed, DAVAZED's home page.
        auto browsers = [&] {
            int n = 0;
            for (const auto& w : wm.windows) n += w->style.title.rfind("DAVAZED", 0) == 0;
            return n;
        };
        shell.mailStore.markRead("day3_vance", 0.f);
        NotepadApp::launch(shell.appManager(), resources, shell.vfs, "");
        Window* editor = wm.windows.back().get();
        frames(48);
        EXPECT_EQ(browsers(), 0);
        EXPECT_EQ(shell.registry.get("PlayerActions", "read_vance", ""), "true");
        EXPECT_EQ(story("day3_warned"), "true");
        EXPECT_NE(taskbar().balloonText.find("DAVAZED's home page is now the building cameras."), std::string::npos)
            << taskbar().balloonText;
        EXPECT_EQ(WebResolver::instance().homeUrl, "works.korvel/cams");
        EXPECT_EQ(shell.nightOwl.messageFor("23:30").find("About L."), std::string::npos);
        EXPECT_NE(shell.nightOwl.messageFor("00:00").find("reboot CAM04"), std::string::npos);
        if (way == "home") {
            shell.shutdownHandler(Shell::ShutDown);
        } else {
            const auto out = scripts.runCommand("camctl", {"camctl", "reboot", "4"});
            ASSERT_TRUE(out.has_value());
            EXPECT_NE(out->find("CAM04 sync"), std::string::npos) << *out;
        }
        // The handover comes with the last words, not before. They stand on
        // the desktop and say that the story is over, and the machine stays
        // on a minute after them, the handover there to read.
        const std::string over = "The story is over. New Game starts it again.";
        int frame = 0, said = -1;
        for (; !shell.sessionEnded && frame < 4 * 120; ++frame) {
            frames(1);
            if (frame == 8) {
                EXPECT_EQ(story("ending"), way);
                EXPECT_TRUE(way == "home" || shell.vfs.readFile("handover.txt").empty());
            }
            if (said >= 0 || !taskbar().balloonVisible || taskbar().balloonText.find(over) == std::string::npos)
                continue;
            said = frame;
            EXPECT_TRUE(shell.windingDown);
            EXPECT_EQ(shell.vfs.readFile("handover.txt").empty(), way == "home");
            EXPECT_EQ(taskbar().balloonText.find("Your handover is on the desktop.") == std::string::npos,
                      way == "home")
                << taskbar().balloonText;
            // The windows make way for the handover; going home leaves them be.
            EXPECT_EQ(editor->minimized, way == "operator");
        }
        ASSERT_GE(said, 0) << taskbar().balloonText;
        EXPECT_GE(frame - said, 4 * 60) << frame << " " << said;
        frames(800);
        EXPECT_TRUE(shell.sessionEnded);
        EXPECT_TRUE(top<ShutdownScreen>());
        EXPECT_EQ(shell.database->getGameState("session", ""), "3");
        EXPECT_EQ(shell.vfs.readFile("handover.txt").empty(), way == "home");

        // After the end: the desk says it is closed, its camera page logs
        // how the night ended (newest first), it asks nothing more, and a
        // shut-down goes straight down.
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
        const std::string page = scripts.servePage("works.korvel/cams");
        const std::size_t events = page.find("Event log");
        EXPECT_LT(events, page.find(way == "home" ? "CAM04 left as it was" : "CAM04 rebooted from the desk"))
            << page;
        EXPECT_LT(page.find("input 4 came up again", events), page.find("CAM03 signal lost", events)) << page;
        frames(40); // the closed desk speaks once the boot screen has gone
        EXPECT_TRUE(shell.windingDown);
        EXPECT_TRUE(shell.nightOwl.reminders.empty());
        // Its date turns at midnight, as on every night.
        EXPECT_EQ(clock.date, "1999-11-10");
        clock.setTime(23, 59);
        frames(40);
        EXPECT_EQ(clock.date, "1999-11-11");
        EXPECT_NE(scripts.servePage("works.korvel/cams").find("Night desk view. Thursday 1999-11-11, 00:"),
                  std::string::npos);
        shell.shutdownHandler(Shell::ShutDown);
        EXPECT_TRUE(top<ShutdownScreen>());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("night 3 starts again", err.find("the last night ends")), std::string::npos) << err;
        EXPECT_NE(err.find(way == "home" ? "[nightowl] Balloon: You shut the desk down and go home."
                                         : "[nightowl] Balloon: CAM04 is back."),
                  std::string::npos) << err;
        EXPECT_NE(err.find("[nightowl] Balloon: The night desk is closed:"), std::string::npos) << err;
        EXPECT_EQ(scripts.errorText, "");
        flow.onShutdownScreenChoice(ShutdownScreen::ExitToTitle);
    }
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

// A night shut down before its work is done starts again from where it
// first started, for what the story did in it: the story's marks and their
// times, the event log, the mail (delivered, read, moved, deleted), the
// forum posts and blog articles released are as they were at the night's
// start, and what the abandoned try did comes again at its own time. What
// the player made (files, the desktop's icon places and settings) stays.
TEST_F(GameFlowTest, ShippedNightsShutDownEarlyStartAgainFromTheirStart)
{
    shippedScripts();
    fs::create_symlink(oldCwd / "assets/www", dir / "work/assets/www"); // the forums' page templates
    // The story's part of the save, one line a row. The night's start mark
    // and the mark of the desk's mail it owes are left out: a night that
    // starts again counts from its new start, and owes that mail.
    auto story = [] {
        std::vector<std::string> rows;
        for (const auto& row : saveRows(
                 "SELECT 'registry ' || section || '/' || key || '=' || value FROM registry "
                 "WHERE section IN ('PlayerActions', 'Story', 'Forum') AND key NOT GLOB 'night*_begun_at' "
                 "AND key NOT GLOB 'night*_open_due' UNION ALL "
                 "SELECT 'state ' || key || '=' || value FROM game_state WHERE key GLOB '*:*' UNION ALL "
                 "SELECT 'mail ' || id || ' ' || folder_id || ' ' || date || ' read=' || read FROM mail_messages "
                 "WHERE delivered = 1 UNION ALL "
                 "SELECT 'thread ' || id FROM forum_threads WHERE posted = 1 UNION ALL "
                 "SELECT 'post ' || thread_id || ' by ' || author || ' ' || posted_at FROM forum_posts "
                 "WHERE posted = 1 UNION ALL "
                 "SELECT 'article ' || id FROM blog_articles WHERE posted = 1 ORDER BY 1"))
            rows.push_back(row[0]);
        return rows;
    };
    auto lines = [](const std::vector<std::string>& rows) {
        std::string text;
        for (const std::string& row : rows) text += "  " + row + "\n";
        return text;
    };
    const struct {
        int day;
        std::vector<const char*> flags; // what the player does in the abandoned try
        int seconds;                    // and how long it plays
        std::vector<const char*> gone;  // what the try did that is taken back
    } nights[] = {
        {1, {"browsed_works.korvel", "posted_camera3"}, 160,
         {"registry Story/day1_coffee=true", "registry Story/day1_drop=true", "mail day1_report",
          "post ls_camera3 by grey_porter", "registry PlayerActions/posted_camera3=true",
          "state email_read_at:day1_handover"}},
        {2, {"posted_cam4"}, 20,
         {"post nw_desk3 by multiplex", "registry PlayerActions/posted_cam4=true", "registry Forum/seen_"}},
        {3, {}, 4, {"article eighty_nine", "state email_read_at:day3_vance"}},
    };
    for (const auto& night : nights) {
        SCOPED_TRACE(night.day);
        if (night.day == 1) {
            flow.onTitleChoice(TitleScreen::NewGame);
        } else {
            scripts.resetVM();
            options.dev = options.fresh = true;
            options.day = night.day;
            flow.developerStart();
        }
        ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
        const std::vector<std::string> start = story();
        const std::string startTime = clock.date + " " + clock.timeText();
        const std::string begun = "night" + std::to_string(night.day) + "_begun_at";

        // The abandoned try: an hour later by the clock, every mail read,
        // one moved and one deleted, the forums visited and read, and some
        // of the night's work done. The player writes a file and moves the
        // desktop about.
        clock.setTime(23, 30);
        for (const char* flag : night.flags) shell.registry.set("PlayerActions", flag, "true");
        shell.checkMailGates();
        for (const auto& folder : shell.mailStore.folders)
            for (const Email& m : folder.messages)
                shell.mailStore.markRead(m.id, static_cast<float>(clock.elapsedSeconds));
        shell.mailStore.move("old_rota", "trash");
        shell.mailStore.remove("old_counting");
        for (int s = 0; s < night.seconds; ++s) {
            frames(4);
            scheduler.publishDueContent();
        }
        for (const char* site : {"lateshift", "nightwatch", "falsememory"}) scripts.servePage(site);
        scheduler.forumStore.markAllRead();
        shell.vfs.writeFile("My Documents/mine.txt", "mine");
        shell.registry.set("DesktopIcons", "pos_readme.txt", "300,200");
        shell.registry.set("Desktop", "BgColor", "255");
        const std::vector<std::string> tried = story();
        for (const char* what : night.gone) {
            const bool there = std::any_of(tried.begin(), tried.end(),
                                           [&](const std::string& row) { return row.rfind(what, 0) == 0; });
            EXPECT_TRUE(there) << "the try did not do " << what << "\n" << lines(tried);
        }

        shell.shutdownHandler(Shell::ShutDown);
        ASSERT_FALSE(shell.windingDown);
        const double restart = clock.elapsedSeconds;
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
        EXPECT_EQ(clock.date + " " + clock.timeText(), startTime);
        EXPECT_EQ(story(), start) << "at the start:\n" << lines(start) << "again:\n" << lines(story());
        EXPECT_EQ(shell.registry.get("PlayerActions", begun, ""),
                  std::to_string(static_cast<long long>(restart)));
        EXPECT_EQ(shell.vfs.readFile("My Documents/mine.txt"), "mine");
        EXPECT_EQ(shell.registry.get("DesktopIcons", "pos_readme.txt", ""), "300,200");
        EXPECT_EQ(shell.registry.get("Desktop", "BgColor", ""), "255");
        frames(1);
        EXPECT_EQ(WebResolver::instance().homeUrl, "home.korvel"); // as the letter left it, unread
        frames(4 * 5); // the desk's mail of what is open
        EXPECT_NE(shell.mailStore.findMessage("night" + std::to_string(night.day) + "_open"), nullptr);
    }
    EXPECT_EQ(scripts.errorText, "");
}

// A night whose work is done, shut down before it has wound down (while
// the last action's result is in view), is not started again: its work and
// its ending stay, and the night winds down, or the desk says how the
// story ended.
TEST_F(GameFlowTest, ShippedNightsShutDownWithTheirWorkDoneAreNotStartedAgain)
{
    shippedScripts();
    const struct {
        int day;
        std::vector<const char*> flags;
        const char* after; // the night's word after Power On
    } nights[] = {{1, {"rebooted_cam3", "posted_camera3"}, "night 1 winds down"},
                  {3, {"rebooted_cam4"}, "[nightowl] Balloon: The night desk is closed: you rebooted CAM04"}};
    for (const auto& night : nights) {
        SCOPED_TRACE(night.day);
        scripts.resetVM();
        options.dev = options.fresh = true;
        options.day = night.day;
        flow.developerStart();
        for (const char* flag : night.flags) shell.registry.set("PlayerActions", flag, "true");
        frames(4);
        ASSERT_FALSE(shell.windingDown);
        shell.shutdownHandler(Shell::ShutDown);
        testing::internal::CaptureStderr();
        flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
        frames(4 * 10);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("starts again"), std::string::npos) << log;
        EXPECT_NE(log.find(night.after), std::string::npos) << log;
        for (const char* flag : night.flags) EXPECT_EQ(shell.registry.get("PlayerActions", flag, ""), "true");
    }
    EXPECT_EQ(scripts.errorText, "");
}

// The first night started again: what the abandoned try did comes again at
// the new try's own time, and the event log and the mail tell the new try
// alone, in the order of the clock.
TEST_F(GameFlowTest, ShippedFirstNightStartedAgainTellsTheNewTryAlone)
{
    newShippedGame();
    auto count = [&](const std::string& subject) { return mailCount(subject); };
    // Camera 3 drops late in the first try and is not rebooted.
    clock.setTime(23, 20);
    frames(4 * 150);
    ASSERT_EQ(count("Camera 3: signal lost"), 1);
    ASSERT_EQ(count("Coffee machine"), 1);
    shell.shutdownHandler(Shell::ShutDown);
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    EXPECT_EQ(clock.timeText(), "22:40");
    EXPECT_EQ(count("Camera 3: signal lost"), 0);
    EXPECT_EQ(count("Coffee machine"), 0);
    EXPECT_EQ(shell.registry.get("Story", "cam_log", ""), "");
    EXPECT_EQ(scripts.servePage("works.korvel/cams").find("SIGNAL LOST"), std::string::npos);

    // The coffee note 90 s into the new try, camera 3's drop at 140 s.
    frames(4 * 85);
    EXPECT_EQ(count("Coffee machine"), 0);
    frames(4 * 10);
    EXPECT_EQ(count("Coffee machine"), 1);
    frames(4 * 50);
    const Email* report = shell.mailStore.findMessage("day1_report");
    ASSERT_NE(report, nullptr);
    const std::string lost = shell.registry.get("Story", "cam3_lost", "");
    EXPECT_EQ(report->date, "1999-11-08 " + lost);
    EXPECT_NE(report->body.find("signal lost " + lost + ", not restored"), std::string::npos) << report->body;
    EXPECT_LT(lost, "23:10");
    scripts.runCommand("camctl", {"camctl", "reboot", "3"});
    EXPECT_LE(lost, shell.registry.get("Story", "cam3_back", ""));
    // The log: the new try's lines alone, oldest first.
    const std::string log = shell.registry.get("Story", "cam_log", "");
    EXPECT_EQ(log.rfind("1999-11-08 " + lost + "  CAM03 signal lost\n", 0), 0u) << log;
    EXPECT_EQ(log.find("signal lost", log.find('\n')), std::string::npos) << log;
    std::string previous;
    std::istringstream entries(log);
    for (std::string line; std::getline(entries, line);) {
        EXPECT_LE(previous, line.substr(0, 16)) << log;
        previous = line.substr(0, 16);
    }
    expectNoMailAfterTheClock();
    EXPECT_EQ(scripts.errorText, "");
}

// A night shut down early on a full disk starts again only once the save
// has gone back to its start. When the save refuses that, the first try
// goes on as it was, and the player is told: nothing of a new try mixes
// into it, and no delivered mail is dated after the clock, in memory or in
// the save, on the full disk, once it has room again (the first try then
// goes in whole with its clock) and after a kill there.
TEST_F(GameFlowTest, ANightTheSaveCannotTakeBackToItsStartGoesOnAsItWas)
{
    const std::string saves = fs::path(Shell::savePath(0)).parent_path().string();
    FullDisk disk(saves, 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    newShippedGame();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    frames(4 * 20);
    // The log is emptied first: every later write needs room of its own.
    ASSERT_TRUE(shell.database->checkpoint());
    disk.fill();
    frames(4 * 80);
    ASSERT_EQ(mailCount("Coffee machine"), 1); // refused, and played on
    shell.shutdownHandler(Shell::ShutDown);
    ASSERT_TRUE(top<ShutdownScreen>() && top<ShutdownScreen>()->dayNotSaved);
    const std::string left = clock.date + " " + clock.timeText();
    ASSERT_GE(left, "1999-11-08 22:55");

    testing::internal::CaptureStderr();
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    EXPECT_EQ(log.find("starts again"), std::string::npos) << log;
    EXPECT_EQ(clock.date + " " + clock.timeText(), left);
    EXPECT_EQ(mailCount("Coffee machine"), 1);
    EXPECT_EQ(mailCount("Shift not signed off"), 0);
    bool told = false;
    for (const auto& window : wm.windows)
        told = told || (window->visible && window->style.title == "Save" &&
                        label(window.get()).find("could not be started again") != std::string::npos);
    EXPECT_TRUE(told);
    // What a kill would leave: no mail dated after the save's clock.
    auto mailAfterTheSavedClock = [] {
        return saveRows("SELECT m.id FROM mail_messages m, game_state d, game_state h, game_state n "
                        "WHERE d.key = 'clock_date' AND h.key = 'clock_hour' AND n.key = 'clock_minute' "
                        "AND m.delivered = 1 AND m.date > d.value || ' ' || printf('%02d:%02d', h.value, n.value)");
    };
    frames(4 * 10);
    expectNoMailAfterTheClock();
    EXPECT_TRUE(mailAfterTheSavedClock().empty());

    // Room again: the first try goes in whole, with its clock.
    disk.unfill();
    frames(4 * 6);
    EXPECT_EQ(saveRows("SELECT value FROM registry WHERE section = 'Story' AND key = 'day1_coffee'"),
              std::vector<std::vector<std::string>>{{"true"}});
    EXPECT_TRUE(saveRows("SELECT id FROM mail_messages WHERE id = 'night1_open'").empty());
    EXPECT_TRUE(mailAfterTheSavedClock().empty());
    const std::string saved = saveRows("SELECT value FROM game_state WHERE key = 'elapsed_seconds'").at(0).at(0);

    // Killed there, and continued: the night goes on from the save.
    flow.showTitleScreen();
    scripts.resetVM();
    flow.onTitleChoice(TitleScreen::Continue);
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    EXPECT_TRUE(shell.dayResumed);
    EXPECT_EQ(std::to_string(static_cast<long long>(clock.elapsedSeconds)), saved);
    EXPECT_EQ(mailCount("Coffee machine"), 1);
    EXPECT_EQ(mailCount("Shift not signed off"), 0);
    expectNoMailAfterTheClock();
    EXPECT_EQ(scripts.errorText, "");
}

// While a story write is out of the save (a full disk), the clock stays out
// too; once the disk has room again, the clock goes in only with it, so a
// kill at any time after repeats nothing of the story.
TEST_F(GameFlowTest, TheClockNeverGoesIntoTheSaveAheadOfTheStory)
{
    tracingScripts();
    flow.install();
    FullDisk disk(fs::path(Shell::savePath(0)).parent_path().string(), 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    newGameFromTitle();
    frames(4 * 6);
    auto stored = [](const char* sql) {
        const auto rows = saveRows(sql);
        return rows.empty() ? std::string("-") : rows[0][0];
    };
    auto savedClock = [&] { return stored("SELECT value FROM game_state WHERE key = 'elapsed_seconds'"); };
    auto savedFlag = [&] { return stored("SELECT value FROM registry WHERE section = 'Story' AND key = 'cam3_lost'"); };
    ASSERT_TRUE(shell.database->checkpoint());
    disk.fill();
    const std::string before = savedClock();
    testing::internal::CaptureStderr();
    shell.registry.set("Story", "cam3_lost", "22:44");
    frames(4 * 11);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(savedClock(), before);

    disk.unfill();
    for (int second = 0; second < 12; ++second) {
        frames(4);
        if (savedClock() != before) {
            EXPECT_EQ(savedFlag(), "22:44") << "the clock went in alone at " << savedClock();
        }
    }
    EXPECT_NE(savedClock(), before);
    EXPECT_EQ(savedFlag(), "22:44");
}

// A night's start refused whole by a full disk, then a change of the
// player's files refused too: the start's files are not lost with it. Once
// there is room the start goes into the save with its files, and a kill
// there continues with them.
TEST_F(GameFlowTest, ANightsStartHeldOnAFullDiskKeepsItsFilesThroughALaterRefusedFileChange)
{
    FullDisk disk(fs::path(Shell::savePath(0)).parent_path().string(), 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    ASSERT_NO_FATAL_FAILURE(secondNightStartsOnAFullDisk(disk));
    const char* const stairs = "My Documents/Old desk/stairs.txt";
    const std::string text = shell.vfs.readFile(stairs);
    ASSERT_NE(text, "");
    frames(4 * 2);
    // Refused, and taken back: the game keeps the tree it had.
    EXPECT_FALSE(shell.vfs.writeFile("My Documents/mine.txt", "mine"));
    EXPECT_EQ(shell.vfs.resolve("My Documents/mine.txt"), nullptr);
    EXPECT_EQ(shell.vfs.readFile(stairs), text);

    disk.unfill();
    frames(4 * 6);
    EXPECT_EQ(savedValue("SELECT value FROM registry WHERE section = 'Story' AND key = 'day2_seeded'"), "true");
    EXPECT_EQ(savedValue("SELECT content FROM vfs WHERE path = 'My Documents/Old desk/stairs.txt'"), text)
        << "the night's start went in without its files";
    EXPECT_EQ(savedValue("SELECT path FROM vfs WHERE path = 'My Documents/mine.txt'"), "-");

    continueAsKilled();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    EXPECT_TRUE(shell.dayResumed);
    EXPECT_EQ(shell.vfs.readFile(stairs), text);
    EXPECT_EQ(scripts.errorText, "");
}

// A night's copy held by a full disk is the night as it started, however
// the story went on before the disk had room: a shut down before the
// night's work is done starts the night again from that start, with the
// lines its start wrote into the camera log, and without the later one.
TEST_F(GameFlowTest, ANightsCopyHeldOnAFullDiskIsTheNightAsItStarted)
{
    FullDisk disk(fs::path(Shell::savePath(0)).parent_path().string(), 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    const std::string startLine = "CAM01 every vehicle one bay along";
    const std::string laterLine = "CAM01 rebooted from the desk";
    ASSERT_NO_FATAL_FAILURE(secondNightStartsOnAFullDisk(disk));
    ASSERT_NE(shell.registry.get("Story", "cam_log", "").find(startLine), std::string::npos);
    frames(4 * 2);
    scripts.runCommand("camctl", {"camctl", "reboot", "1"});
    ASSERT_NE(shell.registry.get("Story", "cam_log", "").find(laterLine), std::string::npos);

    disk.unfill();
    frames(4 * 6);
    const std::string copied =
        savedValue("SELECT value FROM night_start_registry WHERE section = 'Story' AND key = 'cam_log'");
    EXPECT_NE(copied.find(startLine), std::string::npos) << copied;
    EXPECT_EQ(copied.find(laterLine), std::string::npos) << copied;

    // Killed, continued, and shut down before the night's work is done.
    continueAsKilled();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    shell.shutdownHandler(Shell::ShutDown);
    ASSERT_FALSE(shell.windingDown);
    testing::internal::CaptureStderr();
    flow.onShutdownScreenChoice(ShutdownScreen::PowerOn);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    EXPECT_NE(log.find("Night 2 starts again from its start"), std::string::npos) << log;
    const std::string camLog = shell.registry.get("Story", "cam_log", "");
    EXPECT_NE(camLog.find(startLine), std::string::npos) << camLog;
    EXPECT_EQ(camLog.find(laterLine), std::string::npos) << camLog;
    EXPECT_EQ(scripts.errorText, "");
}

// A story mark refused by a full disk goes into the save before anything
// the game did after it, also a write made the moment the disk has room:
// the save never holds camera 3 rebooted without its loss.
TEST_F(GameFlowTest, AWriteOnceTheDiskHasRoomGoesInOnlyAfterWhatWasHeldBeforeIt)
{
    FullDisk disk(fs::path(Shell::savePath(0)).parent_path().string(), 16 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    newShippedGame();
    shell.registry.set("PlayerActions", "browsed_works.korvel", "true");
    frames(4 * 2);
    ASSERT_TRUE(shell.database->checkpoint());
    disk.fill();
    frames(60);
    const std::string lost = shell.registry.get("Story", "cam3_lost", "");
    ASSERT_EQ(lost.size(), 5u);
    ASSERT_EQ(savedValue("SELECT value FROM registry WHERE section = 'Story' AND key = 'cam3_lost'"), "-");

    disk.unfill();
    const std::string out = scripts.runCommand("camctl", {"camctl", "reboot", "3"}).value_or("");
    ASSERT_NE(out.find("CAM03 signal ...... restored"), std::string::npos) << out;
    EXPECT_EQ(savedValue("SELECT value FROM registry WHERE section = 'PlayerActions' AND key = 'rebooted_cam3'"),
              "true");
    EXPECT_EQ(savedValue("SELECT value FROM registry WHERE section = 'Story' AND key = 'cam3_lost'"), lost)
        << "the reboot went in ahead of the loss";

    continueAsKilled();
    ASSERT_FALSE(top<ScriptErrorScreen>()) << scripts.errorText;
    EXPECT_EQ(shell.registry.get("PlayerActions", "rebooted_cam3", ""), "true");
    EXPECT_EQ(shell.registry.get("Story", "cam3_lost", ""), lost);
    const std::string camLog = shell.registry.get("Story", "cam_log", "");
    EXPECT_LT(camLog.find("CAM03 signal lost"), camLog.find("CAM03 signal restored")) << camLog;
    EXPECT_EQ(scripts.errorText, "");
}

} // namespace
