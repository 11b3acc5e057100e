#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

// The checks that a file is a save the game can take, made as it opens: its
// header, whether the log (the -wal file) beside it is its own, and whether
// it is a sound database whose tables take the game's writes. None of them
// writes anything; none prints anything (the save says what they found).
//
// A save and its log are told apart by two fields of the file's first page:
// the save's own random number (application_id) and its log generation
// (user_version). Every log of a marked save begins by writing the next
// generation into that page.
class SaveFileCheck {
public:
    // One column as "PRAGMA table_info" gives it.
    struct Column {
        std::string name;  // lower case: SQLite compares names without case
        bool notNull = false;
        bool hasDefault = false;
        bool key = false;  // part of the primary key
    };

    // The game_state key of the night the game is in.
    static constexpr const char* kDayKey = "current_day";
    // Held as "false" by a new game's save until every write of the new game
    // went in, then "true". Saves from before it was written have none.
    static constexpr const char* kNewGameWholeKey = "new_game_whole";

    // Checks against the tables that `createScript` makes: the columns and
    // keys of those the game reads or writes.
    explicit SaveFileCheck(const char* createScript);

    // The whole check of an open connection: a sound database whose tables
    // take the game's writes, whose game, once played, holds its day, and
    // that is the game's at all (a file with tables of its own and none of
    // the game's is another program's). SQLITE_OK, else the failure with
    // `problem` saying what is wrong.
    int checkSave(sqlite3* db, std::string& problem) const;
    // True when the save's tables take every write of the game.
    bool tablesTakeTheGamesWrites(sqlite3* db, std::string& problem) const;
    // Every table the create script makes.
    const std::vector<std::string>& scriptTables() const { return scriptTables_; }
    // Checks the save file as it is without its log, and so without reading
    // the log or making anything beside the file.
    bool fileAloneIsSound(const std::string& path, std::string& problem) const;

    // Why the file at `path` cannot be a save, from its header alone; empty
    // when it can (also when it is missing or empty: a new save is made there).
    static std::string headerProblem(const std::string& path);
    // A log that holds more than its header has frames SQLite would replay.
    static bool logHasFrames(const std::string& wal);
    // Whether the log beside the save at `path` may be replayed onto it.
    static bool logBelongsToSave(const std::string& path);
    // A rollback journal beside the save at `path` that cannot be its own:
    // the save is in write-ahead-log mode, which never writes one.
    static bool foreignJournal(const std::string& path);
    // The generation after `n`, never 0 (0 is a save from before the marks).
    static std::uint32_t nextGeneration(std::uint32_t n);

private:
    // False when a played game has lost its day (the save is damaged).
    static bool keepsItsDay(sqlite3* db, std::string& problem);
    // False when the file holds tables, and none of them is one the create
    // script makes: another program's database.
    bool holdsTheGamesTables(sqlite3* db, std::string& problem) const;

    // The columns of the tables in use as the create script makes them.
    std::map<std::string, std::vector<Column>> gameTables_;
    std::vector<std::string> scriptTables_;
};
