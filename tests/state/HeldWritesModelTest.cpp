#include "state/SaveDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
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

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct Mail {
    std::string subject;
    bool read = false;
    bool delivered = false;
};

// What the game has: the tables it writes, and the night's copy of the
// story's part of them.
struct Game {
    std::map<std::string, std::string> registry;  // "section/key"
    std::map<std::string, std::string> gameState;
    std::map<std::string, Mail> mail;
    std::vector<SaveDatabase::VfsRow> tree;
    std::map<std::string, std::string> copyRegistry;
    std::map<std::string, std::string> copyGameState;
    std::map<std::string, Mail> copyMail;

    // The story's part, as the night's copy takes it.
    void keepNightStart(int day) {
        copyRegistry.clear();
        for (const auto& [key, value] : registry)
            for (const char* section : {"PlayerActions/", "Story/", "Forum/"})
                if (key.rfind(section, 0) == 0) copyRegistry[key] = value;
        copyGameState.clear();
        for (const auto& [key, value] : gameState)
            for (const char* prefix : {"email_read_at:", "thread_read:", "thread_read_at:", "thread_seen:",
                                       "browsed_last:"})
                if (key.rfind(prefix, 0) == 0) copyGameState[key] = value;
        copyMail = mail;
        gameState["night_start_day"] = std::to_string(day);
    }

    // One line a row, sorted: as readSave() gives a save.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const auto mailLine = [](const char* table, const std::string& id, const Mail& m) {
            return std::string(table) + " " + id + " " + m.subject + " read=" + (m.read ? "1" : "0") +
                   " delivered=" + (m.delivered ? "1" : "0");
        };
        for (const auto& [key, value] : registry) out.push_back("registry " + key + "=" + value);
        for (const auto& [key, value] : gameState) out.push_back("game_state " + key + "=" + value);
        for (const auto& [id, m] : mail) out.push_back(mailLine("mail", id, m));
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
        return std::string("SELECT '") + head + " ' || id || ' ' || subject || ' read=' || read || ' delivered=' || " +
               "delivered FROM " + table;
    };
    rows("SELECT 'registry ' || section || '/' || key || '=' || value FROM registry", false);
    rows("SELECT 'game_state ' || key || '=' || value FROM game_state", false);
    rows(mail("mail", "mail_messages"), false);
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
        remember();
        for (int i = 0; i < steps && failure_.empty(); ++i) {
            step();
            remember();
        }
        if (!failure_.empty()) return failure_;
        // Room, and one more clock save: everything the game has goes in.
        disk_.unfill();
        note("unfill");
        saveClock();
        note("clock save" + refusedMark(!refused_));
        const std::vector<std::string> save = lookAtKill();
        if (save != game_.lines())
            fail("after room and one more save, the save is not the game as it is\n  save:\n" + joined(save) +
                 "  game:\n" + joined(game_.lines()));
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
        if (which < 18) return setRegistry("");
        if (which < 26) return setGameState();
        if (which < 36) {
            saveClock();
            return note("clock save" + refusedMark(!refused_));
        }
        if (which < 50) return mailWrite();
        if (which < 58) return treeChange();
        if (which < 62) return nightStart();
        if (which < 66) return storyStep();
        if (which < 70) return saveGame();
        if (which < 78) {
            disk_.fill();
            return note("fill");
        }
        if (which < 86) {
            disk_.unfill();
            return note("unfill");
        }
        if (which < 96) {
            note("kill");
            return checkKill();
        }
        return closeAndOpen();
    }

    // ---- the game's writes -------------------------------------------------

    void setRegistry(const char* section) {
        static const char* const sections[] = {"PlayerActions", "Story", "Forum", "Desktop"};
        const std::string s = *section ? section : sections[pick(4)];
        const std::string key = "k" + std::to_string(pick(3));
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
        const int kind = pick(3);
        if (kind == 0) {
            SaveDatabase::MailRow row{id, "inbox", "a@b", "c@d", fresh(), "1999-11-08", "text", false, "",
                                      pick(2) == 0, 0, 0};
            const bool ok = db_.insertMail(row);
            game_.mail[id] = {row.subject, false, row.delivered};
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
            const int kind = pick(4);
            if (kind == 0) setRegistry("Story");
            if (kind == 1) mailWrite();
            if (kind == 2) treeChange();
            if (kind == 3) setGameState();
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
        game_.mail[row.id] = {row.subject, false, true};
        note("  mail " + row.id + " " + row.subject);
        if (pick(2) == 0) treeChange();
        if (pick(3) == 0) {
            note("  kill part-way");
            checkKill();
        }
        const bool ok = db_.endTogether();
        note("} story step" + refusedMark(ok));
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

    // The game quits without saving and is started again: it goes on from
    // the save as it is then.
    void closeAndOpen() {
        db_.close();
        note("close");
        const std::size_t at = matchMoment(lookAtKill());
        if (!failure_.empty()) return;
        if (!db_.open(path_)) return fail("the save did not open again");
        game_ = moments_[at].first;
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
