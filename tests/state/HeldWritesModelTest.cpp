#include "state/SaveDatabase.h"
#include "state/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/DiskFaults.h"
#include "support/TempFolder.h"

// Random runs of the game's own writes on a disk that fills and empties at
// random points, against a model of what the game has. Whatever the disk
// refuses, the save, as a kill or a close leaves it, must hold the game as it
// was at one moment of the run, never older than a moment an earlier look
// found; once the disk has room and one more save goes in, the game as it is.
// Meanwhile the game, read back through the save, is the game as it will go
// in, and the save says it is all saved only when it is. Among the writes
// are a script's SQL texts (one that works, one that fails part-way, one
// that may end the transaction) and a key that a trigger of the save
// refuses: played on, and never in the save while the trigger is there.

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct Mail {
    std::string subject;
    std::string folder = "inbox";
    bool read = false;
    bool delivered = false;
};

// The key a trigger of the save refuses, while it is there.
const char* const kRefusedKey = "Story/odd";

// What the game has: the tables it writes, and the night's copy of the
// story's part of them.
struct Game {
    std::map<std::string, std::string> registry;  // "section/key"
    std::map<std::string, std::string> gameState;
    std::map<std::string, Mail> mail;
    std::vector<std::string> posts;  // the bodies of the player's posts, in the order made
    std::vector<SaveDatabase::VfsRow> tree;
    std::map<std::string, std::string> copyRegistry;
    std::map<std::string, std::string> copyGameState;
    std::map<std::string, Mail> copyMail;
    std::vector<std::string> copyPosts;
    bool refusing = true;  // the trigger refuses kRefusedKey

    // The story's part, as the night's copy takes it.
    void keepNightStart(int day) {
        copyRegistry.clear();
        for (const auto& [key, value] : registry)
            for (const char* section : {"PlayerActions/", "Story/", "Forum/"})
                if (key.rfind(section, 0) == 0 && !(refusing && key == kRefusedKey)) copyRegistry[key] = value;
        copyGameState.clear();
        for (const auto& [key, value] : gameState)
            for (const char* prefix : {"email_read_at:", "thread_read:", "thread_read_at:", "thread_seen:",
                                       "browsed_last:"})
                if (key.rfind(prefix, 0) == 0) copyGameState[key] = value;
        copyMail = mail;
        copyPosts = posts;
        gameState["night_start_day"] = std::to_string(day);
    }

    // One line a row, sorted: as readSave() gives a save. The refused key
    // is never in the save while the trigger is there.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const auto mailLine = [](const char* table, const std::string& id, const Mail& m) {
            return std::string(table) + " " + id + " " + m.subject + " " + m.folder + " read=" + (m.read ? "1" : "0") +
                   " delivered=" + (m.delivered ? "1" : "0");
        };
        for (const auto& [key, value] : registry)
            if (!(refusing && key == kRefusedKey)) out.push_back("registry " + key + "=" + value);
        for (const auto& [key, value] : gameState) out.push_back("game_state " + key + "=" + value);
        for (const auto& [id, m] : mail) out.push_back(mailLine("mail", id, m));
        for (const std::string& body : posts) out.push_back("post " + body);
        for (const std::string& body : copyPosts) out.push_back("copy post " + body);
        for (std::size_t i = 0; i < tree.size(); ++i)
            out.push_back("vfs " + std::to_string(i) + " " + tree[i].path + " " + tree[i].type + " " +
                          tree[i].content);
        for (const auto& [key, value] : copyRegistry) out.push_back("copy registry " + key + "=" + value);
        for (const auto& [key, value] : copyGameState) out.push_back("copy game_state " + key + "=" + value);
        for (const auto& [id, m] : copyMail) out.push_back(mailLine("copy mail", id, m));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The save's file and log read through a connection of its own, read-only,
