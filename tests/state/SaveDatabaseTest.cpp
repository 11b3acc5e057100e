#include "state/SaveDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "state/StoreTestSupport.h"
#include "support/DiskFaults.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the first column of every row through a connection of its own.
std::vector<std::string> query(const std::string& path, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"<open failed>"};
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
    } else {
        out.push_back(std::string("<error> ") + sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The save file and its log as a crash would leave them: copied while the
// save is open.
void copyAsCrashed(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::copy_file(from + "-wal", to + "-wal", fs::copy_options::overwrite_existing);
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    const auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// The page of the log's last frame for page 1 (frames of the log's current
// run only: those with the header's salts).
std::string lastPageOneInLog(const std::string& wal) {
    const std::string log = readBytes(wal);
    if (log.size() < 32) return {};
    const std::size_t pageSize = bigEndian32(log, 8);
    std::string page;
    for (std::size_t at = 32; at + 24 + pageSize <= log.size(); at += 24 + pageSize) {
        if (log.compare(at + 8, 8, log, 16, 8) != 0) break;
        if (bigEndian32(log, at) == 1) page = log.substr(at + 24, pageSize);
    }
    return page;
}

// The save's number and generation as its file holds them.
std::pair<std::uint32_t, std::uint32_t> fileMarks(const std::string& path) {
    const std::string header = readBytes(path).substr(0, 100);
    if (header.size() < 100) return {0, 0};
    return {bigEndian32(header, 68), bigEndian32(header, 60)};
}

// A plain SQLite connection that never copies its log into the file on its
// own: what a game from before the save's marks left behind.
sqlite3* openPlain(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    return db;
}

int lineCount(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// A write of the game: everything held goes in with it, or stays held with
// it. True when nothing is held after it.
bool nextWrite(SaveDatabase& db) {
    db.setGameState("next_write", "1");
    return db.allSaved();
}

class SaveDatabaseTest : public testing::Test {
protected:
    void SetUp() override {
        path = dir.file("save_0.db");
        CaptureStderr();
        ASSERT_TRUE(db.open(path));
        GetCapturedStderr();
    }
    TempFolder dir;
    std::string path;
    SaveDatabase db;
};

// An open save alone on a small disk of its own, which disk.fill() makes full.
class SaveOnASmallDisk : public testing::Test {
protected:
    void SetUp() override {
        GTEST_SKIP_WITHOUT_FULL_DISK(disk);
        CaptureStderr();
        ASSERT_TRUE(db.open(path));
        GetCapturedStderr();
    }
    TempFolder dir;
    FullDisk disk{dir.file("disk"), 2 << 20};
    std::string path = disk.folder() + "/save_0.db";
    SaveDatabase db;
};

}  // namespace

// ---- connection, schema and raw SQL ---------------------------------------------------

TEST(SaveDatabaseOpen, NewFileHasSixteenTablesAndFourMailFolders) {
    TempFolder dir;
    const std::string path = dir.file("fresh.db");
    SaveDatabase db;
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(GetCapturedStderr(), "[save] Opened " + path + "\n");
    EXPECT_TRUE(db.isOpen());

    auto tables = query(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    EXPECT_EQ(tables, (std::vector<std::string>{
                          "blog_articles", "blog_sites", "bookmarks", "browser_history", "forum_boards",
                          "forum_posts", "forum_reply_prompts", "forum_sites", "forum_threads",
                          "forum_users", "game_state", "mail_folders", "mail_messages", "registry",
                          "server_state", "vfs"}));
    const char* folders = "SELECT id || '|' || name || '|' || sort_order FROM mail_folders ORDER BY sort_order";
    const std::vector<std::string> expected{"inbox|Inbox|0", "sent|Sent|1", "drafts|Drafts|2", "trash|Trash|3"};
    EXPECT_EQ(query(path, folders), expected);
    EXPECT_EQ(query(path, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});

    // Reopening adds nothing and keeps a changed folder row as it is.
    ASSERT_TRUE(db.exec("UPDATE mail_folders SET name = 'Post' WHERE id = 'inbox'"));
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    GetCapturedStderr();
    auto after = query(path, folders);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], "inbox|Post|0");
}

TEST(SaveDatabaseOpen, MissingFolderFailsAndLeavesAnInertObject) {
    TempFolder dir;
    const std::string path = dir.file("no/such/folder/save.db");
    SaveDatabase db;
    CaptureStderr();
    EXPECT_FALSE(db.open(path));
    std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("[save] Failed to open " + path + ": ", 0), 0u) << err;
    EXPECT_EQ(lineCount(err), 1);
    EXPECT_FALSE(db.isOpen());

    // Everything quietly gives its default and writes nothing.
    CaptureStderr();
    EXPECT_FALSE(db.exec("CREATE TABLE t (x)"));
    db.setGameState("k", "v");
    EXPECT_EQ(db.getGameState("k", "dflt"), "dflt");
    EXPECT_EQ(db.getRegistry("s", "k", "d"), "d");
    EXPECT_FALSE(db.saveVfs({{"a", "folder", "", "", false}}));
    EXPECT_TRUE(db.loadVfs().empty());
    EXPECT_TRUE(db.getForumThread("t").id.empty());
    EXPECT_EQ(db.getForumReplyPrompt(1).id, 0);
    EXPECT_FALSE(db.forumThreadExists("t"));
    EXPECT_FALSE(db.blogArticleExists("a"));
    EXPECT_TRUE(db.getPendingMail(1).empty());
    EXPECT_TRUE(db.getForumSiteIds().empty());
    db.insertMail({});
    db.markMailRead("x");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(SaveDatabaseOpen, SecondOpenMovesToTheOtherFile) {
    TempFolder dir;
    SaveDatabase db;
    CaptureStderr();
    ASSERT_TRUE(db.open(dir.file("a.db")));
    db.setGameState("where", "a");
    ASSERT_TRUE(db.open(dir.file("b.db")));
    db.setGameState("where", "b");
    GetCapturedStderr();
    EXPECT_EQ(query(dir.file("a.db"), "SELECT value FROM game_state"), std::vector<std::string>{"a"});
    EXPECT_EQ(query(dir.file("b.db"), "SELECT value FROM game_state"), std::vector<std::string>{"b"});
}

TEST_F(SaveDatabaseTest, ExecStopsAtTheFailingStatementWithOneLine) {
    CaptureStderr();
    EXPECT_FALSE(db.exec("INSERT INTO game_state VALUES ('a', '1');"
                         "INSERT INTO game_state VALUES ('b', '2');"
                         "INSERT INTO no_such_table VALUES (1);"
                         "INSERT INTO game_state VALUES ('c', '3');"));
    EXPECT_EQ(GetCapturedStderr(), "[save] SQL error: no such table: no_such_table\n");
    EXPECT_EQ(query(path, "SELECT key FROM game_state ORDER BY key"), (std::vector<std::string>{"a", "b"}));

    SaveDatabase closed;
    CaptureStderr();
    EXPECT_FALSE(closed.exec("SELECT 1"));
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(SaveDatabaseTest, FailedSeedScriptDoesNotLeaveItsTransactionOpen) {
    const std::string seed = dir.file("seed.sql");
    writeFile(seed,
              "-- forum content\n"
              "BEGIN;\n"
              "INSERT INTO forum_sites (id, name) VALUES ('s1', 'Site');\n"
              "INSERT INTO forum_sites (id, nonexistent) VALUES ('s2', 'x');\n"
              "COMMIT;\n");
    CaptureStderr();
    EXPECT_FALSE(db.runSqlFile(seed));
    EXPECT_EQ(lineCount(GetCapturedStderr()), 1);

    // The script's half-done transaction was rolled back, and later writes
    // commit at once (another connection sees them).
    db.setGameState("after", "yes");
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'after'"), std::vector<std::string>{"yes"});
    EXPECT_TRUE(query(path, "SELECT id FROM forum_sites").empty());

}

// A script's SQL text reads and writes the save's rows and nothing else: a
// statement that would begin or end the game's transaction, attach or
// detach a file, run a pragma, drop, rename or alter a table of the game's
// or hide one behind a temporary one is refused with one line, and the
// step it is made in goes in whole around it (what the text wrote before
// the refused statement with it). A kill after it leaves the save and its
// log as the save's own (no mark of the file is changed). Tables a script
// makes itself are its own to make and drop.
TEST_F(SaveDatabaseTest, AScriptsTextReadsAndWritesTheSavesRowsAndNothingElse) {
    const std::string outside = dir.file("outside.db");
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {"COMMIT", "begin or end a transaction (COMMIT)"},
        {"END", "begin or end a transaction (COMMIT)"},
        {"ROLLBACK", "begin or end a transaction (ROLLBACK)"},
        {"BEGIN", "begin or end a transaction (BEGIN)"},
        {"SAVEPOINT s", "begin or end a transaction (SAVEPOINT)"},
        {"RELEASE s", "begin or end a transaction (RELEASE)"},
        {"ROLLBACK TO s", "begin or end a transaction (ROLLBACK TO)"},
        {"INSERT INTO game_state VALUES ('text', 'in'); COMMIT", "begin or end a transaction (COMMIT)"},
        {"PRAGMA user_version = 7", "run a pragma (user_version)"},
        {"PRAGMA application_id = 7", "run a pragma (application_id)"},
        {"PRAGMA wal_checkpoint(TRUNCATE)", "run a pragma (wal_checkpoint)"},
        {"PRAGMA journal_mode = DELETE", "run a pragma (journal_mode)"},
        {"SELECT * FROM pragma_table_info('registry')", "run a pragma (table_info)"},
        {"DROP TABLE registry", "drop, rename or alter a table of the game's (registry)"},
        {"DROP TABLE IF EXISTS Game_State", "drop, rename or alter a table of the game's (game_state)"},
        {"ALTER TABLE game_state RENAME COLUMN value TO v", "drop, rename or alter a table of the game's (game_state)"},
        {"ALTER TABLE main.vfs RENAME TO files", "drop, rename or alter a table of the game's (vfs)"},
        {"ALTER TABLE mail_messages ADD COLUMN x", "drop, rename or alter a table of the game's (mail_messages)"},
        {"CREATE INDEX mine ON registry (value); DROP INDEX mine", "drop an index of a table of the game's (mine)"},
        {"CREATE TEMP TABLE registry (section, key, value)", "hide a table of the game's (registry)"},
        {"ATTACH DATABASE '" + outside + "' AS o; CREATE TABLE o.t (a); INSERT INTO o.t VALUES (1)",
         "attach or detach a file (ATTACH)"},
        {"DETACH DATABASE main", "attach or detach a file (DETACH)"},
        {"VACUUM INTO '" + outside + "'", "cannot VACUUM from within a transaction"},
    };
    const char* const tables = "SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                               "WHERE m.type = 'table' ORDER BY 1";
    const std::vector<std::string> shape = query(path, tables);
    const std::string killed = dir.file("killed.db");
    const std::string marks = "SELECT user_version || ' ' || application_id FROM pragma_user_version, "
                              "pragma_application_id";
    for (const auto& c : cases) {
        // Each on a save of its own.
        db.close();
        SaveDatabase::removeSaveFiles(path);
        fs::remove(outside);
        CaptureStderr();
        ASSERT_TRUE(db.open(path));
        GetCapturedStderr();
        const std::vector<std::string> marked = query(path, marks);

        db.beginTogether();
        EXPECT_TRUE(db.setGameState("before", c.text));
        CaptureStderr();
        EXPECT_FALSE(db.exec(c.text)) << c.text;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(lineCount(err), 1) << c.text;
        EXPECT_NE(err.find("[save] SQL error: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_NE(query(path, "SELECT value FROM game_state WHERE key = 'before'"), std::vector<std::string>{c.text})
            << "went in before the commit: " << c.text;
        EXPECT_TRUE(db.setGameState("after", c.text));
        EXPECT_TRUE(db.endTogether()) << c.text;
        EXPECT_TRUE(db.allSaved());
        EXPECT_FALSE(fs::exists(outside)) << c.text;
        EXPECT_EQ(query(path, marks), marked) << c.text;
        EXPECT_EQ(query(path, tables), shape) << c.text;
        if (c.text.rfind("INSERT", 0) == 0) {
            EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'text'"), std::vector<std::string>{"in"});
        }

        // Killed now: the next open replays the log as the save's own.
        SaveDatabase::removeSaveFiles(killed);
        fs::copy_file(path, killed);
        if (fs::exists(path + "-wal")) fs::copy_file(path + "-wal", killed + "-wal");
        SaveDatabase again;
        CaptureStderr();
        EXPECT_TRUE(again.open(killed)) << c.text;
        const std::string opened = GetCapturedStderr();
        EXPECT_EQ(opened.find("Set aside"), std::string::npos) << c.text << ": " << opened;
        EXPECT_EQ(again.getGameState("after", ""), c.text);
        again.close();
    }
    CaptureStderr();
    EXPECT_TRUE(db.exec("CREATE TABLE mine (a); CREATE INDEX mine_a ON mine (a); ALTER TABLE mine ADD COLUMN b; "
                        "CREATE TRIGGER mine_t AFTER INSERT ON mine BEGIN SELECT 1; END; DROP INDEX mine_a; "
                        "DROP TABLE mine; CREATE TEMP TABLE notes (a); DROP TABLE notes"));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(query(path, tables), shape);
}

// A script's text is judged by what it leaves, however it is spelled: one
// that would hide a table of the game's behind a temp one, put a trigger on
// one, or key one otherwise is undone and said, what came before it in the
// text stays, and the game's later writes go into its tables.
TEST_F(SaveDatabaseTest, AScriptsTextCannotTakeTheGamesWritesFromItsTables) {
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"CREATE TABLE temp.registry (section TEXT, key TEXT, value TEXT, PRIMARY KEY (section, key))",
         "hide a table of the game's (registry)"},
        {"CREATE TEMP TABLE x (section TEXT, key TEXT, value TEXT, PRIMARY KEY (section, key)); "
         "ALTER TABLE temp.x RENAME TO registry",
         "hide a table of the game's (registry)"},
        {"CREATE VIRTUAL TABLE temp.registry USING fts4(section, key, value)", "hide a table of the game's (registry)"},
        {"CREATE VIEW temp.game_state AS SELECT 'later' AS key, 'shown' AS value",
         "hide a table of the game's (game_state)"},
        {"CREATE TRIGGER quiet BEFORE INSERT ON registry BEGIN SELECT RAISE(IGNORE); END",
         "make or change a trigger on a table of the game's (quiet)"},
        {"CREATE TEMP TRIGGER quiet BEFORE INSERT ON registry BEGIN SELECT RAISE(IGNORE); END",
         "make or change a trigger on a table of the game's (quiet)"},
        {"CREATE TRIGGER quiet AFTER INSERT ON Registry BEGIN DELETE FROM registry WHERE rowid = NEW.rowid; END",
         "make or change a trigger on a table of the game's (quiet)"},
        {"CREATE TABLE night_start_registry (a)", "make or change a table of the game's (night_start_registry)"},
        {"CREATE UNIQUE INDEX one_value ON registry (value)",
         "change how a table of the game's takes its writes (table registry has a key that is not the game's: "
         "value)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        db.close();
        SaveDatabase::removeSaveFiles(path);
        CaptureStderr();
        ASSERT_TRUE(db.open(path));
        GetCapturedStderr();
        ASSERT_TRUE(db.setRegistry("Story", "same", "v"));
        CaptureStderr();
        EXPECT_FALSE(db.exec("INSERT INTO game_state VALUES ('before', 'in'); " + std::string(c.text)));
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_EQ(err.rfind("[save] SQL error: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        // The game's writes go into its tables, and the game reads them there.
        db.beginTogether();
        EXPECT_TRUE(db.setRegistry("Story", "flag", "kept"));
        EXPECT_TRUE(db.setRegistry("Story", "other", "v"));
        EXPECT_TRUE(db.setGameState("later", "in"));
        EXPECT_TRUE(db.endTogether());
        EXPECT_TRUE(db.keepNightStart(1));
        EXPECT_TRUE(db.allSaved());
        EXPECT_EQ(db.getRegistry("Story", "flag", ""), "kept");
        EXPECT_EQ(db.getGameState("later", ""), "in");
        EXPECT_EQ(query(path, "SELECT key || '=' || value FROM registry ORDER BY key"),
                  (std::vector<std::string>{"flag=kept", "other=v", "same=v"}));
        EXPECT_EQ(query(path, "SELECT key FROM night_start_registry ORDER BY key"),
                  (std::vector<std::string>{"flag", "other", "same"}));
        EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key IN ('before', 'later')"),
                  (std::vector<std::string>{"in", "in"}));
        EXPECT_EQ(query(path, "SELECT name FROM sqlite_master WHERE type = 'trigger' OR name LIKE '%value%'"),
                  std::vector<std::string>{});
    }
}

// A script's text that loses the game's transaction some other way (a
// conflict clause, a trigger's ROLLBACK) is its own failure: said once as
// an SQL error and left out; the step goes in without it, nothing twice.
TEST_F(SaveDatabaseTest, AScriptsTextThatEndsTheTransactionIsLeftOutOfItsStep) {
    ASSERT_TRUE(db.setGameState("k0", "old"));
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_sites BEFORE INSERT ON blog_sites BEGIN SELECT RAISE(ROLLBACK, 'no'); END"));
    const char* const texts[] = {
        "INSERT OR ROLLBACK INTO game_state (key, value) VALUES ('k0', 'x')",
        "UPDATE game_state SET value = 'y' WHERE key = 'k0'; INSERT INTO blog_sites (id) VALUES ('b')",
    };
    SaveDatabase::ForumPostRow post;
    post.thread_id = "t1";
    post.author = "me";
    post.body = "hello";
    post.posted = true;
    int step = 0;
    for (const char* text : texts) {
        const std::string n = std::to_string(++step);
        ASSERT_TRUE(db.exec("DELETE FROM forum_posts"));
        db.beginTogether();
        ASSERT_TRUE(db.setGameState("before", n));
        ASSERT_TRUE(db.insertForumPost(post));
        CaptureStderr();
        EXPECT_FALSE(db.exec(text)) << text;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_EQ(err.rfind("[save] SQL error: ", 0), 0u) << err;
        // The game reads the step as it will go in.
        EXPECT_EQ(db.getGameState("before", ""), n) << text;
        EXPECT_EQ(db.getGameState("k0", ""), "old") << text;
        ASSERT_TRUE(db.setRegistry("Story", "after", n));
        CaptureStderr();
        EXPECT_TRUE(db.endTogether()) << text;
        EXPECT_EQ(GetCapturedStderr(), "") << text;
        EXPECT_TRUE(db.allSaved()) << text;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.setGameState("later", std::to_string(i)));
        EXPECT_EQ(query(path, "SELECT key || '=' || value FROM game_state WHERE key IN ('before', 'k0') ORDER BY key"),
                  (std::vector<std::string>{"before=" + n, "k0=old"}))
            << text;
        EXPECT_EQ(query(path, "SELECT value FROM registry WHERE key = 'after'"), std::vector<std::string>{n}) << text;
        EXPECT_EQ(query(path, "SELECT COUNT(*) FROM forum_posts"), std::vector<std::string>{"1"}) << text;
    }
}

// A write of the game that a trigger of the save refuses by rolling back
// the transaction (one the save carries, opened without a word) is said
// once and held, played on; every later write goes in as it would, and it
// goes in itself once the trigger is gone.
TEST_F(SaveDatabaseTest, AWriteATriggerRollsBackKeepsNothingElseOut) {
    db.close();
    sqlite3* plain = openPlain(path);
    ASSERT_EQ(sqlite3_exec(plain,
                           "CREATE TRIGGER own BEFORE INSERT ON registry WHEN NEW.key = 'odd' "
                           "BEGIN SELECT RAISE(ROLLBACK, 'own trigger'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(plain);
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(GetCapturedStderr(), "[save] Opened " + path + "\n");

    CaptureStderr();
    EXPECT_FALSE(db.setRegistry("Story", "odd", "1"));
    EXPECT_EQ(GetCapturedStderr(), "[save] Could not save: own trigger\n");
    EXPECT_EQ(db.getRegistry("Story", "odd", ""), "1");

    CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(db.setGameState("k" + std::to_string(i), "v"));
    db.beginTogether();
    EXPECT_TRUE(db.setGameState("step", "a"));
    EXPECT_TRUE(db.setRegistry("Story", "mark", "b"));
    EXPECT_TRUE(db.endTogether());
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(query(path, "SELECT key FROM game_state WHERE value = 'v' ORDER BY key"),
              (std::vector<std::string>{"k0", "k1", "k2"}));
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'step'"), std::vector<std::string>{"a"});
    EXPECT_EQ(query(path, "SELECT value FROM registry WHERE key = 'mark'"), std::vector<std::string>{"b"});
    EXPECT_TRUE(query(path, "SELECT value FROM registry WHERE key = 'odd'").empty());
    EXPECT_EQ(db.unsaved(), "the settings and story flags (own trigger)");

    ASSERT_TRUE(db.exec("DROP TRIGGER own"));
    EXPECT_TRUE(nextWrite(db));
    EXPECT_EQ(query(path, "SELECT value FROM registry WHERE key = 'odd'"), std::vector<std::string>{"1"});
}

TEST_F(SaveDatabaseTest, SeedFiles) {
    CaptureStderr();
    EXPECT_FALSE(db.runSqlFile(dir.file("missing.sql")));
    EXPECT_EQ(GetCapturedStderr(), "[save] Failed to open SQL file: " + dir.file("missing.sql") + "\n");
    // A folder opens but cannot be read: a failure, not an empty script.
    fs::create_directory(dir.file("folder.sql"));
    CaptureStderr();
    EXPECT_FALSE(db.runSqlFile(dir.file("folder.sql")));
    EXPECT_EQ(GetCapturedStderr(), "[save] Failed to open SQL file: " + dir.file("folder.sql") + "\n");

    writeFile(dir.file("empty.sql"), "");
    EXPECT_TRUE(db.runSqlFile(dir.file("empty.sql")));

    writeFile(dir.file("blog.sql"),
              "/* blogs */ INSERT INTO blog_sites (id, name, tagline) VALUES ('b1', 'Blog', 'Tag');\n"
              "INSERT INTO registry (section, key, value) VALUES ('S', 'nullval', NULL);\n");
    EXPECT_TRUE(db.runSqlFile(dir.file("blog.sql")));
    auto site = db.getBlogSite("b1");
    EXPECT_EQ(site.name, "Blog");
    EXPECT_EQ(site.tagline, "Tag");
    EXPECT_EQ(db.getBlogSiteIds(), std::vector<std::string>{"b1"});
    // A NULL value reads back as the caller's default.
    EXPECT_EQ(db.getRegistry("S", "nullval", "dflt"), "dflt");
}

TEST_F(SaveDatabaseTest, SiteIdsComeLongestFirst) {
    // Whatever order the rows went in, an id that begins another comes after it.
    for (const char* table : {"forum_sites", "blog_sites"})
        ASSERT_TRUE(db.exec(std::string("INSERT INTO ") + table +
                            " (id) VALUES ('ls'), ('b'), ('lsx'), ('a'), ('lateshift')"));
    const std::vector<std::string> expected{"lateshift", "lsx", "ls", "a", "b"};
    EXPECT_EQ(db.getForumSiteIds(), expected);
    EXPECT_EQ(db.getBlogSiteIds(), expected);
}

TEST(SaveDatabaseFiles, FileExistsNeedsAtLeastOneByte) {
    TempFolder dir;
    writeFile(dir.file("empty"), "");
    writeFile(dir.file("one"), "x");
    EXPECT_FALSE(SaveDatabase::fileExists(dir.file("missing")));
    EXPECT_FALSE(SaveDatabase::fileExists(dir.file("empty")));
    EXPECT_TRUE(SaveDatabase::fileExists(dir.file("one")));
}

TEST(SaveDatabaseFiles, OpenNewStartsFromAnEmptySave) {
    TempFolder dir;
    const std::string path = dir.file("save_0.db");
    SaveDatabase old;
    CaptureStderr();
    ASSERT_TRUE(old.open(path));
    old.setGameState("session", "7");
    old.insertMail({"m1", "inbox", "a", "b", "s", "d", "body", false, "", true, 0, 0});

    // The owner closes the old save; the new game deletes its files first.
    old.close();
    SaveDatabase fresh;
    ASSERT_TRUE(fresh.openNew(path));
    GetCapturedStderr();
    EXPECT_EQ(fresh.getGameState("session", "none"), "none");
    EXPECT_TRUE(fresh.getDeliveredMail().empty());
    EXPECT_EQ(query(path, "SELECT COUNT(*) FROM mail_folders"), std::vector<std::string>{"4"});
}

TEST(SaveDatabaseFiles, OpenNewFailsWhenTheOldSaveCannotBeDeleted) {
    TempFolder dir;
    const std::string path = dir.file("save_0.db");
    {
        SaveDatabase old;
        CaptureStderr();
        ASSERT_TRUE(old.open(path));
        old.setGameState("session", "7");
        GetCapturedStderr();
    }
    // A folder in the way of the write-ahead log cannot be unlinked.
    ASSERT_TRUE(fs::create_directory(path + "-wal"));
    SaveDatabase fresh;
    CaptureStderr();
    EXPECT_FALSE(fresh.openNew(path));
    std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("[save] Failed to delete " + path + "-wal: ", 0), 0u) << err;
    EXPECT_EQ(lineCount(err), 1);
    EXPECT_FALSE(fresh.isOpen());
}

// ---- reliability -------------------------------------------------------------------------

TEST(SaveDatabaseReliability, KilledWriterLeavesASoundFileWithEveryFinishedWrite) {
    TempFolder dir;
    const std::string path = dir.file("killed.db");
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        SaveDatabase db;
        if (!db.open(path)) _exit(2);
        std::vector<SaveDatabase::VfsRow> tree;
        for (int i = 0;; ++i) {
            db.setGameState("key" + std::to_string(i), std::to_string(i));
            if (i % 16 == 0) {  // bigger transactions in between
                tree.push_back({"f" + std::to_string(i), "file", std::string(500, 'x'), "", false});
                db.saveVfs(tree);
            }
            if (write(pipeFd[1], &i, sizeof i) != sizeof i) _exit(3);
        }
    }
    close(pipeFd[1]);
    int last = -1, value = 0;
    while (last < 400 && read(pipeFd[0], &value, sizeof value) == sizeof value) last = value;
    kill(child, SIGKILL);
    // Writes reported after the kill was sent are still acknowledged ones.
    while (read(pipeFd[0], &value, sizeof value) == sizeof value) last = value;
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(last, 400);

    SaveDatabase db;
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    GetCapturedStderr();
    EXPECT_EQ(query(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    for (int i = 0; i <= last; ++i)
        ASSERT_EQ(db.getGameState("key" + std::to_string(i), "missing"), std::to_string(i)) << i;
    EXPECT_GE(db.loadVfs().size(), static_cast<size_t>(last / 16 + 1));
}

TEST(SaveDatabaseReliability, DamagedFilesFailToOpenWithOneLine) {
    TempFolder dir;
    // A sound save with enough rows to span many pages.
    const std::string good = dir.file("good.db");
    {
        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(good));
        std::vector<SaveDatabase::VfsRow> tree;
        for (int i = 0; i < 300; ++i)
            tree.push_back({"file" + std::to_string(i), "file", std::string(300, 'a' + i % 26), "", false});
        ASSERT_TRUE(db.saveVfs(tree));
        ASSERT_TRUE(db.checkpoint());
        GetCapturedStderr();
    }
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 40000u);

    std::string corrupt = bytes;
    for (size_t i = 4096; i < corrupt.size(); i += 4096)  // scramble the start of every page but the first
        for (size_t j = 0; j < 64; ++j) corrupt[i + j] = static_cast<char>(0xA5 ^ j);
    std::string headerOnly = bytes.substr(0, 4096);
    std::string notDb(5000, '\0');
    for (size_t i = 0; i < notDb.size(); ++i) notDb[i] = static_cast<char>("plain text, no database "[i % 24]);

    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"not-a-database.db", notDb},
        {"truncated.db", bytes.substr(0, bytes.size() / 2 + 100)},
        {"header-only.db", headerOnly},
        {"corrupt.db", corrupt},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        writeFile(path, c.content);
        SaveDatabase db;
        CaptureStderr();
        EXPECT_FALSE(db.open(path)) << c.name;
        std::string err = GetCapturedStderr();
        EXPECT_EQ(err.rfind("[save] Failed to open " + path + ": ", 0), 0u) << c.name << ": " << err;
        EXPECT_EQ(lineCount(err), 1) << c.name << ": " << err;
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(db.getGameState("x", "d"), "d");
    }
}

// ---- key-value tables and values ---------------------------------------------------------------

TEST_F(SaveDatabaseTest, KeyValueTablesKeepTextsVerbatim) {
    EXPECT_EQ(db.getGameState("missing", "dflt"), "dflt");
    db.setGameState("empty", "");
    EXPECT_EQ(db.getGameState("empty", "dflt"), "");
    EXPECT_EQ(query(path, "SELECT value IS NULL FROM game_state WHERE key = 'empty'"), std::vector<std::string>{"0"});

    // Values are bound, never spliced into the SQL.
    const std::string nasty = "x'); DROP TABLE game_state; --";
    db.setGameState(nasty, nasty);
    EXPECT_EQ(db.getGameState(nasty, ""), nasty);
    db.setRegistry("Sec'tion", "k\"ey", "v'al");
    EXPECT_EQ(db.getRegistry("Sec'tion", "k\"ey", ""), "v'al");
    EXPECT_EQ(db.getRegistry("sec'tion", "k\"ey", "case"), "case");

    db.setGameState("k", "1");
    db.setGameState("k", "2");
    EXPECT_EQ(db.getGameState("k", ""), "2");
    EXPECT_EQ(query(path, "SELECT COUNT(*) FROM game_state WHERE key = 'k'"), std::vector<std::string>{"1"});

    // Several rows in one write: bound as well, a later entry for a key wins.
    db.setGameStates({{"k", "3"}, {nasty, "again"}, {"k", "4"}});
    db.setGameStates({});
    EXPECT_EQ(db.getGameState("k", ""), "4");
    EXPECT_EQ(db.getGameState(nasty, ""), "again");
}

TEST_F(SaveDatabaseTest, SchemaConstraints) {
    CaptureStderr();
    EXPECT_FALSE(db.exec("INSERT INTO vfs (path, type) VALUES ('a', 'link')"));
    EXPECT_TRUE(db.exec("INSERT INTO forum_users (username, site_id) VALUES ('bob', 's1'), ('bob', 's2')"));
    EXPECT_FALSE(db.exec("INSERT INTO forum_users (username, site_id) VALUES ('bob', 's1')"));
    EXPECT_TRUE(db.exec("INSERT INTO forum_sites (id, name) VALUES ('s1', 'Site')"));
    GetCapturedStderr();
    EXPECT_EQ(query(path, "SELECT player_username IS NULL FROM forum_sites"), std::vector<std::string>{"0"});
    EXPECT_EQ(db.getForumSite("s1").player_username, "");
    db.setForumPlayerUsername("s1", "neo");
    EXPECT_EQ(db.getForumSite("s1").player_username, "neo");
}

// ---- file tree ----------------------------------------------------------------------------------

TEST_F(SaveDatabaseTest, FileTreeRoundTripAndOrder) {
    std::vector<SaveDatabase::VfsRow> tree = {
        {"Docs", "folder", "ignored for folders", "1999-11-08", true},
        {"Docs/Deep", "folder", "", "", false},
        {"Docs/Deep/x.txt", "file", "deep", "", false},
        {"Docs/empty.txt", "file", "", "", false},
        {"Docs/bin", "file", std::string("a\0b\xff", 4), "", false},
        {"Apps", "folder", "", "", false},
    };
    ASSERT_TRUE(db.saveVfs(tree));
    auto rows = db.loadVfs();
    std::vector<std::string> paths;
    for (auto& r : rows) paths.push_back(r.path);
    // By depth, then in stored order within one depth.
    EXPECT_EQ(paths, (std::vector<std::string>{"Docs", "Apps", "Docs/Deep", "Docs/empty.txt", "Docs/bin",
                                               "Docs/Deep/x.txt"}));
    EXPECT_EQ(rows[0].type, "folder");
    EXPECT_EQ(rows[0].content, "");
    EXPECT_EQ(rows[0].date_str, "1999-11-08");
    EXPECT_TRUE(rows[0].isProtected);
    EXPECT_EQ(rows[4].content, std::string("a\0b\xff", 4));
    EXPECT_EQ(rows[5].content, "deep");
    EXPECT_EQ(query(path, "SELECT content IS NULL FROM vfs WHERE path = 'Docs/empty.txt'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(query(path, "SELECT date_str IS NULL FROM vfs WHERE path = 'Apps'"), std::vector<std::string>{"1"});

    // A row without a type loads as a file.
    ASSERT_TRUE(db.exec("INSERT INTO vfs (path, type) VALUES ('loose', NULL)"));
    bool found = false;
    for (auto& r : db.loadVfs())
        if (r.path == "loose") found = (r.type == "file");
    EXPECT_TRUE(found);
}

TEST_F(SaveDatabaseTest, FileTreeStoreIsAllOrNothing) {
    ASSERT_TRUE(db.saveVfs({{"keep", "folder", "", "", false}, {"keep/a", "file", "A", "", false}}));

    const std::vector<std::vector<SaveDatabase::VfsRow>> bad = {
        {{"new", "folder", "", "", false}, {"new", "file", "dup", "", false}},  // same path twice
        {{"new", "folder", "", "", false}, {"new/l", "link", "", "", false}},   // type refused
    };
    for (const auto& tree : bad) {
        CaptureStderr();
        EXPECT_FALSE(db.saveVfs(tree));
        std::string err = GetCapturedStderr();
        EXPECT_EQ(err.rfind("[save] Could not save: ", 0), 0u) << err;
        EXPECT_EQ(lineCount(err), 1);
        auto rows = db.loadVfs();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].content, "A");
    }
    // No transaction is left behind: a plain write is visible to others at once.
    db.setGameState("after", "1");
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'after'"), std::vector<std::string>{"1"});

    // Among writes that go together the store goes in with their commit.
    db.beginTogether();
    db.setGameState("outer", "1");
    ASSERT_TRUE(db.saveVfs({{"inner", "folder", "", "", false}}));
    EXPECT_TRUE(query(path, "SELECT path FROM vfs WHERE path = 'inner'").empty());
    EXPECT_TRUE(db.endTogether());
    EXPECT_EQ(query(path, "SELECT path FROM vfs"), std::vector<std::string>{"inner"});
}

// ---- content queries ----------------------------------------------------------------------------

TEST_F(SaveDatabaseTest, PendingListsFollowTheDayWindow) {
    struct Window {
        const char* id;
        int minDay, maxDay;
    } windows[] = {{"open", 0, 0}, {"from3", 3, 0}, {"upto2", 0, 2}, {"day2to4", 2, 4}, {"never", 5, 4}};
    for (const auto& w : windows) {
        SaveDatabase::ForumThreadRow t;
        t.id = w.id;
        t.min_day = w.minDay;
        t.max_day = w.maxDay;
        db.insertForumThread(t);
        SaveDatabase::ForumPostRow p;
        p.thread_id = w.id;
        p.min_day = w.minDay;
        p.max_day = w.maxDay;
        db.insertForumPost(p);
        SaveDatabase::BlogArticleRow a;
        a.id = w.id;
        a.min_day = w.minDay;
        a.max_day = w.maxDay;
        db.insertBlogArticle(a);
        SaveDatabase::MailRow m;
        m.id = w.id;
        m.min_day = w.minDay;
        m.max_day = w.maxDay;
        db.insertMail(m);
    }
    auto ids = [](const auto& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.id);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto postThreads = [](const std::vector<SaveDatabase::ForumPostRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.thread_id);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::pair<int, std::vector<std::string>>> expected = {
        {1, {"open", "upto2"}},
        {2, {"day2to4", "open", "upto2"}},
        {3, {"day2to4", "from3", "open"}},
        {5, {"from3", "open"}},
    };
    for (const auto& [day, want] : expected) {
        EXPECT_EQ(ids(db.getPendingForumThreads(day)), want) << day;
        EXPECT_EQ(postThreads(db.getPendingForumPosts(day)), want) << day;
        EXPECT_EQ(ids(db.getPendingBlogArticles(day)), want) << day;
        EXPECT_EQ(ids(db.getPendingMail(day)), want) << day;
    }

    db.markForumThreadPosted("open");
    db.markBlogArticlePosted("open");
    db.markMailDelivered("open");
    db.markForumPostPosted(db.getPendingForumPosts(1).front().id);
    EXPECT_EQ(ids(db.getPendingForumThreads(1)), std::vector<std::string>{"upto2"});
    EXPECT_EQ(ids(db.getPendingBlogArticles(1)), std::vector<std::string>{"upto2"});
    EXPECT_EQ(ids(db.getPendingMail(1)), std::vector<std::string>{"upto2"});
    EXPECT_EQ(db.getPendingForumPosts(1).size(), 1u);
}

TEST_F(SaveDatabaseTest, ForumQueries) {
    ASSERT_TRUE(db.exec("INSERT INTO forum_sites VALUES ('s1', 'Site', 'Tag', '1996', 42, 'me');"
                        "INSERT INTO forum_boards VALUES ('s1_b', 's1', 'Second', 'd2', 2), "
                        "('s1_a', 's1', 'First', 'd1', 1), ('s2_x', 's2', 'Other', '', 0);"
                        "INSERT INTO forum_users VALUES ('bob', 'Bob B', '1997', 'Oslo', 's1');"));
    auto site = db.getForumSite("s1");
    EXPECT_EQ(site.founded, "1996");
    EXPECT_EQ(site.registered_users, 42);
    EXPECT_EQ(site.player_username, "me");
    auto boards = db.getForumBoards("s1");
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].id, "s1_a");
    EXPECT_EQ(boards[1].sort_order, 2);
    EXPECT_EQ(db.getForumUser("bob", "s1").location, "Oslo");
    EXPECT_TRUE(db.getForumUser("bob", "s2").username.empty());

    auto thread = [](const char* id, const char* created, bool pinned, bool posted) {
        SaveDatabase::ForumThreadRow t;
        t.id = id;
        t.board_id = "s1_a";
        t.title = std::string("T ") + id;
        t.created_at = created;
        t.pinned = pinned;
        t.posted = posted;
        return t;
    };
    db.insertForumThread(thread("old", "1999-01-01", false, true));
    db.insertForumThread(thread("new", "1999-06-01", false, true));
    db.insertForumThread(thread("pin", "1998-01-01", true, true));
    db.insertForumThread(thread("wait", "1999-12-01", false, false));
    std::vector<std::string> listed;
    for (auto& t : db.getForumThreadsForBoard("s1_a")) listed.push_back(t.id);
    EXPECT_EQ(listed, (std::vector<std::string>{"pin", "new", "old"}));
    EXPECT_TRUE(db.forumThreadExists("wait"));
    EXPECT_EQ(db.getForumThread("wait").title, "T wait");  // found before release
    EXPECT_TRUE(db.getForumThread("nope").id.empty());
    auto posted = db.getPostedForumThreadIds();
    std::sort(posted.begin(), posted.end());
    EXPECT_EQ(posted, (std::vector<std::string>{"new", "old", "pin"}));
    // Storing a thread again replaces its release state too.
    db.insertForumThread(thread("old", "1999-01-01", false, false));
    EXPECT_EQ(db.getForumThreadsForBoard("s1_a").size(), 2u);

    SaveDatabase::ForumPostRow post;
    post.thread_id = "new";
    post.author = "bob";
    post.posted_at = "1999-06-02";
    post.body = "second";
    post.posted = true;
    db.insertForumPost(post);
    post.posted_at = "1999-06-01";
    post.body = "first";
    db.insertForumPost(post);
    db.insertForumPost(post);  // the same post again is a new row
    auto posts = db.getForumPostsForThread("new");
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].body, "first");
    EXPECT_EQ(posts[2].body, "second");
    EXPECT_EQ(posts[1].id, posts[0].id + 1);
    EXPECT_EQ(posts[0].gate, "");

    SaveDatabase::ForumReplyPromptRow prompt;
    prompt.thread_id = "new";
    prompt.prompt = "Say hi";
    prompt.post_body = "hi";
    prompt.min_day = 2;
    db.insertForumReplyPrompt(prompt);
    prompt.prompt = "Say bye";
    prompt.gate = "day>=3";
    prompt.flag = "said_bye";
    db.insertForumReplyPrompt(prompt);
    auto prompts = db.getReplyPromptsForThread("new");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].prompt, "Say hi");
    EXPECT_EQ(prompts[0].flag, "");
    EXPECT_EQ(prompts[0].min_day, 2);
    EXPECT_EQ(prompts[1].flag, "said_bye");
    auto one = db.getForumReplyPrompt(prompts[1].id);
    EXPECT_EQ(one.gate, "day>=3");
    EXPECT_EQ(one.thread_id, "new");
    EXPECT_EQ(db.getForumReplyPrompt(9999).id, 0);
    EXPECT_EQ(query(path, "SELECT COUNT(*) FROM forum_reply_prompts WHERE gate IS NULL AND flag IS NULL"),
              std::vector<std::string>{"1"});
}

