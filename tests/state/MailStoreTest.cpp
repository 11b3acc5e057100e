#include "state/MailStore.h"
#include "state/SaveDatabase.h"
#include "state/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MailStore::Message mail(const std::string& id, const std::string& date, const std::string& subject = "s") {
    MailStore::Message m;
    m.id = id;
    m.from = "ops@korvel.net";
    m.to = "you@korvel.net";
    m.subject = subject;
    m.date = date;
    m.body = "body of " + id;
    return m;
}

// A mail store on a fresh save, recording its callbacks in order.
class MailStoreTest : public ::testing::Test {
protected:
    FreshSave save;
    MailStore store;
    std::vector<std::string> calls;

    void SetUp() override {
        store.setDatabase(&save.db);
        store.onChange = [this] { calls.push_back("change"); };
        store.onNewMail = [this] { calls.push_back("new"); };
        store.onRead = [this](const std::string& id) { calls.push_back("read " + id); };
    }

    std::vector<std::string> ids(const std::string& folder) {
        std::vector<std::string> out;
        for (const MailStore::Message& m : store.ensureFolder(folder).messages) out.push_back(m.id);
        return out;
    }

    // id -> folder of the stored rows, waiting or delivered.
    std::string storedFolder(const std::string& id) {
        for (const SaveDatabase::MailRow& r : save.db.getDeliveredMail())
            if (r.id == id) return r.folder_id;
        return "";
    }
    bool pending(const std::string& id) {
        for (const SaveDatabase::MailRow& r : save.db.getPendingMail(1))
            if (r.id == id) return true;
        return false;
    }
};

using Ids = std::vector<std::string>;

TEST_F(MailStoreTest, FoldersAreNormalisedAndMadeOnDemand) {
    ASSERT_EQ(store.folders.size(), 4u);
    EXPECT_EQ(store.folders[0].id, "inbox");
    EXPECT_EQ(store.folders[3].displayName, "Trash");
    EXPECT_EQ(MailStore::normalizeFolderId("Inbox"), "inbox");
    EXPECT_EQ(MailStore::normalizeFolderId("sent"), "sent");
    EXPECT_EQ(MailStore::normalizeFolderId("INBOX"), "INBOX");

    store.addMessage(mail("a", "1"), "Inbox");
    store.addMessage(mail("b", "2"), "inbox");
    store.addMessage(mail("c", "3"), "INBOX");
    EXPECT_EQ(ids("inbox"), (Ids{"b", "a"}));
    ASSERT_EQ(store.folders.size(), 5u);
    EXPECT_EQ(store.folders[4].id, "INBOX");
    EXPECT_EQ(store.folders[4].displayName, "INBOX");
    EXPECT_EQ(storedFolder("c"), "INBOX");
}

TEST_F(MailStoreTest, NewestFirstAndEqualDatesGoFirst) {
    store.addMessage(mail("first", "1999-11-08 10:00"), "inbox");
    store.addMessage(mail("later", "1999-11-09 09:00"), "inbox");
    store.addMessage(mail("second", "1999-11-08 10:00"), "inbox");
    store.addMessage(mail("prefix", "1999-11-08"), "inbox"); // a prefix counts as earlier
    EXPECT_EQ(ids("inbox"), (Ids{"later", "second", "first", "prefix"}));
    EXPECT_EQ(calls, (Ids{"change", "change", "change", "change"}));
}

TEST_F(MailStoreTest, GeneratedIdsNeverReplaceStoredMail) {
    EXPECT_EQ(store.addMessage(mail("", "1"), "inbox"), "mail_1");
    EXPECT_EQ(store.addMessage(mail("", "1"), "inbox"), "mail_2");

    // Waiting rows hold the next numbers: a new id goes past every id of the
    // save and leaves them alone.
    store.addGatedMessage(mail("mail_3", "2", "waits"), "flag:later", "inbox");
    store.addGatedMessage(mail("mail_9", "2", "waits too"), "flag:later", "inbox");
    std::string id = store.addMessage(mail("", "3"), "inbox");
    EXPECT_EQ(id, "mail_10");
    EXPECT_TRUE(pending("mail_3"));
    EXPECT_TRUE(pending("mail_9"));
    EXPECT_EQ(store.addGatedMessage(mail("", "4"), "flag:x", "inbox"), "mail_11");

    // After a load the counter goes past the delivered "mail_" numbers.
    MailStore loaded;
    loaded.database = &save.db;
    save.db.insertMail({"mail_77", "inbox", "f", "t", "s", "d", "b", false, "", true, 0, 0});
    save.db.insertMail({"mail_x", "inbox", "f", "t", "s", "d", "b", false, "", true, 0, 0});
    loaded.loadFromDatabase();
    EXPECT_EQ(loaded.nextId, 78);
}

