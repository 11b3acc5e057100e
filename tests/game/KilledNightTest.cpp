// A night killed while it runs, on the real program: at the start of the
// next night, a few seconds into it, and past midnight once the date has
// turned. The next `--dev` start goes on with the night on its own date,
// and nothing delivered is dated again. A night's start killed at any of
// its writes is in the save whole or not at all.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/SessionSupport.h"
#include "game/KilledProcess.h"

namespace fs = std::filesystem;

namespace {

using namespace killed;

// One game_state value of a save; "-" when it has none.
std::string stored(const std::string& save, const std::string& key)
{
    return queried(save, "SELECT value FROM game_state WHERE key = '" + key + "'");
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

// The first night of a new game in `folder`, played to its desktop and
// left; returns its save.
std::string firstNight(const std::string& game, const fs::path& folder)
{
    fs::create_directories(folder);
    playAndQuit({game, "--fresh"}, folder, folder / "game.log");
    return e2e::savePathIn(folder);
}

// The story's part of a save and the night's marks, a row a line: all that
// a night's start writes, and nothing that its first moments change after
// it (the clock, mail and posts released at their hour).
std::string storyRows(const std::string& save)
{
    sqlite3* db = nullptr;
    std::string rows;
    if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const char* sql =
            "SELECT 'registry ' || section || '.' || key || ' = ' || value FROM registry"
            " WHERE section IN ('PlayerActions', 'Story', 'Forum')"
            " UNION ALL SELECT 'mail ' || id || ' in ' || folder_id || ', read ' || read FROM mail_messages"
            " UNION ALL SELECT 'game_state ' || key || ' = ' || value FROM game_state"
            " WHERE key IN ('current_day', 'session', 'day_shut_down', 'night_start_day', 'night_done')"
            " ORDER BY 1";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows += reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + std::string("\n");
        else
            rows = std::string("<") + sqlite3_errmsg(db) + ">";
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// What a start logged of its save and its scripts, after the save was
// loaded and before the desktop came up.
std::string startLines(const std::string& log)
{
    const std::size_t loaded = log.find("[save] Loaded save"), up = log.find("[dev] Skipped title/boot.");
    if (loaded == std::string::npos || up == std::string::npos || up < loaded) return "<no start>";
    std::istringstream in(log.substr(loaded, up - loaded));
    std::string line, lines;
    std::getline(in, line);  // names the save's path, which is the folder's own
    while (std::getline(in, line))
        if (line.rfind("[script]", 0) == 0 || line.rfind("[save]", 0) == 0) lines += line + "\n";
    return lines;
}

TEST(KilledNight, GoesOnAtItsOwnDateWithItsMailAsDated)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const std::string game = e2e::gamePath().string();
    ASSERT_TRUE(fs::exists(game)) << game;
    const fs::path data = e2e::freshDataFolder("vh-killed-night");

    const std::string firstSave = firstNight(game, data / "first");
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
    if (!straceWorks()) GTEST_SKIP() << "strace cannot trace programs here";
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

// A night's start goes in whole or not at all: the day scripts' writes, the
// night's start copy and its started mark. Killed at any write of it, the
// save holds the night as before its start or after it, and the next start
// plays the same whole night: a start from the save as it was is the same
// start again, never a night "started again" that the player never saw,
// with part of its mail left out for good.
TEST(KilledNight, StartGoesInWholeOrNotAtAll)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const std::string game = e2e::gamePath().string();
    ASSERT_TRUE(fs::exists(game)) << game;
    if (!straceWorks()) GTEST_SKIP() << "strace cannot trace programs here";
    const fs::path data = e2e::freshDataFolder("vh-killed-night-start");

    // The copy of the first night's start is kept from its first start.
    const std::string firstSave = firstNight(game, data / "first");
    ASSERT_EQ(stored(firstSave, "night_start_day"), "1");

    const struct {
        const char* name;
        const char* sql;                // what the save holds when the night starts
        const char* startLine;          // a line of the night's start from it
        std::vector<const char*> mail;  // delivered by the night's start
    } cases[] = {
        // Night 1 shut down once its work was done: the next start is night
        // 2's, whose script seeds the night's mail and story.
        {"night 2 after Power On",
         "UPDATE game_state SET value = '2' WHERE key IN ('session', 'current_day');"
         "INSERT OR REPLACE INTO game_state VALUES ('day_shut_down', 'true')",
         "[script] desk: night2_begun", {"day2_camera", "day2_monitor", "day2_nightwatch", "day2_nw_welcome"}},
        // Night 1 shut down before its work was done: the next start puts
        // the story back to the copy of the night's start and runs its
        // scripts again.
        {"night 1 started again after an early shut down",
         "INSERT OR REPLACE INTO game_state VALUES ('day_shut_down', 'true')",
         "[save] Night 1 starts again from its start", {"day1_handover"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = data / std::to_string(&c - cases);
        // The save the night starts from, in a folder of its own.
        const auto prepare = [&](const fs::path& dir) {
            const std::string save = e2e::savePathIn(dir);
            fs::copy_file(firstSave, save, fs::copy_options::overwrite_existing);
            edit(save, c.sql);
            return save;
        };

        // The night started whole, traced: its start is the writes of the
        // main thread after the save is loaded and before the desktop is up.
        const fs::path whole = folder / "whole";
        const std::string before = storyRows(prepare(whole));
        const std::string trace = tracedRun({game, "--dev"}, whole, "[dev] Skipped title/boot.");
        const std::string started = storyRows(e2e::savePathIn(whole));
        const std::string startLog = startLines(e2e::readFile(whole / "traced.log"));
        ASSERT_NE(startLog.find(c.startLine), std::string::npos) << startLog;
        ASSERT_NE(started, before);
        const int firstWrite = writesBefore(trace, "[save] Loaded save") + 1;
        const int lastWrite = writesBefore(trace, "[dev] Skipped title/boot.");
        ASSERT_GE(lastWrite, firstWrite) << "no write in the night's start";

        // Killed at writes spread over the start, its first and last among them.
        std::set<int> writes;
        for (int i = 0; i <= 3; ++i) writes.insert(firstWrite + (lastWrite - firstWrite) * i / 3);
        for (const int write : writes) {
            SCOPED_TRACE("killed at write " + std::to_string(write) + " of " + std::to_string(firstWrite) + ".." +
                         std::to_string(lastWrite));
            const fs::path dir = folder / std::to_string(write);
            const std::string save = prepare(dir);
            killedAtWrite({game, "--dev"}, dir, dir / "killed.log", write);
            const std::string killedLog = e2e::readFile(dir / "killed.log");
            ASSERT_TRUE(killedLog.find("[save] Loaded save") != std::string::npos &&
                        killedLog.find("[dev] Skipped title/boot.") == std::string::npos)
                << killedLog;
            const std::string killed = storyRows(save);
            EXPECT_TRUE(killed == before || killed == started) << "neither before the start nor after it:\n" << killed;

            const std::string log = playAndQuit({game, "--dev"}, dir, dir / "dev.log");
            EXPECT_EQ(storyRows(save), started) << log;
            // A start that had gone in is gone on with; one that had not is
            // made again as it was first made.
            if (killed == started) {
                EXPECT_EQ(count(startLines(log), "starts again"), 0) << log;
            } else {
                EXPECT_EQ(startLines(log), startLog) << log;
            }
            const std::map<std::string, std::string> delivered = mailDates(save);
            for (const char* id : c.mail) EXPECT_EQ(delivered.count(id), 1u) << id << "\n" << log;
            if (!HasFailure()) fs::remove_all(dir);
        }
    }
    if (!HasFailure()) fs::remove_all(data);
}

}  // namespace
