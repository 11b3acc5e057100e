#include "state/SaveFileCheck.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

// The tables the game reads or writes. The script's others (bookmarks,
// browser_history, server_state) are made and never used.
const char* const kTablesInUse[] = {
    "game_state",  "registry",     "vfs",           "mail_folders", "mail_messages",
    "blog_sites",  "blog_articles", "forum_sites",  "forum_boards", "forum_threads",
    "forum_posts", "forum_users",  "forum_reply_prompts",
};

// The tables in use that the game writes by key (INSERT OR REPLACE, INSERT
// OR IGNORE): a row goes in over the one with its key, so the save's table
// must be keyed as the create script keys it.
const char* const kTablesWrittenByKey[] = {
    "game_state",  "registry",      "mail_folders", "mail_messages", "blog_sites",  "blog_articles",
    "forum_sites", "forum_boards",  "forum_threads", "forum_posts",  "forum_users",
};

// The first result row of "PRAGMA integrity_check" ("ok" for a sound file).
// The full check, not the quick one: only it compares every index with its
// table, and a damaged index loses rows to lookups and lets a key be written
// twice.
int checkDatabase(sqlite3* db, std::string& problem) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return rc;
    }
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        if (t && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0) {
            rc = SQLITE_OK;
        } else {
            problem = "database disk image is malformed";
            rc = SQLITE_CORRUPT;
        }
    } else {
        problem = sqlite3_errmsg(db);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

using Column = SaveFileCheck::Column;

// A statement of the checks, finalized as it goes out of scope.
using Query = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// `sql` with `text` bound to its one parameter; empty when it does not
// prepare, with SQLite's reason still in sqlite3_errmsg().
Query prepare(sqlite3* db, const char* sql, const std::string& text) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    if (st) sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    return Query(st, &sqlite3_finalize);
}

// Step result of a statement that did not prepare.
constexpr int kNotPrepared = -1;

int step(const Query& st) {
    return st ? sqlite3_step(st.get()) : kNotPrepared;
}

std::string columnText(const Query& st, int c) {
    const unsigned char* t = sqlite3_column_text(st.get(), c);
    if (!t) return std::string();
    return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st.get(), c)));
}

bool columnFlag(const Query& st, int c) {
    return sqlite3_column_int(st.get(), c) != 0;
}

// The columns of `table` (none when there is no such table); false when
// they cannot be read.
bool readColumns(sqlite3* db, const std::string& table, std::vector<Column>& columns, std::string& problem) {
    columns.clear();
    const Query st =
        prepare(db, "SELECT lower(name), \"notnull\", dflt_value IS NOT NULL, pk FROM pragma_table_info(?)", table);
    int rc;
    while ((rc = step(st)) == SQLITE_ROW)
        columns.push_back({columnText(st, 0), columnFlag(st, 1), columnFlag(st, 2), columnFlag(st, 3)});
    if (rc == SQLITE_DONE) return true;
    problem = sqlite3_errmsg(db);
    return false;
}

// What the schema is named by `name` in the save: "table", "virtual table",
// "view", ...; empty when nothing is.
bool kindOf(sqlite3* db, const std::string& name, std::string& kind, std::string& problem) {
    const Query st =
        prepare(db,
                "SELECT CASE WHEN type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%' THEN 'virtual table' "
                "ELSE type END FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type <> 'trigger'",
                name);
    const int rc = step(st);
    kind = rc == SQLITE_ROW ? columnText(st, 0) : std::string();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    problem = sqlite3_errmsg(db);
    return false;
}

// The sets of columns that `table` keeps unique: its primary key, then each
// unique index (an expression in one is named "<expression>"); `whole` says
// whether the set holds for every row (false for a partial index).
struct UniqueKey {
    std::vector<std::string> columns;
    bool whole = true;
};