TEST_F(SaveDatabaseTest, BlogAndMailQueries) {
    auto article = [](const char* id, const char* date, bool posted) {
        SaveDatabase::BlogArticleRow a;
        a.id = id;
        a.site_id = "b1";
        a.date = date;
        a.title = id;
        a.posted = posted;
        return a;
    };
    db.insertBlogArticle(article("a", "1999-01-02", true));
    db.insertBlogArticle(article("b", "1999-03-01", true));
    db.insertBlogArticle(article("c", "1999-05-01", false));
    std::vector<std::string> listed;
    for (auto& a : db.getBlogArticlesForSite("b1")) listed.push_back(a.id);
    EXPECT_EQ(listed, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(db.blogArticleExists("c"));
    EXPECT_FALSE(db.blogArticleExists("z"));

    SaveDatabase::MailRow m{"m1", "inbox", "from@x", "to@y", "Hello", "1999-11-08 10:00", "Body", false,
                            "", true, 3, 9};
    db.insertMail(m);
    m.id = "m0";
    m.date = "1999-11-07 10:00";
    m.gate = "day>=1";
    db.insertMail(m);
    m.id = "w1";
    m.delivered = false;
    db.insertMail(m);
    auto mail = db.getDeliveredMail();
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[0].id, "m0");
    EXPECT_EQ(mail[0].gate, "day>=1");
    EXPECT_EQ(mail[1].subject, "Hello");
    EXPECT_EQ(mail[1].gate, "");
    // Columns the query does not select keep their defaults.
    EXPECT_FALSE(mail[1].delivered);
    EXPECT_EQ(mail[1].min_day, 0);
    EXPECT_EQ(mail[1].max_day, 0);

    db.markMailRead("m1");
    db.moveMail("m1", "archive/1999");
    mail = db.getDeliveredMail();  // ordered by folder first
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[0].id, "m1");
    EXPECT_EQ(mail[0].folder_id, "archive/1999");
    EXPECT_TRUE(mail[0].read);
    EXPECT_FALSE(mail[1].read);

    auto allIds = db.getMailIds();
    std::sort(allIds.begin(), allIds.end());
    EXPECT_EQ(allIds, (std::vector<std::string>{"m0", "m1", "w1"}));

    // Clearing a folder leaves mail still waiting for release.
    db.clearMailFolder("inbox");
    EXPECT_EQ(db.getDeliveredMail().size(), 1u);
    EXPECT_EQ(db.getPendingMail(5).size(), 1u);
    db.deleteMail("w1");
    EXPECT_TRUE(db.getPendingMail(5).empty());
}

