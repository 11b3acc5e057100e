#include "state/Registry.h"
#include "state/SaveDatabase.h"
#include "state/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VH_BUILD_DIR");
        path = std::string(base ? base : "/tmp") + "/registry-" + std::to_string(getpid()) + ".db";
        SaveDatabase::removeSaveFiles(path);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(db.open(path));
        testing::internal::GetCapturedStderr();
        reg.database = &db;
        reg.timeStampSource = [this] { return std::to_string(now); };
    }
    void TearDown() override {
        db.close();
        SaveDatabase::removeSaveFiles(path);
    }
    // Records every delivery as "key=value".
    int record(const std::string& section, const std::string& key) {
        return reg.watch(section, key, [this, key](const std::string& v) { log.push_back(key + "=" + v); });
    }

    std::string path;
    SaveDatabase db;
    Registry reg;
    int now = 5012;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(RegistryTest, ValuesLiveOnlyInTheSave) {
    EXPECT_EQ(reg.get("Desktop", "Wallpaper", "none"), "none");
    reg.set("Desktop", "Wallpaper", "clouds.png");
    EXPECT_EQ(db.getRegistry("Desktop", "Wallpaper", ""), "clouds.png");
    // A change made behind the registry's back is seen at once: nothing is cached.
    db.setRegistry("Desktop", "Wallpaper", "stars.png");
    EXPECT_EQ(reg.get("Desktop", "Wallpaper", ""), "stars.png");
    EXPECT_EQ(reg.get("desktop", "Wallpaper", "case"), "case");

    // Setting the empty text on a missing key creates nothing and announces nothing.
    record("Desktop", "Missing");
    reg.set("Desktop", "Missing", "");
    reg.flushPending();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(db.getRegistry("Desktop", "Missing", "no row"), "no row");
}

// A flag the save refuses is played on: set again, it is no change, so its
// watchers (a story event) run once, and its stamp is not taken again.
TEST_F(RegistryTest, AFlagTheSaveRefusesIsAnnouncedOnce) {
    ASSERT_TRUE(changeSaveByHand(path, "CREATE TRIGGER no_flag BEFORE INSERT ON registry BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    record("PlayerActions", "cam3_lost");
    testing::internal::CaptureStderr();
    reg.set("PlayerActions", "cam3_lost", "true");
    const int counted = reg.changeCounter;
    now = 6000;
    reg.set("PlayerActions", "cam3_lost", "true");
    reg.flushPending();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, std::vector<std::string>{"cam3_lost=true"});
    EXPECT_EQ(reg.changeCounter, counted);
    EXPECT_EQ(reg.get("PlayerActions", "cam3_lost_at", ""), "5012");
    EXPECT_EQ(db.unsaved(), "the settings and story flags (refused)");
}

TEST_F(RegistryTest, GetInt) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"", -1}, {"abc", -1}, {"99999999999", -1}, {"-99999999999", -1},
        {"12abc", 12}, {" 7", 7}, {"-5", -5}, {"+3", 3}, {"2147483647", 2147483647},
    };
    for (const auto& [text, want] : cases) {
        db.setRegistry("S", "n", text);
        EXPECT_EQ(reg.getInt("S", "n", -1), want) << "'" << text << "'";
    }
    reg.setInt("S", "n", -42);
    EXPECT_EQ(db.getRegistry("S", "n", ""), "-42");
}

TEST_F(RegistryTest, PlayerFlagsAreStampedTheFirstTimeOnly) {
    record("PlayerActions", "ran_ntpstat");
    record("PlayerActions", "ran_ntpstat_at");
    reg.set("PlayerActions", "ran_ntpstat", "true");
    EXPECT_EQ(reg.get("PlayerActions", "ran_ntpstat", ""), "true");
    EXPECT_EQ(reg.get("PlayerActions", "ran_ntpstat_at", ""), "5012");
    reg.flushPending();
    EXPECT_EQ(log, std::vector<std::string>{"ran_ntpstat=true"});

    now = 9000;
    reg.set("PlayerActions", "ran_ntpstat", "false");
    reg.set("PlayerActions", "ran_ntpstat", "true");
    EXPECT_EQ(reg.get("PlayerActions", "ran_ntpstat_at", ""), "5012");

    // Only exactly "true" in exactly "PlayerActions" is stamped.
    const std::vector<std::pair<std::string, std::string>> noStamp = {
        {"PlayerActions", "True"}, {"PlayerActions", "true "}, {"playeractions", "true"}};
    for (const auto& [section, value] : noStamp) {
        reg.set(section, "other", value);
        EXPECT_EQ(reg.get(section, "other_at", "none"), "none") << section << "/" << value;
    }

    // Without a time-stamp source nothing is stamped.
    reg.timeStampSource = nullptr;
    reg.set("PlayerActions", "quiet", "true");
    EXPECT_EQ(reg.get("PlayerActions", "quiet_at", "none"), "none");
}