bool readKeys(sqlite3* db, const std::string& table, const std::vector<Column>& columns,
              std::vector<UniqueKey>& keys, std::string& problem) {
    keys.clear();
    UniqueKey primary;
    for (const Column& column : columns)
        if (column.key) primary.columns.push_back(column.name);
    if (!primary.columns.empty()) keys.push_back(primary);
    // The primary key's own index is left out: its columns are taken above,
    // also where it has no index (an INTEGER PRIMARY KEY).
    const Query indexes =
        prepare(db, "SELECT name, partial FROM pragma_index_list(?) WHERE \"unique\" AND origin <> 'pk'", table);
    int rc;
    while ((rc = step(indexes)) == SQLITE_ROW) {
        UniqueKey key;
        key.whole = !columnFlag(indexes, 1);
        const Query parts = prepare(
            db, "SELECT ifnull(lower(name), '<expression>') FROM pragma_index_info(?) ORDER BY seqno",
            columnText(indexes, 0));
        int partRc;
        while ((partRc = step(parts)) == SQLITE_ROW) key.columns.push_back(columnText(parts, 0));
        if (partRc != SQLITE_DONE) break;
        keys.push_back(key);
    }
    if (rc == SQLITE_DONE) return true;
    problem = sqlite3_errmsg(db);
    return false;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// True when `table` is keyed as the game's writes by key need it: a unique
// key over every row on exactly the game's key columns, and no unique key
// that leaves one of them out (a row written by key would replace, or be
// ignored for, a row of another key).
bool keyedAsTheGameKeysIt(sqlite3* db, const std::string& table, const std::vector<Column>& wanted,
                          const std::vector<Column>& present, std::string& problem) {
    std::vector<std::string> gameKey;
    for (const Column& column : wanted)
        if (column.key) gameKey.push_back(column.name);
    std::vector<UniqueKey> keys;
    if (!readKeys(db, table, present, keys, problem)) return false;
    auto holds = [](const std::vector<std::string>& columns, const std::string& name) {
        return std::find(columns.begin(), columns.end(), name) != columns.end();
    };
    bool keyed = false;
    for (const UniqueKey& key : keys) {
        const bool coversGameKey = std::all_of(gameKey.begin(), gameKey.end(),
                                               [&](const std::string& name) { return holds(key.columns, name); });
        if (!coversGameKey) {
            problem = "table " + table + " has a key that is not the game's: " + joined(key.columns);
            return false;
        }
        if (key.whole && key.columns.size() == gameKey.size()) keyed = true;
    }
    if (!keyed) problem = "table " + table + " is not keyed by " + joined(gameKey);
    return keyed;
}

// The two header fields that mark a save and its log (big-endian in the
// file's first page): the save's own number and the log generation.
struct SaveMarks {
    bool valid = false;
    std::uint32_t saveId = 0;      // application_id
    std::uint32_t generation = 0;  // user_version
};

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The marks held in a copy of the file's first page (at least 100 bytes).
SaveMarks marksOfPage1(const unsigned char* page) {
    SaveMarks marks;
    marks.valid = true;
    marks.generation = bigEndian32(page + 60);
    marks.saveId = bigEndian32(page + 68);
    return marks;
}

// The database header: the first 100 bytes of a save file.
using Header = unsigned char[100];

// Reads the header of the file at `path`: 0 when it was read whole, the
// errno of a failed open or read, or -1 when the file is shorter.
int readHeader(const std::string& path, Header& header) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::size_t got = 0;
    int rc = 0;
    while (got < sizeof header) {
        const ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) rc = errno;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (rc == 0 && got < sizeof header) rc = -1;
    return rc;
}

bool isDatabaseHeader(const Header& header) {
    return std::memcmp(header, "SQLite format 3", 16) == 0;
}

// The marks as the save file itself holds them, without its log.
SaveMarks fileMarks(const std::string& path) {
    Header header;
    if (readHeader(path, header) != 0 || !isDatabaseHeader(header)) return {};
    return marksOfPage1(header);
}

// What a log beside a save would give if SQLite replayed it.
struct LogContent {
    bool header = false;    // a log header SQLite accepts
    bool committed = false; // at least one committed transaction
    SaveMarks marks;        // of the last committed page 1; !valid when none
};

// The log's checksum over `bytes` (a multiple of 8), continued from `sum`:
// 32-bit words in the byte order the log's magic number names.
void logChecksum(const unsigned char* bytes, std::size_t size, bool bigEndianWords, std::uint32_t sum[2]) {
    auto word = [bigEndianWords](const unsigned char* p) {
        return bigEndianWords ? bigEndian32(p)
                              : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                                    (std::uint32_t(p[1]) << 8) | p[0];
    };
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        sum[0] += word(bytes + i) + sum[1];
        sum[1] += word(bytes + i + 4) + sum[0];
    }
}

