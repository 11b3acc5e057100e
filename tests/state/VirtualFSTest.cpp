/*
 * Tests a tree of folders and files that is held in memory and stored as rows in a save database.
 * Each test attaches the tree to a fresh save, drives it through create, write, rename, move,
 * copy, protect and load, then checks both the nodes in memory and the rows the save holds. The
 * fixture counts change-watcher calls as stores and records each move-watcher call as a pair of
 * paths, so a refused call is one that leaves both untouched. A trigger added by hand makes the
 * save refuse changes, and the tests check that memory then still matches the save.
 */
#include "state/StoreTestSupport.h"
#include "state/VirtualFS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A file system attached to a fresh save, counting stores (rows written) and
// watcher calls.
class VirtualFSTest : public ::testing::Test {
protected:
    // Declared before fs, so it is built first and destroyed last: the tree never outlives the
    // database it points at.
    FreshSave save;
    VirtualFS fs;
    // One per change-watcher call; writing a new file counts 2 (the creation and the content),
    // while creating three nested nodes at once counts 1.
    int changes = 0;
    // One (from, to) pair per move-watcher call, in call order.
    std::vector<std::pair<std::string, std::string>> moves;

    // The database is attached before the watchers are added, so the change that attaching reports
    // (see AttachingANewSaveDropsTheOldTree) is not counted and changes starts at 0.
    void SetUp() override {
        fs.setDatabase(&save.db);
        fs.addChangeWatcher([this] { ++changes; });
        fs.addMoveWatcher([this](const std::string& a, const std::string& b) { moves.emplace_back(a, b); });
    }

    // Reads the rows straight from the save, so it shows what was written, not the tree in memory;
    // the tests expect parents before children, in creation order.
    std::vector<std::string> storedPaths() {
        std::vector<std::string> out;
        for (const SaveDatabase::VfsRow& row : save.db.loadVfs()) out.push_back(row.path);
        return out;
    }

    // Child names in the order list() gives them; empty for a file or a missing path.
    std::vector<std::string> names(const std::string& folder) {
        std::vector<std::string> out;
        for (VirtualFS::Node* n : fs.list(folder)) out.push_back(n->name);
        return out;
    }
};

using Paths = std::vector<std::string>;

// Pure text helpers with no tree: movedPath gives "" unless the path is the moved one or lies
// below it at a '/' boundary.
TEST(VirtualFSPaths, TextHelpers) {
    EXPECT_EQ(VirtualFS::parentPath("Documents/Letters/a.txt"), "Documents/Letters");
    EXPECT_EQ(VirtualFS::parentPath("a.txt"), "");
    EXPECT_EQ(VirtualFS::fileName("Documents/a.txt"), "a.txt");
    EXPECT_EQ(VirtualFS::fileName("a.txt"), "a.txt");
    EXPECT_EQ(VirtualFS::joinPath("", "a.txt"), "a.txt");
    EXPECT_EQ(VirtualFS::joinPath("Documents", "a.txt"), "Documents/a.txt");
    EXPECT_EQ(VirtualFS::splitPath("/Documents//a.txt/"), (Paths{"Documents", "a.txt"}));
    EXPECT_TRUE(VirtualFS::splitPath("//").empty());
    EXPECT_EQ(VirtualFS::movedPath("Letters", "Letters", "Mail"), "Mail");
    EXPECT_EQ(VirtualFS::movedPath("Letters/a.txt", "Letters", "Docs/Letters"), "Docs/Letters/a.txt");
    EXPECT_EQ(VirtualFS::movedPath("Letters/a.txt", "Let", "X"), ""); // "ters" does not start with '/'
    EXPECT_EQ(VirtualFS::movedPath("Let", "Letters", "X"), "");
}

