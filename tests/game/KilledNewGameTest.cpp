// A new game killed while its save is made, on the real program: the kill
// comes at a given write of the save (strace's fault injection), counted
// from the writes of a whole new game, or right after a line of its log.
// The next `--dev` start plays a whole game: the new game cut short is made
// again, with one line, or, killed once the new game was whole, it is
// continued.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/SessionSupport.h"
#include "game/KilledProcess.h"

namespace fs = std::filesystem;

namespace {

using namespace killed;

// What a save holds of a game: its rows of content and its progress keys,
// the clock's rate and date among them.
std::string contents(const std::string& save)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const char* sql =
            "SELECT 'mail ' || (SELECT count(*) FROM mail_messages) || ', threads ' || "
            "(SELECT count(*) FROM forum_threads) || ', posts ' || (SELECT count(*) FROM forum_posts) || "
            "', articles ' || (SELECT count(*) FROM blog_articles) || ', files ' || "
            "(SELECT count(*) FROM vfs WHERE type = 'file') || ', session ' || "
            "ifnull((SELECT value FROM game_state WHERE key = 'session'), '-') || ', day ' || "
            "ifnull((SELECT value FROM game_state WHERE key = 'current_day'), '-') || ', date ' || "
            "ifnull((SELECT value FROM game_state WHERE key = 'clock_date'), '-') || ', rate ' || "
            "ifnull((SELECT value FROM game_state WHERE key = 'clock_rate'), '-')";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            out = std::string("<") + sqlite3_errmsg(db) + ">";
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

enum Outcome { MadeAgain, Continued, Either };

// The writes of a whole new game, as strace saw them: how many its main
// thread made before the first day began and before the desktop came up.
struct Writes {
    int beforeDay = 0;
    int total = 0;
};

Writes countWrites(const std::string& trace)
{
    return {writesBefore(trace, "[script] day 1 begins"), writesBefore(trace, "[dev] Skipped")};
}

// A whole new game of the story, made once for the table, started and
// ended as the one after a kill is: the contents of its save and the
// writes that made it.
struct WholeNewGame {
    std::string contents;
    Writes writes;
};

WholeNewGame wholeNewGame(const std::string& game, const fs::path& folder)
{
    fs::create_directories(folder);
    WholeNewGame whole;
    whole.writes = countWrites(tracedRun({game, "--fresh"}, folder, "[dev] Skipped"));
    whole.contents = contents(e2e::savePathIn(folder));
    return whole;
}

// Where the kill comes, from the whole new game's own writes.
struct Kill {
    const char* name;
    std::function<int(const Writes&)> write;  // the write the kill comes at; 0: a line in the log
    const char* line;                         // the log line right after which the program is killed
    Outcome outcome;
};

// A new game killed at any point of its making, up to and past its first
// save, then started again with `--dev`: the game played then is whole,
// the same as a new game made without a kill.
TEST(KilledNewGame, IsMadeAgainOrContinuedWholeAtAnyPoint)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const std::string game = e2e::gamePath().string();
    ASSERT_TRUE(fs::exists(game)) << game;
    if (!straceWorks()) GTEST_SKIP() << "strace cannot trace programs here";
    const fs::path data = e2e::freshDataFolder("vh-killed-new-game");
    const WholeNewGame whole = wholeNewGame(game, data / "whole");
    ASSERT_GT(whole.writes.beforeDay, 20) << whole.writes.total;
    ASSERT_GT(whole.writes.total, whole.writes.beforeDay);

    // The save is opened and its tables made in the first writes (and
    // right after it is opened); the story's seed follows (its mail, forums
    // and blog), then the first day's start and the first save, the mark
    // that the new game is whole and the copy of the log into the file,
    // which end the new game; the next write is made in its first day.
    const Kill kills[] = {
        {"seed", [](const Writes& w) { return w.beforeDay / 2; }, nullptr, MadeAgain},
        {"first day's start", [](const Writes& w) { return w.beforeDay + 1; }, nullptr, MadeAgain},
        {"first save", [](const Writes& w) { return (w.beforeDay + w.total) / 2; }, nullptr, Either},
        {"last write", [](const Writes& w) { return w.total; }, nullptr, Continued},
        {"past the first save", [](const Writes& w) { return w.total + 1; }, nullptr, Continued},
        {"after opened", nullptr, "[save] Opened", Either},
    };
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.name);
        const fs::path folder = data / std::to_string(&kill - kills);
        fs::create_directories(folder);
        const std::string save = e2e::savePathIn(folder);
        const fs::path killedLog = folder / "killed.log";
        if (kill.write) {
            const pid_t pid = start(
                traced({game, "--fresh"}, {"/dev/null", "-e", "trace=pwrite64", "-e",
                                           "inject=pwrite64:signal=SIGKILL:when=" +
                                               std::to_string(kill.write(whole.writes))}),
                folder, killedLog);
            waitFor(pid, 120);
        } else {
            const pid_t pid = start({game, "--fresh"}, folder, killedLog);
            ASSERT_TRUE(waitForLine(pid, killedLog, kill.line, 120)) << e2e::readFile(killedLog);
            ::kill(pid, SIGKILL);
            waitFor(pid, 60);
        }
        const std::string killed = e2e::readFile(killedLog);
        // Killed while the new game was made, or past it, in its first day.
        if (kill.write) {
            EXPECT_EQ(killed.find("[dev] Skipped") != std::string::npos, kill.write(whole.writes) > whole.writes.total)
                << killed;
        }
        ASSERT_TRUE(fs::exists(save)) << killed;

        const std::string log = playAndQuit({game, "--dev"}, folder, folder / "dev.log");
        const std::string cutShort = "[save] The save holds a new game that was cut short before it was whole; a "
                                     "new game is made in its place: " + save + "\n";
        const bool madeAgain = count(log, cutShort) == 1;
        const bool continued = log.find("[save] Loaded save: " + save) != std::string::npos;
        EXPECT_NE(madeAgain, continued) << log;
        if (kill.outcome != Either) {
            EXPECT_EQ(madeAgain, kill.outcome == MadeAgain) << log;
        }
        if (madeAgain) {
            EXPECT_EQ(count(log, "[save] New game created: " + save + "\n"), 1) << log;
        }
        EXPECT_EQ(count(log, "cut short"), madeAgain ? 1 : 0) << log;
        EXPECT_EQ(contents(save), whole.contents) << log;
        if (!HasFailure()) fs::remove_all(folder);
    }
    if (!HasFailure()) fs::remove_all(data);
}

}  // namespace