// ---- the log beside the save -------------------------------------------------------------

TEST_F(SaveDatabaseTest, AClosedSaveIsOneFile) {
    CaptureStderr();
    for (int i = 0; i < 50; ++i) db.setGameState("k" + std::to_string(i), std::string(200, 'x'));
    EXPECT_TRUE(db.checkpoint());
    EXPECT_LT(fs::file_size(path + "-wal"), 8192u) << "a save empties the log";
    db.close();
    GetCapturedStderr();
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + "-shm"));
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'k49'"),
              std::vector<std::string>{std::string(200, 'x')});
}

TEST_F(SaveDatabaseTest, ItsOwnLogIsReplayedAfterACrash) {
    CaptureStderr();
    db.setGameState("before", "1");
    ASSERT_TRUE(db.checkpoint());
    db.setGameState("after", "2");  // only in the log
    // A log so long that it was copied in on the way, and a new one begun.
    for (int i = 0; i < 1200; ++i) db.setGameState("n" + std::to_string(i), std::to_string(i));
    db.setGameState("last", "3");
    copyAsCrashed(path, dir.file("crashed.db"));
    db.close();

    SaveDatabase reopened;
    ASSERT_TRUE(reopened.open(dir.file("crashed.db")));
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.find("Set aside"), std::string::npos) << err;
    EXPECT_EQ(reopened.getGameState("before", ""), "1");
    EXPECT_EQ(reopened.getGameState("after", ""), "2");
    EXPECT_EQ(reopened.getGameState("n1199", ""), "1199");
    EXPECT_EQ(reopened.getGameState("last", ""), "3");
}

