#include "state/VirtualFS.h"

#include "core/UserPaths.h"

#include <optional>
#include <utility>

namespace {

std::string joinParts(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

bool contains(const VirtualFS::Node& tree, const VirtualFS::Node* target) {
    if (&tree == target) return true;
    for (const VirtualFS::Node& child : tree.children)
        if (contains(child, target)) return true;
    return false;
}

} // namespace

VirtualFS::VirtualFS() {
    root_.name = "Desktop";
    root_.type = Folder;
}

// ---- path text ---------------------------------------------------------------

std::string VirtualFS::parentPath(const std::string& path) {
    size_t at = path.rfind('/');
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string VirtualFS::fileName(const std::string& path) {
    size_t at = path.rfind('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string VirtualFS::joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

std::vector<std::string> VirtualFS::splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t at = path.find('/', start);
        if (at == std::string::npos) at = path.size();
        if (at > start) parts.push_back(path.substr(start, at - start));
        start = at + 1;
    }
    return parts;
}

std::string VirtualFS::movedPath(const std::string& path, const std::string& oldPath,
                                 const std::string& newPath) {
    if (path == oldPath) return newPath;
    if (path.size() > oldPath.size() && path.compare(0, oldPath.size(), oldPath) == 0 &&
        path[oldPath.size()] == '/')
        return newPath + path.substr(oldPath.size());
    return std::string();
}

// ---- queries -------------------------------------------------------------------

VirtualFS::Node* VirtualFS::childNamed(Node& folder, const std::string& name) {
    for (Node& child : folder.children)
        if (child.name == name) return &child;
    return nullptr;
}

VirtualFS::Node* VirtualFS::resolve(const std::string& path) {
    if (path.empty()) return &root_;
    return findNode(path);
}

VirtualFS::Node* VirtualFS::findNode(const std::string& path) {
    Node* current = &root_;
    for (const std::string& part : splitPath(path)) {
        if (current->type != Folder) return nullptr;
        current = childNamed(*current, part);
        if (!current) return nullptr;
    }
    return current;
}

VirtualFS::Node* VirtualFS::resolveParent(const std::string& path, std::string& leafName) {
    std::vector<std::string> parts = splitPath(path);
    if (parts.empty()) return nullptr;
    leafName = parts.back();
    Node* current = &root_;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        current = childNamed(*current, parts[i]);
        if (!current || current->type != Folder) return nullptr;
    }
    return current;
}

std::string VirtualFS::readFile(const std::string& path) {
    Node* node = resolve(path);
    if (!node || node->type != File) return std::string();
    return node->content;
}

bool VirtualFS::exists(const std::string& folderPath, const std::string& name) {
    Node* folder = resolve(folderPath);
    return folder && folder->type == Folder && childNamed(*folder, name) != nullptr;
}

std::vector<VirtualFS::Node*> VirtualFS::list(const std::string& path) {
    std::vector<Node*> out;
    Node* folder = resolve(path);
    if (!folder || folder->type != Folder) return out;
    out.reserve(folder->children.size());
    for (Node& child : folder->children) out.push_back(&child);
    return out;
}

// ---- changes -------------------------------------------------------------------

VirtualFS::Node* VirtualFS::create(std::string path, int type) {
    std::optional<Node> before = backup();
    std::string leaf;
    Node* parent = resolveParent(path, leaf);
    if (!parent) {
        std::vector<std::string> parts = splitPath(path);
        if (parts.empty()) return nullptr;
        // A file on the way cannot hold children: refuse before anything is made.
        Node* current = &root_;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            Node* child = childNamed(*current, parts[i]);
            if (!child) break;
            if (child->type != Folder) return nullptr;
            current = child;
        }
        current = &root_;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            Node* child = childNamed(*current, parts[i]);
            if (!child) {
                Node folder;
                folder.name = parts[i];
                folder.type = Folder;
                current->children.push_back(std::move(folder));
                child = &current->children.back();
            }
            current = child;
        }
        leaf = parts.back();
        parent = current;
    }
    if (Node* existing = childNamed(*parent, leaf)) return existing;

    Node node;
    node.name = leaf;
    node.type = type == Folder ? Folder : File;
    parent->children.push_back(std::move(node));
    if (!commit(before)) return nullptr;
    // A watcher may have changed the tree; hand out what the path names now.
    return findNode(path);
}