// in the lines of Game::lines(); the copy's tables may not be there yet.
std::vector<std::string> readSave(const std::string& path) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"<open failed>"};
    }
    const auto rows = [&](const std::string& sql, bool mayBeMissing) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            if (!mayBeMissing) out.push_back(std::string("<error> ") + sqlite3_errmsg(db));
            sqlite3_finalize(st);
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
        sqlite3_finalize(st);
    };
    const auto mail = [](const char* head, const char* table) {
        return std::string("SELECT '") + head + " ' || id || ' ' || subject || ' ' || folder_id || ' read=' || read || " +
               "' delivered=' || delivered FROM " + table;
    };
    rows("SELECT 'registry ' || section || '/' || key || '=' || value FROM registry", false);
    rows("SELECT 'game_state ' || key || '=' || value FROM game_state", false);
    rows(mail("mail", "mail_messages"), false);
    rows("SELECT 'post ' || body FROM forum_posts", false);
    rows("SELECT 'copy post ' || body FROM night_start_forum_posts", true);
    rows("SELECT 'vfs ' || (row_number() OVER (ORDER BY sort_order) - 1) || ' ' || path || ' ' || type || ' ' || "
         "ifnull(CAST(content AS TEXT), '') FROM vfs",
         false);
    rows("SELECT 'copy registry ' || section || '/' || key || '=' || value FROM night_start_registry", true);
    rows("SELECT 'copy game_state ' || key || '=' || value FROM night_start_game_state", true);
    rows(mail("copy mail", "night_start_mail_messages"), true);
    sqlite3_close(db);
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "    " + line + "\n";
    return out;
}

// One run: a seed's steps on a fresh save on the full disk's tmpfs.
class ModelRun {
public:
    // `killed`: where the save is copied as a kill leaves it, off the disk.
    ModelRun(unsigned seed, FullDisk& disk, std::string killed)
        : seed_(seed), random_(seed), disk_(disk), path_(disk.folder() + "/save_0.db"), killed_(std::move(killed)) {
        disk_.unfill();
        SaveDatabase::removeSaveFiles(path_);
    }
    ~ModelRun() {
        db_.close();
        disk_.unfill();
        SaveDatabase::removeSaveFiles(path_);
    }

