#pragma once

#include <functional>
#include <string>
#include <vector>

class SaveDatabase;

// The player's mailbox: delivered mail in folders, newest first, held in
// memory and written through to the save's mail_messages table at every
// change. Mail still waiting for its gate lives only as an undelivered row in
// the save until it is delivered. Works without a save: changes happen in
// memory and the callbacks are still called.
class MailStore {
public:
    struct Message {
        std::string id;
        std::string from;
        std::string to;
        std::string subject;
        std::string date; // the order within a folder: newest (greatest text) first
        std::string body;
        bool read = false;
    };

    struct Folder {
        std::string id;
        std::string displayName;
        std::vector<Message> messages; // newest first
    };

    // The save of the open game; null while none is open. Assign it through
    // setDatabase so that the mail of an earlier game does not stay behind.
    SaveDatabase* database = nullptr;
    // The four standard folders first, then the others in order of creation.
    std::vector<Folder> folders;
    // Number of the next generated "mail_" id.
    int nextId = 1;

    std::function<void()> onChange;  // after any change of the folders' contents
    std::function<void()> onNewMail; // from notifyNewMail only
    std::function<void(const std::string& id)> onRead; // a message became read

    MailStore();

    // "Inbox", "inbox" -> "inbox" (likewise sent, drafts, trash); others unchanged.
    static std::string normalizeFolderId(const std::string& folder);
    // The folder with exactly that id, appended empty when missing. The
    // reference is valid until the next folder is created.
    Folder& ensureFolder(const std::string& folderId);
    Message* findMessage(const std::string& id);
    // "mail_" + a number used by no message in memory and no row of the save.
    std::string nextMessageId();

    // Attaches the save of a new or loaded game and empties the mailbox back to
    // the four standard folders (a load then refills it); calls onChange.
    void setDatabase(SaveDatabase* db);

    std::string addMessage(Message message, std::string folder);
    std::string addGatedMessage(Message message, std::string gate, std::string folder);
    void deliver(std::string id);
    void markRead(std::string id, float elapsedSeconds);
    void move(std::string id, std::string folder);
    void archive(std::string source, std::string destination);
    void remove(std::string id);
    void clearFolder(std::string folder);
    void loadFromDatabase();
    // Delivered mail dated after `now` ("YYYY-MM-DD HH:MM") is dated `now`,
    // in memory and in the save; dates of another form are left alone.
    // Returns how many changed.
    int dateNoLaterThan(const std::string& now);

    void notifyNewMail();
    void notifyChanged();

private:
    static void insertByDate(Folder& folder, Message message);
    int folderIndex(const std::string& folderId) const;
    // Folder and position of the first message with the id; false when none.
    bool locate(const std::string& id, size_t& folder, size_t& position) const;
    void raiseNextIdPast(const std::string& id);
};

// The mail record under the name the script and application layers use.
using Email = MailStore::Message;