// One call makes both missing folders and the file, and reports a single change; the rows come out
// parent first.
TEST_F(VirtualFSTest, CreateMakesMissingFoldersAndStoresOnce) {
    VirtualFS::Node* node = fs.create("Documents/Letters/a.txt", VirtualFS::File);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "a.txt");
    EXPECT_EQ(node->type, VirtualFS::File);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(storedPaths(), (Paths{"Documents", "Documents/Letters", "Documents/Letters/a.txt"}));

    // An existing name comes back unchanged, whatever the type asked for.
    EXPECT_EQ(fs.create("Documents/Letters", VirtualFS::File)->type, VirtualFS::Folder);
    // Leading, trailing and doubled slashes resolve to the same node, and the Folder type asked
    // for is ignored.
    EXPECT_EQ(fs.create("/Documents//Letters/a.txt/", VirtualFS::Folder), fs.resolve("Documents/Letters/a.txt"));
    EXPECT_EQ(changes, 1);

    // Both split into no parts, which is the root, and create refuses the root.
    EXPECT_EQ(fs.create("", VirtualFS::Folder), nullptr);
    EXPECT_EQ(fs.create("//", VirtualFS::Folder), nullptr);
}

// A file takes no children at any depth; nothing is stored or reported, and the file's row stays
// the only one.
TEST_F(VirtualFSTest, CreateBelowAFileIsRefused) {
    fs.writeFile("notes.txt", "hi");
    int before = changes;
    EXPECT_EQ(fs.create("notes.txt/inner.txt", VirtualFS::File), nullptr);
    EXPECT_EQ(fs.create("notes.txt/deeper/inner.txt", VirtualFS::File), nullptr);
    EXPECT_FALSE(fs.writeFile("notes.txt/inner.txt", "x"));
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(fs.resolve("notes.txt")->children.empty());
    EXPECT_EQ(storedPaths(), (Paths{"notes.txt"}));
}

TEST_F(VirtualFSTest, ReadAndWriteFiles) {
    // The length is given, so the embedded NUL byte is kept through the write and the read.
    EXPECT_TRUE(fs.writeFile("Documents/a.txt", std::string("a\0b", 3)));
    EXPECT_EQ(changes, 2); // the creation and the content
    EXPECT_EQ(fs.readFile("Documents/a.txt"), std::string("a\0b", 3));
    EXPECT_EQ(fs.readFile("Documents//a.txt"), std::string("a\0b", 3));
    // A folder and a missing path both read as "", so an empty result alone does not tell them
    // apart.
    EXPECT_EQ(fs.readFile("Documents"), "");
    EXPECT_EQ(fs.readFile("missing.txt"), "");
    EXPECT_FALSE(fs.writeFile("Documents", "x"));
    EXPECT_FALSE(fs.writeFile("", "x"));
    EXPECT_TRUE(fs.exists("Documents", "a.txt"));
    // Names are compared case by case.
    EXPECT_FALSE(fs.exists("Documents", "A.txt"));
    EXPECT_FALSE(fs.exists("Documents/a.txt", "x"));
    EXPECT_TRUE(fs.list("Documents/a.txt").empty());
    EXPECT_TRUE(fs.list("missing").empty());
    EXPECT_EQ(names(""), (Paths{"Documents"}));
}

// Protection refuses only remove and rename; the file can still be written and moved, and the flag
// moves with it.
TEST_F(VirtualFSTest, ProtectionStopsRemoveAndRenameOnly) {
    fs.writeFile("Documents/Old/x.txt", "old");
    fs.writeFile("sys.cfg", "cfg");
    EXPECT_TRUE(fs.protect("sys.cfg", true));
    EXPECT_FALSE(fs.remove("sys.cfg"));
    EXPECT_FALSE(fs.rename("sys.cfg", "other.cfg"));
    EXPECT_TRUE(fs.writeFile("sys.cfg", "new"));
    EXPECT_EQ(fs.move("sys.cfg", "Documents"), "Documents/sys.cfg");
    EXPECT_TRUE(fs.resolve("Documents/sys.cfg")->isProtected);

    // Removing a folder removes everything below it, in memory and in the save; a second removal
    // fails because it is gone.
    EXPECT_TRUE(fs.remove("Documents/Old"));
    EXPECT_EQ(fs.resolve("Documents/Old/x.txt"), nullptr);
    EXPECT_FALSE(fs.remove("Documents/Old"));
    EXPECT_FALSE(fs.remove(""));
    EXPECT_EQ(storedPaths(), (Paths{"Documents", "Documents/sys.cfg"}));
}