TEST_F(SaveDatabaseTest, ItsOwnLogIsReplayedAfterACheckpointCutShort) {
    CaptureStderr();
    db.setGameState("before", "1");
    ASSERT_TRUE(db.checkpoint());
    db.setGameState("after", "2");  // only in the log
    db.saveVfs({{"notes.txt", "file", std::string(9000, 'n'), "", false}});
    db.setGameState("last", "3");
    const std::string crashed = dir.file("crashed.db");
    copyAsCrashed(path, crashed);
    GetCapturedStderr();
    const std::string pageOne = lastPageOneInLog(crashed + "-wal");
    ASSERT_FALSE(pageOne.empty());

    // A checkpoint copies page 1 first; killed right after that, or after
    // every page but before the log was emptied.
    struct Case {
        const char* what;
        std::function<void()> cut;
    } cases[] = {
        {"killed after page 1",
         [&] {
             std::fstream file(crashed, std::ios::binary | std::ios::in | std::ios::out);
             file.write(pageOne.data(), static_cast<std::streamsize>(pageOne.size()));
         }},
        {"killed before the log was emptied",
         [&] {
             const std::string log = readBytes(crashed + "-wal");
             sqlite3* plain = nullptr;
             ASSERT_EQ(sqlite3_open(crashed.c_str(), &plain), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(plain, "SELECT count(*) FROM sqlite_master; PRAGMA wal_checkpoint(PASSIVE)",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(plain);
             writeFile(crashed + "-wal", log);
         }},
    };
    for (const Case& c : cases) {
        copyAsCrashed(path, crashed);
        c.cut();
        ASSERT_EQ(fileMarks(crashed), std::make_pair(bigEndian32(pageOne, 68), bigEndian32(pageOne, 60)))
            << c.what << ": the file already shows the log's generation";
        SaveDatabase reopened;
        CaptureStderr();
        ASSERT_TRUE(reopened.open(crashed)) << c.what;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err.find("Set aside"), std::string::npos) << c.what << ": " << err;
        EXPECT_FALSE(fs::exists(crashed + "-wal.foreign")) << c.what;
        EXPECT_EQ(reopened.getGameState("before", ""), "1") << c.what;
        EXPECT_EQ(reopened.getGameState("after", ""), "2") << c.what;
        EXPECT_EQ(reopened.getGameState("last", ""), "3") << c.what;
        EXPECT_EQ(reopened.loadVfs().size(), 1u) << c.what;
        reopened.close();
        EXPECT_EQ(query(crashed, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << c.what;
    }
    db.close();
}

namespace {

// Kills this process right after its n-th write into one file, through the
// system calls SQLite's own file layer makes (for a child process only).
struct KillAfterWrites {
    static inline ino_t file = 0;
    static inline int left = 0;
    static inline sqlite3_syscall_ptr pwrite = nullptr, pwrite64 = nullptr, write = nullptr;

    static void count(int fd) {
        struct stat st {};
        if (left > 0 && ::fstat(fd, &st) == 0 && st.st_ino == file && --left == 0) ::raise(SIGKILL);
    }
    static ssize_t onPwrite(int fd, const void* b, size_t n, off_t at) {
        const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(pwrite)(fd, b, n, at);
        count(fd);
        return r;
    }
    static ssize_t onPwrite64(int fd, const void* b, size_t n, off_t at) {
        const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(pwrite64)(fd, b, n, at);
        count(fd);
        return r;
    }
    static ssize_t onWrite(int fd, const void* b, size_t n) {
        const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(write)(fd, b, n);
        count(fd);
        return r;
    }
    static void arm(const std::string& path, int writes) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        file = st.st_ino;
        left = writes;
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        auto hook = [vfs](const char* name, sqlite3_syscall_ptr& real, sqlite3_syscall_ptr mine) {
            real = vfs->xGetSystemCall(vfs, name);
            if (real) vfs->xSetSystemCall(vfs, name, mine);
        };
        hook("pwrite", pwrite, reinterpret_cast<sqlite3_syscall_ptr>(&onPwrite));
        hook("pwrite64", pwrite64, reinterpret_cast<sqlite3_syscall_ptr>(&onPwrite64));
        hook("write", write, reinterpret_cast<sqlite3_syscall_ptr>(&onWrite));
    }
};

}  // namespace

TEST(SaveDatabaseLog, ItsOwnLogIsReplayedAfterAKillInsideACheckpoint) {
    // Killed after the checkpoint wrote the save's first page, and after a
    // few more.
    for (const int writes : {1, 3}) {
        TempFolder dir;
        const std::string path = dir.file("save_0.db");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveDatabase db;
            if (!db.open(path) || !db.setGameState("before", "1") || !db.checkpoint()) _exit(2);
            for (int i = 0; i < 40; ++i) db.saveVfs({{"f" + std::to_string(i), "file", std::string(3000, 'x'), "", false}});
            if (!db.setGameState("after", "2")) _exit(3);
            KillAfterWrites::arm(path, writes);
            db.checkpoint();
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << writes << " writes: " << status;

        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(path)) << writes << " writes";
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err.find("Set aside"), std::string::npos) << writes << " writes: " << err;
        EXPECT_EQ(db.getGameState("before", ""), "1") << writes << " writes";
        EXPECT_EQ(db.getGameState("after", ""), "2") << writes << " writes";
        ASSERT_EQ(db.loadVfs().size(), 1u) << writes << " writes";
        EXPECT_EQ(db.loadVfs()[0].path, "f39") << writes << " writes";
        db.close();
        EXPECT_EQ(query(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << writes << " writes";
    }
}

TEST(SaveDatabaseLog, ALogThatIsNotTheSavesIsSetAsideNeverReplayed) {
    TempFolder dir;
    const std::string path = dir.file("save_0.db");
    // Logs as crashes leave them: of another save of the game, of this
    // save's earlier life, of any other SQLite file, and one that is junk.
    SaveDatabase other;
    SaveDatabase self;
    CaptureStderr();
    ASSERT_TRUE(other.open(dir.file("other.db")));
    other.setGameState("who", "other");
    other.setGameState("day", "9");
    copyAsCrashed(dir.file("other.db"), dir.file("other-crashed.db"));
    other.close();
    ASSERT_TRUE(self.open(path));
    self.setGameState("who", "self");
    self.setGameState("day", "1");
    copyAsCrashed(path, dir.file("self-early.db"));
    ASSERT_TRUE(self.checkpoint());  // the file moves on past that log
    self.setGameState("day", "2");
    self.close();
    GetCapturedStderr();
    {
        sqlite3* plain = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file("plain.db").c_str(), &plain), SQLITE_OK);
        sqlite3_exec(plain,
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                     "CREATE TABLE game_state (key TEXT PRIMARY KEY, value TEXT);"
                     "INSERT INTO game_state VALUES ('who', 'plain'), ('day', '5');",
                     nullptr, nullptr, nullptr);
        fs::copy_file(dir.file("plain.db-wal"), dir.file("plain-crashed.db-wal"));
        sqlite3_close(plain);
    }
    writeFile(dir.file("junk-wal"), std::string(5000, 'j'));

    struct Case {
        const char* what;
        std::string log;
    } cases[] = {
        {"another save's log", dir.file("other-crashed.db-wal")},
        {"this save's earlier log", dir.file("self-early.db-wal")},
        {"a plain SQLite file's log", dir.file("plain-crashed.db-wal")},
        {"junk", dir.file("junk-wal")},
    };
    int n = 1;
    for (const Case& c : cases) {
        fs::copy_file(c.log, path + "-wal", fs::copy_options::overwrite_existing);
        const std::string log = readBytes(path + "-wal");
        const std::string aside = path + "-wal.foreign" + (n == 1 ? "" : "-" + std::to_string(n));
        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(path)) << c.what;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err.rfind("[save] Set aside a log that does not belong to this save: " + aside + "\n", 0), 0u)
            << c.what << ": " << err;
        EXPECT_EQ(db.getGameState("who", ""), "self") << c.what;
        EXPECT_EQ(db.getGameState("day", ""), "2") << c.what;
        EXPECT_EQ(readBytes(aside), log) << c.what << ": kept whole under its new name";
        db.close();
        EXPECT_EQ(query(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << c.what;
        ++n;
    }
}

TEST(SaveDatabaseLog, ASaveFromBeforeTheMarksKeepsItsOwnLogAndIsMarkedAtItsFirstOpen) {
    TempFolder dir;
    // The save as a game from before the marks left it, killed with its
    // last session only in the log.
    const std::string old = dir.file("old.db");
    sqlite3* plain = openPlain(old);
    sqlite3_exec(plain,
                 "CREATE TABLE game_state (key TEXT PRIMARY KEY, value TEXT);"
                 "INSERT INTO game_state VALUES ('who', 'old'), ('day', '1');"
                 "PRAGMA wal_checkpoint(TRUNCATE);"
                 "INSERT OR REPLACE INTO game_state VALUES ('day', '3');",
                 nullptr, nullptr, nullptr);
    copyAsCrashed(old, dir.file("old-crashed.db"));
    // This save's first open in a marking game whose checkpoint never
    // took the number into the file.
    sqlite3_exec(plain, "PRAGMA application_id = 77; INSERT OR REPLACE INTO game_state VALUES ('day', '4');",
                 nullptr, nullptr, nullptr);
    copyAsCrashed(old, dir.file("old-marking.db"));
    sqlite3_close(plain);
    ASSERT_EQ(fileMarks(dir.file("old-crashed.db")), std::make_pair(0u, 0u));
    // A log of some marked save of the game.
    {
        SaveDatabase other;
        CaptureStderr();
        ASSERT_TRUE(other.open(dir.file("other.db")));
        ASSERT_TRUE(other.exec("CREATE TABLE IF NOT EXISTS game_state (key TEXT PRIMARY KEY, value TEXT)"));
        other.setGameState("who", "other");
        copyAsCrashed(dir.file("other.db"), dir.file("other-crashed.db"));
        other.close();
        GetCapturedStderr();
    }

    struct Case {
        const char* what;
        std::string log;
        bool replayed;
        const char* who;
        const char* day;
    } cases[] = {
        {"its own log", dir.file("old-crashed.db-wal"), true, "old", "3"},
        {"its own log from a first open whose mark did not reach the file", dir.file("old-marking.db-wal"), true,
         "old", "4"},
        {"another save's log", dir.file("other-crashed.db-wal"), false, "old", "1"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("save_0.db");
        SaveDatabase::removeSaveFiles(path);
        fs::remove(path + "-wal.foreign");
        fs::copy_file(dir.file("old-crashed.db"), path);
        fs::copy_file(c.log, path + "-wal");
        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(path)) << c.what;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err.find("[save] Set aside") == std::string::npos, c.replayed) << c.what << ": " << err;
        EXPECT_EQ(fs::exists(path + "-wal.foreign"), !c.replayed) << c.what;
        EXPECT_EQ(db.getGameState("who", ""), c.who) << c.what;
        EXPECT_EQ(db.getGameState("day", ""), c.day) << c.what;
        db.close();
        EXPECT_NE(fileMarks(path).first, 0u) << c.what << ": marked at its first open";
    }

    // One that fails its checks is left as it was, unmarked.
    const std::string damaged = dir.file("damaged.db");
    std::string bytes = readBytes(dir.file("old-crashed.db"));
    ASSERT_GE(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
    writeFile(damaged, bytes);
    SaveDatabase db;
    CaptureStderr();
    EXPECT_FALSE(db.open(damaged));
    GetCapturedStderr();
    EXPECT_EQ(readBytes(damaged), bytes);
}

