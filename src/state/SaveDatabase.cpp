#include "state/SaveDatabase.h"

#include "state/SaveFileCheck.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>

namespace {

const char* const kCreateScript =
    "CREATE TABLE IF NOT EXISTS game_state ("
    " key TEXT PRIMARY KEY,"
    " value TEXT);"
    "CREATE TABLE IF NOT EXISTS registry ("
    " section TEXT,"
    " key TEXT,"
    " value TEXT,"
    " PRIMARY KEY (section, key));"
    "CREATE TABLE IF NOT EXISTS vfs ("
    " path TEXT PRIMARY KEY,"
    " type TEXT CHECK(type IN ('file', 'folder')),"
    " content BLOB,"
    " protected INTEGER DEFAULT 0,"
    " date_str TEXT,"
    " sort_order INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS bookmarks ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT,"
    " url TEXT,"
    " sort_order INTEGER);"
    "CREATE TABLE IF NOT EXISTS browser_history ("
    " id INTEGER PRIMARY KEY,"
    " url TEXT,"
    " visited_at TEXT);"
    "CREATE TABLE IF NOT EXISTS server_state ("
    " server_id TEXT,"
    " key TEXT,"
    " value TEXT,"
    " PRIMARY KEY (server_id, key));"
    "CREATE TABLE IF NOT EXISTS mail_folders ("
    " id TEXT PRIMARY KEY,"
    " name TEXT,"
    " sort_order INTEGER);"
    "CREATE TABLE IF NOT EXISTS mail_messages ("
    " id TEXT PRIMARY KEY,"
    " folder_id TEXT,"
    " from_addr TEXT,"
    " to_addr TEXT,"
    " subject TEXT,"
    " date TEXT,"
    " body TEXT,"
    " read INTEGER DEFAULT 0,"
    " gate TEXT,"
    " delivered INTEGER DEFAULT 0,"
    " min_day INTEGER DEFAULT 0,"
    " max_day INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS blog_sites ("
    " id TEXT PRIMARY KEY,"
    " name TEXT,"
    " tagline TEXT);"
    "CREATE TABLE IF NOT EXISTS blog_articles ("
    " id TEXT PRIMARY KEY,"
    " site_id TEXT,"
    " title TEXT,"
    " author TEXT,"
    " date TEXT,"
    " summary TEXT,"
    " body TEXT,"
    " gate TEXT,"
    " min_day INTEGER DEFAULT 0,"
    " max_day INTEGER DEFAULT 0,"
    " posted INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS forum_sites ("
    " id TEXT PRIMARY KEY,"
    " name TEXT,"
    " tagline TEXT,"
    " founded TEXT,"
    " registered_users INTEGER DEFAULT 0,"
    " player_username TEXT DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS forum_boards ("
    " id TEXT PRIMARY KEY,"
    " site_id TEXT,"
    " name TEXT,"
    " description TEXT,"
    " sort_order INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS forum_threads ("
    " id TEXT PRIMARY KEY,"
    " board_id TEXT,"
    " title TEXT,"
    " author TEXT,"
    " created_at TEXT,"
    " pinned INTEGER DEFAULT 0,"
    " gate TEXT,"
    " min_day INTEGER DEFAULT 0,"
    " max_day INTEGER DEFAULT 0,"
    " posted INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS forum_posts ("
    " id INTEGER PRIMARY KEY,"
    " thread_id TEXT,"
    " author TEXT,"
    " posted_at TEXT,"
    " body TEXT,"
    " gate TEXT,"
    " min_day INTEGER DEFAULT 0,"
    " max_day INTEGER DEFAULT 0,"
    " posted INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS forum_users ("
    " username TEXT,"
    " display_name TEXT,"
    " member_since TEXT,"
    " location TEXT,"
    " site_id TEXT,"
    " PRIMARY KEY (username, site_id));"
    "CREATE TABLE IF NOT EXISTS forum_reply_prompts ("
    " id INTEGER PRIMARY KEY,"
    " thread_id TEXT,"
    " gate TEXT,"
    " prompt TEXT,"
    " post_author TEXT,"
    " post_body TEXT,"
    " post_date TEXT,"
    " flag TEXT,"
    " min_day INTEGER DEFAULT 0,"
    " max_day INTEGER DEFAULT 0);";

const char* const kMailFolderSeed =
    "INSERT OR IGNORE INTO mail_folders (id, name, sort_order) VALUES "
    "('inbox', 'Inbox', 0), ('sent', 'Sent', 1), ('drafts', 'Drafts', 2), ('trash', 'Trash', 3)";

// The checks of a file as it opens, against the tables the create script makes.
const SaveFileCheck& fileCheck() {
    static const SaveFileCheck check(kCreateScript);
    return check;
}

void reportSqlError(const char* msg) {
    std::fprintf(stderr, "[save] SQL error: %s\n", msg ? msg : "unknown");
}

// The statement texts that failed to prepare, per connection: each is told
// once, not on every call (reads run every frame).
std::map<const sqlite3*, std::set<std::string>>& unpreparedStatements() {
    static std::map<const sqlite3*, std::set<std::string>> reported;
    return reported;
}

// Step result of a statement that did not prepare (or had no connection).
constexpr int kNotPrepared = -1;

// One prepared statement for the length of one call. A statement that does
// not prepare leaves ok() false; every operation on it then does nothing. A
// read says so in one "[save] SQL error" line the first time its text fails
// on the connection; a write is quiet here: its caller reports it as
// refused, with SQLite's reason still in sqlite3_errmsg().
class Statement {
public:
    enum Use { Read, Write };

    Statement(sqlite3* db, const char* sql, Use use = Read) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            if (use == Read && unpreparedStatements()[db].insert(sql).second) reportSqlError(sqlite3_errmsg(db));
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }

