#include "state/ForumStore.h"
#include "state/GateContext.h"
#include "state/Registry.h"
#include "state/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two forums: "korvnet" with two boards, and "other" whose posts must not
// count for korvnet's authors.
const char* kForumSeed = R"SQL(
INSERT INTO forum_sites (id, name, tagline, founded, registered_users, player_username)
  VALUES ('korvnet', 'KorvNet', 'tag', '1997', 10, 'nightcrawler'), ('other', 'Other', '', '', 0, 'x');
INSERT INTO forum_boards (id, site_id, name, description, sort_order)
  VALUES ('korvnet_general', 'korvnet', 'General', '', 0), ('korvnet_tech', 'korvnet', 'Tech', '', 1),
         ('other_main', 'other', 'Main', '', 0), ('noseparator', 'korvnet', 'Odd', '', 2);
INSERT INTO forum_threads (id, board_id, title, author, created_at, pinned, posted)
  VALUES ('t_old', 'korvnet_general', 'Old', 'ann', '1999-11-01', 0, 1),
         ('t_new', 'korvnet_general', 'New', 'bob', '1999-11-07', 0, 1),
         ('t_pin', 'korvnet_general', 'Rules', 'mod', '1998-01-01', 1, 1),
         ('t_wait', 'korvnet_general', 'Later', 'ann', '1999-12-01', 0, 0),
         ('t_tech', 'korvnet_tech', 'Tech', 'ann', '1999-11-02', 0, 1),
         ('t_other', 'other_main', 'Elsewhere', 'ann', '1999-11-02', 0, 1),
         ('t_odd', 'noseparator', 'Odd', 'ann', '1999-11-02', 0, 1);
INSERT INTO forum_posts (thread_id, author, posted_at, body, posted)
  VALUES ('t_old', 'ann', '1999-11-01 10:00', 'first', 1),
         ('t_old', 'bob', '1999-11-01 12:00', 'reply', 1),
         ('t_old', 'ann', '1999-11-02 08:00', 'again', 1),
         ('t_old', 'ann', '1999-11-03 08:00', 'not yet', 0),
         ('t_pin', 'mod', '1998-01-01 00:00', 'rules', 1),
         ('t_wait', 'ann', '1999-12-01 00:00', 'waiting thread', 1),
         ('t_tech', 'ann', '1999-11-02 09:00', 'tech', 1),
         ('t_other', 'ann', '1999-11-02 09:00', 'elsewhere', 1);
INSERT INTO forum_users (username, display_name, member_since, location, site_id)
  VALUES ('ann', 'Ann', '1996', 'Oslo', 'korvnet');
)SQL";

class ForumStoreTest : public ::testing::Test {
protected:
    FreshSave save;
    Registry registry;
    ForumStore store;
    GateContext ctx;

    void SetUp() override {
        ASSERT_TRUE(save.db.exec(kForumSeed));
        registry.database = &save.db;
        store.database = &save.db;
        ctx.registry = &registry;
        ctx.session = 1;
        ctx.database = &save.db;
    }

    SaveDatabase::ForumReplyPromptRow prompt(const std::string& thread, const std::string& flag,
                                             const std::string& gate, const std::string& author = "") {
        SaveDatabase::ForumReplyPromptRow p;
        p.thread_id = thread;
        p.flag = flag;
        p.gate = gate;
        p.prompt = "Say " + flag;
        p.post_author = author;
        p.post_body = "answer " + flag;
        p.post_date = "1999-11-08 20:00";
        return p;
    }
};