namespace {

// Changes every copy of `key` in the page of index `index` to `damaged` (of
// the same length): the index no longer agrees with its table, while the
// b-tree stays whole, so that only the full check can tell. The file must be
// at rest (no log).
std::string withDamagedIndex(const std::string& path, const std::string& index, const std::string& key,
                             const std::string& damaged) {
    const std::vector<std::string> root = query(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + index + "'");
    const std::vector<std::string> size = query(path, "PRAGMA page_size");
    std::string bytes = readBytes(path);
    if (root.size() != 1 || size.size() != 1) return bytes;
    const std::size_t pageSize = std::stoul(size[0]);
    const std::size_t start = (std::stoul(root[0]) - 1) * pageSize;
    for (std::size_t at = bytes.find(key, start); at != std::string::npos && at + key.size() <= start + pageSize;
         at = bytes.find(key, at + 1))
        bytes.replace(at, key.size(), damaged);
    return bytes;
}

// The first row of a check of the save and its log as they are, made on a
// copy: even a read-only connection leaves files beside the one it reads.
std::string checkOfCopy(const std::string& path, const char* pragma) {
    const std::string copy = path + ".probe";
    SaveDatabase::removeSaveFiles(copy);
    fs::copy_file(path, copy);
    if (fs::exists(path + "-wal")) fs::copy_file(path + "-wal", copy + "-wal");
    const std::vector<std::string> rows = query(copy, std::string("PRAGMA ") + pragma);
    SaveDatabase::removeSaveFiles(copy);
    return rows.empty() ? std::string() : rows[0];
}

// A save that a running game made and left closed, with its number and
// generation; or, with `preMarks`, one from before the marks.
void makeSave(const std::string& path, const std::vector<std::pair<std::string, std::string>>& state,
              bool preMarks) {
    {
        SaveDatabase db;
        CaptureStderr();
        db.open(path);
        db.setGameStates(state);
        db.setRegistry("Story", "Night1Seeded", "true");
        db.setRegistry("Desktop", "BgColor", "3");
        GetCapturedStderr();
    }
    if (!preMarks) return;
    sqlite3* plain = nullptr;
    sqlite3_open(path.c_str(), &plain);
    sqlite3_exec(plain, "PRAGMA application_id = 0; PRAGMA user_version = 0; PRAGMA wal_checkpoint(TRUNCATE)", nullptr,
                 nullptr, nullptr);
    sqlite3_close(plain);
}

}  // namespace

TEST(SaveDatabaseIntegrity, ADamagedIndexIsRefusedAndBothFilesStayAsTheyWere) {
    TempFolder dir;
    // The save as a game left it closed, and as a killed game left it: the
    // last session's mail only in the log (which holds no page of either
    // index).
    const std::string base = dir.file("base.db");
    makeSave(base, {{"current_day", "1"}, {"elapsed", "6"}, {"session", "1"}}, false);
    {
        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(base));
        ASSERT_TRUE(db.insertMail({"m1", "inbox", "a@b", "c@d", "Hello", "1999-11-08", "text", false, "", true, 0, 0}));
        copyAsCrashed(base, dir.file("crashed.db"));
        GetCapturedStderr();
    }
    const std::string crashed = dir.file("crashed.db");
    const std::string log = readBytes(crashed + "-wal");
    ASSERT_GT(log.size(), 32u);
    fs::remove(crashed + "-wal");

    struct Case {
        const char* what;
        const char* index;
        const char* key;
        const char* damaged;
    } cases[] = {
        {"game_state index", "sqlite_autoindex_game_state_1", "elapsed", "elapsec"},
        {"registry index", "sqlite_autoindex_registry_1", "Night1Seeded", "Night1Seedec"},
    };
    for (const Case& c : cases) {
        for (const bool withLog : {false, true}) {
            const std::string what = std::string(c.what) + (withLog ? ", its log beside it" : ", no log");
            const std::string bytes = withDamagedIndex(withLog ? crashed : base, c.index, c.key, c.damaged);
            const std::string path = dir.file("save_0.db");
            SaveDatabase::removeSaveFiles(path);
            writeFile(path, bytes);
            if (withLog) writeFile(path + "-wal", log);
            // Sound to the quick check, not to the full one.
            ASSERT_EQ(checkOfCopy(path, "quick_check"), "ok") << what;
            ASSERT_NE(checkOfCopy(path, "integrity_check"), "ok") << what;

            SaveDatabase db;
            CaptureStderr();
            EXPECT_FALSE(db.open(path)) << what;
            const std::string err = GetCapturedStderr();
            EXPECT_EQ(err.rfind("[save] Failed to open " + path + ": ", 0), 0u) << what << ": " << err;
            EXPECT_EQ(lineCount(err), 1) << what << ": " << err;
            EXPECT_FALSE(db.isOpen()) << what;
            EXPECT_FALSE(db.setGameState("elapsed", "7")) << what;
            EXPECT_TRUE(readBytes(path) == bytes) << what;
            EXPECT_EQ(fs::exists(path + "-wal"), withLog) << what;
            if (withLog) {
                EXPECT_TRUE(readBytes(path + "-wal") == log) << what;
            }
        }
    }
}

TEST(SaveDatabaseIntegrity, AnotherSavesLogReplayedIntoASaveFromBeforeTheMarksIsRefusedBeforeItIsWrittenIn) {
    TempFolder dir;
    // Two saves from before the marks with the same tables on the same
    // pages, but other rows; the second one killed with a change of a value
    // in its log (a page of the table, none of its index).
    const std::string path = dir.file("save_0.db");
    const std::string other = dir.file("other.db");
    makeSave(path, {{"current_day", "1"}, {"elapsed", "6"}, {"session", "1"}}, true);
    makeSave(other, {{"alpha", "1"}, {"beta", "2"}, {"gamma", "3"}}, true);
    ASSERT_EQ(fileMarks(path), std::make_pair(0u, 0u));
    sqlite3* plain = openPlain(other);
    ASSERT_EQ(sqlite3_exec(plain, "UPDATE game_state SET value = '9' WHERE key = 'beta'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    copyAsCrashed(other, dir.file("other-crashed.db"));
    sqlite3_close(plain);
    const std::string log = readBytes(dir.file("other-crashed.db-wal"));
    fs::copy_file(dir.file("other-crashed.db-wal"), path + "-wal");
    const std::string bytes = readBytes(path);

    // What replaying it gives: sound to the quick check, not to the full one.
    ASSERT_EQ(checkOfCopy(path, "quick_check"), "ok");
    ASSERT_NE(checkOfCopy(path, "integrity_check"), "ok");

    SaveDatabase db;
    CaptureStderr();
    EXPECT_FALSE(db.open(path));
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("[save] Failed to open " + path + ": ", 0), 0u) << err;
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_FALSE(db.isOpen());
    // Refused again at the next start, and nothing of either file changed.
    CaptureStderr();
    EXPECT_FALSE(db.open(path));
    GetCapturedStderr();
    EXPECT_TRUE(readBytes(path) == bytes);
    EXPECT_TRUE(readBytes(path + "-wal") == log);
    EXPECT_FALSE(fs::exists(path + "-wal.foreign"));
}

TEST(SaveDatabaseIntegrity, ARefusedSaveLeavesItsLogAsItWasFound) {
    TempFolder dir;
    // A save killed with its last session in its log, and the log of
    // another save killed the same way.
    const std::string base = dir.file("base.db");
    const std::string other = dir.file("other.db");
    makeSave(base, {{"current_day", "1"}, {"elapsed", "6"}, {"session", "1"}}, false);
    makeSave(other, {{"current_day", "4"}}, false);
    for (const std::string& save : {base, other}) {
        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(save));
        ASSERT_TRUE(db.setGameState("elapsed", "7"));
        copyAsCrashed(save, save + ".crashed");
        GetCapturedStderr();
    }
    std::string junkHeader = readBytes(base + ".crashed");
    junkHeader.replace(0, 16, "not a save file!");

    struct Case {
        const char* what;
        std::string bytes;
        std::string log;
    } cases[] = {
        {"not a database, its own log beside it", junkHeader, readBytes(base + ".crashed-wal")},
        {"a damaged index, another save's log beside it",
         withDamagedIndex(base, "sqlite_autoindex_game_state_1", "elapsed", "elapsec"),
         readBytes(other + ".crashed-wal")},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("save_0.db");
        SaveDatabase::removeSaveFiles(path);
        writeFile(path, c.bytes);
        writeFile(path + "-wal", c.log);
        ASSERT_GT(c.log.size(), 32u) << c.what;
        SaveDatabase db;
        CaptureStderr();
        EXPECT_FALSE(db.open(path)) << c.what;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err.rfind("[save] Failed to open " + path + ": ", 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(lineCount(err), 1) << c.what << ": " << err;
        EXPECT_TRUE(readBytes(path) == c.bytes) << c.what;
        EXPECT_TRUE(readBytes(path + "-wal") == c.log) << c.what;
        EXPECT_FALSE(fs::exists(path + "-wal.foreign")) << c.what;
        EXPECT_FALSE(fs::exists(path + "-shm")) << c.what;
    }
}

// ---- tables of another version of the game ----------------------------------------------------

namespace {

// Runs `sql` on the save through a connection of its own.
void runSql(const std::string& path, const std::string& sql) {
    sqlite3* plain = nullptr;
    sqlite3_open(path.c_str(), &plain);
    char* err = nullptr;
    sqlite3_exec(plain, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(err, nullptr) << sql << ": " << err;
    sqlite3_free(err);
    sqlite3_close(plain);
}

// The CREATE statement of `table` in the save, changed by `change` and made
// again (empty, as it is in a fresh save).
void remakeTable(const std::string& path, const std::string& table,
                 const std::function<void(std::string&)>& change) {
    std::string sql = query(path, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'").at(0);
    change(sql);
    runSql(path, "DROP TABLE " + table + "; " + sql);
}

// `column` added as the table's first one.
std::function<void(std::string&)> withColumn(const std::string& column) {
    return [column](std::string& sql) { sql.insert(sql.find('(') + 1, " " + column + ","); };
}

}  // namespace

TEST(SaveDatabaseSchema, TablesThatCannotTakeTheGamesWritesAreRefusedAtOpenAndLeftAsTheyWere) {
    TempFolder dir;
    const std::string path = dir.file("save_0.db");
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* problem;  // empty: the save is played and saved as usual
    } cases[] = {
        {"game_state with a column that must be filled",
         [&] { remakeTable(path, "game_state", withColumn("updated_at TEXT NOT NULL")); },
         "table game_state has a column the game cannot fill: updated_at"},
        {"vfs with a column that must be filled",
         [&] { remakeTable(path, "vfs", withColumn("owner INTEGER NOT NULL")); },
         "table vfs has a column the game cannot fill: owner"},
        {"mail_messages with a column that must be filled",
         [&] { remakeTable(path, "mail_messages", withColumn("account TEXT NOT NULL")); },
         "table mail_messages has a column the game cannot fill: account"},
        {"registry keyed by a column of its own",
         [&] {
             remakeTable(path, "registry", [](std::string& sql) {
                 sql.replace(sql.find("PRIMARY KEY (section, key)"), 26, "PRIMARY KEY (section, key, profile)");
                 withColumn("profile TEXT")(sql);
             });
         },
         "table registry has a column the game cannot fill: profile"},
        {"vfs without its protected column", [&] { runSql(path, "ALTER TABLE vfs DROP COLUMN protected"); },
         "table vfs has no column protected"},
        {"game_state a view",
         [&] { runSql(path, "DROP TABLE game_state; CREATE VIEW game_state AS SELECT 'k' AS key, 'v' AS value"); },
         "its game_state is a view, not a table"},
        {"game_state without a key",
         [&] { runSql(path, "DROP TABLE game_state; CREATE TABLE game_state (key TEXT, value TEXT)"); },
         "table game_state is not keyed by key"},
        {"game_state keyed by its value",
         [&] { runSql(path, "DROP TABLE game_state; CREATE TABLE game_state (key TEXT, value TEXT PRIMARY KEY)"); },
         "table game_state has a key that is not the game's: value"},
        {"game_state a virtual table",
         [&] { runSql(path, "DROP TABLE game_state; CREATE VIRTUAL TABLE game_state USING fts5(key, value)"); },
         "its game_state is a virtual table, not a table"},
        {"registry keyed by its key alone",
         [&] {
             remakeTable(path, "registry", [](std::string& sql) {
                 sql.replace(sql.find("PRIMARY KEY (section, key)"), 26, "PRIMARY KEY (key)");
             });
         },
         "table registry has a key that is not the game's: key"},
        {"mail_folders with a unique name besides its key",
         [&] { runSql(path, "CREATE UNIQUE INDEX folder_names ON mail_folders (name)"); },
         "table mail_folders has a key that is not the game's: name"},
        {"forum_users keyed by a partial index only",
         [&] {
             remakeTable(path, "forum_users", [](std::string& sql) {
                 sql.replace(sql.find(", PRIMARY KEY (username, site_id)"), 33, "");
             });
             runSql(path, "CREATE UNIQUE INDEX members ON forum_users (username, site_id) WHERE site_id <> ''");
         },
         "table forum_users is not keyed by username, site_id"},
        {"game_state keyed by a unique index",
         [&] {
             runSql(path, "DROP TABLE game_state; CREATE TABLE game_state (key TEXT, value TEXT);"
                          "CREATE UNIQUE INDEX game_keys ON game_state (key)");
         },
         ""},
        {"mail_messages with a unique key that holds its id",
         [&] { runSql(path, "CREATE UNIQUE INDEX mail_places ON mail_messages (folder_id, id)"); }, ""},
        {"game_state with a column that may be NULL",
         [&] { remakeTable(path, "game_state", withColumn("updated_at TEXT")); }, ""},
        {"vfs with a column that has a default",
         [&] { remakeTable(path, "vfs", withColumn("owner TEXT NOT NULL DEFAULT 'root'")); }, ""},
        {"a table of its own",
         [&] { runSql(path, "CREATE TABLE achievements (id TEXT NOT NULL PRIMARY KEY, got INTEGER NOT NULL)"); }, ""},
        {"a table missing (made at open)", [&] { runSql(path, "DROP TABLE forum_reply_prompts"); }, ""},
    };
    for (const Case& c : cases) {
        SaveDatabase::removeSaveFiles(path);
        makeSave(path, {{"current_day", "2"}}, false);
        c.change();
        ASSERT_EQ(checkOfCopy(path, "integrity_check"), "ok") << c.what;
        const std::string bytes = readBytes(path);
        ASSERT_FALSE(fs::exists(path + "-wal")) << c.what;

        SaveDatabase db;
        CaptureStderr();
        const bool opened = db.open(path);
        const std::string err = GetCapturedStderr();
        if (*c.problem) {
            EXPECT_FALSE(opened) << c.what;
            EXPECT_EQ(err, "[save] Failed to open " + path + ": " + c.problem + "\n") << c.what;
            EXPECT_TRUE(readBytes(path) == bytes) << c.what;
            for (const char* suffix : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(path + suffix)) << c.what << suffix;
            continue;
        }
        ASSERT_TRUE(opened) << c.what << ": " << err;
        CaptureStderr();
        EXPECT_TRUE(db.setGameState("current_day", "3")) << c.what;
        EXPECT_TRUE(db.setRegistry("Story", "flag", "1")) << c.what;
        EXPECT_TRUE(db.saveVfs({{"notes.txt", "file", "text", "", true}})) << c.what;
        EXPECT_TRUE(db.insertMail({"m1", "inbox", "a@b", "c@d", "Hi", "1999-11-08", "text", false, "", true, 0, 0}))
            << c.what;
        EXPECT_TRUE(db.insertForumReplyPrompt({0, "t1", "", "Reply?", "", "body", "1999-11-09", "", 0, 0})) << c.what;
        EXPECT_TRUE(db.checkpoint()) << c.what;
        EXPECT_EQ(GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(db.failedWrites(), 0) << c.what;
        db.close();
        EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'current_day'"),
                  std::vector<std::string>{"3"})
            << c.what;
        EXPECT_EQ(query(path, "SELECT protected FROM vfs"), std::vector<std::string>{"1"}) << c.what;
    }
}

// ---- failed writes -------------------------------------------------------------------------

TEST_F(SaveDatabaseTest, AStatementThatDoesNotPrepareIsOneLineForAReadAndAFailedWriteEachTime) {
    ASSERT_TRUE(changeSaveByHand(path, "DROP TABLE blog_articles"));
    SaveDatabase::BlogArticleRow row;
    row.id = "a1";
    row.site_id = "b1";
    std::vector<std::string> told;
    db.onWriteFailed = [&told](const std::string& reason) { told.push_back(reason); };
    CaptureStderr();
    EXPECT_TRUE(db.getBlogArticlesForSite("b1").empty());
    EXPECT_TRUE(db.getBlogArticlesForSite("b1").empty());
    EXPECT_EQ(GetCapturedStderr(), "[save] SQL error: no such table: blog_articles\n")
        << "one line for each read statement, not for each call";

    CaptureStderr();
    EXPECT_FALSE(db.insertBlogArticle(row));
    EXPECT_FALSE(db.insertBlogArticle(row));
    EXPECT_EQ(GetCapturedStderr(), "[save] Could not save: no such table: blog_articles\n"
                                   "[save] Could not save: no such table: blog_articles\n")
        << "every write that is lost is a failed save";
    EXPECT_EQ(db.failedWrites(), 2);
    EXPECT_EQ(told, std::vector<std::string>(2, "no such table: blog_articles"));
}

TEST_F(SaveDatabaseTest, AWriteTheTableRefusesIsAFailedSave) {
    // Whatever refuses it: here the save's own trigger, on every write of
    // game_state and registry.
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_state BEFORE INSERT ON game_state BEGIN SELECT RAISE(ABORT, 'kept'); END;"
                        "CREATE TRIGGER no_registry BEFORE INSERT ON registry BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    std::vector<std::string> told;
    db.onWriteFailed = [&told](const std::string& reason) { told.push_back(reason); };
    CaptureStderr();
    EXPECT_FALSE(db.setGameState("day", "2"));
    EXPECT_FALSE(db.setGameStates({{"clock_hour", "3"}, {"clock_minute", "4"}}));
    EXPECT_FALSE(db.setRegistry("Story", "flag", "1"));
    EXPECT_EQ(GetCapturedStderr(), "[save] Could not save: kept\n"
                                   "[save] Could not save: kept\n"
                                   "[save] Could not save: kept\n");
    EXPECT_EQ(db.failedWrites(), 3);
    EXPECT_EQ(told, std::vector<std::string>(3, "kept"));
}

// What a refused write would have written stays out of the save until the
// same write goes in; writes of other things, also of the same row or
// table, do not bring it in.
TEST_F(SaveDatabaseTest, ARefusedWriteStaysOutUntilTheSameWriteGoesIn) {
    SaveDatabase::MailRow mail{"m1", "inbox", "a@b", "c@d", "Hi", "1999-11-08", "text", false, "", true, 0, 0};
    ASSERT_TRUE(db.insertMail(mail));
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_read BEFORE UPDATE OF \"read\" ON mail_messages "
                        "BEGIN SELECT RAISE(ABORT, 'mail refused'); END;"
                        "CREATE TRIGGER no_flag BEFORE INSERT ON registry WHEN NEW.key = 'flag' "
                        "BEGIN SELECT RAISE(ABORT, 'flag refused'); END"));
    CaptureStderr();
    EXPECT_FALSE(db.markMailRead("m1"));
    EXPECT_FALSE(db.setRegistry("Story", "flag", "1"));
    EXPECT_FALSE(db.markMailRead("m1"));
    GetCapturedStderr();
    const std::string both = "the mail (mail refused), the settings and story flags (flag refused)";
    EXPECT_EQ(db.unsaved(), both);

    EXPECT_TRUE(db.markMailDelivered("m1"));
    EXPECT_TRUE(db.moveMail("m1", "trash"));
    EXPECT_TRUE(db.setRegistry("Story", "other", "1"));
    EXPECT_TRUE(db.setRegistry("Flags", "flag2", "1"));
    EXPECT_TRUE(db.checkpoint());
    EXPECT_EQ(db.unsaved(), both);

    ASSERT_TRUE(db.exec("DROP TRIGGER no_read"));
    EXPECT_TRUE(db.markMailRead("m1"));
    EXPECT_EQ(db.unsaved(), "the settings and story flags (flag refused)");
    ASSERT_TRUE(db.exec("DROP TRIGGER no_flag"));
    EXPECT_TRUE(db.setRegistry("Story", "flag", "2"));
    EXPECT_EQ(db.unsaved(), "");

    // A save opened again starts with nothing out.
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_state BEFORE INSERT ON game_state BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    CaptureStderr();
    EXPECT_FALSE(db.setGameStates({{"clock_hour", "3"}, {"clock_minute", "4"}}));
    GetCapturedStderr();
    EXPECT_EQ(db.unsaved(), "the game's progress (kept)");
    db.close();
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    GetCapturedStderr();
    EXPECT_EQ(db.unsaved(), "");
}