// Every pair is refused before anything changes: no change call and no move call.
TEST_F(VirtualFSTest, RefusedRenamesChangeNothing) {
    fs.writeFile("Documents/a.txt", "a");
    fs.writeFile("Documents/b.txt", "b");
    int before = changes;
    for (auto [path, name] : std::vector<std::pair<std::string, std::string>>{
             {"Documents/a.txt", "a.txt"},   // its own name
             {"Documents/a.txt", "b.txt"},   // a sibling's name
             {"Documents/a.txt", "x/y.txt"}, // a slash
             {"Documents/a.txt", ""},        // empty
             {"", "Root"},                   // the root
             {"Documents/none.txt", "c.txt"},
             {"Missing/a.txt", "c.txt"}}) {
        EXPECT_FALSE(fs.rename(path, name)) << path << " -> " << name;
    }
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(moves.empty());
}

// Each move call gets the caller's text as the old path and a new path rebuilt from the clean
// parts.
TEST_F(VirtualFSTest, RenameReportsPathsBuiltFromTheParts) {
    fs.writeFile("Documents/a.txt", "a");
    EXPECT_TRUE(fs.rename("Documents/a.txt", "b.txt"));
    EXPECT_TRUE(fs.rename("Documents/b.txt/", "c.txt"));
    EXPECT_TRUE(fs.rename("/Documents//c.txt", "d.txt"));
    EXPECT_TRUE(fs.rename("Documents", "Docs"));
    using Move = std::pair<std::string, std::string>;
    EXPECT_EQ(moves, (std::vector<Move>{{"Documents/a.txt", "Documents/b.txt"},
                                        {"Documents/b.txt/", "Documents/c.txt"},
                                        {"/Documents//c.txt", "Documents/d.txt"},
                                        {"Documents", "Docs"}}));
    // Renaming the folder also rewrote the stored path of the file below it.
    EXPECT_EQ(fs.readFile("Docs/d.txt"), "a");
    EXPECT_EQ(storedPaths(), (Paths{"Docs", "Docs/d.txt"}));
}

// The refused cases cover a node already in the destination, a folder moved into itself or below
// itself, a file or missing destination, and a missing source.
TEST_F(VirtualFSTest, Moves) {
    fs.writeFile("Documents/Old/x.txt", "x");
    fs.create("Documents/Old/Sub", VirtualFS::Folder);
    fs.writeFile("file.txt", "f");
    int before = changes;
    for (auto [path, dest] : std::vector<std::pair<std::string, std::string>>{
             {"Documents/Old/x.txt", "Documents/Old"}, // already there
             {"Documents/Old", "Documents/Old"},       // into itself
             {"Documents/Old", "/Documents//Old/"},    // itself, written otherwise
             {"Documents/Old", "Documents/Old/Sub"},   // inside itself
             {"Documents/Old/x.txt", "file.txt"},      // into a file
             {"Documents/Old/x.txt", "Missing"},       // missing folder
             {"Documents/none.txt", ""}}) {
        EXPECT_EQ(fs.move(path, dest), "") << path << " -> " << dest;
    }
    EXPECT_EQ(changes, before);

    EXPECT_EQ(fs.move("Documents/Old/x.txt", "Documents"), "Documents/x.txt");
    EXPECT_NE(fs.resolve("Documents/Old"), nullptr);
    EXPECT_EQ(names("Documents/Old"), (Paths{"Sub"}));
    EXPECT_EQ(fs.move("Documents//x.txt", "Documents/Old/"), "Documents/Old/x.txt");
    // Refused like the cases above, so only three moves are recorded: x.txt out, x.txt back, and
    // Old to the root.
    EXPECT_EQ(fs.move("file.txt", ""), "");  // already in the root
    EXPECT_EQ(fs.move("Documents/Old", ""), "Old");
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[1].first, "Documents//x.txt"); // the caller's text
    EXPECT_EQ(moves[1].second, "Documents/Old/x.txt");
    // The moved folder goes after the root's existing entries.
    EXPECT_EQ(names(""), (Paths{"Documents", "file.txt", "Old"}));
}