TEST_F(MailStoreTest, AddingAnIdAgainReplacesTheCopy) {
    store.addMessage(mail("dup", "1", "old"), "inbox");
    store.addMessage(mail("dup", "2", "new"), "Sent");
    EXPECT_TRUE(ids("inbox").empty());
    EXPECT_EQ(ids("sent"), (Ids{"dup"}));
    EXPECT_EQ(store.findMessage("dup")->subject, "new");
}

TEST_F(MailStoreTest, MarkReadStampsAndCallsBack) {
    store.addMessage(mail("m1", "1"), "inbox");
    store.addMessage(mail("m2", "1"), "inbox");
    calls.clear();
    store.markRead("m1", 12.9f);
    EXPECT_EQ(calls, (Ids{"change", "read m1"}));
    EXPECT_TRUE(store.findMessage("m1")->read);
    EXPECT_EQ(save.db.getGameState("email_read_at:m1", "none"), "12");

    calls.clear();
    store.markRead("m1", 20.f);    // already read
    store.markRead("nope", 20.f);  // unknown
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(save.db.getGameState("email_read_at:m1", "none"), "12");

    store.markRead("m2", -1.f);    // scripts pass -1: no stamp
    EXPECT_EQ(save.db.getGameState("email_read_at:m2", "none"), "none");
    store.setDatabase(&save.db);
    store.loadFromDatabase();
    EXPECT_TRUE(store.findMessage("m2")->read);

    // The callback may take the message away before onRead runs.
    store.onChange = [this] { store.remove("m3"); };
    store.addMessage(mail("m3", "1"), "inbox");
    store.onChange = nullptr;
    store.addMessage(mail("m3", "1"), "inbox");
    store.onChange = [this] { store.remove("m3"); };
    std::string seen;
    store.onRead = [&](const std::string& id) { seen = id; };
    store.markRead(store.findMessage("m3")->id, 1.f);
    EXPECT_EQ(seen, "m3");
}

TEST_F(MailStoreTest, MoveArchiveRemove) {
    store.addMessage(mail("a", "1"), "inbox");
    store.addMessage(mail("b", "2"), "inbox");
    store.addMessage(mail("c", "3"), "Work");
    calls.clear();

    store.move("a", "Inbox"); // already there
    store.archive("Empty", "Archive");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(store.folders.back().id, "Archive"); // the destination is made all the same

    // A folder archived into itself keeps its mail, in memory and in the save.
    store.archive("inbox", "Inbox");
    EXPECT_EQ(ids("inbox"), (Ids{"b", "a"}));
    EXPECT_EQ(storedFolder("a"), "inbox");

    store.move("a", "Trash");
    EXPECT_EQ(ids("trash"), (Ids{"a"}));
    EXPECT_EQ(storedFolder("a"), "trash");

    calls.clear();
    store.archive("Work", "inbox");
    EXPECT_EQ(calls, (Ids{"change"}));
    EXPECT_EQ(ids("inbox"), (Ids{"c", "b"}));
    EXPECT_TRUE(ids("Work").empty());
    EXPECT_EQ(storedFolder("c"), "inbox");

    store.remove("b");
    EXPECT_EQ(store.findMessage("b"), nullptr);
    EXPECT_EQ(storedFolder("b"), "");
    calls.clear();
    store.remove("b");
    EXPECT_TRUE(calls.empty());
}

TEST_F(MailStoreTest, DeliverPutsWaitingMailIntoItsFolderOnce) {
    store.addGatedMessage(mail("g1", "5", "gated"), "flag:x", "Work");
    EXPECT_EQ(store.findMessage("g1"), nullptr);
    EXPECT_TRUE(calls.empty());

    store.deliver("g1");
    store.deliver("g1"); // again: the copy in memory is replaced, not doubled
    EXPECT_EQ(ids("Work"), (Ids{"g1"}));
    EXPECT_FALSE(pending("g1"));
    EXPECT_EQ(storedFolder("g1"), "Work");

    calls.clear();
    store.deliver("no-such-row");
    EXPECT_EQ(calls, (Ids{"change"}));
    store.notifyNewMail();
    EXPECT_EQ(calls, (Ids{"change", "new"}));

    MailStore detached;
    detached.deliver("g1"); // nothing without a save
    EXPECT_EQ(detached.findMessage("g1"), nullptr);
}

