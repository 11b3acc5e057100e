#include "state/MailStore.h"

#include "state/SaveDatabase.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

struct StandardFolder {
    const char* id;
    const char* name;
};

const StandardFolder kStandardFolders[] = {
    {"inbox", "Inbox"},
    {"sent", "Sent"},
    {"drafts", "Drafts"},
    {"trash", "Trash"},
};

std::vector<MailStore::Folder> standardFolders() {
    std::vector<MailStore::Folder> out;
    for (const StandardFolder& f : kStandardFolders) out.push_back({f.id, f.name, {}});
    return out;
}

// The number of a generated id ("mail_" followed by digits), read like atoi
// but saturating; -1 for ids of any other form.
long long generatedNumber(const std::string& id) {
    if (id.size() < 5 || id.compare(0, 5, "mail_") != 0) return -1;
    const char* digits = id.c_str() + 5;
    char* end = nullptr;
    long long n = std::strtoll(digits, &end, 10);
    if (end == digits) return 0;
    return n;
}

// The save row for a message filed in folderId (delivered and not gated; the
// caller changes what differs).
SaveDatabase::MailRow rowFor(const MailStore::Message& message, const std::string& folderId) {
    SaveDatabase::MailRow row;
    row.id = message.id;
    row.folder_id = folderId;
    row.from_addr = message.from;
    row.to_addr = message.to;
    row.subject = message.subject;
    row.date = message.date;
    row.body = message.body;
    row.read = message.read;
    row.delivered = true;
    return row;
}

MailStore::Message messageFrom(const SaveDatabase::MailRow& row) {
    return {row.id, row.from_addr, row.to_addr, row.subject, row.date, row.body, row.read};
}

// "YYYY-MM-DD HH:MM": the form in which dates compare as text.
bool isDateTime(const std::string& text) {
    static const char Shape[] = "dddd-dd-dd dd:dd";
    if (text.size() != sizeof Shape - 1) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (Shape[i] == 'd' ? !digit : text[i] != Shape[i]) return false;
    }
    return true;
}

} // namespace

MailStore::MailStore() : folders(standardFolders()) {}

std::string MailStore::normalizeFolderId(const std::string& folder) {
    for (const StandardFolder& f : kStandardFolders)
        if (folder == f.id || folder == f.name) return f.id;
    return folder;
}

MailStore::Folder& MailStore::ensureFolder(const std::string& folderId) {
    int index = folderIndex(folderId);
    if (index >= 0) return folders[static_cast<size_t>(index)];
    std::string name = folderId;
    for (const StandardFolder& f : kStandardFolders)
        if (folderId == f.id) name = f.name;
    folders.push_back({folderId, name, {}});
    return folders.back();
}

int MailStore::folderIndex(const std::string& folderId) const {
    for (size_t i = 0; i < folders.size(); ++i)
        if (folders[i].id == folderId) return static_cast<int>(i);
    return -1;
}

bool MailStore::locate(const std::string& id, size_t& folder, size_t& position) const {
    for (size_t f = 0; f < folders.size(); ++f) {
        const std::vector<Message>& messages = folders[f].messages;
        for (size_t m = 0; m < messages.size(); ++m) {
            if (messages[m].id == id) {
                folder = f;
                position = m;
                return true;
            }
        }
    }
    return false;
}

MailStore::Message* MailStore::findMessage(const std::string& id) {
    size_t f = 0, m = 0;
    if (!locate(id, f, m)) return nullptr;
    return &folders[f].messages[m];
}

void MailStore::raiseNextIdPast(const std::string& id) {
    long long n = generatedNumber(id);
    if (n < 0 || n < nextId) return;
    nextId = n >= INT_MAX ? INT_MAX : static_cast<int>(n + 1);
}

std::string MailStore::nextMessageId() {
    // Rows still waiting for their gate are not in memory, and an
    // INSERT OR REPLACE under one of their ids would destroy them, so the
    // number goes past every id of the save and skips any id in use.
    std::set<std::string> taken;
    if (database) {
        for (const std::string& id : database->getMailIds()) {
            raiseNextIdPast(id);
            taken.insert(id);
        }
    }
    for (long long n = nextId;; ++n) {
        std::string candidate = "mail_" + std::to_string(n);
        if (taken.count(candidate) || findMessage(candidate)) continue;
        nextId = n >= INT_MAX ? INT_MAX : static_cast<int>(n + 1);
        return candidate;
    }
}

void MailStore::setDatabase(SaveDatabase* db) {
    database = db;
    folders = standardFolders();
    notifyChanged();
}

void MailStore::insertByDate(Folder& folder, Message message) {
    auto it = folder.messages.begin();
    while (it != folder.messages.end() && it->date > message.date) ++it;
    folder.messages.insert(it, std::move(message));
}

std::string MailStore::addMessage(Message message, std::string folder) {
    std::string folderId = normalizeFolderId(folder);
    ensureFolder(folderId);
    if (message.id.empty()) message.id = nextMessageId();

    if (database) {
        database->insertMail(rowFor(message, folderId));
    }
    // The row replaced any earlier mail of that id, so the copy in memory goes too.
    size_t f = 0, m = 0;
    if (locate(message.id, f, m))
        folders[f].messages.erase(folders[f].messages.begin() + static_cast<std::ptrdiff_t>(m));

    std::string id = message.id;
    insertByDate(ensureFolder(folderId), std::move(message));
    notifyChanged();
    return id;
}