TEST_F(VirtualFSTest, StoreAndLoadKeepOrderDatesFlagsAndBytes) {
    fs.writeFile("b.txt", "");
    fs.writeFile("Pics/z.png", std::string("\x89PNG\0\x01", 6));
    fs.writeFile("Pics/a.png", "a");
    fs.create("Pics/Empty", VirtualFS::Folder);
    fs.setDate("Pics/z.png", "1999-11-08");
    fs.protect("b.txt", true);
    fs.setDate("", "root date");
    fs.protect("", true);

    // A second tree on the same save sees only what the first one stored.
    VirtualFS other;
    other.setDatabase(&save.db);
    int loaded = 0;
    other.addChangeWatcher([&] { ++loaded; });
    other.load();
    // The whole load reports one change, not one per row.
    EXPECT_EQ(loaded, 1);
    auto childNames = [&](const std::string& p) {
        Paths out;
        for (auto* n : other.list(p)) out.push_back(n->name);
        return out;
    };
    EXPECT_EQ(childNames(""), (Paths{"b.txt", "Pics"}));
    // Children keep their stored order, not sorted by name: z.png was written before a.png.
    EXPECT_EQ(childNames("Pics"), (Paths{"z.png", "a.png", "Empty"}));
    EXPECT_EQ(other.readFile("Pics/z.png"), std::string("\x89PNG\0\x01", 6));
    EXPECT_EQ(other.resolve("Pics/z.png")->date, "1999-11-08");
    EXPECT_TRUE(other.resolve("b.txt")->isProtected);
    EXPECT_EQ(other.resolve("b.txt")->type, VirtualFS::File);
    EXPECT_EQ(other.resolve("Pics/Empty")->type, VirtualFS::Folder);
    // The root's date and protection were set only in memory, since the root has no row.
    EXPECT_EQ(other.resolve("")->date, "");      // the root is never stored
    EXPECT_FALSE(other.resolve("")->isProtected);
}

TEST_F(VirtualFSTest, LoadSkipsRowsBelowFilesAndFillsMissingFolders) {
    // Rows written by hand: one below a file and one with no type whose folders A and A/B have no
    // rows.
    save.db.exec("INSERT INTO vfs (path, type, content, sort_order) VALUES "
                 "('f.txt', 'file', 'x', 0), ('f.txt/bad', 'file', 'y', 1), ('A/B/c.txt', NULL, 'z', 2)");
    fs.load();
    EXPECT_EQ(fs.readFile("A/B/c.txt"), "z");
    // The missing folders are made as folders; the row with no type still reads back its content,
    // so it was loaded as a file.
    EXPECT_EQ(fs.resolve("A/B")->type, VirtualFS::Folder);
    // The row below the file was skipped.
    EXPECT_TRUE(fs.resolve("f.txt")->children.empty());
}

TEST_F(VirtualFSTest, SaveReportsTheStoresResult) {
    fs.writeFile("a.txt", "a");
    EXPECT_TRUE(fs.save());
    // With the table gone the store fails, and save() reports it.
    ASSERT_TRUE(changeSaveByHand(save.path, "DROP TABLE vfs"));
    EXPECT_FALSE(fs.save());

    // A tree with no database cannot save, yet works in memory and still calls its watchers.
    VirtualFS detached;
    EXPECT_FALSE(detached.save());
    int calls = 0;
    detached.addChangeWatcher([&] { ++calls; });
    EXPECT_TRUE(detached.writeFile("mem.txt", "m")); // works in memory without a save
    EXPECT_EQ(calls, 2);
    // Without a database load leaves the tree in memory as it was.
    detached.load();                                 // nothing without a save
    EXPECT_EQ(detached.readFile("mem.txt"), "m");
}

