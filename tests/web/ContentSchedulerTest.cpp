#include "state/BlogStore.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "state/Registry.h"
#include "state/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ContentSchedulerTest : public ::testing::Test {
protected:
    FreshSave save;
    Registry registry;
    GameClock clock;
    ContentScheduler scheduler{&registry, &clock};

    void SetUp() override {
        registry.database = &save.db;
        scheduler.setDatabase(&save.db);
        save.db.setGameState("current_day", "2");
    }

    void thread(const std::string& id, const std::string& gate, int minDay, int maxDay) {
        SaveDatabase::ForumThreadRow row;
        row.id = id;
        row.board_id = "korvnet_general";
        row.title = id;
        row.gate = gate;
        row.min_day = minDay;
        row.max_day = maxDay;
        save.db.insertForumThread(row);
    }

    void article(const std::string& id, const std::string& date, const std::string& gate, bool posted = false) {
        SaveDatabase::BlogArticleRow row;
        row.id = id;
        row.site_id = "diary";
        row.title = "Title " + id;
        row.date = date;
        row.gate = gate;
        row.posted = posted;
        scheduler.blogStore.addArticle(row);
    }

    bool posted(const std::string& threadId) {
        for (const SaveDatabase::ForumThreadRow& t : save.db.getForumThreadsForBoard("korvnet_general"))
            if (t.id == threadId) return true;
        return false;
    }

    std::vector<std::string> articleIds() {
        std::vector<std::string> out;
        for (const BlogStore::VisibleArticle& a : scheduler.blogStore.visibleArticles("diary")) out.push_back(a.id);
        return out;
    }
};

TEST_F(ContentSchedulerTest, ReleasesByDayWindowAndGate) {
    thread("open", "", 0, 0);
    thread("window_now", "", 2, 3);
    thread("window_later", "", 3, 0);
    thread("window_past", "", 0, 1);
    thread("gated", "flag:met_dana", 0, 2);
    save.db.setGameState("thread_seen:open", "1");

    ::testing::internal::CaptureStderr();
    scheduler.publishDueContent();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[forum] Gate passed, posted thread: open\n"), std::string::npos);
    EXPECT_NE(log.find("[forum] Gate passed, posted thread: window_now\n"), std::string::npos);
    EXPECT_EQ(log.find("window_later"), std::string::npos);
    EXPECT_TRUE(posted("open"));
    EXPECT_TRUE(posted("window_now"));
    EXPECT_FALSE(posted("window_later"));
    EXPECT_FALSE(posted("window_past"));
    EXPECT_FALSE(posted("gated"));
    EXPECT_EQ(save.db.getGameState("thread_seen:open", "none"), ""); // released threads are new

    // A false gate is tried again at every run while its window holds.
    registry.set("PlayerActions", "met_dana", "true");
    scheduler.publishDueContent();
    EXPECT_TRUE(posted("gated"));

    // After the window's last day nothing is released.
    thread("gated_late", "flag:never", 0, 2);
    save.db.setGameState("current_day", "3");
    registry.set("PlayerActions", "never", "true");
    scheduler.publishDueContent();
    EXPECT_FALSE(posted("gated_late"));
    EXPECT_TRUE(posted("window_later"));
}

TEST_F(ContentSchedulerTest, PostsAndArticlesReleaseOnTheirOwnGates) {
    thread("t_wait", "flag:never", 0, 0);
    thread("t_seen", "", 0, 0);
    scheduler.publishDueContent();
    scheduler.forumStore.markVisited("t_seen", 5.f);

    SaveDatabase::ForumPostRow post;
    post.thread_id = "t_wait";
    post.author = "ann";
    post.posted_at = "1999-11-08";
    scheduler.forumStore.addPost(post);
    post.thread_id = "t_seen";
    post.gate = "session>=2";
    scheduler.forumStore.addPost(post);

    article("a_open", "1999-11-01", "");
    article("a_gated", "1999-11-09", "session>=2");
    article("a_shown", "1999-11-05", "", true);

    ::testing::internal::CaptureStderr();
    scheduler.publishDueContent();
    std::string log = ::testing::internal::GetCapturedStderr();
    // The post of the waiting thread is released all the same.
    EXPECT_NE(log.find("[forum] Gate passed, posted: t_wait by ann\n"), std::string::npos);
    EXPECT_NE(log.find("[blog] Gate passed, posted article: a_open\n"), std::string::npos);
    EXPECT_EQ(scheduler.forumStore.postCount("t_wait"), 1);
    EXPECT_EQ(scheduler.forumStore.postCount("t_seen"), 0); // session is 1
    EXPECT_TRUE(scheduler.forumStore.isThreadRead("t_seen"));
    EXPECT_EQ(articleIds(), (std::vector<std::string>{"a_shown", "a_open"}));

    save.db.setGameState("session", "2");
    scheduler.publishDueContent();
    EXPECT_EQ(scheduler.forumStore.postCount("t_seen"), 1);
    EXPECT_FALSE(scheduler.forumStore.isThreadRead("t_seen")); // new again after a visit
    EXPECT_EQ(articleIds(), (std::vector<std::string>{"a_gated", "a_shown", "a_open"}));

    // Re-adding an article unpublishes it until the next run; it exists throughout.
    article("a_gated", "1999-11-09", "flag:never2");
    EXPECT_TRUE(scheduler.blogStore.hasArticle("a_gated"));
    EXPECT_EQ(articleIds(), (std::vector<std::string>{"a_shown", "a_open"}));
}