// A refused write is played on: reads give its latest value and a refused
// release or delivery counts as made; the next write writes the latest
// of each, and a change of a row whose own insert is still out goes in
// after that insert.
TEST_F(SaveDatabaseTest, ARefusedWriteIsPlayedOnAndWrittenAgainAtItsLatestValue) {
    SaveDatabase::ForumThreadRow thread;
    thread.id = "t1";
    thread.board_id = "b1";
    ASSERT_TRUE(db.insertForumThread(thread));
    SaveDatabase::MailRow waiting{"m1", "inbox", "a@b", "c@d", "Hi", "1999-11-08", "text", false, "", false, 0, 0};
    ASSERT_TRUE(db.insertMail(waiting));
    const char* const refusals[] = {"INSERT ON registry", "INSERT ON game_state", "UPDATE ON forum_threads",
                                    "UPDATE ON mail_messages", "INSERT ON mail_messages"};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_" + std::to_string(i) + " BEFORE " + refusals[i] +
                            " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CaptureStderr();
    EXPECT_FALSE(db.setRegistry("Story", "flag", "1"));
    EXPECT_FALSE(db.setRegistry("Story", "flag", "2"));
    EXPECT_FALSE(db.setGameStates({{"clock_hour", "3"}, {"clock_minute", "4"}}));
    EXPECT_FALSE(db.markForumThreadPosted("t1"));
    EXPECT_FALSE(db.markMailDelivered("m1"));
    SaveDatabase::MailRow sent{"m2", "sent", "c@d", "a@b", "Re: Hi", "1999-11-08", "reply", false, "", true, 0, 0};
    EXPECT_FALSE(db.insertMail(sent));
    // Behind the mail's own insert, without a write of their own.
    EXPECT_FALSE(db.markMailRead("m2"));
    EXPECT_FALSE(db.moveMail("m2", "trash"));
    EXPECT_EQ(lineCount(GetCapturedStderr()), 6);

    EXPECT_EQ(db.getRegistry("Story", "flag", ""), "2");
    EXPECT_EQ(db.getGameState("clock_minute", ""), "4");
    EXPECT_TRUE(db.getPendingForumThreads(1).empty());
    ASSERT_EQ(db.getForumThreadsForBoard("b1").size(), 1u);
    EXPECT_EQ(db.getPostedForumThreadIds(), std::vector<std::string>{"t1"});
    EXPECT_TRUE(db.getPendingMail(1).empty());
    ASSERT_EQ(db.getDeliveredMail().size(), 1u);
    EXPECT_EQ(db.getDeliveredMail()[0].id, "m1");

    // Refused again: still out, and still played on.
    CaptureStderr();
    EXPECT_FALSE(nextWrite(db));
    GetCapturedStderr();
    EXPECT_EQ(db.unsaved(), "the settings and story flags (refused), the game's progress (refused), "
                            "the forums (refused), the mail (refused)");
    EXPECT_EQ(db.getRegistry("Story", "flag", ""), "2");

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(db.exec("DROP TRIGGER no_" + std::to_string(i)));
    EXPECT_TRUE(nextWrite(db));
    EXPECT_EQ(db.unsaved(), "");
    db.close();
    EXPECT_EQ(query(path, "SELECT value FROM registry WHERE key = 'flag'"), std::vector<std::string>{"2"});
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key LIKE 'clock_%' ORDER BY key"),
              (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(query(path, "SELECT posted FROM forum_threads"), std::vector<std::string>{"1"});
    EXPECT_EQ(query(path, "SELECT id || ' ' || folder_id || ' ' || read || ' ' || delivered FROM mail_messages "
                          "ORDER BY id"),
              (std::vector<std::string>{"m1 inbox 0 1", "m2 trash 1 1"}));
}

// Writes that go together go into the save in one commit, or none of them
// does: the disk's refusal leaves the save as it was (also to another
// connection, as a kill would), is one line, and holds every write of it
// out, played on until they go in, whole, with the next commit.
TEST_F(SaveOnASmallDisk, WritesThatGoTogetherGoInWholeOrAreHeldInTheirOrder) {
    ASSERT_TRUE(db.checkpoint());
    disk.fill();
    SaveDatabase::MailRow mail{"m1", "inbox", "a@b", "c@d", "Hi", "1999-11-08", "text", false, "", true, 0, 0};
    db.beginTogether();
    EXPECT_TRUE(db.setRegistry("Story", "a", "1"));
    EXPECT_TRUE(db.insertMail(mail));
    EXPECT_TRUE(db.markMailRead("m1"));
    db.setGameState("clock_minute", "5");
    CaptureStderr();
    EXPECT_FALSE(db.endTogether());
    EXPECT_EQ(lineCount(GetCapturedStderr()), 1);
    EXPECT_TRUE(query(path, "SELECT value FROM registry WHERE section = 'Story'").empty());
    EXPECT_TRUE(query(path, "SELECT id FROM mail_messages").empty());
    EXPECT_TRUE(query(path, "SELECT value FROM game_state WHERE key = 'clock_minute'").empty());
    EXPECT_EQ(db.getRegistry("Story", "a", ""), "1");
    EXPECT_EQ(db.getGameState("clock_minute", ""), "5");
    const std::string full = sqlite3_errstr(SQLITE_FULL);
    EXPECT_EQ(db.unsaved(), "the settings and story flags (" + full + "), the mail (" + full +
                                "), the game's progress (" + full + ")");

    // Refused again with the next writes: they stay out too, one line.
    CaptureStderr();
    db.beginTogether();
    db.setGameState("clock_minute", "6");
    EXPECT_FALSE(db.endTogether());
    EXPECT_EQ(lineCount(GetCapturedStderr()), 1);
    EXPECT_TRUE(query(path, "SELECT value FROM game_state WHERE key = 'clock_minute'").empty());

    disk.unfill();
    db.beginTogether();
    EXPECT_TRUE(db.setGameState("clock_minute", "7"));
    EXPECT_TRUE(db.endTogether());
    EXPECT_TRUE(db.allSaved());
    EXPECT_EQ(query(path, "SELECT key || '=' || value FROM registry WHERE section = 'Story'"),
              std::vector<std::string>{"a=1"});
    EXPECT_EQ(query(path, "SELECT id || ' read=' || read FROM mail_messages"), std::vector<std::string>{"m1 read=1"});
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'clock_minute'"), std::vector<std::string>{"7"});
    db.close();
}

// A write that a table refuses (no retry passes that) is said once and
// held, played on and written again with every later commit, silently; it
// keeps nothing else out of the save.
TEST_F(SaveDatabaseTest, AWriteATableRefusesKeepsNothingElseOut) {
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_flag BEFORE INSERT ON registry WHEN NEW.key = 'refused' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    db.beginTogether();
    EXPECT_TRUE(db.setRegistry("Story", "a", "1"));
    CaptureStderr();
    EXPECT_FALSE(db.setRegistry("Story", "refused", "during"));
    EXPECT_EQ(GetCapturedStderr(), "[save] Could not save: refused\n");
    EXPECT_TRUE(db.setGameState("clock_minute", "5"));
    EXPECT_FALSE(db.endTogether()) << "not all of it went in";
    EXPECT_EQ(query(path, "SELECT key || '=' || value FROM registry WHERE section = 'Story'"),
              std::vector<std::string>{"a=1"});
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'clock_minute'"), std::vector<std::string>{"5"});
    EXPECT_EQ(db.getRegistry("Story", "refused", ""), "during");
    EXPECT_EQ(db.unsaved(), "the settings and story flags (refused)");

    CaptureStderr();
    EXPECT_TRUE(db.setGameState("clock_minute", "6"));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(query(path, "SELECT value FROM game_state WHERE key = 'clock_minute'"), std::vector<std::string>{"6"});
    EXPECT_FALSE(db.allSaved());

    ASSERT_TRUE(db.exec("DROP TRIGGER no_flag"));
    EXPECT_TRUE(nextWrite(db));
    EXPECT_EQ(query(path, "SELECT key || '=' || value FROM registry WHERE section = 'Story' ORDER BY key"),
              (std::vector<std::string>{"a=1", "refused=during"}));
}

// A refused delete of a mail is ended by a later write of the same mail:
// the next save does not delete the newer row.
TEST_F(SaveDatabaseTest, AHeldDeleteOfAMailIsEndedByALaterWriteOfIt) {
    SaveDatabase::MailRow mail{"m1", "inbox", "a@b", "c@d", "Old", "1999-11-08", "text", false, "", true, 0, 0};
    ASSERT_TRUE(db.insertMail(mail));
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_delete BEFORE DELETE ON mail_messages "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CaptureStderr();
    EXPECT_FALSE(db.deleteMail("m1"));
    GetCapturedStderr();
    ASSERT_TRUE(db.exec("DROP TRIGGER no_delete"));
    mail.subject = "New";
    ASSERT_TRUE(db.insertMail(mail));
    EXPECT_TRUE(nextWrite(db));
    EXPECT_EQ(query(path, "SELECT subject FROM mail_messages WHERE id = 'm1'"), std::vector<std::string>{"New"});
}

// An entry whose row is gone (a deleted mail, an emptied folder) leaves
// what is out of the save.
TEST_F(SaveDatabaseTest, AMailThatIsGoneIsNoLongerOutOfTheSave) {
    const struct {
        const char* what;
        std::function<bool(SaveDatabase&)> remove;
    } cases[] = {
        {"deleted", [](SaveDatabase& d) { return d.deleteMail("m1"); }},
        {"its folder emptied", [](SaveDatabase& d) { return d.clearMailFolder("inbox"); }},
    };
    for (const auto& c : cases) {
        SaveDatabase::MailRow mail{"m1", "inbox", "a@b", "c@d", "Hi", "1999-11-08", "text", false, "", true, 0, 0};
        ASSERT_TRUE(db.insertMail(mail)) << c.what;
        ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_read BEFORE UPDATE OF \"read\" ON mail_messages "
                            "BEGIN SELECT RAISE(ABORT, 'mail refused'); END"));
        CaptureStderr();
        EXPECT_FALSE(db.markMailRead("m1")) << c.what;
        GetCapturedStderr();
        EXPECT_EQ(db.unsaved(), "the mail (mail refused)") << c.what;
        EXPECT_TRUE(c.remove(db)) << c.what;
        EXPECT_EQ(db.unsaved(), "") << c.what;
        EXPECT_TRUE(nextWrite(db)) << c.what;
        ASSERT_TRUE(db.exec("DROP TRIGGER no_read"));
    }
}