TEST_F(ForumStoreTest, VisibleThreadsListPinnedFirstWithLastPosts) {
    std::vector<ForumStore::VisibleThread> threads = store.visibleThreads("korvnet_general");
    ASSERT_EQ(threads.size(), 3u); // t_wait is not posted
    EXPECT_EQ(threads[0].thread.id, "t_pin");
    EXPECT_EQ(threads[1].thread.id, "t_new");
    EXPECT_EQ(threads[2].thread.id, "t_old");

    EXPECT_EQ(threads[0].replyCount, 0); // one post
    EXPECT_EQ(threads[0].lastPostAuthor, "mod");
    EXPECT_EQ(threads[1].replyCount, 0); // no post at all
    EXPECT_EQ(threads[1].lastPostDate, "");
    EXPECT_EQ(threads[1].lastPostAuthor, "");
    EXPECT_EQ(threads[2].replyCount, 2); // the unposted fourth post is not counted
    EXPECT_EQ(threads[2].lastPostDate, "1999-11-02 08:00");
    EXPECT_EQ(threads[2].lastPostAuthor, "ann");
    EXPECT_EQ(store.postCount("t_old"), 3);
}

TEST_F(ForumStoreTest, VisiblePostsCarryAuthorCards) {
    std::vector<ForumStore::VisiblePost> posts = store.visiblePosts("t_old", "korvnet");
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].post.body, "first");
    EXPECT_EQ(posts[0].author.location, "Oslo");
    // ann: two in t_old, one in t_tech; not the post in the waiting thread nor on the other site
    EXPECT_EQ(posts[0].authorPostCount, 3);
    EXPECT_EQ(posts[2].authorPostCount, 3);
    EXPECT_EQ(posts[1].author.username, ""); // bob has no card
    EXPECT_EQ(posts[1].authorPostCount, 1);
    EXPECT_EQ(store.countAuthorPosts("Ann", "korvnet"), 0);
    EXPECT_EQ(store.countAuthorPosts("ann", "korvnet"), 3);
    // The same author on the other site: only that site's posts, and no card there.
    posts = store.visiblePosts("t_other", "other");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].authorPostCount, 1);
    EXPECT_EQ(posts[0].author.username, "");
    // A thread still waiting shows its posts, though they do not count yet.
    posts = store.visiblePosts("t_wait", "korvnet");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].authorPostCount, 3);
    EXPECT_EQ(posts[0].author.location, "Oslo");
}

TEST_F(ForumStoreTest, ReplyPromptsOpenInOrderAndClose) {
    store.addReplyPrompt(prompt("t_old", "said_first", ""));
    store.addReplyPrompt(prompt("t_old", "said_second", "session>=1"));
    store.addReplyPrompt(prompt("t_old", "", "flag:unlock"));
    EXPECT_EQ(store.replyPrompts("t_old").size(), 3u);

    SaveDatabase::ForumReplyPromptRow open = store.findOpenReplyPrompt("t_old", ctx);
    EXPECT_EQ(open.flag, "said_first");
    // Given the registry, the post sets its prompt's flag with it.
    EXPECT_EQ(store.postPlayerReply(open.id, ctx, &registry), "said_first");
    EXPECT_EQ(registry.get("PlayerActions", "said_first", ""), "true");
    std::vector<ForumStore::VisiblePost> posts = store.visiblePosts("t_old", "korvnet");
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(posts.back().post.author, "nightcrawler"); // the site's player name
    EXPECT_EQ(posts.back().post.body, "<p>answer said_first</p>");
    EXPECT_EQ(posts.back().post.posted_at, "1999-11-08 20:00"); // no date known: the prompt's own

    EXPECT_EQ(store.postPlayerReply(open.id, ctx), ""); // answered: nothing posted
    EXPECT_EQ(store.postCount("t_old"), 4);
    EXPECT_EQ(store.findOpenReplyPrompt("t_old", ctx).flag, "said_second");

    registry.set("PlayerActions", "said_second", "true");
    EXPECT_EQ(store.findOpenReplyPrompt("t_old", ctx).id, 0); // the last one is gated shut
    registry.set("PlayerActions", "unlock", "true");
    SaveDatabase::ForumReplyPromptRow open3 = store.findOpenReplyPrompt("t_old", ctx);
    ASSERT_NE(open3.id, 0);
    // A prompt without a flag posts once and returns the empty text; its
    // reply standing in the thread closes it.
    EXPECT_EQ(store.postPlayerReply(open3.id, ctx), "");
    EXPECT_EQ(store.postCount("t_old"), 5);
    EXPECT_EQ(store.findOpenReplyPrompt("t_old", ctx).id, 0);
    EXPECT_EQ(store.postPlayerReply(open3.id, ctx), "");
    EXPECT_EQ(store.postCount("t_old"), 5);

    EXPECT_EQ(store.postPlayerReply(9999, ctx), "");
}

