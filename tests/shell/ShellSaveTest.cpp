// New game, load and save: the save's path, what a new game resets, how each
// stored key is read back, a new game after another game in the same run,
// failures, and a process killed between two saves.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "state/StoreTestSupport.h"
#include "ShellFixture.h"
#include "gui/ButtonWidget.h"
#include "gui/StaticTextWidget.h"
#include "gui/Window.h"
#include "state/GameClock.h"
#include "support/DiskFaults.h"

using shelltest::ShellTest;
namespace fs = std::filesystem;

namespace {

// How many windows titled `title` are open.
int windowsTitled(const WindowManager& wm, const std::string& title)
{
    // Counts windows of any visibility whose title matches; null slots are skipped by the
    // short-circuit.
    int n = 0;
    for (const auto& w : wm.windows) n += w && w->style.title == title;
    return n;
}

// The message of the open "Save" box; empty when none is open.
std::string saveBoxText(const WindowManager& wm)
{
    // Takes the first static text of the first visible "Save" window; hidden windows are ignored,
    // so a dismissed box reads as none.
    for (const auto& w : wm.windows)
        if (w && w->visible && w->style.title == "Save")
            for (const auto& widget : w->widgets)
                if (auto* text = dynamic_cast<StaticTextWidget*>(widget.get())) return text->text;
    return "";
}

// Presses OK on the open "Save" box, as the player does.
void pressSaveBoxOk(WindowManager& wm)
{
    // Presses the first button found on the first visible "Save" window.
    for (const auto& w : wm.windows)
        if (w && w->visible && w->style.title == "Save")
            for (const auto& widget : w->widgets)
                if (auto* button = dynamic_cast<ButtonWidget*>(widget.get())) {
                    button->onClick();
                    // Closing leaves the window in wm.windows; destroying closed windows here
                    // removes it, so windowsTitled no longer counts it.
                    wm.destroyClosedWindows();  // as the next frame does
                    return;
                }
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Each search starts one past the last match, so overlapping matches count too: count("aaa",
    // "aa") is 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(ShellTest, SavePathAndExistence)
{
    // With XDG_DATA_HOME pointed at the fixture's folder, saves go to
    // <folder>/Vornhaven/saves/save_<slot>.db.
    const fs::path saves = folder.dir() / "Vornhaven" / "saves";
    EXPECT_EQ(Shell::savePath(0), (saves / "save_0.db").string());
    EXPECT_TRUE(Shell::savePath(12).ends_with("/save_12.db"));
    EXPECT_FALSE(Shell::saveExists(0));
    std::ofstream(Shell::savePath(0)).close();
    // An empty file at the save path does not count as a save; the file a new game writes does.
    EXPECT_FALSE(Shell::saveExists(0));  // empty
    ASSERT_TRUE(shell->initNewGame(0));
    EXPECT_TRUE(Shell::saveExists(0));
}

TEST_F(ShellTest, NewGameStartsFromScratch)
{
    // Each piece of state a new game must reset is first set to something else.
    clock.setTime(3, 30);
    clock.setRate(5.f);
    clock.setDate("2000-01-01");
    clock.elapsedSeconds = 99;
    shell->nightOwl.loadFired("01:00");
    shell->nightOwl.enabled = false;
    shell->windingDown = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(shell->initNewGame(0));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[save] New game created: " + Shell::savePath(0) + "\n"), std::string::npos) << log;

    ASSERT_NE(shell->database, nullptr);
    EXPECT_EQ(shell->database->getGameState("session", ""), "1");
    EXPECT_EQ(shell->database->getGameState("current_day", ""), "1");
    // A new game zeroes the clock's time, rate and elapsed seconds, empties its date, clears the
    // night-owl fired list and windingDown, and points the registry and the mail store at the new
    // database.
    EXPECT_EQ(clock.hour, 0);
    EXPECT_EQ(clock.minute, 0);
    EXPECT_EQ(clock.rate, 0.f);
    EXPECT_EQ(clock.date, "");
    EXPECT_EQ(clock.elapsedSeconds, 0.0);
    EXPECT_EQ(shell->nightOwl.firedList(), "");
    EXPECT_FALSE(shell->nightOwl.enabled);  // kept: the scripts decide
    EXPECT_FALSE(shell->windingDown);
    EXPECT_EQ(shell->registry.database, shell->database.get());
    EXPECT_EQ(shell->mailStore.database, shell->database.get());

    // Player actions are stamped with whole elapsed seconds.
    clock.elapsedSeconds = 125.9;
    // Setting a player action also writes a companion "_at" key holding elapsed seconds cut to
    // whole seconds, 125.9 to "125".
    shell->registry.set("PlayerActions", "opened_mail", "true");
    EXPECT_EQ(shell->registry.get("PlayerActions", "opened_mail_at", ""), "125");
}

TEST_F(ShellTest, LoadReadsEveryKeyByItsRule)
{
    struct Case {
        const char* key;
        const char* value;  // null: the key is missing
    };
    // Each call starts over from a fresh kept new game, sets or deletes game_state keys, then
    // loads; a failed ASSERT inside returns only from the lambda, though gtest still marks the
    // test failed.
    auto loadWith = [&](std::initializer_list<Case> keys) {
        ASSERT_TRUE(shell->initNewGame(0));
        ASSERT_TRUE(shell->keepNewGame());
        for (const Case& c : keys)
            if (c.value)
                shell->database->setGameState(c.key, c.value);
            else
                ASSERT_TRUE(shell->database->exec(std::string("DELETE FROM game_state WHERE key = '") + c.key + "'"));
        ASSERT_TRUE(shell->loadSave(0));
    };

    // Rate rules as the table gives them: a missing key gives 0; text with no leading number, or
    // out of float range (1e99, inf), gives 10; a leading number is taken and its tail ignored;
    // leading spaces are skipped; negatives are kept.
    const struct {
        const char* text;
        float rate;
    } rates[] = {{nullptr, 0.f}, {"abc", 10.f}, {"12.5xyz", 12.5f}, {"  3", 3.f},
                 {"2.500000", 2.5f}, {"1e99", 10.f}, {"inf", 10.f}, {"-1.5", -1.5f}};
    for (const auto& r : rates) {
        loadWith({{"clock_rate", r.text}});
        EXPECT_EQ(clock.rate, r.rate) << (r.text ? r.text : "(missing)");
    }

    // Missing keys fall back: the date to "1999-11-08", the night owl on, windingDown off.
    loadWith({{"clock_date", nullptr}, {"nightowl_enabled", nullptr}, {"winding_down", nullptr}});
    EXPECT_EQ(clock.date, "1999-11-08");
    EXPECT_TRUE(shell->nightOwl.enabled);
    EXPECT_FALSE(shell->windingDown);

    // Only the exact text "false" turns the night owl off; other spellings and "0" leave it on.
    for (const char* text : {"False", "0", "", "FALSE"}) {
        loadWith({{"nightowl_enabled", text}});
        EXPECT_TRUE(shell->nightOwl.enabled) << text;
    }
    loadWith({{"nightowl_enabled", "false"}});
    EXPECT_FALSE(shell->nightOwl.enabled);

    // Likewise only the exact text "true" sets windingDown.
    for (const char* text : {"TRUE", "1", "yes"}) {
        loadWith({{"winding_down", text}});
        EXPECT_FALSE(shell->windingDown) << text;
    }
    loadWith({{"winding_down", "true"}});
    EXPECT_TRUE(shell->windingDown);
}

TEST_F(ShellTest, SaveThenLoadRestoresTheShellsState)
{
    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    // Each field the save writes gets a value unlike its default before saving.
    clock.setTime(1, 45);
    clock.setRate(2.5f);
    clock.setDate("2001-03-04");
    clock.elapsedSeconds = 321.7;
    shell->nightOwl.loadFired("02:00,04:00");
    shell->nightOwl.enabled = false;
    shell->windingDown = true;
    testing::internal::CaptureStderr();
    shell->saveGame();
    // A successful save prints exactly this one line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[save] Game saved\n");
    // The rate is stored with six decimals.
    EXPECT_EQ(shell->database->getGameState("clock_rate", ""), "2.500000");

    // The shell's state is then scrambled, so the load has to bring every value back.
    clock.setTime(9, 9);
    clock.setRate(1.f);
    clock.setDate("");
    clock.elapsedSeconds = 0;
    shell->nightOwl.reset();
    shell->nightOwl.enabled = true;
    shell->windingDown = false;
    // Loading resets the periodic clock-save timer to 0, as checked below.
    shell->clockSaveTimer = 3.f;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(shell->loadSave(0));
    const std::string log = testing::internal::GetCapturedStderr();
    // The load line reports whole elapsed seconds: 321.7 is saved and 321 comes back.
    EXPECT_NE(log.find("[save] Loaded save: " + Shell::savePath(0) + " (elapsed: 321s)\n"), std::string::npos)
        << log;
    EXPECT_EQ(clock.hour, 1);
    EXPECT_EQ(clock.minute, 45);
    EXPECT_EQ(clock.rate, 2.5f);
    EXPECT_EQ(clock.date, "2001-03-04");
    EXPECT_EQ(clock.elapsedSeconds, 321.0);
    EXPECT_EQ(shell->nightOwl.firedList(), "02:00,04:00");
    EXPECT_FALSE(shell->nightOwl.enabled);
    EXPECT_TRUE(shell->windingDown);
    EXPECT_EQ(shell->clockSaveTimer, 0.f);

    // Without a save there is nothing to write and nothing is said.
    shell->database.reset();
    testing::internal::CaptureStderr();
    shell->saveGame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ShellTest, ClockRateIsWrittenTheSameInAnyLocale)
{
    // A locale with a decimal comma; built into the test's folder when the
    // system has none installed.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // When de_DE is not installed, localedef builds it into the test folder and LOCPATH lets
    // setlocale find it; LOCPATH is dropped again once the locale is set.
    if (!german) {
        const std::string dir = (folder.dir() / "locale").string();
        fs::create_directories(dir);
        const std::string build = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(build.c_str()) == 0) {
            setenv("LOCPATH", dir.c_str(), 1);
            german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
            unsetenv("LOCPATH");
        }
    }
    // Without such a locale the test is skipped rather than failed.
    if (!german) GTEST_SKIP() << "no locale with a decimal comma available";
    // The probe proves printf now writes "2,5", so the checks below really run under a decimal
    // comma.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5");
    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    clock.setRate(2.5f);
    shell->saveGame();
    // The rate is still stored as "2.500000" and read back as 2.5 whatever LC_NUMERIC says.
    EXPECT_EQ(shell->database->getGameState("clock_rate", ""), "2.500000");
    ASSERT_TRUE(shell->loadSave(0));
    EXPECT_EQ(clock.rate, 2.5f);
    // Puts LC_NUMERIC back to the default for later tests.
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(ShellTest, NewGameAfterAnotherKeepsNothingOfIt)
{
    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    // The first game leaves something in each store: a file, a delivered mail, a waiting mail
    // behind a gate, a story flag, a date and a fired night-owl time.
    shell->vfs.writeFile("Documents/diary.txt", "first game");
    Email mail;
    mail.subject = "first";
    shell->mailStore.addMessage(mail, "inbox");
    SaveDatabase::MailRow waiting;
    waiting.id = "waiting";
    waiting.gate = "flag:never";
    shell->database->insertMail(waiting);
    shell->registry.set("Story", "met_vera", "true");
    clock.setDate("2001-03-04");
    shell->nightOwl.loadFired("01:00");
    shell->saveGame();

    // Loading first confirms the first game's data really went into the save.
    ASSERT_TRUE(shell->loadSave(0));
    ASSERT_EQ(shell->vfs.readFile("Documents/diary.txt"), "first game");
    ASSERT_EQ(shell->mailStore.folders[0].messages.size(), 1u);

    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    // Checked straight after the new game and again after a save and load, so that neither the
    // live stores nor the file keep any of the first game.
    auto nothingOfTheFirst = [&] {
        EXPECT_TRUE(shell->vfs.list("").empty());
        for (const auto& f : shell->mailStore.folders) EXPECT_TRUE(f.messages.empty()) << f.id;
        EXPECT_TRUE(shell->database->getMailIds().empty());
        EXPECT_EQ(shell->registry.get("Story", "met_vera", "unset"), "unset");
        EXPECT_NE(shell->database->getGameState("clock_date", ""), "2001-03-04");
        EXPECT_EQ(shell->database->getGameState("nightowl_fired", ""), "");
    };
    nothingOfTheFirst();
    shell->saveGame();
    ASSERT_TRUE(shell->loadSave(0));
    nothingOfTheFirst();
    EXPECT_EQ(clock.date, "");
}

// A new game cut short is made again; a game whose new game went in whole
// and that then lost its day is a damaged save, refused as one.
TEST_F(ShellTest, ASaveIsTakenForAGameOnceItsNewGameWentInWhole)
{
    // Loaded: the save opens; CutShort: it is marked unfinished and a new game is made in its
    // place; Damaged: it is refused.
    enum Outcome { Loaded, CutShort, Damaged };
    // A whole new game whose game_state then loses the keys `gone` names.
    const auto wholeGameWithout = [this](const char* gone) {
        // Returns a maker for the case table: a kept new game, then a DELETE of the keys given as
        // quoted SQL literals.
        return [this, gone] {
            ASSERT_TRUE(shell->initNewGame(0));
            ASSERT_TRUE(shell->keepNewGame());
            ASSERT_TRUE(shell->database->exec(std::string("DELETE FROM game_state WHERE key IN (") + gone + ")"));
        };
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        Outcome outcome;
    } cases[] = {
        {"a new game whose seed never ended", [&] { ASSERT_TRUE(shell->initNewGame(0)); }, CutShort},
        {"a whole new game without its day", wholeGameWithout("'current_day'"), Damaged},
        {"a whole new game", wholeGameWithout("''"), Loaded},
        {"a game saved before new games were marked whole", wholeGameWithout("'new_game_whole'"), Loaded},
        {"a save from before the mark without its day", wholeGameWithout("'new_game_whole', 'current_day'"),
         CutShort},
    };
    // Each case builds a save in slot 0, closes it and loads it again; the outcome column alone
    // decides which of the three log lines must appear exactly once.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        c.make();
        // Closing drops the open database so that loadSave reads only what was written; the
        // building's log is thrown away.
        shell->closeSave();
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        const bool loaded = shell->loadSave(0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, c.outcome == Loaded) << c.what << ": " << log;
        // saveUnfinished is set only for a cut-short save, and a database stays open only when the
        // load succeeded.
        EXPECT_EQ(shell->saveUnfinished, c.outcome == CutShort) << c.what;
        EXPECT_EQ(shell->database != nullptr, c.outcome == Loaded) << c.what;
        EXPECT_EQ(count(log, "[save] The save holds a new game that was cut short before it was whole; a new game "
                             "is made in its place: " + Shell::savePath(0) + "\n"),
                  c.outcome == CutShort ? 1 : 0)
            << c.what << ": " << log;
        EXPECT_EQ(count(log, "[save] Failed to open " + Shell::savePath(0) + ": its game was played, but it holds "
                             "no day"),
                  c.outcome == Damaged ? 1 : 0)
            << c.what << ": " << log;
        EXPECT_EQ(count(log, "[save] Loaded save: "), c.outcome == Loaded ? 1 : 0) << c.what << ": " << log;
    }
}

TEST_F(ShellTest, FailedNewGameOrLoadLeavesNoSaveOpen)
{
    // Starts from a live game with a file, so the failed new game below has something to clear.
    ASSERT_TRUE(shell->initNewGame(0));
    shell->vfs.writeFile("a.txt", "old");
    // A save that cannot be deleted fails the new game instead of being reused.
    fs::create_directories(Shell::savePath(1) + "/locked");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell->initNewGame(1));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[save] Failed to create new save at " + Shell::savePath(1) + "\n"), std::string::npos)
        << log;
    // After the failure no database is open, the registry and mail store hold none, the file tree
    // is empty and the session reads 1.
    EXPECT_EQ(shell->database, nullptr);
    EXPECT_EQ(shell->registry.database, nullptr);
    EXPECT_EQ(shell->mailStore.database, nullptr);
    EXPECT_TRUE(shell->vfs.list("").empty());
    EXPECT_EQ(shell->session(), 1);
    shell->update(10.f);  // nothing to save into, nothing breaks

    // A plain text file at slot 2's path, not a database.
    std::ofstream(Shell::savePath(2)) << "this is not a database, only some text that is long enough";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell->loadSave(2));
    log = testing::internal::GetCapturedStderr();
    // rfind at position 0 checks the log begins with the message; the newline count checks it is
    // one line.
    EXPECT_EQ(log.rfind("[save] Failed to open " + Shell::savePath(2) + ": ", 0), 0u) << log;
    EXPECT_EQ(count(log, "\n"), 1) << "one line for a refused save: " << log;
    EXPECT_EQ(shell->database, nullptr);
}

