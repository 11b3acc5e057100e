#pragma once

#include "state/SaveDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

// A save file of its own for the running test; the process id keeps two test
// runs at the same time (two build folders) off each other's files.
inline std::string freshSavePath(const std::string& suffix = "") {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::string path = ::testing::TempDir() + "vh_stores_" + std::to_string(getpid()) + "_" + name + suffix +
                       ".db";
    SaveDatabase::removeSaveFiles(path);
    return path;
}

// Changes the save's tables as a hand would, through a connection of its
// own (a script's text may not drop or alter them, nor make a trigger on
// them). True when it ran.
inline bool changeSaveByHand(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ran = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

// Opens a fresh save for the running test.
struct FreshSave {
    SaveDatabase db;
    std::string path;
    explicit FreshSave(const std::string& suffix = "") : path(freshSavePath(suffix)) {
        EXPECT_TRUE(db.open(path));
    }
    ~FreshSave() {
        db.close();
        SaveDatabase::removeSaveFiles(path);
    }
    // While on, the save's table of files refuses every change of the tree.
    void refuseFiles(bool on) {
        EXPECT_TRUE(on ? changeSaveByHand(path, "CREATE TRIGGER refuse_files BEFORE INSERT ON vfs "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       : db.exec("DROP TRIGGER refuse_files"));
    }
};