// A folder emptied while writes into it are held out of the save empties
// what the folder held in the game at that moment: a mail moved there and
// one filed there go with it, a mail filed there after it stays. Meanwhile
// the game reads the game as it will go in, a forum reply among it, also
// with more held than SQLite keeps in its page cache (the view then needs
// no room on the disk either).
TEST(SaveOnAFullDisk, ReadsWhileHeldAndAHeldFolderClearHoldHoweverMuchIsHeld) {
    const auto mail = [](const char* id, const char* folder) {
        return SaveDatabase::MailRow{id, folder, "a@b", "c@d", id, "1999-11-08", "text", false, "", true, 0, 0};
    };
    for (const int heldKeys : {0, 30}) {
        SCOPED_TRACE(heldKeys);
        TempFolder dir;
        FullDisk disk{dir.file("disk"), 16 << 20};
        GTEST_SKIP_WITHOUT_FULL_DISK(disk);
        const std::string path = disk.folder() + "/save_0.db";
        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(path));
        GetCapturedStderr();
        ASSERT_TRUE(db.insertForumThread({"t", "b", "A thread", "someone", "1999-11-08 21:00", false, "", 0, 0, true}));
        ASSERT_TRUE(db.insertMail(mail("m1", "inbox")));
        ASSERT_TRUE(db.insertMail(mail("t1", "trash")));
        ASSERT_TRUE(db.checkpoint());
        disk.fill();
        CaptureStderr();
        // 100 KB a key: 30 of them are more than the page cache's 2 MB.
        for (int i = 0; i < heldKeys; ++i)
            EXPECT_FALSE(db.setRegistry("Files", "k" + std::to_string(i), std::string(100000, 'r')));
        SaveDatabase::ForumPostRow reply;
        reply.thread_id = "t";
        reply.author = "deskbird";
        reply.posted_at = "1999-11-08 23:00";
        reply.body = "mine";
        reply.posted = true;
        EXPECT_FALSE(db.insertForumPost(reply));
        EXPECT_FALSE(db.moveMail("m1", "trash"));
        EXPECT_FALSE(db.insertMail(mail("n1", "trash")));
        EXPECT_FALSE(db.clearMailFolder("trash"));
        EXPECT_FALSE(db.insertMail(mail("n2", "trash")));
        GetCapturedStderr();
        const auto delivered = [&db] {
            std::vector<std::string> ids;
            for (const SaveDatabase::MailRow& row : db.getDeliveredMail()) ids.push_back(row.folder_id + "/" + row.id);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        EXPECT_EQ(delivered(), std::vector<std::string>{"trash/n2"});
        EXPECT_EQ(db.getForumPostsForThread("t").size(), 1u);
        if (heldKeys > 0) EXPECT_EQ(db.getRegistry("Files", "k0", ""), std::string(100000, 'r'));
        EXPECT_FALSE(db.allSaved());

        disk.unfill();
        EXPECT_TRUE(nextWrite(db));
        EXPECT_EQ(query(path, "SELECT folder_id || '/' || id FROM mail_messages ORDER BY id"),
                  std::vector<std::string>{"trash/n2"});
        EXPECT_EQ(query(path, "SELECT body FROM forum_posts"), std::vector<std::string>{"mine"});
        EXPECT_EQ(query(path, "SELECT COUNT(*) FROM registry WHERE section = 'Files'"),
                  std::vector<std::string>{std::to_string(heldKeys)});
        EXPECT_EQ(delivered(), std::vector<std::string>{"trash/n2"});
    }
}

// A move that a trigger refuses is played on: a folder emptied after it
// takes the moved mail with it, and so does the save once the trigger is
// gone.
TEST_F(SaveDatabaseTest, AFolderEmptiedAfterARefusedMoveTakesTheMovedMail) {
    for (const char* id : {"m1", "t1"})
        ASSERT_TRUE(db.insertMail({id, id[0] == 'm' ? "inbox" : "trash", "a@b", "c@d", id, "1999-11-08", "text", false,
                                   "", true, 0, 0}));
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_move BEFORE UPDATE OF folder_id ON mail_messages "
                        "BEGIN SELECT RAISE(ABORT, 'move refused'); END"));
    CaptureStderr();
    EXPECT_FALSE(db.moveMail("m1", "trash"));
    db.clearMailFolder("trash");
    GetCapturedStderr();
    EXPECT_TRUE(db.getDeliveredMail().empty());
    ASSERT_TRUE(db.exec("DROP TRIGGER no_move"));
    EXPECT_TRUE(nextWrite(db));
    EXPECT_EQ(query(path, "SELECT folder_id || '/' || id FROM mail_messages"), std::vector<std::string>{});
}

// On a disk that stays full, writing again what is out of the save is one
// commit: one line, however much is out.
TEST_F(SaveOnASmallDisk, WritingAgainOnAFullDiskIsOneLine) {
    disk.fill();
    CaptureStderr();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(db.setRegistry("S", "k" + std::to_string(i), std::string(20000, 'r')));
    GetCapturedStderr();
    CaptureStderr();
    EXPECT_FALSE(nextWrite(db));
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err, "[save] Could not save: database or disk is full\n");
    EXPECT_EQ(db.getRegistry("S", "k4", ""), std::string(20000, 'r'));

    disk.unfill();
    EXPECT_TRUE(nextWrite(db));
    db.close();
    EXPECT_EQ(query(path, "SELECT COUNT(*) FROM registry WHERE length(value) = 20000"),
              std::vector<std::string>{"5"});
}

TEST_F(SaveOnASmallDisk, WritesOnAFullDiskSaySoAndTheSaveStaysSound) {
    std::vector<std::string> told;
    db.onWriteFailed = [&told](const std::string& reason) { told.push_back(reason); };
    CaptureStderr();
    ASSERT_TRUE(db.setGameState("day", "1"));
    ASSERT_TRUE(db.checkpoint());
    GetCapturedStderr();
    disk.fill();

    SaveDatabase::BlogArticleRow article;
    article.id = "a1";
    article.body = std::string(20000, 'b');
    CaptureStderr();
    EXPECT_FALSE(db.setGameState("day", std::string(20000, '2')));
    EXPECT_FALSE(db.insertBlogArticle(article));
    EXPECT_FALSE(db.saveVfs({{"big", "file", std::string(20000, 'v'), "", false}}));
    EXPECT_FALSE(db.exec("INSERT INTO registry VALUES ('S', 'k', '" + std::string(20000, 'r') + "')"));
    std::string err = GetCapturedStderr();
    EXPECT_EQ(lineCount(err), 4) << err;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("[save] Could not save: ", 0), 0u) << err;
    EXPECT_EQ(db.failedWrites(), 4);
    ASSERT_EQ(told.size(), 4u);
    EXPECT_FALSE(told[0].empty());

    // Room again: the next write brings in what was held, in its order and
    // whole; the tree refused on its own was taken back by the file system
    // and is not.
    disk.unfill();
    CaptureStderr();
    EXPECT_TRUE(db.setGameState("day", "3"));
    db.close();
    ASSERT_TRUE(db.open(path));
    GetCapturedStderr();
    EXPECT_EQ(db.getGameState("day", ""), "3");
    EXPECT_TRUE(db.blogArticleExists("a1"));
    EXPECT_TRUE(db.loadVfs().empty());
    EXPECT_EQ(db.getRegistry("S", "k", "none"), std::string(20000, 'r'));
    db.close();
}