TEST_F(ShellTest, ProcessKilledBetweenSavesLeavesTheLastCompleteSave)
{
    // The pipe lets the parent wait until the child has finished both saves before killing it.
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child is a copy of this process with the same fixture, so it writes the same save path.
    if (child == 0) {
        // The child plays: two complete saves, then more play that is never saved.
        close(pipeFd[0]);
        bool ok = shell->initNewGame(0) && shell->keepNewGame();
        clock.elapsedSeconds = 100;
        shell->vfs.writeFile("notes.txt", "one");
        shell->saveGame();
        clock.elapsedSeconds = 200;
        clock.setDate("2001-03-05");
        shell->vfs.writeFile("notes.txt", "two");
        shell->saveGame();
        clock.elapsedSeconds = 300;
        clock.setDate("2001-03-06");
        // 'y' tells the parent the new game and its keeping both worked; the child then waits
        // until killed, so nothing after the second save is written.
        const char answer = ok ? 'y' : 'n';
        // _exit leaves the child without running its copy of the test's destructors.
        if (write(pipeFd[1], &answer, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(pipeFd[1]);
    char answer = 0;
    ASSERT_EQ(read(pipeFd[0], &answer, 1), 1);
    close(pipeFd[0]);
    // SIGKILL ends the child at once, with no chance to save; waitpid reaps it and WIFSIGNALED
    // confirms it died by the signal.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(answer, 'y');
    ASSERT_TRUE(WIFSIGNALED(status));

    // The load sees the second save whole: elapsed 200, its date and its file text, and none of
    // the later state.
    ASSERT_TRUE(shell->loadSave(0));
    EXPECT_EQ(clock.elapsedSeconds, 200.0);
    EXPECT_EQ(clock.date, "2001-03-05");
    EXPECT_EQ(shell->vfs.readFile("notes.txt"), "two");
}

TEST_F(ShellTest, ANewGameThatCannotBeWrittenLeavesNoSave)
{
    const std::string saves = fs::path(Shell::savePath(0)).parent_path().string();
    // A removed save leaves no trace only when the database file and its -wal and -shm companions
    // are all gone.
    auto noSaveFiles = [] {
        for (const char* suffix : {"", "-wal", "-shm"})
            if (fs::exists(Shell::savePath(0) + suffix)) return false;
        return true;
    };
    {
        // No room for the schema.
        FullDisk disk(saves, 64 << 10);
        GTEST_SKIP_WITHOUT_FULL_DISK(disk);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(shell->initNewGame(0));
        const std::string log = testing::internal::GetCapturedStderr();
        // The refusal is said once, and nothing after it reads or writes
        // what the refused writes would have made.
        EXPECT_EQ(count(log, "[save] Could not save: "), 1) << log;
        // The one refusal line carries the database's disk-full reason.
        EXPECT_EQ(count(log, "[save] Could not save: database or disk is full\n"), 1) << log;
        EXPECT_EQ(count(log, "no such table"), 0) << log;
        EXPECT_EQ(log.find("New game created"), std::string::npos) << log;
        // The refused save is removed whole: nothing stays open and no file stays on disk.
        EXPECT_EQ(shell->database, nullptr);
        EXPECT_TRUE(noSaveFiles());
    }
    {
        // Room for the schema, not for the seed.
        FullDisk disk(saves, 4 << 20);
        GTEST_SKIP_WITHOUT_FULL_DISK(disk);
        testing::internal::CaptureStderr();
        // With 4 MiB the new game itself starts; filling the disk and adding a 50000-byte registry
        // row then makes keepNewGame fail.
        ASSERT_TRUE(shell->initNewGame(0));
        disk.fill();
        shell->database->exec("INSERT INTO registry VALUES ('Seed', 'big', '" + std::string(50000, 's') + "')");
        EXPECT_FALSE(shell->keepNewGame());
        // After the refused keep the save is gone, so saveGame has nothing to write and returns
        // false.
        EXPECT_FALSE(shell->saveGame());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[save] The new game could not be saved; its save was removed: " + Shell::savePath(0)),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Game saved"), std::string::npos) << log;
        EXPECT_EQ(shell->database, nullptr);
        EXPECT_EQ(shell->registry.database, nullptr);
        EXPECT_TRUE(noSaveFiles());
        EXPECT_FALSE(Shell::saveExists(0));
        EXPECT_EQ(windowsTitled(*wm, "Save"), 0) << "the new game's own message says it";
    }
}

TEST_F(ShellTest, AFullDiskInPlayIsToldAndNotCalledSaved)
{
    // The limit is set on the saves folder before the game starts, so the first save below still
    // has room.
    FullDisk disk(fs::path(Shell::savePath(0)).parent_path().string(), 4 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(shell->saveGame());
    EXPECT_EQ(count(testing::internal::GetCapturedStderr(), "[save] Game saved\n"), 1);

    disk.fill();
    testing::internal::CaptureStderr();
    // A 50000-byte file and a 50000-byte flag are both written while the disk is full; each
    // refused write logs its own line, hence at least two.
    shell->vfs.writeFile("big.txt", std::string(50000, 'x'));
    shell->registry.set("Story", "flag", std::string(50000, 'y'));
    EXPECT_FALSE(shell->saveGame());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GE(count(log, "[save] Could not save: "), 2) << log;
    EXPECT_EQ(log.find("Game saved"), std::string::npos) << log;
    // Several refusals in one save open a single Save box.
    EXPECT_EQ(windowsTitled(*wm, "Save"), 1) << "one message at a time";

    // The game plays on with the flag; set again while the disk is full,
    // its latest value is the one the next save with room writes.
    EXPECT_EQ(shell->registry.get("Story", "flag", ""), std::string(50000, 'y'));
    testing::internal::CaptureStderr();
    // Setting the flag again while still full replaces the pending value, so the next save with
    // room writes "z", not the long text.
    shell->registry.set("Story", "flag", "z");
    EXPECT_FALSE(shell->saveGame());
    const std::string full = testing::internal::GetCapturedStderr();
    // The file refused on its own was taken back; the tree as the game has
    // it is held by the save, behind the flag.
    EXPECT_NE(full.find("[save] Not saved: the settings and story flags (database or disk is full), "
                        "the files (database or disk is full), "),
              std::string::npos)
        << full;

    disk.unfill();
    testing::internal::CaptureStderr();
    // Once the disk has room, one save goes in with no "Not saved" line.
    EXPECT_TRUE(shell->saveGame());
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.find("Not saved"), std::string::npos) << again;
    EXPECT_EQ(count(again, "[save] Game saved\n"), 1) << again;
    // The file is reopened by a separate SaveDatabase after the shell's is closed, so the check
    // reads what is on disk.
    const std::string path = shell->database->path();
    shell->database.reset();
    SaveDatabase stored;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(stored.open(path));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stored.getRegistry("Story", "flag", ""), "z");
}

