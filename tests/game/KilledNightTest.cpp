// A night killed while it runs, on the real program: at the start of the
// next night, a few seconds into it, and past midnight once the date has
// turned. The next `--dev` start goes on with the night on its own date,
// and nothing delivered is dated again.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "e2e/SessionSupport.h"
#include "game/KilledProcess.h"

namespace fs = std::filesystem;

namespace {

using namespace killed;

// Runs SQL on a save that no program has open.
void edit(const std::string& save, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// One game_state value of a save; "-" when it has none.
std::string stored(const std::string& save, const std::string& key)
{
    sqlite3* db = nullptr;
    std::string value = "-";
    if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM game_state WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// The delivered mail of a save: id -> date.
std::map<std::string, std::string> mailDates(const std::string& save)
{
    sqlite3* db = nullptr;
    std::map<std::string, std::string> dates;
    if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id, ifnull(date, '') FROM mail_messages WHERE delivered = 1", -1, &st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                dates[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return dates;
}

TEST(KilledNight, GoesOnAtItsOwnDateWithItsMailAsDated)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const std::string game = e2e::gamePath().string();
    ASSERT_TRUE(fs::exists(game)) << game;
    const fs::path data = e2e::freshDataFolder("vh-killed-night");

    // The first night of a new game, played to its desktop and left.
    const fs::path first = data / "first";
    fs::create_directories(first);
    playAndQuit({game, "--fresh"}, first, first / "game.log");
    const std::string firstSave = e2e::savePathIn(first);
    ASSERT_EQ(stored(firstSave, "clock_date"), "1999-11-08");

    const struct {
        const char* name;
        const char* sql;    // what the save holds when the killed run starts
        const char* line;   // the killed run's log line ...
        int seconds;        // ... and the seconds of play after it until the kill
        const char* date;   // the night's date
    } cases[] = {
        // Night 1 shut down once its work was done: the next start is
        // night 2's, killed as its scripts have run and a few seconds (a
        // clock save) into it.
        {"at the next night's start",
         "UPDATE game_state SET value = '2' WHERE key IN ('session', 'current_day');"
         "INSERT OR REPLACE INTO game_state VALUES ('day_shut_down', 'true')",
         "[script] day 2 begins", 0, "1999-11-09"},
        {"into the next night",
         "UPDATE game_state SET value = '2' WHERE key IN ('session', 'current_day');"
         "INSERT OR REPLACE INTO game_state VALUES ('day_shut_down', 'true')",
         "[script] day 2 begins", 7, "1999-11-09"},
        // Night 1 left at 23:58: killed once the date has turned and the
        // clock has been saved after it.
        {"past midnight",
         "UPDATE game_state SET value = '23' WHERE key = 'clock_hour';"
         "UPDATE game_state SET value = '58' WHERE key = 'clock_minute'",
         "[script] the date turns: 1999-11-09", 6, "1999-11-09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = data / std::to_string(&c - cases);
        const std::string save = e2e::savePathIn(folder);
        fs::copy_file(firstSave, save, fs::copy_options::overwrite_existing);
        edit(save, c.sql);

        const fs::path killedLog = folder / "killed.log";
        const pid_t pid = start({game, "--dev"}, folder, killedLog);
        ASSERT_TRUE(waitForLine(pid, killedLog, c.line, 120)) << e2e::readFile(killedLog);
        std::this_thread::sleep_for(std::chrono::seconds(c.seconds));
        ::kill(pid, SIGKILL);
        waitFor(pid, 60);
        const std::map<std::string, std::string> before = mailDates(save);
        ASSERT_FALSE(before.empty());

        const std::string log = playAndQuit({game, "--dev"}, folder, folder / "dev.log");
        EXPECT_EQ(stored(save, "clock_date"), c.date) << log;
        const std::map<std::string, std::string> after = mailDates(save);
        for (const auto& [id, date] : before) {
            const auto found = after.find(id);
            ASSERT_NE(found, after.end()) << id << "\n" << log;
            EXPECT_EQ(found->second, date) << id << "\n" << log;
        }
        if (!HasFailure()) fs::remove_all(folder);
    }
    if (!HasFailure()) fs::remove_all(data);
}

// The machine shut down at the end of a night, killed right after the next
// night was entered in the save and before the save that follows: the next
// start begins that night, as after the whole save, rather than going on
// with the night before.
TEST(KilledNight, EnteredAtTheShutDownStartsAfterAKill)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace programs here";
    const fs::path data = e2e::freshDataFolder("vh-killed-shut-down");
    // A night that, continued, ends at once: it notes the next night and
    // shuts the machine down while it starts.
    const std::string game = e2e::installWithScripts(
        data / "game", {{"seed.wren", "import \"game\" for Game\nGame.setDate(\"1999-11-08\")\n"
                                      "Game.setClock(22, 40)\nGame.setClockRate(10)\n"},
                        {"common.wren", "// nothing shared\n"},
                        {"days/day1.wren", "import \"game\" for Game\nif (Game.resumed) {\n"
                                           "  Game.advanceSession(\"1999-11-09\", 22, 15)\n  Game.shutdown()\n}\n"},
                        {"days/day2.wren", "import \"game\" for Game\nGame.log(\"day 2 resumed=%(Game.resumed)\")\n"}})
                                   .string();
    const fs::path first = data / "first";
    fs::create_directories(first);
    playAndQuit({game, "--fresh"}, first, first / "game.log");
    const std::string firstSave = e2e::savePathIn(first);

    // The writes up to the next night's entry, counted on a run of its own.
    const fs::path whole = data / "whole";
    fs::copy_file(firstSave, e2e::savePathIn(whole));
    const int entered = writesBefore(tracedRun({game, "--dev"}, whole, "[session] Advanced to session 2"),
                                     "[session] Advanced to session 2");
    ASSERT_GT(entered, 0);

    const fs::path killed = data / "killed";
    const std::string save = e2e::savePathIn(killed);
    fs::copy_file(firstSave, save);
    killedAtWrite({game, "--dev"}, killed, killed / "killed.log", entered + 1);
    const std::string killedLog = e2e::readFile(killed / "killed.log");
    ASSERT_NE(killedLog.find("[session] Advanced to session 2"), std::string::npos) << killedLog;
    ASSERT_EQ(killedLog.find("[save] Game saved"), std::string::npos) << killedLog;

    const std::string log = playAndQuit({game, "--dev"}, killed, killed / "dev.log");
    EXPECT_EQ(count(log, "[script] day 2 resumed=false\n"), 1) << log;
    EXPECT_EQ(stored(save, "session"), "2") << log;
    if (!HasFailure()) fs::remove_all(data);
}

}  // namespace
