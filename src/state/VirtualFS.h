#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/SaveDatabase.h"

// The in-game file system: one tree of folders and files under the root
// folder "Desktop", addressed by '/'-separated paths relative to the root
// (the empty path is the root). The whole tree is written into the save after
// every change, then the change watchers are called; renames and moves also
// call the move watchers with the old and the new path. Works without a save:
// changes happen in memory and the watchers are still told. A change that the
// attached save refuses to store is undone in memory and reported as failed.
//
// Node pointers handed out by the queries are valid until the next change of
// the tree (watchers included).
class VirtualFS {
public:
    struct Node {
        std::string name;
        int type = 0;             // 0 file, 1 folder
        std::string content;      // bytes of a file
        std::vector<Node> children;
        std::string date;
        bool isProtected = false; // remove and rename refuse protected nodes
    };

    struct ChangeWatcher {
        int id = 0;
        std::function<void()> callback;
    };

    struct MoveWatcher {
        int id = 0;
        std::function<void(const std::string& oldPath, const std::string& newPath)> callback;
    };

    static constexpr int File = 0;
    static constexpr int Folder = 1;

    VirtualFS();

    // Path text helpers; they work on the text without splitting it.
    static std::string parentPath(const std::string& path);
    static std::string fileName(const std::string& path);
    static std::string joinPath(const std::string& folder, const std::string& name);
    static std::vector<std::string> splitPath(const std::string& path);
    // Where a path is after the node at oldPath moved to newPath: newPath when
    // it is that node, newPath + the rest when it lies inside it (the text
    // after oldPath starts with '/'), else the empty text (not affected).
    static std::string movedPath(const std::string& path, const std::string& oldPath,
                                 const std::string& newPath);

    // Queries: they change nothing and notify nobody.
    Node* resolve(const std::string& path);
    Node* findNode(const std::string& path);
    Node* resolveParent(const std::string& path, std::string& leafName);
    std::string readFile(const std::string& path);
    bool exists(const std::string& folderPath, const std::string& name);
    std::vector<Node*> list(const std::string& path);
    const Node& root() const { return root_; }

    // Changes: each stores the tree and tells the watchers when it succeeds.
    Node* create(std::string path, int type);
    bool writeFile(std::string path, std::string content);
    bool remove(std::string path);
    bool rename(std::string path, std::string newName);
    std::string move(std::string path, std::string destination);
    // Copies the entry at `path` with everything below it into the folder
    // `destination` under `name`, as one change: the save takes all of the
    // copy or nothing of it. The copies are new entries: not protected and
    // without a date. Returns the new path; empty (nothing changed) when the
    // entry or the folder is missing, the name is empty, holds '/' or is
    // taken, or the save refuses.
    std::string copy(std::string path, std::string destination, std::string name);
    bool protect(std::string path, bool isProtected);
    bool setDate(std::string path, std::string date);

    // Attaches the save of a new game or a loaded game. The tree of the game
    // before belongs to that game's save, so it is dropped here (nothing is
    // stored) and the change watchers are told; a load then rebuilds the tree.
    void setDatabase(SaveDatabase* database);
    SaveDatabase* database() const { return database_; }
    // Stores the whole tree; false without a save or when the store failed.
    bool save();
    // Replaces the tree with the stored one and tells the change watchers once.
    void load();
    // Appends the rows of the node's subtree, depth first, each folder before
    // its contents; the node itself gives no row.
    static void collectRows(const Node& node, const std::string& prefix,
                            std::vector<SaveDatabase::VfsRow>& rows);

    int addChangeWatcher(std::function<void()> callback);
    int addMoveWatcher(std::function<void(const std::string&, const std::string&)> callback);
    void removeChangeWatcher(int id);
    void removeMoveWatcher(int id);

private:
    // The tree as it was before a change, kept only while a save is attached.
    std::optional<Node> backup() const;
    bool commit(std::optional<Node>& before);
    void callChangeWatchers();
    void notifyMoved(const std::string& oldPath, const std::string& newPath);
    static Node* childNamed(Node& folder, const std::string& name);

    SaveDatabase* database_ = nullptr;
    Node root_;
    std::vector<ChangeWatcher> changeWatchers_;
    std::vector<MoveWatcher> moveWatchers_;
    int nextWatcherId_ = 0;
    bool loading_ = false;
};