TEST_F(MailStoreTest, ClearFolderKeepsMailWaitingForItsGate) {
    store.addGatedMessage(mail("wait", "1"), "flag:x", "inbox");
    calls.clear();
    store.clearFolder("inbox"); // empty folder: nothing at all
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(pending("wait"));

    store.addMessage(mail("here", "1"), "inbox");
    calls.clear();
    store.clearFolder("Inbox");
    EXPECT_EQ(calls, (Ids{"change"}));
    EXPECT_TRUE(ids("inbox").empty());
    EXPECT_EQ(storedFolder("here"), "");
    EXPECT_TRUE(pending("wait"));
}

TEST_F(MailStoreTest, LoadRebuildsFoldersNewestFirst) {
    store.addMessage(mail("old", "1999-11-01"), "inbox");
    store.addMessage(mail("new", "1999-11-05"), "inbox");
    store.addMessage(mail("w", "1999-11-02"), "Work");

    MailStore other;
    other.setDatabase(&save.db);
    ::testing::internal::CaptureStderr();
    other.loadFromDatabase();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[mail] Loaded 3 messages from DB\n");
    ASSERT_EQ(other.folders.size(), 5u);
    EXPECT_EQ(other.folders[0].messages.size(), 2u);
    EXPECT_EQ(other.folders[0].messages[0].id, "new");
    EXPECT_EQ(other.folders[4].id, "Work");
    EXPECT_EQ(other.folders[4].messages[0].body, "body of w");
}

// Only mail dated after the clock is brought back to it, in every folder and
// in the save, read or not; dates of another form are not compared.
TEST_F(MailStoreTest, MailDatedAfterTheClockIsDatedAtIt) {
    const struct {
        const char* id;
        const char* date;
        const char* folder;
        const char* after;
    } cases[] = {{"later", "1999-11-08 23:05", "inbox", "1999-11-08 22:51"},
                 {"next-day", "1999-11-09 00:10", "Work", "1999-11-08 22:51"},
                 {"same", "1999-11-08 22:51", "inbox", "1999-11-08 22:51"},
                 {"earlier", "1999-11-08 22:35", "inbox", "1999-11-08 22:35"},
                 {"no-time", "1999-11-30", "inbox", "1999-11-30"},
                 {"words", "Tuesday night", "inbox", "Tuesday night"}};
    for (const auto& c : cases) store.addMessage(mail(c.id, c.date), c.folder);
    store.markRead("later", -1.f);
    calls.clear();
    EXPECT_EQ(store.dateNoLaterThan("1999-11-08 22:51"), 2);
    EXPECT_EQ(calls, (Ids{"change"}));

    MailStore reloaded;
    reloaded.setDatabase(&save.db);
    ::testing::internal::CaptureStderr();
    reloaded.loadFromDatabase();
    ::testing::internal::GetCapturedStderr();
    for (MailStore* s : {&store, &reloaded})
        for (const auto& c : cases) {
            ASSERT_NE(s->findMessage(c.id), nullptr) << c.id;
            EXPECT_EQ(s->findMessage(c.id)->date, c.after) << c.id;
        }
    EXPECT_TRUE(reloaded.findMessage("later")->read);

    calls.clear();
    EXPECT_EQ(store.dateNoLaterThan("1999-11-08 22:51"), 0);
    EXPECT_EQ(store.dateNoLaterThan("22:00"), 0); // not a date and time: nothing is compared
    EXPECT_TRUE(calls.empty());
}

TEST_F(MailStoreTest, AttachingANewSaveEmptiesTheMailbox) {
    store.addMessage(mail("old-game", "1"), "Personal");
    FreshSave next("_next");
    calls.clear();
    store.setDatabase(&next.db);
    EXPECT_EQ(store.findMessage("old-game"), nullptr);
    EXPECT_EQ(store.folders.size(), 4u);
    EXPECT_EQ(calls, (Ids{"change"}));
    EXPECT_TRUE(next.db.getDeliveredMail().empty());
}

TEST(MailStoreDetached, WorksInMemoryWithoutASave) {
    MailStore store;
    int changes = 0;
    store.onChange = [&] { ++changes; };
    EXPECT_EQ(store.addMessage(mail("", "1"), "inbox"), "mail_1");
    EXPECT_EQ(store.addGatedMessage(mail("", "1"), "flag:x", "inbox"), "mail_2");
    store.addMessage(mail("mail_3", "1"), "inbox");          // an id given by a script
    EXPECT_EQ(store.addMessage(mail("", "1"), "inbox"), "mail_4");
    store.markRead("mail_1", 3.f);
    store.move("mail_1", "Saved");
    store.loadFromDatabase(); // nothing without a save
    EXPECT_TRUE(store.findMessage("mail_1")->read);
    EXPECT_EQ(store.findMessage("mail_2"), nullptr);
    EXPECT_EQ(changes, 5);
}

} // namespace