// Reads the log as SQLite's recovery does: a header with its checksum, then
// frames that carry the header's salts and continue the running checksum; a
// transaction counts once its commit frame is read. The marks are those of
// the last page 1 in a committed transaction (the page SQLite would show).
LogContent readLog(const std::string& wal) {
    LogContent log;
    std::ifstream in(wal, std::ios::binary);
    unsigned char header[32];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return log;
    const std::uint32_t magic = bigEndian32(header);
    const std::uint32_t pageSize = bigEndian32(header + 8);
    if ((magic & 0xfffffffeu) != 0x377f0682u || bigEndian32(header + 4) != 3007000u) return log;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return log;
    const bool bigEndianWords = (magic & 1u) != 0;
    std::uint32_t sum[2] = {0, 0};
    logChecksum(header, 24, bigEndianWords, sum);
    if (sum[0] != bigEndian32(header + 24) || sum[1] != bigEndian32(header + 28)) return log;
    log.header = true;

    std::vector<unsigned char> frame(24 + std::size_t(pageSize));
    SaveMarks pending;  // page 1 of the transaction being read
    while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
        if (std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
        logChecksum(frame.data(), 8, bigEndianWords, sum);
        logChecksum(frame.data() + 24, pageSize, bigEndianWords, sum);
        if (sum[0] != bigEndian32(frame.data() + 16) || sum[1] != bigEndian32(frame.data() + 20)) break;
        if (bigEndian32(frame.data()) == 1) pending = marksOfPage1(frame.data() + 24);
        if (bigEndian32(frame.data() + 4) != 0) {  // the commit frame
            log.committed = true;
            if (pending.valid) log.marks = pending;
        }
    }
    return log;
}

// An SQLite URI naming `path`, for query parameters on it.
std::string fileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = path.empty() || path[0] != '/' ? "file:" : "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace

SaveFileCheck::SaveFileCheck(const char* createScript) {
    sqlite3* db = nullptr;
    std::string problem;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK &&
        sqlite3_exec(db, createScript, nullptr, nullptr, nullptr) == SQLITE_OK) {
        for (const char* table : kTablesInUse) readColumns(db, table, gameTables_[table], problem);
        const Query tables = prepare(db, "SELECT name FROM sqlite_master WHERE type = ?", "table");
        while (step(tables) == SQLITE_ROW) scriptTables_.push_back(columnText(tables, 0));
    }
    sqlite3_close(db);
}

int SaveFileCheck::checkSave(sqlite3* db, std::string& problem) const {
    const int rc = checkDatabase(db, problem);
    if (rc != SQLITE_OK) return rc;
    return tablesTakeTheGamesWrites(db, problem) && keepsItsDay(db, problem) && holdsTheGamesTables(db, problem)
               ? SQLITE_OK
               : SQLITE_ERROR;
}

// A new game cut short holds none of the tables yet, or some of the game's;
// a file with tables of its own alone was made by another program, and is
// not the game's to replace.
bool SaveFileCheck::holdsTheGamesTables(sqlite3* db, std::string& problem) const {
    for (const std::string& table : scriptTables_) {
        std::string kind;
        if (!kindOf(db, table, kind, problem)) return false;
        if (!kind.empty()) return true;
    }
    const Query tables = prepare(db,
                                 "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND "
                                 "name NOT LIKE ? ESCAPE '\\' ORDER BY name LIMIT 1",
                                 "sqlite\\_%");
    const int rc = step(tables);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
        problem = sqlite3_errmsg(db);
        return false;
    }
    problem = "it is not a save of the game: it holds tables of its own (" + columnText(tables, 0) +
              ") and none of the game's";
    return false;
}

// A game that was played holds its day. One that was played is one whose
// new game went in whole (its game_state says so), or, where game_state is
// gone, one that holds the copy of a night's start, which is made only
// after its day. A new game cut short before its day went in is no damage:
// the game makes a new one in its place. So is a save from before the mark
// that has its game_state but no day.
bool SaveFileCheck::keepsItsDay(sqlite3* db, std::string& problem) {
    std::string kind;
    if (!kindOf(db, "game_state", kind, problem)) return false;
    bool played = false;
    if (!kind.empty()) {
        const Query day = prepare(db, "SELECT 1 FROM game_state WHERE key = ? AND value IS NOT NULL", kDayKey);
        int rc = step(day);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) {
            const Query mark = prepare(db, "SELECT value FROM game_state WHERE key = ?", kNewGameWholeKey);
            rc = step(mark);
            played = rc == SQLITE_ROW && columnText(mark, 0) == "true";
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            problem = sqlite3_errmsg(db);
            return false;
        }
    } else {
        if (!kindOf(db, "night_start_game_state", kind, problem)) return false;
        played = !kind.empty();
    }
    if (played) problem = "its game was played, but it holds no day (game_state current_day is gone)";
    return !played;
}