TEST_F(RegistryTest, WatchersAreQueuedAndDeliveredByFlush) {
    int first = record("S", "k");
    int second = reg.watch("S", "k", [this](const std::string& v) { log.push_back("second=" + v); });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    record("S", "other");

    const int before = reg.changeCounter;
    reg.set("S", "k", "1");
    EXPECT_TRUE(log.empty());  // never from inside set
    reg.set("S", "k", "1");    // unchanged: nothing queued, counter kept
    EXPECT_EQ(reg.changeCounter, before + 1);
    reg.flushPending();
    EXPECT_EQ(log, (std::vector<std::string>{"k=1", "second=1"}));

    // A notification queued before unwatch is still delivered.
    log.clear();
    reg.set("S", "k", "2");
    reg.unwatch(second);
    reg.unwatch(12345);  // unknown id: nothing
    reg.flushPending();
    EXPECT_EQ(log, (std::vector<std::string>{"k=2", "second=2"}));
    log.clear();
    reg.set("S", "k", "3");
    reg.flushPending();
    EXPECT_EQ(log, std::vector<std::string>{"k=3"});

    // Changes made by a callback wait for the next flush.
    log.clear();
    reg.watch("S", "chain", [this](const std::string&) { reg.set("S", "other", "from callback"); });
    reg.set("S", "chain", "go");
    reg.flushPending();
    EXPECT_TRUE(log.empty());
    reg.flushPending();
    EXPECT_EQ(log, std::vector<std::string>{"other=from callback"});

    // Ids keep counting when the save changes.
    SaveDatabase other;
    reg.database = &other;
    EXPECT_EQ(record("S", "x"), 4);
}

TEST_F(RegistryTest, QueuedNotificationsCanBeDropped) {
    int a = record("S", "a");
    int b = record("S", "b");
    reg.set("S", "a", "1");
    reg.set("S", "b", "1");
    reg.dropPending({a});
    reg.flushPending();
    EXPECT_EQ(log, std::vector<std::string>{"b=1"});

    // Dropped in the middle of a flush: the rest of that batch does not run.
    log.clear();
    reg.watch("S", "stop", [&](const std::string&) {
        log.push_back("stop");
        reg.dropPending({a, b});
    });
    reg.set("S", "stop", "1");
    reg.set("S", "a", "2");
    reg.set("S", "b", "2");
    reg.flushPending();
    EXPECT_EQ(log, std::vector<std::string>{"stop"});
    reg.flushPending();
    EXPECT_EQ(log, std::vector<std::string>{"stop"});
}

TEST(RegistryWithoutSave, ReadsDefaultsAndAnnouncesEverySet) {
    Registry reg;
    int calls = 0;
    reg.watch("S", "k", [&](const std::string&) { ++calls; });
    reg.timeStampSource = [] { return std::string("1"); };
    EXPECT_EQ(reg.get("S", "k", "d"), "d");
    EXPECT_EQ(reg.getInt("S", "k", 9), 9);
    reg.set("S", "k", "v");
    reg.set("S", "k", "v");
    reg.set("S", "k", "");
    reg.set("PlayerActions", "flag", "true");
    reg.flushPending();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(reg.changeCounter, 3);
    EXPECT_EQ(reg.get("PlayerActions", "flag_at", "none"), "none");

    // A watcher registered without a callable is skipped, not called.
    reg.watch("S", "k", nullptr);
    reg.set("S", "k", "w");
    reg.flushPending();
    EXPECT_EQ(calls, 3);
}