TEST_F(VirtualFSTest, ChangesTheSaveRefusesAreUndoneAndReported) {
    fs.writeFile("Documents/a.txt", "old");
    fs.create("Empty", VirtualFS::Folder);
    const Paths stored = storedPaths();
    int before = changes;
    // The trigger runs on the save's own file, outside this tree's connection.
    save.refuseFiles(true); // every change of the tree is now refused

    EXPECT_FALSE(fs.writeFile("Documents/a.txt", "new"));
    EXPECT_FALSE(fs.writeFile("Documents/b.txt", "b"));
    EXPECT_FALSE(fs.writeFile("Deep/er/c.txt", "c"));
    EXPECT_EQ(fs.create("New", VirtualFS::Folder), nullptr);
    EXPECT_FALSE(fs.remove("Documents/a.txt"));
    EXPECT_FALSE(fs.rename("Documents", "Docs"));
    EXPECT_EQ(fs.move("Documents/a.txt", "Empty"), "");
    EXPECT_FALSE(fs.protect("Documents/a.txt", true));
    EXPECT_FALSE(fs.setDate("Documents/a.txt", "1999-01-01"));
    EXPECT_EQ(fs.copy("Documents", "", "Copied"), "");
    // No change call for any refused call.
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(moves.empty());

    // Memory still matches the save.
    EXPECT_EQ(storedPaths(), stored);
    EXPECT_EQ(names(""), (Paths{"Documents", "Empty"}));
    EXPECT_EQ(names("Documents"), (Paths{"a.txt"}));
    EXPECT_EQ(fs.readFile("Documents/a.txt"), "old");
    EXPECT_FALSE(fs.resolve("Documents/a.txt")->isProtected);
    EXPECT_EQ(fs.resolve("Documents/a.txt")->date, "");

    // Once the trigger is dropped, the same write goes through with a single change, since the
    // file already exists.
    save.refuseFiles(false);
    EXPECT_TRUE(fs.writeFile("Documents/a.txt", "new"));
    EXPECT_EQ(changes, before + 1);
}

TEST_F(VirtualFSTest, CopiesTakeEverythingBelowInOneChange) {
    fs.writeFile("Docs/a.txt", "a");
    fs.writeFile("Docs/Deep/er/b.txt", "b");
    fs.create("Docs/Deep/Empty", VirtualFS::Folder);
    fs.setDate("Docs/a.txt", "1999-11-08");
    fs.protect("Docs/Deep", true);
    const int before = changes;

    // Copying a folder into its own subfolder copies what it held before the copy, so the copy
    // holds no copy of itself.
    EXPECT_EQ(fs.copy("Docs", "Docs/Deep", "Docs"), "Docs/Deep/Docs"); // into itself: what it held
    // The whole copy is one change.
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(fs.readFile("Docs/Deep/Docs/a.txt"), "a");
    EXPECT_EQ(fs.readFile("Docs/Deep/Docs/Deep/er/b.txt"), "b");
    EXPECT_NE(fs.resolve("Docs/Deep/Docs/Deep/Empty"), nullptr);
    EXPECT_EQ(fs.resolve("Docs/Deep/Docs/Deep/Docs"), nullptr);
    // Neither the date nor the protection is copied.
    EXPECT_EQ(fs.resolve("Docs/Deep/Docs/a.txt")->date, ""); // a copy is new: no date
    EXPECT_EQ(fs.resolve("Docs/a.txt")->date, "1999-11-08");
    EXPECT_FALSE(fs.resolve("Docs/Deep/Docs/Deep")->isProtected);
    EXPECT_TRUE(fs.resolve("Docs/Deep")->isProtected);
    Paths stored = storedPaths();
    std::sort(stored.begin(), stored.end());
    // The six original rows plus six copied ones, compared sorted.
    EXPECT_EQ(stored, (Paths{"Docs", "Docs/Deep", "Docs/Deep/Docs", "Docs/Deep/Docs/Deep", "Docs/Deep/Docs/Deep/Empty",
                             "Docs/Deep/Docs/Deep/er", "Docs/Deep/Docs/Deep/er/b.txt", "Docs/Deep/Docs/a.txt",
                             "Docs/Deep/Empty", "Docs/Deep/er", "Docs/Deep/er/b.txt", "Docs/a.txt"}));

    // Refused: a missing entry or folder, a file as the folder, a taken,
    // empty or '/' name, and the root itself.
    for (const auto& [path, folder, name] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Nothing", "", "x"}, {"Docs", "Nowhere", "x"}, {"Docs", "Docs/a.txt", "x"}, {"Docs", "", "Docs"},
             {"Docs", "", ""}, {"Docs", "", "a/b"}, {"", "Docs", "Root"}})
        EXPECT_EQ(fs.copy(path, folder, name), "") << path << " -> " << folder << "/" << name;
    // None of the refused copies changed anything.
    EXPECT_EQ(changes, before + 1);
}