bool VirtualFS::writeFile(std::string path, std::string content) {
    Node* node = resolve(path);
    if (!node) {
        if (!create(path, File)) return false;
        node = resolve(path);
        if (!node) return false;
    }
    if (node->type != File) return false;
    std::optional<Node> before = backup();
    node->content = std::move(content);
    return commit(before);
}

bool VirtualFS::remove(std::string path) {
    std::string leaf;
    Node* parent = resolveParent(path, leaf);
    if (!parent) return false;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].name != leaf) continue;
        if (parent->children[i].isProtected) return false;
        std::optional<Node> before = backup();
        parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(i));
        return commit(before);
    }
    return false;
}

bool VirtualFS::rename(std::string path, std::string newName) {
    if (newName.empty()) return false;
    if (newName.find('/') != std::string::npos) return false;
    std::string leaf;
    Node* parent = resolveParent(path, leaf);
    if (!parent) return false;
    if (childNamed(*parent, newName)) return false;
    Node* node = childNamed(*parent, leaf);
    if (!node || node->isProtected) return false;
    std::optional<Node> before = backup();
    node->name = newName;

    // Built from the parts, so "a/b/" and "a//b" give "a/<new name>".
    std::vector<std::string> parts = splitPath(path);
    std::string newPath = joinPath(joinParts(parts, parts.size() - 1), newName);
    if (!commit(before)) return false;
    notifyMoved(path, newPath);
    return true;
}

std::string VirtualFS::move(std::string path, std::string destination) {
    std::string leaf;
    Node* parent = resolveParent(path, leaf);
    if (!parent) return std::string();
    Node* node = childNamed(*parent, leaf);
    if (!node) return std::string();
    Node* target = resolve(destination);
    if (!target || target->type != Folder) return std::string();
    if (contains(*node, target)) return std::string();
    if (childNamed(*target, leaf)) return std::string();

    std::optional<Node> before = backup();
    Node moved = std::move(*node);
    size_t index = static_cast<size_t>(node - parent->children.data());
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(index));
    // Erasing shifted the siblings, so the destination is looked up again.
    target = resolve(destination);
    if (!target) { // cannot happen: the destination was not inside the moved node
        parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(index),
                                std::move(moved));
        return std::string();
    }
    target->children.push_back(std::move(moved));

    std::vector<std::string> destParts = splitPath(destination);
    std::string newPath = joinPath(joinParts(destParts, destParts.size()), leaf);
    if (!commit(before)) return std::string();
    notifyMoved(path, newPath);
    return newPath;
}

std::string VirtualFS::copy(std::string path, std::string destination, std::string name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::string();
    const Node* node = splitPath(path).empty() ? nullptr : findNode(path);
    Node* target = resolve(destination);
    if (!node || !target || target->type != Folder || childNamed(*target, name)) return std::string();

    // Taken whole before it goes in, so a folder copied into itself holds
    // what it held before.
    Node copied = *node;
    copied.name = std::move(name);
    std::vector<Node*> pending{&copied};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        n->isProtected = false;
        n->date.clear();
        for (Node& child : n->children) pending.push_back(&child);
    }
    std::optional<Node> before = backup();
    std::vector<std::string> destParts = splitPath(destination);
    std::string newPath = joinPath(joinParts(destParts, destParts.size()), copied.name);
    target->children.push_back(std::move(copied));
    if (!commit(before)) return std::string();
    return newPath;
}

bool VirtualFS::protect(std::string path, bool isProtected) {
    Node* node = resolve(path);
    if (!node) return false;
    std::optional<Node> before = backup();
    node->isProtected = isProtected;
    return commit(before);
}

bool VirtualFS::setDate(std::string path, std::string date) {
    Node* node = resolve(path);
    if (!node) return false;
    std::optional<Node> before = backup();
    node->date = std::move(date);
    return commit(before);
}

// ---- persistence -----------------------------------------------------------------