    // Empty when the save kept to the game throughout; else what went wrong.
    std::string play(int steps) {
        if (!db_.open(path_)) return "the save did not open";
        // A trigger of the save that refuses one key: by ending the whole
        // transaction, or the statement alone.
        const char* how = seed_ % 2 == 0 ? "ROLLBACK" : "ABORT";
        if (!changeSaveByHand(path_, std::string("CREATE TRIGGER odd BEFORE INSERT ON registry WHEN NEW.section || '/' || "
                                  "NEW.key = '") +
                      kRefusedKey + "' BEGIN SELECT RAISE(" + how + ", 'odd refused'); END"))
            return "the trigger was not made";
        note(std::string("trigger refusing ") + kRefusedKey + " by " + how);
        remember();
        for (int i = 0; i < steps && failure_.empty(); ++i) {
            step();
            remember();
            checkSaid();
            checkReads();
        }
        if (!failure_.empty()) return failure_;
        // Room, the trigger gone, and one more clock save: everything the
        // game has goes in.
        disk_.unfill();
        full_ = false;
        note("unfill");
        if (!db_.exec("DROP TRIGGER odd")) fail("the trigger was not dropped");
        game_.refusing = false;
        note("trigger dropped");
        saveClock();
        note("clock save" + refusedMark(!refused_));
        const std::vector<std::string> save = lookAtKill();
        if (save != game_.lines())
            fail("after room and one more save, the save is not the game as it is\n  save:\n" + joined(save) +
                 "  game:\n" + joined(game_.lines()));
        if (!db_.allSaved() || !db_.unsaved().empty())
            fail("after room and one more save, the save says something is out of it: " + db_.unsaved());
        return failure_;
    }

private:
    void remember() { moments_.emplace_back(game_, game_.lines()); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string fresh() { return "v" + std::to_string(++values_); }
    void note(const std::string& what) { steps_.push_back(what); }
    std::string refusedMark(bool ok) { return ok ? "" : " (refused)"; }

    void fail(const std::string& what) {
        if (!failure_.empty()) return;
        std::ostringstream out;
        out << "seed " << seed_ << ": " << what << "\n  steps:\n";
        for (std::size_t i = 0; i < steps_.size(); ++i) out << "    " << i + 1 << ". " << steps_[i] << "\n";
        failure_ = out.str();
    }

    void step() {
        const int which = pick(100);
        // Every step below 67 writes: with room on the disk, everything the
        // game has then goes in (the key the trigger refuses aside).
        if (which < 67) settled_ = !full_;
        if (which < 16) return setRegistry("");
        if (which < 22) return setGameState();
        if (which < 30) {
            saveClock();
            return note("clock save" + refusedMark(!refused_));
        }
        if (which < 42) return mailWrite();
        if (which < 48) return treeChange();
        if (which < 52) return nightStart();
        if (which < 56) return storyStep();
        if (which < 59) return saveGame();
        if (which < 64) return scriptText();
        if (which < 67) return forumReply();
        if (which < 75) {
            disk_.fill();
            full_ = true;
            settled_ = false;
            return note("fill");
        }
        if (which < 83) {
            disk_.unfill();
            full_ = false;
            return note("unfill");
        }
        if (which < 95) {
            note("kill");
            return checkKill();
        }
        return closeAndOpen();
    }

    // ---- the game's writes -------------------------------------------------

    void setRegistry(const char* section) {
        static const char* const sections[] = {"PlayerActions", "Story", "Forum", "Desktop"};
        const std::string s = *section ? section : sections[pick(4)];
        const std::string key = s == "Story" && pick(6) == 0 ? "odd" : "k" + std::to_string(pick(3));
        const std::string value = fresh();
        const bool ok = db_.setRegistry(s, key, value);
        game_.registry[s + "/" + key] = value;
        note("registry " + s + "/" + key + "=" + value + refusedMark(ok));
    }

    void setGameState() {
        static const char* const keys[] = {"email_read_at:m1", "thread_seen:t2", "browsed_last:h", "clock_rate"};
        const std::string key = keys[pick(4)];
        const std::string value = fresh();
        const bool ok = db_.setGameState(key, value);
        game_.gameState[key] = value;
        note("game_state " + key + "=" + value + refusedMark(ok));
    }

    // As the shell's clock save: the clock's keys in one statement, together.
    void saveClock() {
        const std::vector<std::pair<std::string, std::string>> clock{
            {"elapsed_seconds", fresh()}, {"clock_hour", "22"}, {"clock_minute", std::to_string(pick(60))}};
        db_.beginTogether();
        db_.setGameStates(clock);
        refused_ = !db_.endTogether();
        for (const auto& [key, value] : clock) game_.gameState[key] = value;
    }

    void mailWrite() {
        const std::string id = "m" + std::to_string(pick(4));
        const std::string folder = pick(2) == 0 ? "inbox" : "trash";
        const int kind = pick(5);
        if (kind == 3) {
            const bool ok = db_.moveMail(id, folder);
            if (game_.mail.count(id)) game_.mail[id].folder = folder;
            return note("mail " + id + " moved to " + folder + refusedMark(ok));
        }
        if (kind == 4) {
            // The delivered mail of the folder; mail still waiting stays.
            const bool ok = db_.clearMailFolder(folder);
            for (auto it = game_.mail.begin(); it != game_.mail.end();)
                it = it->second.folder == folder && it->second.delivered ? game_.mail.erase(it) : std::next(it);
            return note("folder " + folder + " emptied" + refusedMark(ok));
        }
        if (kind == 0) {
            SaveDatabase::MailRow row{id, folder, "a@b", "c@d", fresh(), "1999-11-08", "text", false, "",
                                      pick(2) == 0, 0, 0};
            const bool ok = db_.insertMail(row);
            game_.mail[id] = {row.subject, folder, false, row.delivered};
            return note("mail " + id + " " + row.subject + (row.delivered ? " delivered" : "") + refusedMark(ok));
        }
        if (kind == 1) {
            const bool ok = db_.markMailRead(id);
            if (game_.mail.count(id)) game_.mail[id].read = true;
            return note("mail " + id + " read" + refusedMark(ok));
        }
        const bool ok = db_.deleteMail(id);
        game_.mail.erase(id);
        note("mail " + id + " deleted" + refusedMark(ok));
    }

    // A file made, changed or deleted: the whole tree is written. A refused
    // tree is taken back by the file system, so the game keeps its old one.
    void treeChange() {
        std::vector<SaveDatabase::VfsRow> tree = game_.tree;
        std::string what;
        const int at = tree.empty() ? 0 : pick(static_cast<int>(tree.size()));
        const int kind = tree.empty() || tree.size() < 3 ? 0 : pick(3);
        if (kind == 0) {
            SaveDatabase::VfsRow row;
            row.path = "f" + std::to_string(values_ + 1) + ".txt";
            row.type = "file";
            row.content = fresh();
            what = "file " + row.path + " made";
            tree.push_back(row);
        } else if (kind == 1) {
            tree[static_cast<std::size_t>(at)].content = fresh();
            what = "file " + tree[static_cast<std::size_t>(at)].path + " = " +
                   tree[static_cast<std::size_t>(at)].content;
        } else {
            what = "file " + tree[static_cast<std::size_t>(at)].path + " deleted";
            tree.erase(tree.begin() + at);
        }
        const bool ok = db_.saveVfs(tree);
        if (ok) game_.tree = tree;
        note(what + refusedMark(ok));
    }

    // As a night's start: the day's scripts write, the night's copy is kept,
    // the clock goes in; all of it in one commit. A kill may come part-way.
    void nightStart() {
        const int day = ++day_;
        note("night " + std::to_string(day) + " starts {");
        db_.beginTogether();
        const int before = 1 + pick(3);
        for (int i = 0; i < before; ++i) {
            const int kind = pick(5);
            if (kind == 0) setRegistry("Story");
            if (kind == 1) mailWrite();
            if (kind == 2) treeChange();
            if (kind == 3) setGameState();
            if (kind == 4) scriptText();
        }
        db_.keepNightStart(day);
        game_.keepNightStart(day);
        note("  night copy " + std::to_string(day));
        if (pick(3) == 0) {
            note("  kill part-way");
            checkKill();
        }
        if (pick(2) == 0) setRegistry("PlayerActions");
        saveClock();
        note("  clock save");
        const bool ok = db_.endTogether();
        note("} night " + std::to_string(day) + refusedMark(ok));
    }

    // As one step of the story (a timer's call, the player's action): its
    // mark and what it makes, a mail and maybe a file, in one commit. A kill
    // may come part-way.
    void storyStep() {
        note("story step {");
        db_.beginTogether();
        setRegistry("Story");
        SaveDatabase::MailRow row{"s" + std::to_string(pick(3)), "inbox", "a@b", "c@d", fresh(), "1999-11-08",
                                  "text", false, "", true, 0, 0};
        db_.insertMail(row);
        game_.mail[row.id] = {row.subject, "inbox", false, true};
        note("  mail " + row.id + " " + row.subject);
        if (pick(2) == 0) treeChange();
        if (pick(3) == 0) scriptText();
        if (pick(3) == 0) {
            note("  kill part-way");
            checkKill();
        }
        const bool ok = db_.endTogether();
        note("} story step" + refusedMark(ok));
    }

    // A script's SQL text: one that works, one whose second statement is at
    // fault (what the first wrote stays), or one that ends the transaction
    // when its key is there already (it is then left out whole).
    void scriptText() {
        const std::string value = fresh();
        const std::string set = "INSERT OR REPLACE INTO game_state (key, value) VALUES ('sql', '" + value + "')";
        const int kind = pick(3);
        std::string text;
        if (kind == 0) {
            text = set + "; UPDATE registry SET value = value || '+' WHERE section = 'Story' AND key = 'k0'";
            game_.gameState["sql"] = value;
            const auto k0 = game_.registry.find("Story/k0");
            if (k0 != game_.registry.end()) k0->second += "+";
        } else if (kind == 1) {
            text = set + "; INSERT INTO no_such_table VALUES (1)";
            game_.gameState["sql"] = value;
        } else {
            text = "INSERT OR ROLLBACK INTO game_state (key, value) VALUES ('sql', '" + value + "')";
            game_.gameState.emplace("sql", value);
        }
        const bool ok = db_.exec(text);
        note("sql text " + std::to_string(kind) + " " + value + (ok ? "" : " (failed)"));
    }

    // The player's reply on a forum: the post and the flag that closes its
    // prompt, in one commit. A kill may come part-way.
    void forumReply() {
        const std::string body = fresh();
        SaveDatabase::ForumPostRow post;
        post.thread_id = "t1";
        post.author = "me";
        post.body = body;
        post.posted = true;
        note("forum reply {");
        db_.beginTogether();
        db_.insertForumPost(post);
        game_.posts.push_back(body);
        if (pick(4) == 0) {
            note("  kill part-way");
            checkKill();
        }
        db_.setRegistry("Forum", "replied", body);
        game_.registry["Forum/replied"] = body;
        const bool ok = db_.endTogether();
        note("} forum reply " + body + refusedMark(ok));
    }

    // As the shell's save: the tree and the clock together, then the log
    // copied into the file.
    void saveGame() {
        db_.beginTogether();
        db_.saveVfs(game_.tree);
        saveClock();
        const bool ok = db_.endTogether();
        db_.checkpoint();
        note("save game" + refusedMark(ok));
    }

    // ---- looks at the save -------------------------------------------------

    // The save and its log as a kill leaves them (the index is not taken).
    std::vector<std::string> lookAtKill() {
        SaveDatabase::removeSaveFiles(killed_);
        std::error_code ec;
        fs::copy_file(path_, killed_, ec);
        if (fs::exists(path_ + "-wal")) fs::copy_file(path_ + "-wal", killed_ + "-wal", ec);
        std::vector<std::string> save = readSave(killed_);
        SaveDatabase::removeSaveFiles(killed_);
        return save;
    }

    // The save is one moment of the game, not older than the last one found.
    // Returns that moment.
    std::size_t matchMoment(const std::vector<std::string>& save) {
        for (std::size_t i = matched_; i < moments_.size(); ++i) {
            if (moments_[i].second != save) continue;
            matched_ = i;
            return i;
        }
        std::string what = "the save after step " + std::to_string(steps_.size()) +
                           " is no moment of the game at or after moment " + std::to_string(matched_) +
                           "\n  save:\n" + joined(save) + "  game now:\n" + joined(game_.lines());
        fail(what);
        return matched_;
    }

    void checkKill() { matchMoment(lookAtKill()); }

    // What the save says of itself: everything saved, and nothing named as
    // out of it, only when the save (read through a connection of its own)
    // is the game; and so, once a write was made with room on the disk.
    void checkSaid() {
        const bool all = db_.allSaved();
        const std::string out = db_.unsaved();
        if (all != out.empty())
            return fail("after step " + std::to_string(steps_.size()) + " allSaved() is " + (all ? "true" : "false") +
                        " and unsaved() says \"" + out + "\"");
        const bool refusedKeyHeld = game_.refusing && game_.registry.count(kRefusedKey) != 0;
        if (!all && settled_ && !refusedKeyHeld)
            return fail("after step " + std::to_string(steps_.size()) + ", a write made with room on the disk, the "
                        "save says it holds out " + out);
        if (!all) return;
        const std::vector<std::string> save = readSave(path_);
        if (save != game_.lines())
            fail("after step " + std::to_string(steps_.size()) + " the save says all is saved, but it is not the "
                 "game\n  save:\n" + joined(save) + "  game:\n" + joined(game_.lines()));
    }

    // The game read back through the save, as the game reads it, against
    // what the game has.
    void checkReads() {
        std::vector<std::string> read, has;
        std::vector<std::string> names{kRefusedKey, "Forum/replied"};
        for (const char* section : {"PlayerActions", "Story", "Forum", "Desktop"})
            for (const char* key : {"k0", "k1", "k2"}) names.push_back(std::string(section) + "/" + key);
        for (const std::string& name : names) {
            const std::size_t slash = name.find('/');
            const auto it = game_.registry.find(name);
            read.push_back("registry " + name + "=" + db_.getRegistry(name.substr(0, slash), name.substr(slash + 1), "-"));
            has.push_back("registry " + name + "=" + (it == game_.registry.end() ? "-" : it->second));
        }
        std::set<std::string> keys{"sql", "email_read_at:m1", "thread_seen:t2", "browsed_last:h", "clock_rate",
                                   "elapsed_seconds", "clock_minute", "night_start_day"};
        for (const auto& [key, value] : game_.gameState) keys.insert(key);
        for (const std::string& key : keys) {
            const auto it = game_.gameState.find(key);
            read.push_back("game_state " + key + "=" + db_.getGameState(key, "-"));
            has.push_back("game_state " + key + "=" + (it == game_.gameState.end() ? "-" : it->second));
        }
        std::vector<std::string> mail;
        for (const SaveDatabase::MailRow& row : db_.getDeliveredMail())
            mail.push_back("mail " + row.id + " " + row.subject + " " + row.folder_id + (row.read ? " read" : ""));
        for (const SaveDatabase::MailRow& row : db_.getPendingMail(1))
            mail.push_back("waiting " + row.id + " " + row.subject + " " + row.folder_id + (row.read ? " read" : ""));
        for (const SaveDatabase::ForumPostRow& row : db_.getForumPostsForThread("t1"))
            mail.push_back("post " + row.body);
        std::sort(mail.begin(), mail.end());
        read.insert(read.end(), mail.begin(), mail.end());
        std::vector<std::string> hasMail;
        for (const auto& [id, m] : game_.mail)
            hasMail.push_back(std::string(m.delivered ? "mail " : "waiting ") + id + " " + m.subject + " " + m.folder +
                              (m.read ? " read" : ""));
        for (const std::string& body : game_.posts) hasMail.push_back("post " + body);
        std::sort(hasMail.begin(), hasMail.end());
        has.insert(has.end(), hasMail.begin(), hasMail.end());
        const std::vector<SaveDatabase::VfsRow> tree = db_.loadVfs();
        for (std::size_t i = 0; i < tree.size(); ++i)
            read.push_back("vfs " + std::to_string(i) + " " + tree[i].path + " " + tree[i].content);
        for (std::size_t i = 0; i < game_.tree.size(); ++i)
            has.push_back("vfs " + std::to_string(i) + " " + game_.tree[i].path + " " + game_.tree[i].content);
        if (read != has)
            fail("after step " + std::to_string(steps_.size()) + " the game reads through the save what it does not "
                 "have\n  read:\n" + joined(read) + "  has:\n" + joined(has));
    }

    // The game quits without saving and is started again: it goes on from
    // the save as it is then.
    void closeAndOpen() {
        db_.close();
        note("close");
        const std::size_t at = matchMoment(lookAtKill());
        if (!failure_.empty()) return;
        if (!db_.open(path_)) return fail("the save did not open again");
        game_ = moments_[at].first;
        // What the trigger refuses was never in the save.
        if (game_.refusing) game_.registry.erase(kRefusedKey);
        moments_.clear();
        matched_ = 0;
        note("open: moment " + std::to_string(at));
    }

    unsigned seed_;
    std::mt19937 random_;
    FullDisk& disk_;
    std::string path_;
    std::string killed_;
    SaveDatabase db_;
    Game game_;
    // The game after each step, with its lines; the writes of one commit
    // are one step.
    std::vector<std::pair<Game, std::vector<std::string>>> moments_;
    std::size_t matched_ = 0;
    std::vector<std::string> steps_;
    int values_ = 0;
    int day_ = 0;
    bool refused_ = false;
    // The disk is full; a write has been made since it last had room.
    bool full_ = false;
    bool settled_ = false;
    std::string failure_;
};

}  // namespace

TEST(HeldWritesModel, ASaveOnADiskThatFillsAndEmptiesIsAlwaysOneMomentOfTheGame) {
    TempFolder scratch;
    FullDisk disk(scratch.file("disk"), 4 << 20);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    constexpr unsigned kRuns = 300;
    constexpr int kSteps = 40;
    int failed = 0;
    for (unsigned seed = 1; seed <= kRuns && failed < 3; ++seed) {
        std::string failure;
        CaptureStderr();
        {
            ModelRun run(seed, disk, scratch.file("killed.db"));
            failure = run.play(kSteps);
        }
        GetCapturedStderr();
        if (failure.empty()) continue;
        ++failed;
        ADD_FAILURE() << failure;
    }
}