// A release the save refuses is made once: the thread shows and is not
// released again at the next run.
TEST_F(ContentSchedulerTest, AReleaseTheSaveRefusesIsMadeOnce) {
    thread("t1", "", 0, 0);
    ASSERT_TRUE(changeSaveByHand(save.path,
        "CREATE TRIGGER no_post BEFORE UPDATE ON forum_threads BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    testing::internal::CaptureStderr();
    scheduler.publishDueContent();
    scheduler.publishDueContent();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[save] Could not save: refused\n[forum] Gate passed, posted thread: t1\n");
    EXPECT_TRUE(posted("t1"));
}

TEST_F(ContentSchedulerTest, DayAndSessionAreReadLikeAtoi) {
    thread("day3", "", 3, 3);
    struct Case {
        const char* stored;
        bool released;
    };
    for (Case c : {Case{"abc", false}, Case{"99999999999", false}, Case{" 3rd", true}}) {
        save.db.setGameState("current_day", c.stored);
        scheduler.publishDueContent();
        EXPECT_EQ(posted("day3"), c.released) << c.stored;
    }

    EXPECT_EQ(scheduler.makeGateContext().session, 1); // missing
    save.db.setGameState("session", "4x");
    clock.elapsedSeconds = 77.9;
    clock.hour = 21;
    clock.minute = 5;
    GateContext ctx = scheduler.makeGateContext();
    EXPECT_EQ(ctx.session, 4);
    EXPECT_FLOAT_EQ(ctx.elapsedSeconds, 77.9f);
    EXPECT_EQ(ctx.hour, 21);
    EXPECT_EQ(ctx.minute, 5);
    EXPECT_EQ(ctx.registry, &registry);
    EXPECT_EQ(ctx.database, &save.db);
    save.db.setGameState("session", "none");
    EXPECT_EQ(scheduler.makeGateContext().session, 1);
}

TEST_F(ContentSchedulerTest, RunsAtMostOncePerSecond) {
    thread("t", "", 0, 0);
    auto release = [&](uint32_t now) {
        save.db.exec("UPDATE forum_threads SET posted = 0");
        scheduler.update(now);
        return posted("t");
    };
    EXPECT_FALSE(release(999));
    EXPECT_TRUE(release(1000));
    EXPECT_FALSE(release(1999));
    EXPECT_TRUE(release(2000));
    scheduler.lastRunTime = 0xFFFFFF00u; // across the wrap of the tick count
    EXPECT_FALSE(release(0x00000100u));
    EXPECT_TRUE(release(0x00000300u));
}

TEST_F(ContentSchedulerTest, SiteIdsAndDatabaseReachTheOwnedObjects) {
    EXPECT_EQ(scheduler.forumPages.store, &scheduler.forumStore);
    EXPECT_EQ(scheduler.blogPages.store, &scheduler.blogStore);
    EXPECT_EQ(scheduler.forumPages.registry, &registry);
    EXPECT_EQ(scheduler.forumStore.database, &save.db);
    EXPECT_EQ(scheduler.blogStore.database, &save.db);

    save.db.exec("INSERT INTO forum_sites (id, name) VALUES ('korvnet', 'K'), ('zine', 'Z');"
                 "INSERT INTO blog_sites (id, name) VALUES ('diary', 'D');");
    scheduler.loadSiteIds();
    std::vector<std::string> forums = scheduler.forumPages.siteIds;
    std::sort(forums.begin(), forums.end());
    EXPECT_EQ(forums, (std::vector<std::string>{"korvnet", "zine"}));
    EXPECT_EQ(scheduler.blogPages.siteIds, (std::vector<std::string>{"diary"}));

    scheduler.setDatabase(nullptr);
    scheduler.loadSiteIds(); // keeps the lists
    EXPECT_EQ(scheduler.blogPages.siteIds.size(), 1u);
    EXPECT_EQ(scheduler.makeGateContext().session, 1);
    EXPECT_EQ(scheduler.makeGateContext().database, nullptr);
    scheduler.publishDueContent();
    EXPECT_FALSE(scheduler.blogStore.hasArticle("x"));
    article("x", "1", ""); // nothing without a save
    EXPECT_TRUE(scheduler.blogStore.visibleArticles("diary").empty());
}

} // namespace