std::string MailStore::addGatedMessage(Message message, std::string gate, std::string folder) {
    std::string folderId = normalizeFolderId(folder);
    if (message.id.empty()) message.id = nextMessageId();
    if (database) {
        SaveDatabase::MailRow row = rowFor(message, folderId);
        row.read = false;
        row.gate = gate;
        row.delivered = false;
        database->insertMail(row);
    }
    return message.id;
}

void MailStore::deliver(std::string id) {
    if (!database) return;
    database->markMailDelivered(id);
    for (SaveDatabase::MailRow& row : database->getDeliveredMail()) {
        if (row.id != id) continue;
        // Delivering again replaces the copy already in memory.
        size_t f = 0, m = 0;
        if (locate(id, f, m))
            folders[f].messages.erase(folders[f].messages.begin() + static_cast<std::ptrdiff_t>(m));
        Message message = messageFrom(row);
        insertByDate(ensureFolder(row.folder_id), std::move(message));
        break;
    }
    notifyChanged();
}

void MailStore::markRead(std::string id, float elapsedSeconds) {
    Message* message = findMessage(id);
    if (!message || message->read) return;
    message->read = true;
    if (database) {
        database->markMailRead(id);
        if (elapsedSeconds >= 0.f) {
            double seconds = elapsedSeconds < 9.0e18f ? static_cast<double>(elapsedSeconds) : 9.0e18;
            database->setGameState("email_read_at:" + id, std::to_string(static_cast<long long>(seconds)));
        }
    }
    notifyChanged();
    std::function<void(const std::string&)> callback = onRead;
    if (callback) callback(id);
}

void MailStore::move(std::string id, std::string folder) {
    std::string folderId = normalizeFolderId(folder);
    size_t f = 0, m = 0;
    if (!locate(id, f, m)) return;
    if (folders[f].id == folderId) return;
    Message message = std::move(folders[f].messages[m]);
    folders[f].messages.erase(folders[f].messages.begin() + static_cast<std::ptrdiff_t>(m));
    if (database) database->moveMail(id, folderId);
    insertByDate(ensureFolder(folderId), std::move(message));
    notifyChanged();
}

void MailStore::archive(std::string source, std::string destination) {
    std::string from = normalizeFolderId(source);
    std::string to = normalizeFolderId(destination);
    // A folder archived into itself keeps its mail as it is.
    if (from == to) return;
    ensureFolder(to);
    int fromIndex = folderIndex(from);
    if (fromIndex < 0 || folders[static_cast<size_t>(fromIndex)].messages.empty()) return;

    std::vector<Message> messages = std::move(folders[static_cast<size_t>(fromIndex)].messages);
    folders[static_cast<size_t>(fromIndex)].messages.clear();
    Folder& target = ensureFolder(to);
    for (Message& message : messages) {
        if (database) database->moveMail(message.id, to);
        insertByDate(target, std::move(message));
    }
    notifyChanged();
}

void MailStore::remove(std::string id) {
    size_t f = 0, m = 0;
    if (!locate(id, f, m)) return;
    folders[f].messages.erase(folders[f].messages.begin() + static_cast<std::ptrdiff_t>(m));
    if (database) database->deleteMail(id);
    notifyChanged();
}

void MailStore::clearFolder(std::string folder) {
    std::string folderId = normalizeFolderId(folder);
    int index = folderIndex(folderId);
    if (index < 0 || folders[static_cast<size_t>(index)].messages.empty()) return;
    folders[static_cast<size_t>(index)].messages.clear();
    // Deletes the folder's delivered rows only; mail waiting for its gate stays.
    if (database) database->clearMailFolder(folderId);
    notifyChanged();
}

int MailStore::dateNoLaterThan(const std::string& now) {
    if (!isDateTime(now)) return 0;
    int changed = 0;
    for (Folder& folder : folders) {
        // The newest come first, so the later ones stay ahead of the rest.
        for (Message& message : folder.messages) {
            if (!isDateTime(message.date) || message.date <= now) continue;
            message.date = now;
            if (database) database->insertMail(rowFor(message, folder.id));
            ++changed;
        }
    }
    if (changed > 0) notifyChanged();
    return changed;
}

void MailStore::loadFromDatabase() {
    if (!database) return;
    for (Folder& folder : folders) folder.messages.clear();
    std::vector<SaveDatabase::MailRow> rows = database->getDeliveredMail();
    for (SaveDatabase::MailRow& row : rows) {
        Folder& folder = ensureFolder(row.folder_id);
        Message message = messageFrom(row);
        folder.messages.insert(folder.messages.begin(), std::move(message));
        raiseNextIdPast(row.id);
    }
    std::fprintf(stderr, "[mail] Loaded %zu messages from DB\n", rows.size());
    notifyChanged();
}

void MailStore::notifyNewMail() {
    std::function<void()> callback = onNewMail;
    if (callback) callback();
}

void MailStore::notifyChanged() {
    std::function<void()> callback = onChange;
    if (callback) callback();
}