TEST_F(ShellTest, AnyWriteOfTheSaveThatFailsIsToldAndNotCalledSaved)
{
    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    // Not the disk: the save's own table refuses the writes.
    ASSERT_TRUE(changeSaveByHand(shell->database->path(),
        "CREATE TRIGGER kept BEFORE INSERT ON game_state BEGIN SELECT RAISE(ABORT, 'refused by the table'); END"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell->saveGame());
    const std::string log = testing::internal::GetCapturedStderr();
    // The trigger's message is passed on as the reason, with no generic SQL error line.
    EXPECT_GE(count(log, "[save] Could not save: refused by the table\n"), 1) << log;
    EXPECT_EQ(log.find("SQL error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Game saved"), std::string::npos) << log;
    EXPECT_EQ(windowsTitled(*wm, "Save"), 1);

    // Dropping the trigger through the shell's own connection lets the next save go in.
    ASSERT_TRUE(shell->database->exec("DROP TRIGGER kept"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(shell->saveGame());
    EXPECT_EQ(count(testing::internal::GetCapturedStderr(), "[save] Game saved\n"), 1);
}

// A write refused in play is not forgotten by the saves after it: each save
// writes it again (a table's refusal, which no retry passes, is said once),
// the game is not called saved while it is out of the save, and the box and
// the line of each save say what is missing.
TEST_F(ShellTest, AWriteRefusedInPlayKeepsTheGameFromBeingCalledSaved)
{
    const std::string saves = fs::path(Shell::savePath(0)).parent_path().string();
    const struct {
        const char* what;
        bool fullDisk;  // otherwise the save's own table refuses
        const char* reason;
    } cases[] = {
        {"the save's table refuses the read mark", false, "mail refused"},
        {"a full disk that clears before the save", true, "database or disk is full"},
    };
    for (const auto& c : cases) {
        // The disk fault exists only for the full-disk case; the other case uses a trigger on the
        // read column.
        auto disk = c.fullDisk ? std::make_unique<FullDisk>(saves, 4 << 20) : nullptr;
        if (disk) GTEST_SKIP_WITHOUT_FULL_DISK(*disk);
        ASSERT_TRUE(shell->initNewGame(0) && shell->keepNewGame()) << c.what;
        shelltest::addMail(*shell->database, "handover");
        // The mail is delivered and saved first, so the later read mark is an update of a stored
        // row.
        shell->mailStore.deliver("handover");
        ASSERT_TRUE(shell->saveGame()) << c.what;
        if (disk)
            disk->fill();
        else
            ASSERT_TRUE(changeSaveByHand(shell->database->path(), "CREATE TRIGGER no_read BEFORE UPDATE OF \"read\" ON mail_messages "
                                              "BEGIN SELECT RAISE(ABORT, 'mail refused'); END"));
        testing::internal::CaptureStderr();
        // Marking the mail read writes at once; the refusal opens the box naming the mail and its
        // reason.
        shell->mailStore.markRead("handover", 10.f);
        // In the disk case room comes back right away, before the next save.
        if (disk) disk->unfill();
        const std::string missing = std::string("the mail (") + c.reason + ")";
        EXPECT_EQ(saveBoxText(*wm), "The game could not be saved. Not saved: " + missing + ".") << c.what;
        pressSaveBoxOk(*wm);
        if (disk) {
            // The next save with room writes it.
            EXPECT_TRUE(shell->saveGame()) << c.what;
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(count(log, "[save] Game saved\n"), 1) << c.what << ": " << log;
            EXPECT_EQ(shell->database->unsaved(), "") << c.what;
            continue;
        }
        // With the trigger still in place, each save fails again: the box is not shown again, the
        // table's refusal is logged once, and each save logs its own "Not saved" line, two in all.
        for (int save = 0; save < 2; ++save) {
            EXPECT_FALSE(shell->saveGame()) << c.what;
            EXPECT_EQ(saveBoxText(*wm), "") << c.what << ": said once";
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count(log, std::string("[save] Could not save: ") + c.reason + "\n"), 1)
            << c.what << ": refused in play, then written again silently: " << log;
        EXPECT_EQ(count(log, "[save] Not saved: " + missing), 2) << c.what << ": " << log;
        EXPECT_EQ(log.find("Game saved"), std::string::npos) << c.what << ": " << log;
        // The game plays on with the mail read.
        EXPECT_TRUE(shell->mailStore.findMessage("handover")->read) << c.what;
    }
}

// A failure that lasts (the periodic save refused at every attempt) is told
// once, so the box never stands between the player and the start menu; each
// attempt still has its line. Once a save goes in again, a new failure is
// told again.
TEST_F(ShellTest, AFailureThatLastsIsToldOnceUntilASaveGoesInAgain)
{
    const std::string saves = fs::path(Shell::savePath(0)).parent_path().string();
    const struct {
        const char* what;
        bool fullDisk;  // otherwise the save's own table refuses
    } cases[] = {{"the save's table refuses the clock", false}, {"a disk that stays full", true}};
    for (const auto& c : cases) {
        auto disk = c.fullDisk ? std::make_unique<FullDisk>(saves, 4 << 20) : nullptr;
        if (disk) GTEST_SKIP_WITHOUT_FULL_DISK(*disk);
        ASSERT_TRUE(shell->initNewGame(0) && shell->keepNewGame()) << c.what;
        // fail and mend make the same failure, a trigger or a full disk, and take it away again.
        auto fail = [&] {
            if (disk)
                disk->fill();
            else
                ASSERT_TRUE(changeSaveByHand(shell->database->path(), "CREATE TRIGGER no_clock BEFORE INSERT ON game_state "
                                                  "BEGIN SELECT RAISE(ABORT, 'clock refused'); END"));
        };
        auto mend = [&] {
            if (disk)
                disk->unfill();
            else
                ASSERT_TRUE(shell->database->exec("DROP TRIGGER no_clock"));
        };
        fail();
        testing::internal::CaptureStderr();
        // An update of 6 seconds runs the periodic save here; the four updates give four "Could
        // not save" lines.
        shell->update(6.f);
        EXPECT_EQ(windowsTitled(*wm, "Save"), 1) << c.what;
        pressSaveBoxOk(*wm);
        // While the same failure lasts, each attempt logs a line but opens no box.
        for (int attempt = 0; attempt < 3; ++attempt) {
            shell->update(6.f);
            EXPECT_EQ(windowsTitled(*wm, "Save"), 0) << c.what << ": attempt " << attempt;
        }
        EXPECT_EQ(count(testing::internal::GetCapturedStderr(), "[save] Could not save: "), 4) << c.what;

        // After mending, one update's save goes in and unsaved() is empty; a failure after that
        // opens the box again.
        mend();
        shell->update(6.f);
        EXPECT_EQ(shell->database->unsaved(), "") << c.what;
        fail();
        testing::internal::CaptureStderr();
        shell->update(6.f);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(windowsTitled(*wm, "Save"), 1) << c.what << ": a new failure";
        pressSaveBoxOk(*wm);
        mend();
    }
}

// While a refused read mark is still out of the save, a failure of another
// kind is told all the same; and once the mail is deleted, its mark is no
// longer missing from the save.
TEST_F(ShellTest, AFailureOfAnotherKindIsToldAndADeletedMailLeavesTheList)
{
    const std::string saves = fs::path(Shell::savePath(0)).parent_path().string();
    const struct {
        const char* what;
        bool fullDisk;  // otherwise the save's own table refuses the flag
        const char* reason;
    } cases[] = {{"the table refuses a flag", false, "flag refused"},
                 {"the disk fills", true, "database or disk is full"}};
    for (const auto& c : cases) {
        auto disk = c.fullDisk ? std::make_unique<FullDisk>(saves, 4 << 20) : nullptr;
        if (disk) GTEST_SKIP_WITHOUT_FULL_DISK(*disk);
        ASSERT_TRUE(shell->initNewGame(0) && shell->keepNewGame()) << c.what;
        shelltest::addMail(*shell->database, "handover");
        shell->mailStore.deliver("handover");
        // The read mark is refused by a trigger in both cases; the table case also refuses
        // registry inserts whose key is "flag".
        ASSERT_TRUE(changeSaveByHand(shell->database->path(), "CREATE TRIGGER no_read BEFORE UPDATE OF \"read\" ON mail_messages "
                                          "BEGIN SELECT RAISE(ABORT, 'mail refused'); END"));
        if (!disk) {
            ASSERT_TRUE(changeSaveByHand(shell->database->path(), "CREATE TRIGGER no_flag BEFORE INSERT ON registry WHEN NEW.key = 'flag' "
                                              "BEGIN SELECT RAISE(ABORT, 'flag refused'); END"));
        }
        testing::internal::CaptureStderr();
        shell->mailStore.markRead("handover", 10.f);
        // The first refused read mark opens the box; marking it read again and saving fail without
        // another box, being the same failure.
        EXPECT_EQ(windowsTitled(*wm, "Save"), 1) << c.what;
        pressSaveBoxOk(*wm);
        shell->mailStore.markRead("handover", 10.f);
        EXPECT_FALSE(shell->saveGame()) << c.what;
        EXPECT_EQ(windowsTitled(*wm, "Save"), 0) << c.what << ": the same failure again";

        // The flag fails in a new way and opens a new box while the mail's mark is still out of
        // the save.
        if (disk) disk->fill();
        shell->registry.set("Story", "flag", std::string(50000, 'y'));
        EXPECT_NE(saveBoxText(*wm).find(std::string("the settings and story flags (") + c.reason + ")"),
                  std::string::npos)
            << c.what << ": " << saveBoxText(*wm);
        pressSaveBoxOk(*wm);
        if (disk) {
            disk->unfill();
        } else {
            ASSERT_TRUE(shell->database->exec("DROP TRIGGER no_flag"));
        }

        // Deleting the mail drops its pending mark, so with the flag's cause gone the save goes in
        // even though the read trigger is still there.
        shell->mailStore.remove("handover");
        EXPECT_TRUE(shell->saveGame()) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count(log, "[save] Game saved\n"), 1) << c.what << ": " << log;
        EXPECT_EQ(shell->database->unsaved(), "") << c.what;
        // The read trigger is dropped before the next case.
        ASSERT_TRUE(shell->database->exec("DROP TRIGGER no_read"));
    }
}

TEST_F(ShellTest, AReadOnlySaveIsToldOnceAtTheStart)
{
    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    // The save holds day 2 before it is made read-only, so the load below can be seen to read it.
    shell->database->setGameState("current_day", "2");
    ASSERT_TRUE(shell->saveGame());
    shell->database.reset();
    ReadOnlyFile readOnly(Shell::savePath(0));
    testing::internal::CaptureStderr();
    // A read-only save still loads, and the one Save box opens at the start.
    ASSERT_TRUE(shell->loadSave(0));
    EXPECT_EQ(shell->database->getGameState("current_day", ""), "2");
    EXPECT_EQ(windowsTitled(*wm, "Save"), 1);
    shell->registry.set("Story", "flag", "1");
    shell->update(6.f);  // the clock's save
    // The later writes, the flag, the clock's save and this save, all fail without another box;
    // the log says "read-only" once and has no "Could not save" line.
    EXPECT_FALSE(shell->saveGame());
    shell->database.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, "read-only"), 1) << log;
    EXPECT_EQ(log.find("Could not save"), std::string::npos) << log;
    EXPECT_EQ(log.find("SQL error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Game saved"), std::string::npos) << log;
    EXPECT_EQ(windowsTitled(*wm, "Save"), 1);
}
