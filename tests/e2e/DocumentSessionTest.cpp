// The mail client, a folder window and the editor in the running game under
// Xvfb (see document_session.sh): a message read with the pointer stays read
// after a restart; a text file opened from a folder window, changed and
// saved under a new name through the file dialog shows up in that window;
// a folder is made and named, a file copied, pasted and the copy deleted;
// the game ends cleanly with a rename window still open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "SessionSupport.h"
#include "core/KorvelPalette.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

using e2e::Image;

std::string vfsContent(const SaveDatabase& db, const std::string& path)
{
    for (const SaveDatabase::VfsRow& row : db.loadVfs())
        if (row.path == path) return row.content;
    return "<missing>";
}

} // namespace

TEST(DocumentSession, MailFolderWindowAndEditorFromTheDesktop)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const fs::path game = e2e::gamePath();
    ASSERT_TRUE(fs::exists(game)) << game;

    const fs::path data = e2e::freshDataFolder("vh-document-session");
    const std::string savePath = e2e::savePathIn(data);
    {
        SaveDatabase db;
        ASSERT_TRUE(db.open(savePath));
        db.setGameState("session", "1");
        db.setGameState("current_day", "1");
        db.setGameState("clock_hour", "9");
        db.setGameState("clock_minute", "0");
        db.setGameState("clock_date", "2001-03-04");
        // The first day's story is already in place: its script adds nothing.
        db.setRegistry("Story", "day1_seeded", "true");
        SaveDatabase::MailRow old;
        old.id = "old";
        old.folder_id = "inbox";
        old.from_addr = "Old Friend";
        old.subject = "Old news";
        old.date = "2001-03-01";
        old.read = true;
        old.delivered = true;
        db.insertMail(old);
        SaveDatabase::MailRow welcome = old;
        welcome.id = "welcome";
        welcome.from_addr = "Sysop";
        welcome.subject = "Welcome aboard";
        welcome.date = "2001-03-04";
        welcome.body = "Hello and welcome.\nSee [the board](board.example).";
        welcome.read = false;
        db.insertMail(welcome);
        std::vector<SaveDatabase::VfsRow> rows(2);
        rows[0].path = "Documents";
        rows[0].type = "folder";
        rows[1].path = "Documents/todo.txt";
        rows[1].type = "file";
        rows[1].content = "buy milk";
        ASSERT_TRUE(db.saveVfs(rows));
    }

    const int status = e2e::runXvfbSession("e2e/document_session.sh", game.string(), data, data / "mail1.log", 240);
    std::string logs;
    for (const char* name : {"mail1", "mail2", "files"}) logs += e2e::readFile(data / (std::string(name) + ".log"));
    ASSERT_TRUE(WIFEXITED(status)) << logs;
    ASSERT_EQ(WEXITSTATUS(status), 0) << logs;

    // Started with unread mail waiting, MAIL is a taskbar button that
    // flashes (its face lit in the accent colour, then not) and no window
    // is in sight; started again, its window shows.
    std::vector<Image> waiting;
    for (int n = 1; n <= 10; ++n) waiting.push_back(e2e::load(data / ("mail1-" + std::to_string(n) + ".png")));
    const Image unread = e2e::load(data / "mail1-11.png");
    const Image read = e2e::load(data / "mail1-12.png");
    const Image again = e2e::load(data / "mail2-1.png");
    int litMost = 0, litLeast = 1 << 30;
    for (const Image& shot : waiting) {
        ASSERT_EQ(shot.w, 800);
        const int lit = e2e::colourCount(shot, 67, 577, 141, 595, KorvelPalette::Accent);
        litMost = std::max(litMost, lit);
        litLeast = std::min(litLeast, lit);
        EXPECT_EQ(e2e::colourCount(shot, 372, 41, 560, 55, KorvelPalette::Text), 0) << "a mail window is shown";
    }
    EXPECT_GT(litMost, 1000) << "the MAIL button never lit";
    EXPECT_LT(litLeast, 300) << "the MAIL button did not flash";
    ASSERT_EQ(unread.w, 800);
    ASSERT_EQ(read.w, 800);
    ASSERT_EQ(again.w, 800);
    EXPECT_GT(e2e::colourCount(unread, 67, 577, 141, 595, KorvelPalette::AccentDark), 1000) << "MAIL is not active";

    // The subject of the top row: bold before it was read, plain after it
    // (fewer lit pixels), also after a restart.
    const int boldSubject = e2e::colourCount(unread, 372, 41, 560, 55, KorvelPalette::Text);
    const int plainSubject = e2e::colourCount(again, 372, 41, 560, 55, KorvelPalette::Text);
    EXPECT_GT(plainSubject, 30);
    EXPECT_GT(boldSubject, plainSubject + 10);
    // The preview shows the header lines in the accent colour and the link.
    EXPECT_GT(e2e::colourCount(read, 250, 218, 500, 275, KorvelPalette::Accent), 100);
    EXPECT_EQ(e2e::colourCount(again, 250, 218, 500, 275, KorvelPalette::Accent), 0);

    // The folder window: notes.txt beside todo.txt after the save; then the
    // pasted copy in the fourth cell, gone again after the delete.
    const Image notes = e2e::load(data / "files-1.png");
    const Image pasted = e2e::load(data / "files-2.png");
    const Image deleted = e2e::load(data / "files-3.png");
    ASSERT_EQ(notes.w, 800);
    ASSERT_EQ(pasted.w, 800);
    ASSERT_EQ(deleted.w, 800);
    EXPECT_GT(e2e::colourCount(notes, 135, 90, 220, 102, KorvelPalette::Text), 20);  // "notes.txt"
    EXPECT_GT(e2e::colourCount(pasted, 325, 50, 390, 102, KorvelPalette::Accent), 50);
    EXPECT_EQ(e2e::colourCount(deleted, 325, 50, 390, 102, KorvelPalette::Accent), 0);

    SaveDatabase db;
    ASSERT_TRUE(db.open(savePath));
    // The letter read in the first run is still read after the second start
    // (a night started again brings the monitor's mail of what is still open).
    bool welcome = false;
    for (const SaveDatabase::MailRow& row : db.getDeliveredMail())
        if (row.id == "welcome") {
            welcome = true;
            EXPECT_TRUE(row.read);
        }
    EXPECT_TRUE(welcome);
    EXPECT_NE(db.getGameState("email_read_at:welcome", ""), "");
    EXPECT_EQ(vfsContent(db, "Documents/todo.txt"), "buy milk");
    EXPECT_EQ(vfsContent(db, "Documents/notes.txt"), "Hello buy milk");
    EXPECT_EQ(vfsContent(db, "Documents/Letters"), "");
    EXPECT_EQ(vfsContent(db, "Documents/todo (2).txt"), "<missing>");
    db.close();

    if (!HasFailure() && !std::getenv("VH_KEEP")) fs::remove_all(data);
}