void VirtualFS::setDatabase(SaveDatabase* database) {
    database_ = database;
    root_.children.clear();
    root_.date.clear();
    root_.isProtected = false;
    if (!loading_) callChangeWatchers();
}

bool VirtualFS::save() {
    if (!database_) return false;
    std::vector<SaveDatabase::VfsRow> rows;
    collectRows(root_, std::string(), rows);
    bool stored = database_->saveVfs(rows);
    flushPersistentStorage();
    return stored;
}

void VirtualFS::collectRows(const Node& node, const std::string& prefix,
                            std::vector<SaveDatabase::VfsRow>& rows) {
    for (const Node& child : node.children) {
        SaveDatabase::VfsRow row;
        row.path = prefix.empty() ? child.name : prefix + "/" + child.name;
        row.type = child.type == Folder ? "folder" : "file";
        row.content = child.content;
        row.date_str = child.date;
        row.isProtected = child.isProtected;
        std::string childPath = row.path;
        rows.push_back(std::move(row));
        if (child.type == Folder) collectRows(child, childPath, rows);
    }
}

void VirtualFS::load() {
    if (!database_) return;
    root_.children.clear();
    loading_ = true;
    for (SaveDatabase::VfsRow& row : database_->loadVfs()) {
        bool folder = row.type == "folder";
        Node* node = create(row.path, folder ? Folder : File);
        if (!node) continue;
        if (!folder && node->type == File) node->content = std::move(row.content);
        if (!row.date_str.empty()) node->date = row.date_str;
        node->isProtected = row.isProtected;
    }
    loading_ = false;
    callChangeWatchers();
}

// ---- watchers --------------------------------------------------------------------

int VirtualFS::addChangeWatcher(std::function<void()> callback) {
    int id = nextWatcherId_++;
    changeWatchers_.push_back({id, std::move(callback)});
    return id;
}

int VirtualFS::addMoveWatcher(std::function<void(const std::string&, const std::string&)> callback) {
    int id = nextWatcherId_++;
    moveWatchers_.push_back({id, std::move(callback)});
    return id;
}

void VirtualFS::removeChangeWatcher(int id) {
    std::erase_if(changeWatchers_, [id](const ChangeWatcher& w) { return w.id == id; });
}

void VirtualFS::removeMoveWatcher(int id) {
    std::erase_if(moveWatchers_, [id](const MoveWatcher& w) { return w.id == id; });
}

std::optional<VirtualFS::Node> VirtualFS::backup() const {
    if (loading_ || !database_) return std::nullopt;
    return root_;
}

// Stores the changed tree and tells the change watchers. When the save
// refuses the store (a full disk, a read-only file), the tree goes back to
// the copy taken before the change, so memory and save still agree, nobody
// is told and the change reports failure.
bool VirtualFS::commit(std::optional<Node>& before) {
    if (loading_) return true;
    if (database_ && !save()) {
        if (before) root_ = std::move(*before);
        return false;
    }
    callChangeWatchers();
    return true;
}

// Watchers may add or remove watchers, or change the tree, from inside their
// call: the ids are taken first and each watcher is looked up again before it
// runs, so a watcher removed by an earlier one is not called, and every
// callback runs from a copy that its own removal cannot destroy.
void VirtualFS::callChangeWatchers() {
    std::vector<int> ids;
    ids.reserve(changeWatchers_.size());
    for (const ChangeWatcher& w : changeWatchers_) ids.push_back(w.id);
    for (int id : ids) {
        std::function<void()> callback;
        for (const ChangeWatcher& w : changeWatchers_)
            if (w.id == id) { callback = w.callback; break; }
        if (callback) callback();
    }
}

void VirtualFS::notifyMoved(const std::string& oldPath, const std::string& newPath) {
    std::vector<int> ids;
    ids.reserve(moveWatchers_.size());
    for (const MoveWatcher& w : moveWatchers_) ids.push_back(w.id);
    for (int id : ids) {
        std::function<void(const std::string&, const std::string&)> callback;
        for (const MoveWatcher& w : moveWatchers_)
            if (w.id == id) { callback = w.callback; break; }
        if (callback) callback(oldPath, newPath);
    }
}