TEST_F(VirtualFSTest, AttachingANewSaveDropsTheOldTree) {
    fs.writeFile("Documents/old-game.txt", "secret");
    // The suffix gives this save a file path of its own, apart from the fixture's save.
    FreshSave next("_next"); // the slot's save is recreated for a new game
    int before = changes;
    fs.setDatabase(&next.db);
    EXPECT_EQ(fs.resolve("Documents"), nullptr);
    EXPECT_TRUE(fs.list("").empty());
    // Attaching empties the tree and reports one change.
    EXPECT_EQ(changes, before + 1);
    fs.writeFile("new.txt", "n");
    // Only the new file is stored; nothing of the old tree reached the new save.
    EXPECT_EQ(next.db.loadVfs().size(), 1u);
}

TEST_F(VirtualFSTest, WatchersMayChangeTheTreeAndTheWatcherLists) {
    // A watcher that grows the folder being changed moves every node in it;
    // the pointer handed back must be the node's new place.
    int n = 0;
    // Creating inside the watcher calls the watchers again; the flag stops that recursion, and n
    // caps the watcher at 40 extra files.
    bool inside = false;
    int growing = fs.addChangeWatcher([&] {
        if (inside || n >= 40) return;
        inside = true;
        fs.create("Box/extra" + std::to_string(n++), VirtualFS::File);
        inside = false;
    });
    // The watcher adds a sibling after the create, yet the pointer returned must still name
    // "first".
    VirtualFS::Node* node = fs.create("Box/first", VirtualFS::File);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "first");
    EXPECT_TRUE(fs.writeFile("Box/second", "2"));
    EXPECT_EQ(fs.readFile("Box/second"), "2");
    fs.removeChangeWatcher(growing);

    // A watcher removing itself and the one after it: the later one is not called.
    int laterCalls = 0;
    int later = -1;
    int self = -1;
    // The watcher removes itself and the one added after it during its own call; the later one
    // must not run, for this write or the next.
    self = fs.addChangeWatcher([&] {
        fs.removeChangeWatcher(self);
        fs.removeChangeWatcher(later);
    });
    later = fs.addChangeWatcher([&] { ++laterCalls; });
    fs.writeFile("c.txt", "c");
    fs.writeFile("d.txt", "d");
    EXPECT_EQ(laterCalls, 0);

    // Ids are unique across both kinds of watcher.
    int a = fs.addChangeWatcher([] {});
    // Change and move watchers draw their ids from one rising counter, so the later id is the
    // larger.
    int b = fs.addMoveWatcher([](const std::string&, const std::string&) {});
    EXPECT_NE(a, b);
    EXPECT_GT(b, a);
    // An id never handed out is ignored.
    fs.removeChangeWatcher(12345); // unknown ids change nothing
}

} // namespace