TEST_F(ForumStoreTest, ReplyAuthorComesFromThePromptOrTheBoardsSite) {
    store.addReplyPrompt(prompt("t_odd", "odd", ""));
    store.addReplyPrompt(prompt("t_tech", "named", "", "guest"));
    for (const auto& p : store.replyPrompts("t_odd")) store.postPlayerReply(p.id, ctx);
    for (const auto& p : store.replyPrompts("t_tech")) store.postPlayerReply(p.id, ctx);
    EXPECT_EQ(store.visiblePosts("t_odd", "korvnet").back().post.author, ""); // board id without '_'
    EXPECT_EQ(store.visiblePosts("t_tech", "korvnet").back().post.author, "guest");
    // A reply is dated when the player posts it, on the machine's clock.
    store.addReplyPrompt(prompt("t_old", "said_late", ""));
    GateContext now = ctx;
    now.date = "1999-11-09";
    now.hour = 0;
    now.minute = 7;
    EXPECT_EQ(store.postPlayerReply(store.findOpenReplyPrompt("t_old", now).id, now), "said_late");
    EXPECT_EQ(store.visiblePosts("t_old", "korvnet").back().post.posted_at, "1999-11-09 00:07");
}

TEST_F(ForumStoreTest, ThreadMarks) {
    EXPECT_FALSE(store.hasVisited("t_old"));
    EXPECT_FALSE(store.isThreadRead("t_old"));
    store.markVisited("t_old", 12.9f);
    ctx.elapsedSeconds = 20.f;
    EXPECT_TRUE(store.hasVisited("t_old"));
    EXPECT_TRUE(store.isThreadRead("t_old"));
    EXPECT_EQ(save.db.getGameState("thread_read_at:t_old", ""), "12");
    EXPECT_TRUE(evaluateGate("thread_read:t_old&thread_read_age:t_old>=0", ctx));

    store.markThreadUnread("t_old");
    EXPECT_FALSE(store.isThreadRead("t_old"));
    EXPECT_TRUE(store.hasVisited("t_old"));

    store.markVisited("t_new", -1.f);
    EXPECT_TRUE(store.hasVisited("t_new"));
    EXPECT_EQ(save.db.getGameState("thread_read_at:t_new", "none"), "none");

    store.markAllRead();
    EXPECT_TRUE(store.isThreadRead("t_old"));
    EXPECT_TRUE(store.isThreadRead("t_pin"));
    EXPECT_FALSE(store.isThreadRead("t_wait")); // not posted
    save.db.setGameState("thread_seen:t_pin", "01");
    EXPECT_FALSE(store.isThreadRead("t_pin"));
}

TEST(ForumStoreDetached, DefaultsWithoutASave) {
    ForumStore store;
    GateContext ctx;
    EXPECT_TRUE(store.isThreadRead("t"));
    EXPECT_FALSE(store.hasVisited("t"));
    EXPECT_FALSE(store.threadExists("t"));
    EXPECT_EQ(store.postCount("t"), 0);
    EXPECT_EQ(store.findOpenReplyPrompt("t", ctx).id, 0);
    EXPECT_EQ(store.postPlayerReply(1, ctx), "");
    EXPECT_TRUE(store.visibleThreads("b").empty());
    EXPECT_TRUE(store.visiblePosts("t", "s").empty());
    store.markVisited("t", 1.f);
    store.markAllRead();
}

} // namespace