// True when the save's tables take every write of the game: each table in
// use is a table (or missing: the open makes it), not a virtual one, with
// every column the game reads and writes, and every column of its own is one
// the game's inserts can leave out (it may be NULL or has a default, and is
// no part of the key); a table written by key is keyed as the game keys it.
// Otherwise `problem` says what is wrong.
bool SaveFileCheck::tablesTakeTheGamesWrites(sqlite3* db, std::string& problem) const {
    for (const auto& [table, wanted] : gameTables_) {
        std::string kind;
        if (!kindOf(db, table, kind, problem)) return false;
        if (kind.empty()) continue;
        if (kind != "table") {
            problem = "its " + table + " is a " + kind + ", not a table";
            return false;
        }
        std::vector<Column> present;
        if (!readColumns(db, table, present, problem)) return false;
        auto named = [](const std::vector<Column>& columns, const std::string& name) {
            return std::find_if(columns.begin(), columns.end(),
                                [&name](const Column& c) { return c.name == name; }) != columns.end();
        };
        for (const Column& column : wanted) {
            if (named(present, column.name)) continue;
            problem = "table " + table + " has no column " + column.name;
            return false;
        }
        for (const Column& column : present) {
            if (named(wanted, column.name)) continue;
            if (column.key || (column.notNull && !column.hasDefault)) {
                problem = "table " + table + " has a column the game cannot fill: " + column.name;
                return false;
            }
        }
        const bool writtenByKey = std::find_if(std::begin(kTablesWrittenByKey), std::end(kTablesWrittenByKey),
                                               [&table](const char* name) { return table == name; }) !=
                                  std::end(kTablesWrittenByKey);
        if (writtenByKey && !keyedAsTheGameKeysIt(db, table, wanted, present, problem)) return false;
    }
    return true;
}

bool SaveFileCheck::fileAloneIsSound(const std::string& path, std::string& problem) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return true;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2((fileUri(path) + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                             nullptr);
    if (rc != SQLITE_OK)
        problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    else
        rc = checkSave(db, problem);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

std::string SaveFileCheck::headerProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISREG(st.st_mode) && st.st_size == 0) return std::string();
    Header header;
    const int rc = readHeader(path, header);
    if (rc > 0) return std::strerror(rc);
    // Shorter than the header SQLite needs, or another header.
    if (rc == 0 && isDatabaseHeader(header)) return std::string();
    return "file is not a database";
}

bool SaveFileCheck::logHasFrames(const std::string& wal) {
    struct stat st {};
    return ::stat(wal.c_str(), &st) == 0 && st.st_size > 32;
}

bool SaveFileCheck::logBelongsToSave(const std::string& path) {
    const SaveMarks file = fileMarks(path);
    // A log beside an empty or unreadable file holds nothing of a save.
    if (!file.valid) return false;
    const LogContent log = readLog(path + "-wal");
    if (!log.header) return false;
    // Nothing in it would be replayed: SQLite begins it afresh.
    if (!log.committed) return true;
    if (file.saveId == 0) {
        // A save from before the marks has nothing to compare with, and the
        // log of a game from before them may hold its last session: it is
        // replayed as it always was, unless it carries a save's number and a
        // generation. Only a marked save's log does: a generation is written
        // only after a checkpoint that took the number into the file, so
        // this save's own log cannot carry one while its file has none.
        return !(log.marks.valid && log.marks.saveId != 0 && log.marks.generation != 0);
    }
    // Every log of a marked save begins with the save's next generation in
    // page 1. A checkpoint copies page 1 first: killed inside one, the file
    // already shows the log's generation while the rest is still only in
    // the log.
    return log.marks.valid && log.marks.saveId == file.saveId &&
           (log.marks.generation == file.generation || log.marks.generation == nextGeneration(file.generation));
}

bool SaveFileCheck::foreignJournal(const std::string& path) {
    Header header;
    // Both format version bytes are 2 in write-ahead-log mode.
    if (readHeader(path, header) != 0 || !isDatabaseHeader(header) || header[18] != 2 || header[19] != 2)
        return false;
    struct stat st {};
    return ::stat((path + "-journal").c_str(), &st) == 0 && st.st_size > 0;
}

std::uint32_t SaveFileCheck::nextGeneration(std::uint32_t n) {
    return n == 0xffffffffu ? 1u : n + 1u;
}