    Statement& text(int i, const std::string& s) {
        if (stmt_) sqlite3_bind_text(stmt_, i, s.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    // Empty optional texts are stored as NULL.
    Statement& optText(int i, const std::string& s) {
        if (s.empty()) {
            if (stmt_) sqlite3_bind_null(stmt_, i);
        } else {
            text(i, s);
        }
        return *this;
    }
    Statement& integer(int i, int v) {
        if (stmt_) sqlite3_bind_int(stmt_, i, v);
        return *this;
    }
    Statement& flag(int i, bool v) { return integer(i, v ? 1 : 0); }

    int step() { return ok() ? sqlite3_step(stmt_) : kNotPrepared; }
    bool row() { return step() == SQLITE_ROW; }

    bool isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    std::string colText(int c) const {
        const unsigned char* t = sqlite3_column_text(stmt_, c);
        if (!t) return std::string();
        return std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
    }
    int colInt(int c) const { return sqlite3_column_int(stmt_, c); }
    bool colFlag(int c) const { return sqlite3_column_int(stmt_, c) != 0; }
    std::string colBlob(int c) const {
        const void* b = sqlite3_column_blob(stmt_, c);
        int n = sqlite3_column_bytes(stmt_, c);
        if (!b || n <= 0) return std::string();
        return std::string(static_cast<const char*>(b), static_cast<size_t>(n));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::vector<std::string> readIds(sqlite3* db, const char* sql) {
    std::vector<std::string> ids;
    Statement st(db, sql);
    while (st.row()) {
        if (!st.isNull(0)) ids.push_back(st.colText(0));
    }
    return ids;
}

// Columns id, board_id, title, author, created_at, pinned, gate.
SaveDatabase::ForumThreadRow readThread(const Statement& st) {
    SaveDatabase::ForumThreadRow r;
    r.id = st.colText(0);
    r.board_id = st.colText(1);
    r.title = st.colText(2);
    r.author = st.colText(3);
    r.created_at = st.colText(4);
    r.pinned = st.colFlag(5);
    r.gate = st.colText(6);
    return r;
}

// Columns id, thread_id, author, posted_at, body, gate.
SaveDatabase::ForumPostRow readPost(const Statement& st) {
    SaveDatabase::ForumPostRow r;
    r.id = st.colInt(0);
    r.thread_id = st.colText(1);
    r.author = st.colText(2);
    r.posted_at = st.colText(3);
    r.body = st.colText(4);
    r.gate = st.colText(5);
    return r;
}

// Every column of forum_reply_prompts, in table order.
SaveDatabase::ForumReplyPromptRow readPrompt(const Statement& st) {
    SaveDatabase::ForumReplyPromptRow r;
    r.id = st.colInt(0);
    r.thread_id = st.colText(1);
    r.gate = st.colText(2);
    r.prompt = st.colText(3);
    r.post_author = st.colText(4);
    r.post_body = st.colText(5);
    r.post_date = st.colText(6);
    r.flag = st.colText(7);
    r.min_day = st.colInt(8);
    r.max_day = st.colInt(9);
    return r;
}

// Columns id, site_id, title, author, date, summary, body, gate.
SaveDatabase::BlogArticleRow readArticle(const Statement& st) {
    SaveDatabase::BlogArticleRow r;
    r.id = st.colText(0);
    r.site_id = st.colText(1);
    r.title = st.colText(2);
    r.author = st.colText(3);
    r.date = st.colText(4);
    r.summary = st.colText(5);
    r.body = st.colText(6);
    r.gate = st.colText(7);
    return r;
}

// Columns id, folder_id, from_addr, to_addr, subject, date, body, read, gate.
SaveDatabase::MailRow readMail(const Statement& st) {
    SaveDatabase::MailRow r;
    r.id = st.colText(0);
    r.folder_id = st.colText(1);
    r.from_addr = st.colText(2);
    r.to_addr = st.colText(3);
    r.subject = st.colText(4);
    r.date = st.colText(5);
    r.body = st.colText(6);
    r.read = st.colFlag(7);
    r.gate = st.colText(8);
    return r;
}

template <typename Row, typename Reader>
std::vector<Row> readList(Statement& st, Reader reader) {
    std::vector<Row> out;
    while (st.row()) out.push_back(reader(st));
    return out;
}

template <typename Row, typename Reader>
std::vector<Row> readPending(sqlite3* db, const char* sql, int day, Reader reader) {
    Statement st(db, sql);
    st.integer(1, day).integer(2, day);
    return readList<Row>(st, reader);
}

void execQuiet(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Failures of the disk under the save rather than of the SQL: full, read-only,
// unreadable, locked by another program.
bool isStorageFailure(int rc) {
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

int pragmaInt(sqlite3* db, const char* sql, std::uint32_t& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            out = static_cast<std::uint32_t>(sqlite3_column_int64(st, 0));
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Moves a file beside the save that does not belong to it (its `-wal` log,
// its `-journal`) out of SQLite's way under a name of its own
// ("<save>-wal.foreign", then ".foreign-2", ...). Returns the new name,
// empty on failure.
std::string setAside(const std::string& path, const char* suffix) {
    const std::string file = path + suffix;
    for (int n = 1; n < 1000; ++n) {
        const std::string name = file + ".foreign" + (n == 1 ? std::string() : "-" + std::to_string(n));
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0) continue;
        if (::rename(file.c_str(), name.c_str()) != 0) return std::string();
        return name;
    }
    return std::string();
}

// The parts of the game a refused write leaves out of the save, as the
// player knows them.
constexpr const char* kProgress = "the game's progress";
constexpr const char* kSettings = "the settings and story flags";
constexpr const char* kFiles = "the files";
constexpr const char* kMail = "the mail";
constexpr const char* kForums = "the forums";
constexpr const char* kBlogs = "the blogs";
constexpr const char* kStory = "the story's changes";

// The target of a write to one row, its kind and its key.
std::string rowTarget(const char* kind, const std::string& key) {
    return std::string(kind) + '\x1f' + key;
}

// Every write of one mail row: what a write of the whole row, or its
// delete, writes over.
std::vector<std::string> mailWrites(const std::string& mailId) {
    std::vector<std::string> targets;
    for (const char* kind : {"mail_messages", "mail delivered", "mail read", "mail moved", "mail deleted"})
        targets.push_back(rowTarget(kind, mailId));
    return targets;
}

// unsaved_mark(kind, key): 1 while a refused write of that kind of mark
// (a release, a delivery) of the row keyed `key` is out of the save, so
// that the reads count it as made meanwhile.
void unsavedMark(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* unsaved = static_cast<const UnsavedWrites*>(sqlite3_user_data(context));
    int held = 0;
    if (!unsaved->empty()) {
        const unsigned char* kind = sqlite3_value_text(args[0]);
        const unsigned char* key = sqlite3_value_text(args[1]);
        if (kind && key)
            held = unsaved->shown(rowTarget(reinterpret_cast<const char*>(kind),
                                           std::string(reinterpret_cast<const char*>(key),
                                                       static_cast<size_t>(sqlite3_value_bytes(args[1]))))) != nullptr;
    }
    sqlite3_result_int(context, held);
}

// Whether `name` is one of the game's own tables: those the create script
// makes and the copies of a night's start (names without regard to case).
bool isGameTable(const char* name);

// What the authorizer of a script's SQL text saw of one statement: what it
// refused, and whether the statement changes a schema.
struct ScriptStatement {
    std::string refused;
    bool changesSchema = false;
};

// The authorizer of a script's SQL text: it reads and writes the save's
// rows and nothing else of the game's. A statement that would begin, end or
// mark a transaction (the game's own commits are not the script's to end),
// attach or detach a file, run a pragma (the save's own settings and
// marks), drop, rename or alter one of the game's tables or drop an index
// of one is refused; `refused` takes what it would have done. What any
// other change of a schema leaves is judged once it has run
// (SaveDatabase::runScriptText). Tables a script makes itself are its own
// to make and drop.
int refuseOutsideRows(void* seen, int action, const char* what, const char* more, const char* database,
                      const char*) {
    std::string word = what ? what : "";
    ScriptStatement& statement = *static_cast<ScriptStatement*>(seen);
    std::string& said = statement.refused;
    const bool inMain = database && sqlite3_stricmp(database, "main") == 0;
    switch (action) {
    case SQLITE_TRANSACTION:
        said = "begin or end a transaction (" + word + ")";
        return SQLITE_DENY;
    case SQLITE_SAVEPOINT:
        word = word == "BEGIN" ? "SAVEPOINT" : word == "ROLLBACK" ? "ROLLBACK TO" : word;
        said = "begin or end a transaction (" + word + ")";
        return SQLITE_DENY;
    case SQLITE_ATTACH:
        said = "attach or detach a file (ATTACH)";
        return SQLITE_DENY;
    case SQLITE_DETACH:
        said = "attach or detach a file (DETACH)";
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        said = "run a pragma (" + word + ")";
        return SQLITE_DENY;
    case SQLITE_DROP_TABLE:
        statement.changesSchema = true;
        if (!inMain || !isGameTable(what)) return SQLITE_OK;
        said = "drop, rename or alter a table of the game's (" + word + ")";
        return SQLITE_DENY;
    case SQLITE_ALTER_TABLE:  // the database, then the table
        statement.changesSchema = true;
        if (!(what && sqlite3_stricmp(what, "main") == 0) || !isGameTable(more)) return SQLITE_OK;
        said = "drop, rename or alter a table of the game's (" + std::string(more) + ")";
        return SQLITE_DENY;
    case SQLITE_DROP_INDEX:  // the index, then its table
        statement.changesSchema = true;
        if (!inMain || !isGameTable(more)) return SQLITE_OK;
        said = "drop an index of a table of the game's (" + word + ")";
        return SQLITE_DENY;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
        statement.changesSchema = true;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

// One thing of the schemas that decides where the game's writes go.
struct TableHook {
    std::string schema, type, name, sql;
};

// The tables and views of the game's names (main or temp: one in temp
// hides the game's table from every statement that names it), and every
// trigger on one of them. Keyed by schema, type and name.
std::map<std::string, TableHook> gameTableHooks(sqlite3* db) {
    std::map<std::string, TableHook> hooks;
    Statement st(db,
                 "SELECT 'main', type, name, tbl_name, sql FROM main.sqlite_master "
                 "UNION ALL SELECT 'temp', type, name, tbl_name, sql FROM temp.sqlite_master");
    while (st.row()) {
        TableHook hook{st.colText(0), st.colText(1), st.colText(2), st.colText(4)};
        const std::string table = st.colText(3);
        if (hook.type == "trigger" ? isGameTable(table.c_str())
                                   : (hook.type == "table" || hook.type == "view") && isGameTable(hook.name.c_str()))
            hooks[hook.schema + '\x1f' + hook.type + '\x1f' + hook.name] = std::move(hook);
    }
    return hooks;
}

// What a script's statement did with the game's tables that it may not:
// made or changed a table or view of one of their names (in temp, one that
// hides the game's), or a trigger on one; empty when nothing.
std::string hookMade(const std::map<std::string, TableHook>& before, const std::map<std::string, TableHook>& after) {
    for (const auto& [key, hook] : after) {
        const auto was = before.find(key);
        if (was != before.end() && was->second.sql == hook.sql) continue;
        if (hook.type == "trigger") return "make or change a trigger on a table of the game's (" + hook.name + ")";
        if (hook.schema == "temp") return "hide a table of the game's (" + hook.name + ")";
        return "make or change a table of the game's (" + hook.name + ")";
    }
    return std::string();
}

}  // namespace

SaveDatabase::~SaveDatabase() {
    close();
}

int SaveDatabase::walHook(void* self, sqlite3*, const char*, int frames) {
    static_cast<SaveDatabase*>(self)->walFrames_ = frames;
    return SQLITE_OK;
}

void SaveDatabase::refusedWrite(const std::string& reason) {
    // A read-only save was said to be one when it opened.
    if (readOnly_) return;
    ++failedWrites_;
    std::fprintf(stderr, "[save] Could not save: %s\n", reason.c_str());
    if (onWriteFailed) onWriteFailed(reason);
}

std::string SaveDatabase::newRowTarget(const char* kind) {
    // No two writes share it.
    return rowTarget(kind, "#" + std::to_string(++newRows_));
}

const std::string* SaveDatabase::heldValue(const std::string& target) const {
    showHeld();
    const UnsavedWrites::Entry* entry = unsaved_.shown(target);
    return entry && entry->value ? &*entry->value : nullptr;
}

int SaveDatabase::inSavepoint(const UnsavedWrites::Step& step, std::string& message) {
    if (sqlite3_exec(db_, "SAVEPOINT one_write", nullptr, nullptr, nullptr) != SQLITE_OK) {
        message = sqlite3_errmsg(db_);
        return sqlite3_errcode(db_);
    }
    int rc = step ? step() : SQLITE_MISUSE;
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        execQuiet(db_, "RELEASE one_write");
        return rc;
    }
    // Also a statement that did not prepare: its reason is still the
    // connection's last error.
    message = sqlite3_errmsg(db_);
    if (rc == kNotPrepared || rc == SQLITE_MISUSE) rc = sqlite3_errcode(db_);
    if (!sqlite3_get_autocommit(db_)) {
        execQuiet(db_, "ROLLBACK TO one_write");
        execQuiet(db_, "RELEASE one_write");
    }
    return rc;
}

void SaveDatabase::showHeld() const {
    if (!db_ || view_ != View::Closed || (together_.begun && !together_.refused) || unsaved_.nothingHeld() ||
        !sqlite3_get_autocommit(db_))
        return;
    // Reads are const to their callers; the transaction they open for it is
    // the save's own bookkeeping, ended before anything else is written.
    auto* self = const_cast<SaveDatabase*>(this);
    self->leftOut_.clear();
    std::string reason;
    if (self->beginWithHeld(reason)) {
        self->view_ = View::Open;
        return;
    }
    // Not even that: what is held shows over the save as it is, until the
    // next write tries again.
    if (!sqlite3_get_autocommit(db_)) execQuiet(db_, "ROLLBACK");
    self->unsaved_.reopen();
    self->view_ = View::Failed;
}

sqlite3* SaveDatabase::reader() const {
    showHeld();
    return db_;
}

void SaveDatabase::closeView() {
    if (view_ == View::Open) {
        if (db_ && !sqlite3_get_autocommit(db_)) execQuiet(db_, "ROLLBACK");
        unsaved_.reopen();
    }
    view_ = View::Closed;
}

SaveDatabase::Tried SaveDatabase::tryWrite(const UnsavedWrites::Step& step, std::string& message) {
    const int rc = inSavepoint(step, message);
    if (isStorageFailure(rc)) return Tried::DiskRefused;
    // A failure that took the whole transaction with it, not the disk's: a
    // conflict clause or a trigger's ROLLBACK.
    if (sqlite3_get_autocommit(db_)) {
        if (message.empty()) message = "the save's transaction ended before its commit";
        return Tried::Lost;
    }
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? Tried::Written : Tried::Refused;
}

void SaveDatabase::refuseCommit(const std::string& reason) {
    together_.refused = true;
    together_.reason = reason;
    rollBackCommit(reason);
}

void SaveDatabase::rollBackCommit(const std::string& reason) {
    if (!sqlite3_get_autocommit(db_)) execQuiet(db_, "ROLLBACK");
    // Everything it held goes back out of the save, in its order.
    unsaved_.rollBack(reason);
}

bool SaveDatabase::openCommit() {
    if (together_.refused) {
        closeView();
        return false;
    }
    if (together_.begun) return true;
    together_.begun = true;
    // The reads' view has written everything held again already.
    if (view_ == View::Open) {
        view_ = View::Closed;
        return true;
    }
    view_ = View::Closed;
    leftOut_.clear();
    std::string reason;
    if (beginWithHeld(reason)) return true;
    refuseCommit(reason);
    return false;
}

bool SaveDatabase::beginWithHeld(std::string& reason) {
    for (;;) {
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            reason = sqlite3_errmsg(db_);
            return false;
        }
        // What is held goes first, in the order it was made, so that nothing
        // later goes in before it. A change whose row's insert stays out
        // waits behind it. One that a table refuses again (no retry passes
        // that) was said when it was first refused: it stays held, and the
        // rest goes on.
        Tried failed = Tried::Written;
        int lost = 0;
        bool lostText = false;
        unsaved_.writeAgain([&](const UnsavedWrites::Entry& entry) {
            if (leftOut_.count(entry.sequence)) return UnsavedWrites::Replay::Held;
            const Tried tried = tryWrite(entry.step, reason);
            if (tried == Tried::Written) return UnsavedWrites::Replay::Written;
            if (tried == Tried::Refused) return UnsavedWrites::Replay::Held;
            failed = tried;
            lost = entry.sequence;
            lostText = entry.scriptText;
            return UnsavedWrites::Replay::Stop;
        });
        if (failed == Tried::Written) return true;
        if (failed == Tried::DiskRefused) return false;
        // A write that took the transaction with it is left out, and all of
        // it begins again without it: a script's text is gone (it said its
        // own fault), a write of the game stays held, said when it was made.
        if (lostText)
            unsaved_.drop(lost);
        else
            leftOut_.insert(lost);
        unsaved_.reopen();
    }
}

bool SaveDatabase::apply(const char* part, std::vector<Change> changes, Kind kind, const UnsavedWrites::Step& all) {
    if (!db_ || (!all && changes.empty())) return false;
    // Without a statement of its own, the write is its one change's step.
    const UnsavedWrites::Step& now = all ? all : changes.front().step;
    // A write made alone goes in with everything held before it, or is held
    // with it.
    const bool alone = together_.depth == 0;
    if (alone) beginTogether();
    bool wrote = false;
    bool waits = false;
    bool lost = false;
    std::string refusal;
    if (openCommit()) {
        for (const Change& change : changes)
            waits = waits || (!change.after.empty() && unsaved_.heldOut(change.after));
        if (!waits) {
            const Tried tried = tryWrite(now, refusal);
            wrote = tried == Tried::Written;
            lost = tried == Tried::Lost;
            if (tried == Tried::DiskRefused) refuseCommit(refusal);
        }
    }
    // A script's text that took the transaction with it is its own fault,
    // said as such: it is left out, not held.
    const bool dropped = lost && kind == Kind::ScriptText;
    const bool refusedByTable = !wrote && !together_.refused && !waits && !dropped;
    // A file tree made alone is the file system's to take back when it is
    // refused: the game then never has it, and what is held stays as it was.
    const bool takenBack = kind == Kind::Tree && alone;
    int made = 0;
    for (Change& change : changes) {
        if (!wrote && (takenBack || dropped)) continue;
        UnsavedWrites::Entry entry;
        entry.target = std::move(change.target);
        entry.part = part;
        entry.step = std::move(change.step);
        if (change.value) entry.value = *change.value;
        entry.after = std::move(change.after);
        entry.readsSave = kind == Kind::ReadsSave || kind == Kind::ScriptText;
        entry.scriptText = kind == Kind::ScriptText;
        entry.inCommit = wrote;
        if (!wrote) {
            const UnsavedWrites::Entry* insert = waits ? unsaved_.shown(entry.after) : nullptr;
            unsaved_.hold(entry, together_.refused ? together_.reason : insert ? insert->reason : refusal);
        }
        if (!takenBack) change.replaces.push_back(entry.target);
        made = unsaved_.add(std::move(entry), takenBack ? std::vector<std::string>() : change.replaces);
        // Written again in this transaction, it would end it again.
        if (lost) leftOut_.insert(made);
    }
    if (!wrote && !dropped) together_.partial = true;
    // The transaction went with it: it begins again with everything held
    // and all that went before in it, without this write.
    if (lost) {
        unsaved_.reopen();
        std::string reason;
        if (!beginWithHeld(reason)) refuseCommit(reason);
    }
    // A table's refusal is said at once; the disk's once for the commit.
    if (refusedByTable) refusedWrite(refusal);
    if (!alone) return wrote || (kind == Kind::Tree && !together_.refused);
    const bool wentIn = endTogether() && wrote;
    if (!wentIn && made != 0 && takenBack) unsaved_.drop(made);
    return wentIn;
}

bool SaveDatabase::store(const char* part, Change change) {
    std::vector<Change> one;
    one.push_back(std::move(change));
    return apply(part, std::move(one));
}

void SaveDatabase::beginTogether() {
    ++together_.depth;
}

bool SaveDatabase::endTogether() {
    if (together_.depth == 0) return true;
    if (--together_.depth > 0) return !together_.refused;
    Together done = together_;
    together_ = Together{};
    if (!db_) return false;
    if (done.begun && !done.refused) {
        char* err = nullptr;
        // A transaction that ended before its commit took its writes with it.
        const bool lost = sqlite3_get_autocommit(db_);
        if (!lost && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, &err) == SQLITE_OK) {
            unsaved_.committed();
            checkpointWhenLogIsLong();
            return !done.partial;
        }
        done.reason = lost ? std::string("the save's transaction ended before its commit")
                           : err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        rollBackCommit(done.reason);
        done.refused = true;
    }
    // Said once everything is back out, so that what is told names it all.
    if (done.refused) refusedWrite(done.reason);
    return !done.refused && !done.partial;
}

void SaveDatabase::checkpointWhenLogIsLong() {
    if (walFrames_ >= kCheckpointFrames && db_ && sqlite3_get_autocommit(db_)) checkpoint();
}

bool SaveDatabase::checkpoint() {
    if (!db_ || readOnly_) return false;
    closeView();
    if (!sqlite3_get_autocommit(db_)) return false;
    bool emptied = false;
    const bool copied = copyLogIntoSave(emptied);
    // Once every frame is in the file, SQLite begins the log afresh with the
    // next write. That write is the save's next generation, into the log's
    // first page: a log is this save's own exactly when it holds that page
    // with the save's number and the generation after the file's.
    if (!emptied) return false;
    std::uint32_t generation = 0;
    if (pragmaInt(db_, "PRAGMA user_version", generation) != SQLITE_OK) {
        refusedWrite(sqlite3_errmsg(db_));
        return false;
    }
    return write("PRAGMA user_version = " + std::to_string(SaveFileCheck::nextGeneration(generation))) && copied;
}

bool SaveDatabase::copyLogIntoSave(bool& emptied) {
    int logFrames = -1, copiedFrames = -1;
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    // A checkpoint that failed after copying every frame (it could not empty
    // the file) still lets the next write begin a new log.
    emptied = rc == SQLITE_OK || (logFrames >= 0 && logFrames == copiedFrames);
    if (emptied) walFrames_ = 0;
    if (rc != SQLITE_OK) {
        refusedWrite(sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool SaveDatabase::claim(const std::string& path) {
    heldElsewhere_ = false;
    if (lock_.acquire(path) != SaveLock::Result::InUse) return true;
    heldElsewhere_ = true;
    std::fprintf(stderr, "[save] Failed to open %s: the save is in use by another running copy of the game\n",
                 path.c_str());
    return false;
}

bool SaveDatabase::open(const std::string& path) {
    close();
    // Nothing of a save that another running copy holds is touched.
    if (!claim(path)) return false;
    if (openClaimed(path)) return true;
    lock_.release();
    return false;
}

bool SaveDatabase::openClaimed(const std::string& path, bool fresh) {
    // Nothing about the log is decided or done before the save file itself
    // has passed its checks: a save that is refused leaves its log as it was.
    std::string problem = SaveFileCheck::headerProblem(path);
    if (!problem.empty()) {
        std::fprintf(stderr, "[save] Failed to open %s: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    // SQLite plays a rollback journal beside a file back into it as it first
    // reads it, before anything else. A save in write-ahead-log mode never
    // writes one: one beside it is another file's, and is moved away first.
    if (SaveFileCheck::foreignJournal(path)) {
        const std::string aside = setAside(path, "-journal");
        if (aside.empty()) {
            std::fprintf(stderr,
                         "[save] Failed to open %s: a journal beside it belongs to another file and cannot be "
                         "moved: %s\n",
                         path.c_str(), std::strerror(errno));
            return false;
        }
        std::fprintf(stderr, "[save] Set aside a journal that does not belong to this save: %s\n", aside.c_str());
    }
    // Decided from the two files before SQLite reads either: a log that is
    // not this save's is moved away before it could be replayed, once the
    // file is a sound save without it.
    if (SaveFileCheck::logHasFrames(path + "-wal") && !SaveFileCheck::logBelongsToSave(path)) {
        if (!fileCheck().fileAloneIsSound(path, problem)) {
            std::fprintf(stderr, "[save] Failed to open %s: %s\n", path.c_str(), problem.c_str());
            return false;
        }
        const std::string aside = setAside(path, "-wal");
        if (aside.empty()) {
            std::fprintf(stderr, "[save] Failed to open %s: its log belongs to another save and cannot be moved: %s\n",
                         path.c_str(), std::strerror(errno));
            return false;
        }
        // The log's index goes with it.
        ::unlink((path + "-shm").c_str());
        std::fprintf(stderr, "[save] Set aside a log that does not belong to this save: %s\n", aside.c_str());
    }
    // Reading a save in write-ahead-log mode makes a log and its index
    // beside it; a save that is refused is left as it was found.
    const bool hadLog = pathExists(path + "-wal");
    const bool hadIndex = pathExists(path + "-shm");
    sqlite3* handle = nullptr;
    const int rc = openConnection(path, handle);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "[save] Failed to open %s: %s\n", path.c_str(),
                     handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close(handle);
        return false;
    }
    // SQLite opens any file lazily; read it through once so that a file that
    // is not a database, or is corrupt or cut short, fails here and not later
    // as silently missing rows, and a save whose tables cannot take the
    // game's writes fails here and not as play that is never saved. The log
    // is part of what is read: a log replayed onto the wrong file fails here,
    // before any of it is copied into the save.
    if (fileCheck().checkSave(handle, problem) != SQLITE_OK) {
        std::fprintf(stderr, "[save] Failed to open %s: %s\n", path.c_str(), problem.c_str());
        sqlite3_close(handle);
        if (!hadLog) ::unlink((path + "-wal").c_str());
        if (!hadIndex) ::unlink((path + "-shm").c_str());
        return false;
    }
    // From here on closing copies the log into the file as usual.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    db_ = handle;
    path_ = path;
    failedWrites_ = 0;
    unsaved_.clear();
    sqlite3_create_function_v2(db_, "unsaved_mark", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, &unsaved_, &unsavedMark,
                               nullptr, nullptr, nullptr);
    // What a transaction writes stays in memory until its commit, however
    // much it is (SQLite would otherwise spill pages past its cache into the
    // log, and statement journals and temporary tables into files): the
    // reads' view of what is held never needs room on the disk.
    execQuiet(db_, "PRAGMA cache_spill = OFF; PRAGMA temp_store = MEMORY");
    readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
    if (!readOnly_) {
        // The log is copied into the file only here, at checkpoint() and at
        // close, never by SQLite on its own: every log then begins with the
        // generation mark.
        sqlite3_wal_hook(db_, &SaveDatabase::walHook, this);
        // A fresh save is removed at its first refusal (openNew): nothing
        // more is tried on it.
        const auto goesOn = [this, fresh] { return !fresh || failedWrites_ == 0; };
        write("PRAGMA journal_mode=WAL");
        if (goesOn()) createSchema();
        std::uint32_t saveId = 0;
        if (goesOn() && pragmaInt(db_, "PRAGMA application_id", saveId) == SQLITE_OK && saveId == 0) {
            std::random_device random;
            std::uniform_int_distribution<std::uint32_t> ids(1, 0x7fffffffu);
            write("PRAGMA application_id = " + std::to_string(ids(random)));
        }
        // A save whose file cannot be written is treated as a read-only one.
        if (goesOn() && !checkpoint() && sqlite3_db_readonly(db_, "main") == 1) readOnly_ = true;
    }
    if (readOnly_)
        std::fprintf(stderr, "[save] The save is read-only; nothing will be saved: %s\n", path.c_str());
    std::fprintf(stderr, "[save] Opened %s\n", path.c_str());
    return true;
}

int SaveDatabase::openConnection(const std::string& path, sqlite3*& handle) {
    handle = nullptr;
    const int rc = sqlite3_open(path.c_str(), &handle);
    // Until the save has passed its checks, closing must not copy the log
    // into the file.
    if (rc == SQLITE_OK) sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return rc;
}

void SaveDatabase::close() {
    closeView();
    if (db_) {
        // At rest a save is one file: the log is copied in and removed.
        bool emptied = false;
        if (!readOnly_ && sqlite3_get_autocommit(db_)) copyLogIntoSave(emptied);
        unpreparedStatements().erase(db_);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    lock_.release();
    walFrames_ = 0;
    readOnly_ = false;
    unsaved_.clear();
    // Writes that go together begin again on the next open save.
    const int depth = together_.depth;
    together_ = Together{};
    together_.depth = depth;
}

bool SaveDatabase::removeSaveFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string file = path + suffix;
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "[save] Failed to delete %s: %s\n", file.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool SaveDatabase::openNew(const std::string& path) {
    close();
    // Another running copy's save is not deleted under it.
    if (!claim(path)) return false;
    if (!removeSaveFiles(path)) {
        lock_.release();
        return false;
    }
    // A lock on the deleted file does not hold the new one: the new file is
    // made and locked before SQLite writes into it.
    if ((!lock_.held() || lock_.onSaveFile()) && !claim(path)) return false;
    if (!openClaimed(path, true)) {
        lock_.release();
        return false;
    }
    if (!readOnly_ && failedWrites_ == 0) return true;
    std::fprintf(stderr, "[save] The new save could not be written; it was removed: %s\n", path.c_str());
    discard();
    return false;
}

void SaveDatabase::discard() {
    if (!db_) return;
    closeView();
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    unpreparedStatements().erase(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    walFrames_ = 0;
    readOnly_ = false;
    unsaved_.clear();
    removeSaveFiles(path_);
    lock_.release();
}

bool SaveDatabase::createSchema() {
    if (!db_) return false;
    return write(kCreateScript) && write(kMailFolderSeed);
}

bool SaveDatabase::exec(const std::string& sql) {
    if (!db_) return false;
    bool faulty = false;
    std::vector<Change> text;
    // Made again at its place, should the commit it goes in with be refused.
    text.push_back({newRowTarget("sql"), [this, sql] { return scriptStep(sql, nullptr); }});
    return apply(kStory, std::move(text), Kind::ScriptText,
                 [this, &sql, &faulty] { return scriptStep(sql, &faulty); }) &&
           !faulty;
}

int SaveDatabase::scriptStep(const std::string& sql, bool* faulty) {
    std::string message;
    const int rc = runScriptText(sql, message);
    if (rc == SQLITE_OK) return SQLITE_DONE;
    if (isStorageFailure(rc)) return rc;
    // A fault of the text itself is the script's, said the first time: what
    // it wrote before the fault goes in as it is. One that took the game's
    // transaction with it is left out whole (tryWrite), and said now.
    if (faulty || sqlite3_get_autocommit(db_)) reportSqlError(message.c_str());
    if (faulty) *faulty = true;
    return SQLITE_DONE;
}

int SaveDatabase::runScriptText(const std::string& sql, std::string& message) {
    // One statement at a time. One that changes a schema runs in a
    // savepoint of its own and is undone when what it leaves would take the
    // game's writes away from its tables, however it is spelled: a table,
    // view or virtual table of one of their names made or changed (in temp
    // it hides the game's; in main only a night's copy can still be made
    // so), a trigger made or changed on one, or a table that no longer
    // takes the game's writes (a unique index of its own, say). What came
    // before it stays.
    ScriptStatement statement;
    const char* next = sql.c_str();
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK && *next) {
        statement = ScriptStatement{};
        sqlite3_stmt* st = nullptr;
        sqlite3_set_authorizer(db_, &refuseOutsideRows, &statement);
        rc = sqlite3_prepare_v2(db_, next, -1, &st, &next);
        sqlite3_set_authorizer(db_, nullptr, nullptr);
        if (rc != SQLITE_OK || !st) break;  // an error, or only a comment or white space was left
        const bool judged = statement.changesSchema;
        std::map<std::string, TableHook> before;
        if (judged) {
            before = gameTableHooks(db_);
            rc = sqlite3_exec(db_, "SAVEPOINT script_schema", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) {
            sqlite3_set_authorizer(db_, &refuseOutsideRows, &statement);
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            sqlite3_set_authorizer(db_, nullptr, nullptr);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK && statement.refused.empty()) message = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        if (!judged || sqlite3_get_autocommit(db_)) continue;
        std::string problem;
        if (rc == SQLITE_OK) {
            statement.refused = hookMade(before, gameTableHooks(db_));
            if (statement.refused.empty() && !fileCheck().tablesTakeTheGamesWrites(db_, problem))
                statement.refused = "change how a table of the game's takes its writes (" + problem + ")";
            if (!statement.refused.empty()) rc = SQLITE_AUTH;
        }
        if (rc != SQLITE_OK) execQuiet(db_, "ROLLBACK TO script_schema");
        execQuiet(db_, "RELEASE script_schema");
    }
    if (rc != SQLITE_OK) {
        if (!statement.refused.empty())
            message = "a script's SQL cannot " + statement.refused;
        else if (message.empty())
            message = sqlite3_errmsg(db_);
    }
    return rc;
}

bool SaveDatabase::write(const std::string& sql) {
    if (!db_) return false;
    closeView();
    const bool wasAutocommit = sqlite3_get_autocommit(db_) != 0;
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) {
        checkpointWhenLogIsLong();
        return true;
    }
    refusedWrite(err ? err : sqlite3_errmsg(db_));
    sqlite3_free(err);
    // Never leave behind a transaction that this text opened.
    if (wasAutocommit && sqlite3_get_autocommit(db_) == 0) execQuiet(db_, "ROLLBACK");
    return false;
}

bool SaveDatabase::runSqlFile(const std::string& path) {
    // A path that opens but cannot be read (a folder, a read error) is no
    // more a seed file than a missing one: it must not count as an empty,
    // successful script.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::string text;
    bool readable = in != nullptr;
    if (in) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
        readable = !std::ferror(in);
        std::fclose(in);
    }
    if (!readable) {
        std::fprintf(stderr, "[save] Failed to open SQL file: %s\n", path.c_str());
        return false;
    }
    return exec(text);
}

bool SaveDatabase::fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// ---- key-value tables ----------------------------------------------------------

std::string SaveDatabase::getGameState(const std::string& key, const std::string& def) const {
    if (const std::string* held = heldValue(rowTarget("game_state", key))) return *held;
    std::string result = def;
    Statement st(reader(), "SELECT value FROM game_state WHERE key = ?");
    st.text(1, key);
    if (st.row() && !st.isNull(0)) result = st.colText(0);
    return result;
}

SaveDatabase::Lookup SaveDatabase::findGameState(const std::string& key, std::string& value) const {
    if (const std::string* held = heldValue(rowTarget("game_state", key))) {
        value = *held;
        return Lookup::Found;
    }
    Statement st(reader(), "SELECT value FROM game_state WHERE key = ? AND value IS NOT NULL");
    st.text(1, key);
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
        value = st.colText(0);
        return Lookup::Found;
    }
    return rc == SQLITE_DONE ? Lookup::Missing : Lookup::Unreadable;
}

bool SaveDatabase::setGameState(const std::string& key, const std::string& value) {
    return setGameStates({{key, value}});
}

bool SaveDatabase::setGameStates(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (entries.empty()) return true;
    std::string sql = "INSERT OR REPLACE INTO game_state (key, value) VALUES (?, ?)";
    for (size_t i = 1; i < entries.size(); ++i) sql += ", (?, ?)";
    Statement st(db_, sql.c_str(), Statement::Write);
    int at = 1;
    for (const auto& [key, value] : entries) {
        st.text(at++, key);
        st.text(at++, value);
    }
    // Each key is written again on its own, with the value it has then.
    std::vector<Change> changes;
    for (const auto& [key, value] : entries) {
        changes.push_back({rowTarget("game_state", key), [this, key = key, value = value] {
                               Statement one(db_, "INSERT OR REPLACE INTO game_state (key, value) VALUES (?, ?)",
                                             Statement::Write);
                               return one.text(1, key).text(2, value).step();
                           },
                           &value});
    }
    return apply(kProgress, std::move(changes), Kind::Plain, [&st] { return st.step(); });
}

std::string SaveDatabase::getRegistry(const std::string& section, const std::string& key,
                                      const std::string& def) const {
    if (const std::string* held = heldValue(rowTarget("registry", section + '\x1f' + key))) return *held;
    std::string result = def;
    Statement st(reader(), "SELECT value FROM registry WHERE section = ? AND key = ?");
    st.text(1, section).text(2, key);
    if (st.row() && !st.isNull(0)) result = st.colText(0);
    return result;
}

bool SaveDatabase::setRegistry(const std::string& section, const std::string& key,
                               const std::string& value) {
    return store(kSettings, {rowTarget("registry", section + '\x1f' + key),
                             [this, section, key, value] {
                                 Statement st(db_,
                                              "INSERT OR REPLACE INTO registry (section, key, value) VALUES (?, ?, ?)",
                                              Statement::Write);
                                 return st.text(1, section).text(2, key).text(3, value).step();
                             },
                             &value});
}

// ---- file tree -------------------------------------------------------------------

int SaveDatabase::writeTree(const std::vector<VfsRow>& rows) {
    int rc = sqlite3_exec(db_, "DELETE FROM vfs", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db_,
                                "INSERT INTO vfs (path, type, content, date_str, sort_order, protected) "
                                "VALUES (?, ?, ?, ?, ?, ?)",
                                -1, &ins, nullptr);
    int order = 0;
    for (auto row = rows.begin(); rc == SQLITE_OK && row != rows.end(); ++row) {
        sqlite3_bind_text(ins, 1, row->path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, row->type.c_str(), -1, SQLITE_TRANSIENT);
        if (row->type == "file" && !row->content.empty())
            sqlite3_bind_blob(ins, 3, row->content.data(), static_cast<int>(row->content.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(ins, 3);
        if (row->date_str.empty())
            sqlite3_bind_null(ins, 4);
        else
            sqlite3_bind_text(ins, 4, row->date_str.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 5, order++);
        sqlite3_bind_int(ins, 6, row->isProtected ? 1 : 0);
        rc = sqlite3_step(ins);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(ins);
    }
    // The connection keeps the reason of a failed step past the finalize.
    sqlite3_finalize(ins);
    return rc == SQLITE_OK ? SQLITE_DONE : rc;
}

bool SaveDatabase::saveVfs(const std::vector<VfsRow>& rows) {
    if (!db_) return false;
    // The whole tree is written at every change and every save, in one
    // piece; held, it is written again as the game had it.
    std::vector<Change> tree;
    tree.push_back({"vfs", [this, rows] { return writeTree(rows); }});
    return apply(kFiles, std::move(tree), Kind::Tree);
}

std::vector<SaveDatabase::VfsRow> SaveDatabase::loadVfs() const {
    Statement st(reader(),
                 "SELECT path, type, content, date_str, protected FROM vfs "
                 "ORDER BY (LENGTH(path) - LENGTH(REPLACE(path, '/', ''))) ASC, sort_order ASC");
    return readList<VfsRow>(st, [](const Statement& s) {
        VfsRow r;
        r.path = s.colText(0);
        r.type = s.isNull(1) ? std::string("file") : s.colText(1);
        r.content = s.colBlob(2);
        r.date_str = s.colText(3);
        r.isProtected = s.colFlag(4);
        return r;
    });
}

// A release or a delivery counts as made while its refused mark is out of
// the save (unsaved_mark); `alias` is the table's alias with its dot.
#define VH_POSTED(kind, alias) "(" alias "posted = 1 OR unsaved_mark('" kind "', " alias "id))"
#define VH_WAITING(kind) "posted = 0 AND NOT unsaved_mark('" kind "', id)"
#define VH_DELIVERED(alias) "(" alias "delivered = 1 OR unsaved_mark('mail delivered', " alias "id))"

// ---- single records and questions ----------------------------------------------

SaveDatabase::ForumSiteRow SaveDatabase::getForumSite(const std::string& siteId) const {
    ForumSiteRow r;
    Statement st(reader(),
                 "SELECT id, name, tagline, founded, registered_users, player_username "
                 "FROM forum_sites WHERE id = ?");
    st.text(1, siteId);
    if (st.row()) {
        r.id = st.colText(0);
        r.name = st.colText(1);
        r.tagline = st.colText(2);
        r.founded = st.colText(3);
        r.registered_users = st.colInt(4);
        r.player_username = st.colText(5);
    }
    return r;
}

SaveDatabase::ForumThreadRow SaveDatabase::getForumThread(const std::string& threadId) const {
    Statement st(reader(),
                 "SELECT id, board_id, title, author, created_at, pinned, gate "
                 "FROM forum_threads WHERE id = ?");
    st.text(1, threadId);
    return st.row() ? readThread(st) : ForumThreadRow{};
}

SaveDatabase::ForumUserRow SaveDatabase::getForumUser(const std::string& username,
                                                      const std::string& siteId) const {
    ForumUserRow r;
    Statement st(reader(),
                 "SELECT username, display_name, member_since, location, site_id "
                 "FROM forum_users WHERE username = ? AND site_id = ?");
    st.text(1, username).text(2, siteId);
    if (st.row()) {
        r.username = st.colText(0);
        r.display_name = st.colText(1);
        r.member_since = st.colText(2);
        r.location = st.colText(3);
        r.site_id = st.colText(4);
    }
    return r;
}

bool SaveDatabase::forumThreadExists(const std::string& threadId) const {
    Statement st(reader(), "SELECT 1 FROM forum_threads WHERE id = ? LIMIT 1");
    st.text(1, threadId);
    return st.row();
}

SaveDatabase::ForumReplyPromptRow SaveDatabase::getForumReplyPrompt(int promptId) const {
    Statement st(reader(),
                 "SELECT id, thread_id, gate, prompt, post_author, post_body, post_date, flag, "
                 "min_day, max_day FROM forum_reply_prompts WHERE id = ?");
    st.integer(1, promptId);
    return st.row() ? readPrompt(st) : ForumReplyPromptRow{};
}

SaveDatabase::BlogSiteRow SaveDatabase::getBlogSite(const std::string& siteId) const {
    BlogSiteRow r;
    Statement st(reader(), "SELECT id, name, tagline FROM blog_sites WHERE id = ?");
    st.text(1, siteId);
    if (st.row()) {
        r.id = st.colText(0);
        r.name = st.colText(1);
        r.tagline = st.colText(2);
    }
    return r;
}

bool SaveDatabase::blogArticleExists(const std::string& articleId) const {
    Statement st(reader(), "SELECT 1 FROM blog_articles WHERE id = ? LIMIT 1");
    st.text(1, articleId);
    return st.row();
}

// Posted posts in posted threads on the boards of site ?1; an author is
// compared as its text, a missing one as the empty text.
#define VH_SITE_POSTS                                                              \
    " FROM forum_posts p JOIN forum_threads t ON t.id = p.thread_id"              \
    " JOIN forum_boards b ON b.id = t.board_id"                                    \
    " WHERE " VH_POSTED("post posted", "p.") " AND " VH_POSTED("thread posted", "t.") " AND b.site_id = ?1"

int SaveDatabase::countForumAuthorPosts(const std::string& siteId, const std::string& author) const {
    Statement st(reader(), "SELECT COUNT(*)" VH_SITE_POSTS " AND COALESCE(p.author, '') = ?2");
    st.text(1, siteId).text(2, author);
    return st.row() ? st.colInt(0) : 0;
}

std::map<std::string, SaveDatabase::ForumAuthorCard> SaveDatabase::getForumThreadAuthors(
    const std::string& siteId, const std::string& threadId) const {
    std::map<std::string, ForumAuthorCard> authors;
    Statement st(reader(),
                 "WITH authors(name) AS (SELECT DISTINCT COALESCE(author, '') FROM forum_posts"
                 " WHERE thread_id = ?2 AND " VH_POSTED("post posted", "") "),"
                 " counts(name, n) AS (SELECT COALESCE(p.author, ''), COUNT(*)" VH_SITE_POSTS
                 " AND COALESCE(p.author, '') IN (SELECT name FROM authors) GROUP BY 1)"
                 " SELECT a.name, u.username, u.display_name, u.member_since, u.location, u.site_id,"
                 " COALESCE(c.n, 0) FROM authors a"
                 " LEFT JOIN forum_users u ON u.username = a.name AND u.site_id = ?1"
                 " LEFT JOIN counts c ON c.name = a.name");
    st.text(1, siteId).text(2, threadId);
    while (st.row()) {
        ForumAuthorCard& card = authors[st.colText(0)];
        card.user.username = st.colText(1);
        card.user.display_name = st.colText(2);
        card.user.member_since = st.colText(3);
        card.user.location = st.colText(4);
        card.user.site_id = st.colText(5);
        card.postCount = st.colInt(6);
    }
    return authors;
}

#undef VH_SITE_POSTS

// ---- lists -------------------------------------------------------------------------

std::vector<std::string> SaveDatabase::getForumSiteIds() const {
    return readIds(reader(), "SELECT id FROM forum_sites ORDER BY LENGTH(CAST(id AS BLOB)) DESC, id");
}

std::vector<std::string> SaveDatabase::getBlogSiteIds() const {
    return readIds(reader(), "SELECT id FROM blog_sites ORDER BY LENGTH(CAST(id AS BLOB)) DESC, id");
}

std::vector<std::string> SaveDatabase::getPostedForumThreadIds() const {
    return readIds(reader(), "SELECT id FROM forum_threads WHERE " VH_POSTED("thread posted", ""));
}

std::vector<std::string> SaveDatabase::getMailIds() const {
    return readIds(reader(), "SELECT id FROM mail_messages");
}

std::vector<SaveDatabase::ForumBoardRow> SaveDatabase::getForumBoards(const std::string& siteId) const {
    Statement st(reader(),
                 "SELECT id, site_id, name, description, sort_order FROM forum_boards "
                 "WHERE site_id = ? ORDER BY sort_order ASC");
    st.text(1, siteId);
    return readList<ForumBoardRow>(st, [](const Statement& s) {
        ForumBoardRow r;
        r.id = s.colText(0);
        r.site_id = s.colText(1);
        r.name = s.colText(2);
        r.description = s.colText(3);
        r.sort_order = s.colInt(4);
        return r;
    });
}

std::vector<SaveDatabase::ForumThreadRow> SaveDatabase::getForumThreadsForBoard(
    const std::string& boardId) const {
    Statement st(reader(),
                 "SELECT id, board_id, title, author, created_at, pinned, gate FROM forum_threads "
                 "WHERE board_id = ? AND " VH_POSTED("thread posted", "") " ORDER BY pinned DESC, created_at DESC");
    st.text(1, boardId);
    return readList<ForumThreadRow>(st, readThread);
}

std::vector<SaveDatabase::ForumPostRow> SaveDatabase::getForumPostsForThread(
    const std::string& threadId) const {
    Statement st(reader(),
                 "SELECT id, thread_id, author, posted_at, body, gate FROM forum_posts "
                 "WHERE thread_id = ? AND " VH_POSTED("post posted", "") " ORDER BY posted_at ASC");
    st.text(1, threadId);
    return readList<ForumPostRow>(st, readPost);
}

std::vector<SaveDatabase::ForumReplyPromptRow> SaveDatabase::getReplyPromptsForThread(
    const std::string& threadId) const {
    Statement st(reader(),
                 "SELECT id, thread_id, gate, prompt, post_author, post_body, post_date, flag, "
                 "min_day, max_day FROM forum_reply_prompts WHERE thread_id = ? ORDER BY id ASC");
    st.text(1, threadId);
    return readList<ForumReplyPromptRow>(st, readPrompt);
}

std::vector<SaveDatabase::BlogArticleRow> SaveDatabase::getBlogArticlesForSite(
    const std::string& siteId) const {
    Statement st(reader(),
                 "SELECT id, site_id, title, author, date, summary, body, gate FROM blog_articles "
                 "WHERE site_id = ? AND " VH_POSTED("article posted", "") " ORDER BY date DESC");
    st.text(1, siteId);
    return readList<BlogArticleRow>(st, readArticle);
}

std::vector<SaveDatabase::MailRow> SaveDatabase::getDeliveredMail() const {
    Statement st(reader(),
                 "SELECT id, folder_id, from_addr, to_addr, subject, date, body, read, gate "
                 "FROM mail_messages WHERE " VH_DELIVERED("") " ORDER BY folder_id, date ASC");
    return readList<MailRow>(st, readMail);
}

std::vector<SaveDatabase::ForumThreadRow> SaveDatabase::getPendingForumThreads(int day) const {
    return readPending<ForumThreadRow>(
        reader(),
        "SELECT id, board_id, title, author, created_at, pinned, gate FROM forum_threads "
        "WHERE " VH_WAITING("thread posted") " AND (min_day = 0 OR min_day <= ?) AND (max_day = 0 OR max_day >= ?)",
        day, readThread);
}

std::vector<SaveDatabase::ForumPostRow> SaveDatabase::getPendingForumPosts(int day) const {
    return readPending<ForumPostRow>(
        reader(),
        "SELECT id, thread_id, author, posted_at, body, gate FROM forum_posts "
        "WHERE " VH_WAITING("post posted") " AND (min_day = 0 OR min_day <= ?) AND (max_day = 0 OR max_day >= ?)",
        day, readPost);
}

std::vector<SaveDatabase::BlogArticleRow> SaveDatabase::getPendingBlogArticles(int day) const {
    return readPending<BlogArticleRow>(
        reader(),
        "SELECT id, site_id, title, author, date, summary, body, gate FROM blog_articles "
        "WHERE " VH_WAITING("article posted") " AND (min_day = 0 OR min_day <= ?) AND (max_day = 0 OR max_day >= ?)",
        day, readArticle);
}

std::vector<SaveDatabase::MailRow> SaveDatabase::getPendingMail(int day) const {
    return readPending<MailRow>(
        reader(),
        "SELECT id, folder_id, from_addr, to_addr, subject, date, body, read, gate "
        "FROM mail_messages "
        "WHERE delivered = 0 AND NOT unsaved_mark('mail delivered', id) "
        "AND (min_day = 0 OR min_day <= ?) AND (max_day = 0 OR max_day >= ?)",
        day, readMail);
}

// ---- writes ----------------------------------------------------------------------------

bool SaveDatabase::insertForumThread(const ForumThreadRow& r) {
    return store(kForums, {rowTarget("forum_threads", r.id), [this, r] {
        Statement st(db_,
                     "INSERT OR REPLACE INTO forum_threads (id, board_id, title, author, created_at, "
                     "pinned, gate, min_day, max_day, posted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", Statement::Write);
        return st.text(1, r.id).text(2, r.board_id).text(3, r.title).text(4, r.author).text(5, r.created_at)
            .flag(6, r.pinned).optText(7, r.gate).integer(8, r.min_day).integer(9, r.max_day)
            .flag(10, r.posted).step();
    }, nullptr, std::string(), {rowTarget("thread posted", r.id)}});
}

bool SaveDatabase::insertForumPost(const ForumPostRow& r) {
    return store(kForums, {newRowTarget("forum_posts"), [this, r] {
        Statement st(db_,
                     "INSERT OR REPLACE INTO forum_posts (thread_id, author, posted_at, body, gate, "
                     "min_day, max_day, posted) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", Statement::Write);
        return st.text(1, r.thread_id).text(2, r.author).text(3, r.posted_at).text(4, r.body)
            .optText(5, r.gate).integer(6, r.min_day).integer(7, r.max_day).flag(8, r.posted).step();
    }});
}

bool SaveDatabase::insertForumReplyPrompt(const ForumReplyPromptRow& r) {
    return store(kForums, {newRowTarget("forum_reply_prompts"), [this, r] {
        Statement st(db_,
                     "INSERT INTO forum_reply_prompts (thread_id, gate, prompt, post_author, post_body, "
                     "post_date, flag, min_day, max_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", Statement::Write);
        return st.text(1, r.thread_id).optText(2, r.gate).text(3, r.prompt).text(4, r.post_author)
            .text(5, r.post_body).text(6, r.post_date).optText(7, r.flag).integer(8, r.min_day)
            .integer(9, r.max_day).step();
    }});
}

bool SaveDatabase::insertBlogArticle(const BlogArticleRow& r) {
    return store(kBlogs, {rowTarget("blog_articles", r.id), [this, r] {
        Statement st(db_,
                     "INSERT OR REPLACE INTO blog_articles (id, site_id, title, author, date, summary, "
                     "body, gate, min_day, max_day, posted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", Statement::Write);
        return st.text(1, r.id).text(2, r.site_id).text(3, r.title).text(4, r.author).text(5, r.date)
            .text(6, r.summary).text(7, r.body).optText(8, r.gate).integer(9, r.min_day)
            .integer(10, r.max_day).flag(11, r.posted).step();
    }, nullptr, std::string(), {rowTarget("article posted", r.id)}});
}

bool SaveDatabase::insertMail(const MailRow& r) {
    // The whole row: it writes over every earlier write of it, a delete too.
    return store(kMail, {rowTarget("mail_messages", r.id), [this, r] {
        Statement st(db_,
                     "INSERT OR REPLACE INTO mail_messages (id, folder_id, from_addr, to_addr, subject, "
                     "date, body, read, gate, delivered, min_day, max_day) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", Statement::Write);
        return st.text(1, r.id).text(2, r.folder_id).text(3, r.from_addr).text(4, r.to_addr)
            .text(5, r.subject).text(6, r.date).text(7, r.body).flag(8, r.read).optText(9, r.gate)
            .flag(10, r.delivered).integer(11, r.min_day).integer(12, r.max_day).step();
    }, nullptr, std::string(), mailWrites(r.id)});
}

bool SaveDatabase::setForumPlayerUsername(const std::string& siteId, const std::string& username) {
    return store(kForums, {rowTarget("player_username", siteId), [this, siteId, username] {
        Statement st(db_, "UPDATE forum_sites SET player_username = ? WHERE id = ?", Statement::Write);
        return st.text(1, username).text(2, siteId).step();
    }});
}

namespace {

// A statement with one key to bind, as text or as a whole number.
UnsavedWrites::Step keyedStep(sqlite3* const& db, const char* sql, const std::string& key) {
    return [&db, sql, key] {
        Statement st(db, sql, Statement::Write);
        return st.text(1, key).step();
    };
}

UnsavedWrites::Step keyedStep(sqlite3* const& db, const char* sql, int key) {
    return [&db, sql, key] {
        Statement st(db, sql, Statement::Write);
        return st.integer(1, key).step();
    };
}

}  // namespace

bool SaveDatabase::markForumThreadPosted(const std::string& threadId) {
    return store(kForums, {rowTarget("thread posted", threadId),
                           keyedStep(db_, "UPDATE forum_threads SET posted = 1 WHERE id = ?", threadId), nullptr,
                           rowTarget("forum_threads", threadId)});
}

bool SaveDatabase::markForumPostPosted(int postId) {
    return store(kForums, {rowTarget("post posted", std::to_string(postId)),
                           keyedStep(db_, "UPDATE forum_posts SET posted = 1 WHERE id = ?", postId)});
}

bool SaveDatabase::markBlogArticlePosted(const std::string& articleId) {
    return store(kBlogs, {rowTarget("article posted", articleId),
                          keyedStep(db_, "UPDATE blog_articles SET posted = 1 WHERE id = ?", articleId), nullptr,
                          rowTarget("blog_articles", articleId)});
}

bool SaveDatabase::markMailDelivered(const std::string& mailId) {
    return store(kMail, {rowTarget("mail delivered", mailId),
                         keyedStep(db_, "UPDATE mail_messages SET delivered = 1 WHERE id = ?", mailId), nullptr,
                         rowTarget("mail_messages", mailId)});
}

bool SaveDatabase::markMailRead(const std::string& mailId) {
    return store(kMail, {rowTarget("mail read", mailId),
                         keyedStep(db_, "UPDATE mail_messages SET read = 1 WHERE id = ?", mailId), nullptr,
                         rowTarget("mail_messages", mailId)});
}

bool SaveDatabase::moveMail(const std::string& mailId, const std::string& folderId) {
    // Held, it names its folder: a folder emptied meanwhile takes it along.
    return store(kMail, {rowTarget("mail moved", mailId),
                         [this, mailId, folderId] {
                             Statement st(db_, "UPDATE mail_messages SET folder_id = ? WHERE id = ?", Statement::Write);
                             return st.text(1, folderId).text(2, mailId).step();
                         },
                         &folderId, rowTarget("mail_messages", mailId)});
}

bool SaveDatabase::deleteMail(const std::string& mailId) {
    return store(kMail, {rowTarget("mail deleted", mailId),
                         keyedStep(db_, "DELETE FROM mail_messages WHERE id = ?", mailId), nullptr, std::string(),
                         mailWrites(mailId)});
}

bool SaveDatabase::clearMailFolder(const std::string& folderId) {
    // Held, it is the deletion of each mail it held, so that mail filed
    // there later is not deleted with them when it is written again. A mail
    // the game moved by a move a table refused (held, played on) is where
    // that move put it.
    std::vector<std::string> ids;
    {
        Statement st(reader(), "SELECT id, folder_id = ? FROM mail_messages WHERE " VH_DELIVERED(""));
        st.text(1, folderId);
        while (st.row()) {
            const std::string id = st.colText(0);
            const std::string* heldMove = heldValue(rowTarget("mail moved", id));
            if (heldMove ? *heldMove == folderId : st.colInt(1) != 0) ids.push_back(id);
        }
    }
    std::vector<UnsavedWrites::Step> deletes;
    std::vector<Change> changes;
    for (const std::string& id : ids) {
        deletes.push_back(keyedStep(db_, "DELETE FROM mail_messages WHERE id = ?", id));
        changes.push_back({rowTarget("mail deleted", id), deletes.back(), nullptr, std::string(), mailWrites(id)});
    }
    return apply(kMail, std::move(changes), Kind::Plain, [&deletes] {
        int rc = SQLITE_DONE;
        for (const UnsavedWrites::Step& gone : deletes)
            if (rc == SQLITE_DONE) rc = gone();
        return rc;
    });
}

// ---- the night's start -----------------------------------------------------------

namespace {

// What the story does in a night, as the save holds it: the tables (and of
// the key-value tables, the rows) that a night which starts again takes
// back to where they stood when it first started. The registry's story
// sections (player actions with their first-set time stamps, the story's
// own marks and event log, the forum visits), the read and visit marks that
// gates read, and the mail, forum and blog rows with their release state.
// The file tree and the desktop's settings are the player's and stay.
struct NightStartPart {
    const char* table;
    const char* copy;
    std::vector<const char*> key;
    std::vector<const char*> columns;  // the others
    const char* rows;                  // which rows belong to it; null: all
};

const std::vector<NightStartPart>& nightStartParts() {
    static const std::vector<NightStartPart> parts{
        {"registry", "night_start_registry", {"section", "key"}, {"value"},
         "section IN ('PlayerActions', 'Story', 'Forum')"},
        {"game_state", "night_start_game_state", {"key"}, {"value"},
         "key GLOB 'email_read_at:*' OR key GLOB 'thread_read:*' OR key GLOB 'thread_read_at:*' OR "
         "key GLOB 'thread_seen:*' OR key GLOB 'browsed_last:*'"},
        {"mail_messages", "night_start_mail_messages", {"id"},
         {"folder_id", "from_addr", "to_addr", "subject", "date", "body", "read", "gate", "delivered", "min_day",
          "max_day"},
         nullptr},
        {"forum_threads", "night_start_forum_threads", {"id"},
         {"board_id", "title", "author", "created_at", "pinned", "gate", "min_day", "max_day", "posted"}, nullptr},
        {"forum_posts", "night_start_forum_posts", {"id"},
         {"thread_id", "author", "posted_at", "body", "gate", "min_day", "max_day", "posted"}, nullptr},
        {"blog_articles", "night_start_blog_articles", {"id"},
         {"site_id", "title", "author", "date", "summary", "body", "gate", "min_day", "max_day", "posted"}, nullptr},
    };
    return parts;
}

bool isGameTable(const char* name) {
    // Ordered as SQLite compares names.
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const {
            return sqlite3_stricmp(a.c_str(), b.c_str()) < 0;
        }
    };
    static const std::set<std::string, NoCase> tables = [] {
        const std::vector<std::string>& made = fileCheck().scriptTables();
        std::set<std::string, NoCase> names(made.begin(), made.end());
        for (const NightStartPart& part : nightStartParts()) names.insert(part.copy);
        return names;
    }();
    return name && tables.count(name) > 0;
}

// Whether a refused write's target lies in what the night's start puts
// back (the parts above): after the restore it is written over.
bool putBackByNightStart(const std::string& target) {
    const auto startsWith = [&target](const std::string& head) { return target.compare(0, head.size(), head) == 0; };
    for (const char* section : {"PlayerActions", "Story", "Forum"})
        if (startsWith(rowTarget("registry", std::string(section) + '\x1f'))) return true;
    for (const char* prefix : {"email_read_at:", "thread_read:", "thread_read_at:", "thread_seen:", "browsed_last:"})
        if (startsWith(rowTarget("game_state", prefix))) return true;
    for (const char* kind : {"mail_messages", "mail delivered", "mail read", "mail moved", "mail deleted",
                             "forum_threads", "thread posted", "forum_posts", "post posted", "blog_articles",
                             "article posted"})
        if (startsWith(rowTarget(kind, ""))) return true;
    return false;
}

// game_state key of the night whose start the copy holds.
constexpr const char* kNightStartDayKey = "night_start_day";
// game_state key of the night whose work is done.
constexpr const char* kNightDoneKey = "night_done";

std::string joinedNames(const std::vector<const char*>& names) {
    std::string out;
    for (const char* name : names) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

// The SQL that copies each part into its copy table (keep) or back (restore).
// Back, rows of the part that the copy does not hold go, and the others are
// written over in place, so that columns of the save's own keep their values.
std::string nightStartSql(bool keep) {
    std::string sql;
    for (const NightStartPart& part : nightStartParts()) {
        std::vector<const char*> all = part.key;
        all.insert(all.end(), part.columns.begin(), part.columns.end());
        const std::string names = joinedNames(all);
        const std::string rows = part.rows ? std::string(" WHERE ") + part.rows : std::string();
        if (keep) {
            // The copy tables are made with the first copy, with the columns
            // of the part each copies.
            sql += std::string("CREATE TABLE IF NOT EXISTS ") + part.copy + " AS SELECT " + names + " FROM " +
                   part.table + " WHERE 0;";
            sql += std::string("DELETE FROM ") + part.copy + ";";
            sql += std::string("INSERT INTO ") + part.copy + " (" + names + ") SELECT " + names + " FROM " +
                   part.table + rows + ";";
            continue;
        }
        std::string same;
        for (const char* k : part.key)
            same += (same.empty() ? "" : " AND ") + std::string("c.") + k + " IS " + part.table + "." + k;
        const std::string among = part.rows ? std::string(" WHERE (") + part.rows + ") AND" : " WHERE";
        sql += std::string("DELETE FROM ") + part.table + among + " NOT EXISTS (SELECT 1 FROM " + part.copy +
               " c WHERE " + same + ");";
        std::string set;
        for (const char* c : part.columns) set += (set.empty() ? "" : ", ") + std::string(c) + " = excluded." + c;
        sql += std::string("INSERT INTO ") + part.table + " (" + names + ") SELECT " + names + " FROM " + part.copy +
               " WHERE true ON CONFLICT (" + joinedNames(part.key) + ") DO UPDATE SET " + set + ";";
    }
    return sql;
}

}  // namespace

int SaveDatabase::copyNightStartStep(bool keep, int day) {
    int rc = sqlite3_exec(db_, nightStartSql(keep).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    if (!keep) return SQLITE_DONE;
    Statement st(db_, "INSERT OR REPLACE INTO game_state (key, value) VALUES (?, ?)", Statement::Write);
    return st.text(1, kNightStartDayKey).text(2, std::to_string(day)).step();
}

bool SaveDatabase::keepNightStart(int day) {
    // A copy that is held is made again at its place among the writes: it
    // copies the night as it started, whatever came after.
    const std::string night = std::to_string(day);
    std::vector<Change> copy;
    copy.push_back({rowTarget("game_state", kNightStartDayKey), [this, day] { return copyNightStartStep(true, day); },
                    &night});
    return apply(kProgress, std::move(copy), Kind::ReadsSave);
}

int SaveDatabase::nightStartDay() const {
    std::string text;
    if (findGameState(kNightStartDayKey, text) != Lookup::Found) return 0;
    char* end = nullptr;
    errno = 0;
    const long day = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || day < 1 || day > INT_MAX) return 0;
    return static_cast<int>(day);
}

bool SaveDatabase::markNightDone() {
    return setGameState(kNightDoneKey, getGameState("current_day", "1"));
}

bool SaveDatabase::nightDone() const {
    return getGameState(kNightDoneKey, "") == getGameState("current_day", "1");
}

bool SaveDatabase::restoreNightStart() {
    if (!db_ || nightStartDay() <= 0) return false;
    // In one commit after everything held, a copy among it, or nothing is
    // put back and what is held stays as it was: the restore itself is
    // never held.
    beginTogether();
    if (openCommit()) {
        std::string message;
        const int rc = inSavepoint([this] { return copyNightStartStep(false, 0); }, message);
        if (rc != SQLITE_DONE) refuseCommit(message);
    }
    if (!endTogether()) return false;
    // What the abandoned try could not write is taken back with the rest.
    unsaved_.forgetIf(putBackByNightStart);
    return true;
}