// What the story does in a night goes back to the night's start: the
// registry's story sections, the gates' read marks, the mail, forum and blog
// rows; the rest of the save (settings, progress) stays. Rows that came
// later go, rows that went come back, and a column of the save's own keeps
// its value.
TEST_F(SaveDatabaseTest, TheNightsStartIsPutBackAsItWasKept) {
    // The story's part of the save, and the rest.
    auto dump = [this] {
        std::vector<std::string> rows = query(
            path, "SELECT section || '/' || key || '=' || value FROM registry UNION ALL "
                  "SELECT key || '=' || value FROM game_state WHERE key != 'night_start_day' UNION ALL "
                  "SELECT id || ' ' || folder_id || ' read=' || read || ' delivered=' || delivered || ' ' || "
                  "ifnull(note, '-') FROM mail_messages UNION ALL "
                  "SELECT 'post ' || id || ' ' || author || ' posted=' || posted FROM forum_posts UNION ALL "
                  "SELECT 'thread ' || id || ' posted=' || posted FROM forum_threads UNION ALL "
                  "SELECT 'article ' || id || ' posted=' || posted FROM blog_articles ORDER BY 1");
        return rows;
    };
    ASSERT_TRUE(changeSaveByHand(path, "ALTER TABLE mail_messages ADD COLUMN note TEXT"));
    EXPECT_EQ(db.nightStartDay(), 0);
    EXPECT_FALSE(db.restoreNightStart());
    for (const char* section : {"PlayerActions", "Story", "Forum", "Desktop"})
        ASSERT_TRUE(db.setRegistry(section, "k", "start"));
    ASSERT_TRUE(db.setGameStates({{"email_read_at:m1", "5"}, {"thread_read:t1", "1"}, {"clock_hour", "22"}}));
    SaveDatabase::MailRow m1, m2;
    m1.id = "m1";
    m1.folder_id = "inbox";
    m1.delivered = true;
    m2.id = "m2";
    m2.folder_id = "inbox";
    ASSERT_TRUE(db.insertMail(m1) && db.insertMail(m2));
    SaveDatabase::ForumThreadRow thread;
    thread.id = "t1";
    SaveDatabase::ForumPostRow post;
    post.thread_id = "t1";
    post.author = "a";
    SaveDatabase::BlogArticleRow article;
    article.id = "b1";
    ASSERT_TRUE(db.insertForumThread(thread) && db.insertForumPost(post) && db.insertBlogArticle(article));
    ASSERT_TRUE(db.keepNightStart(2));
    EXPECT_EQ(db.nightStartDay(), 2);
    const std::vector<std::string> start = dump();

    // The night goes on: everything changes.
    for (const char* section : {"PlayerActions", "Story", "Forum", "Desktop"}) {
        ASSERT_TRUE(db.setRegistry(section, "k", "later"));
        ASSERT_TRUE(db.setRegistry(section, "new", "later"));
    }
    ASSERT_TRUE(db.setGameStates({{"email_read_at:m2", "9"}, {"thread_read:t1", ""}, {"browsed_last:h", "8"},
                                  {"clock_hour", "23"}}));
    ASSERT_TRUE(db.exec("UPDATE mail_messages SET note = 'own' WHERE id = 'm2'"));
    ASSERT_TRUE(db.markMailDelivered("m2") && db.markMailRead("m2") && db.deleteMail("m1"));
    m1.id = "m3";
    ASSERT_TRUE(db.insertMail(m1));
    ASSERT_TRUE(db.markForumPostPosted(1) && db.markForumThreadPosted("t1") && db.markBlogArticlePosted("b1"));
    post.author = "b";
    ASSERT_TRUE(db.insertForumPost(post));

    CaptureStderr();
    ASSERT_TRUE(db.restoreNightStart());
    EXPECT_EQ(GetCapturedStderr(), "");
    std::vector<std::string> expected = start;
    // The settings and the progress stay as they are now, and so does the
    // save's own column.
    for (const char* stays : {"Desktop/k=later", "Desktop/new=later", "clock_hour=23"})
        expected.push_back(stays);
    expected.erase(std::remove(expected.begin(), expected.end(), "Desktop/k=start"), expected.end());
    expected.erase(std::remove(expected.begin(), expected.end(), "clock_hour=22"), expected.end());
    std::replace(expected.begin(), expected.end(), std::string("m2 inbox read=0 delivered=0 -"),
                 std::string("m2 inbox read=0 delivered=0 own"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dump(), expected);
    // The copy stays for a start again, and a later night's replaces it.
    EXPECT_EQ(db.nightStartDay(), 2);
    ASSERT_TRUE(db.setRegistry("Story", "k", "night 3"));
    ASSERT_TRUE(db.keepNightStart(3));
    ASSERT_TRUE(db.setRegistry("Story", "k", "later"));
    ASSERT_TRUE(db.restoreNightStart());
    EXPECT_EQ(db.nightStartDay(), 3);
    EXPECT_EQ(db.getRegistry("Story", "k", ""), "night 3");
}

// What the abandoned try could not write goes back with the rest: it is
// neither read nor written again after the restore. A refused setting of
// the player's own goes in with it.
TEST_F(SaveDatabaseTest, TheNightsStartTakesBackWhatItsTryCouldNotWrite) {
    SaveDatabase::MailRow mail{"m1", "inbox", "a@b", "c@d", "Hi", "1999-11-08", "text", false, "", true, 0, 0};
    ASSERT_TRUE(db.insertMail(mail));
    ASSERT_TRUE(db.setRegistry("Story", "cam3_lost", ""));
    ASSERT_TRUE(db.keepNightStart(1));
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_read BEFORE UPDATE OF \"read\" ON mail_messages "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                        "CREATE TRIGGER no_set BEFORE INSERT ON registry BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CaptureStderr();
    EXPECT_FALSE(db.markMailRead("m1"));
    EXPECT_FALSE(db.setRegistry("Story", "cam3_lost", "23:03"));
    EXPECT_FALSE(db.setRegistry("Desktop", "BgColor", "5"));
    GetCapturedStderr();
    ASSERT_EQ(db.getRegistry("Story", "cam3_lost", ""), "23:03");
    ASSERT_TRUE(db.exec("DROP TRIGGER no_read; DROP TRIGGER no_set"));

    // The setting goes in first, in the same commit as what is put back.
    ASSERT_TRUE(db.restoreNightStart());
    EXPECT_EQ(db.getRegistry("Story", "cam3_lost", "?"), "");
    EXPECT_EQ(db.getRegistry("Desktop", "BgColor", ""), "5");
    EXPECT_EQ(db.unsaved(), "");
    EXPECT_TRUE(nextWrite(db));
    EXPECT_EQ(db.getRegistry("Story", "cam3_lost", "?"), "");
    ASSERT_EQ(db.getDeliveredMail().size(), 1u);
    EXPECT_FALSE(db.getDeliveredMail()[0].read);
    EXPECT_TRUE(db.allSaved());
}

// Kept and put back in one transaction each: on a disk that refuses them,
// the last whole copy and the save stay as they were.
TEST_F(SaveOnASmallDisk, TheNightsStartOnAFullDiskLeavesTheLastWholeState) {
    CaptureStderr();
    ASSERT_TRUE(db.setRegistry("Story", "k", "night 1"));
    ASSERT_TRUE(db.keepNightStart(1));
    // The night goes on; then the disk fills.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(db.setRegistry("Story", "k" + std::to_string(i), std::string(20000, 'x')));
    ASSERT_TRUE(db.setRegistry("Story", "k", "night 2"));
    ASSERT_TRUE(db.checkpoint());
    GetCapturedStderr();
    disk.fill();

    CaptureStderr();
    EXPECT_FALSE(db.keepNightStart(2));
    EXPECT_FALSE(db.restoreNightStart());
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(lineCount(err), 2) << err;
    disk.unfill();
    db.close();
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    GetCapturedStderr();
    EXPECT_EQ(db.nightStartDay(), 1);
    EXPECT_EQ(db.getRegistry("Story", "k", ""), "night 2");
    EXPECT_EQ(db.getRegistry("Story", "k4", "").size(), 20000u);
    ASSERT_TRUE(db.restoreNightStart());
    EXPECT_EQ(db.getRegistry("Story", "k", ""), "night 1");
    EXPECT_EQ(db.getRegistry("Story", "k4", "gone"), "gone");
    db.close();
}

TEST(SaveDatabaseWrites, ANewSaveOnAFullDiskIsNotMade) {
    TempFolder dir;
    FullDisk disk(dir.file("disk"), 64 << 10);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    const std::string path = disk.folder() + "/save_0.db";
    SaveDatabase db;
    CaptureStderr();
    EXPECT_FALSE(db.openNew(path));
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("[save] Could not save: "), std::string::npos) << err;
    EXPECT_NE(err.find("[save] The new save could not be written; it was removed: " + path + "\n"), std::string::npos)
        << err;
    EXPECT_FALSE(db.isOpen());
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(path + suffix)) << suffix;
}

TEST_F(SaveDatabaseTest, AReadOnlySaveIsSaidOnceAndWritesNothing) {
    db.setGameState("day", "4");
    db.close();
    ReadOnlyFile readOnly(path);
    int told = 0;
    db.onWriteFailed = [&told](const std::string&) { ++told; };
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    EXPECT_TRUE(db.readOnly());
    EXPECT_EQ(db.getGameState("day", ""), "4");
    EXPECT_FALSE(db.setGameState("day", "5"));
    EXPECT_FALSE(db.checkpoint());
    db.close();
    EXPECT_EQ(GetCapturedStderr(), "[save] The save is read-only; nothing will be saved: " + path +
                                       "\n[save] Opened " + path + "\n");
    EXPECT_EQ(told, 0);
}

// ---- one running copy to a save ----------------------------------------------------------------

namespace {

// Another running copy of the game in a process of its own: it opens the
// save, plays on (its last write only in the log) and waits, as a paused game
// does, until it is killed (at the latest when this object goes).
class RunningCopy {
public:
    explicit RunningCopy(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            std::freopen("/dev/null", "w", stderr);
            SaveDatabase db;
            if (!db.open(path) || !db.setGameState("who", "first") || !db.checkpoint() ||
                !db.setGameState("day", "2"))
                _exit(2);
            const char go = 'r';
            if (write(ready[1], &go, 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char go = 0;
        playing_ = pid_ > 0 && read(ready[0], &go, 1) == 1;
        close(ready[0]);
    }
    ~RunningCopy() { kill(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    bool playing() const { return playing_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = -1;
    bool playing_ = false;
};

// A second copy can neither continue the save at `path` nor start a new
// game over it, and changes nothing of it.
void expectKeptOff(const std::string& path, const std::string& what) {
    const std::string bytes = readBytes(path);
    const std::string log = readBytes(path + "-wal");
    struct Case {
        const char* what;
        std::function<bool(SaveDatabase&)> open;
    } cases[] = {
        {"Continue", [&](SaveDatabase& db) { return db.open(path); }},
        {"New Game", [&](SaveDatabase& db) { return db.openNew(path); }},
    };
    for (const Case& c : cases) {
        SaveDatabase second;
        CaptureStderr();
        EXPECT_FALSE(c.open(second)) << what << ", " << c.what;
        EXPECT_EQ(GetCapturedStderr(), "[save] Failed to open " + path +
                                           ": the save is in use by another running copy of the game\n")
            << what << ", " << c.what;
        EXPECT_TRUE(second.heldByAnotherCopy()) << what << ", " << c.what;
        EXPECT_FALSE(second.isOpen()) << what << ", " << c.what;
        EXPECT_TRUE(readBytes(path) == bytes) << what << ", " << c.what;
        EXPECT_TRUE(readBytes(path + "-wal") == log) << what << ", " << c.what;
    }
}

}  // namespace

TEST(SaveDatabaseLock, ASaveHeldByARunningCopyIsNotOpenedByAnotherAndAKilledCopyLeavesNoLock) {
    TempFolder dir;
    const std::string path = dir.file("save_0.db");
    RunningCopy firstCopy(path);
    ASSERT_TRUE(firstCopy.playing());
    ASSERT_GT(readBytes(path + "-wal").size(), 32u);
    expectKeptOff(path, "lock file");

    // Killed, the first copy holds nothing: the save opens, its log with it.
    firstCopy.kill();
    SaveDatabase db;
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    GetCapturedStderr();
    EXPECT_FALSE(db.heldByAnotherCopy());
    EXPECT_EQ(db.getGameState("who", ""), "first");
    EXPECT_EQ(db.getGameState("day", ""), "2");

    // Two holders in one process are two copies as well; closing lets go.
    SaveDatabase other;
    CaptureStderr();
    EXPECT_FALSE(other.open(path));
    GetCapturedStderr();
    EXPECT_TRUE(other.heldByAnotherCopy());
    db.close();
    CaptureStderr();
    EXPECT_TRUE(other.open(path));
    GetCapturedStderr();
    EXPECT_FALSE(other.heldByAnotherCopy());
}

TEST(SaveDatabaseLock, WhereNoLockFileCanBeMadeTheSaveFileItselfIsLocked) {
    struct Case {
        const char* what;
        // Makes the save's folder so that no lock file can be made there;
        // what it returns undoes it. `unmet` says why it could not be made
        // so here.
        std::function<std::shared_ptr<void>(const std::string& folder, const std::string& path, std::string& unmet)>
            spoil;
    } cases[] = {
        {"a dangling link in the lock file's place",
         [](const std::string&, const std::string& path, std::string&) {
             EXPECT_EQ(symlink("no-such-file", SaveLock::lockPath(path).c_str()), 0);
             return std::shared_ptr<void>();
         }},
        {"a saves folder that cannot be written while the save can",
         [](const std::string& folder, const std::string& path, std::string& unmet) {
             // The save at rest with its log and index made, as SQLite needs
             // them in a folder it cannot write.
             writeFile(path + "-wal", "");
             writeFile(path + "-shm", "");
             auto readOnly =
                 std::make_shared<ReadOnlyFolder>(folder, std::vector<std::string>{path, path + "-wal", path + "-shm"});
             // Without the right to mount, only the folder's mode keeps it
             // from being written, and that does not stop root.
             if (std::ofstream(folder + "/probe")) {
                 fs::remove(folder + "/probe");
                 unmet = "the saves folder can still be written (no read-only mount here, and its mode does not "
                         "stop root)";
             }
             EXPECT_TRUE(std::ofstream(path, std::ios::app)) << "the save cannot be written";
             return std::shared_ptr<void>(readOnly);
         }},
    };
    std::string skipped;
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string folder = dir.file("saves");
        const std::string path = folder + "/save_0.db";
        fs::create_directories(folder);
        {
            SaveDatabase made;
            CaptureStderr();
            ASSERT_TRUE(made.open(path)) << c.what;
            GetCapturedStderr();
        }
        fs::remove(SaveLock::lockPath(path));
        std::string unmet;
        const std::shared_ptr<void> spoiled = c.spoil(folder, path, unmet);
        if (!unmet.empty()) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.what + ": " + unmet;
            continue;
        }
        ASSERT_FALSE(fs::exists(SaveLock::lockPath(path))) << c.what;

        RunningCopy firstCopy(path);
        ASSERT_TRUE(firstCopy.playing()) << c.what;
        expectKeptOff(path, c.what);
        firstCopy.kill();
        SaveDatabase db;
        CaptureStderr();
        ASSERT_TRUE(db.open(path)) << c.what;
        GetCapturedStderr();
        EXPECT_EQ(db.getGameState("day", ""), "2") << c.what;
        // A holder in this same process is another copy too.
        SaveDatabase other;
        CaptureStderr();
        EXPECT_FALSE(other.open(path)) << c.what;
        GetCapturedStderr();
        EXPECT_TRUE(other.heldByAnotherCopy()) << c.what;
        EXPECT_EQ(db.getGameState("day", ""), "2") << c.what;
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(SaveDatabaseLock, ANewGameWithoutALockFileLocksItsNewFile) {
    TempFolder dir;
    const std::string path = dir.file("save_0.db");
    ASSERT_EQ(symlink("no-such-file", SaveLock::lockPath(path).c_str()), 0);
    SaveDatabase db;
    CaptureStderr();
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.setGameState("day", "3"));
    ASSERT_TRUE(db.openNew(path));
    GetCapturedStderr();
    ASSERT_TRUE(db.setGameState("day", "1"));
    // Another copy tries the new save and says whether it was kept off.
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        std::freopen("/dev/null", "w", stderr);
        SaveDatabase other;
        _exit(!other.open(path) && other.heldByAnotherCopy() ? 0 : 1);
    }
    int status = 0;
    waitpid(second, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(db.getGameState("day", ""), "1");
}
