// The forums and the blog in the running game through the shipped scripts'
// page routes: DAVAZED opened at a forum reply address posts the prepared
// reply and returns to the thread; a second thread's "Post Reply" button
// posts its reply; front page, board, blog and article pages are shown. The
// posts, their flags and the visits are in the save.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "SessionSupport.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

TEST(ForumSession, ReplyFromTheBrowserLandsInTheThread)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-forum-session");
    const fs::path log = data / "game-forum.log";
    const int status = e2e::runXvfbSession("e2e/forum_session.sh", e2e::gamePath().string(), data, log, 150);
    const std::string text = e2e::readFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    ASSERT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_EQ(text.find("[wren"), std::string::npos) << text;
    EXPECT_EQ(text.find("[forum] Template not found"), std::string::npos) << text;

    // The thread page in the lateshift style: its dark blue takes much of the window.
    const e2e::Image shot = e2e::load(data / "forum-1.png");
    ASSERT_EQ(shot.w, 800);
    const std::uint32_t background = e2e::pixelAt(shot, 400, 450);
    int dark = 0;
    for (std::uint32_t p : shot.pixels) dark += p == background;
    EXPECT_GT(dark, 800 * 600 / 5);

    // Every page was shown: each shot differs from the one before.
    for (int i = 2; i <= 7; ++i) {
        const e2e::Image a = e2e::load(data / ("forum-" + std::to_string(i - 1) + ".png"));
        const e2e::Image b = e2e::load(data / ("forum-" + std::to_string(i) + ".png"));
        ASSERT_EQ(b.w, 800) << i;
        EXPECT_NE(a.pixels, b.pixels) << i;
    }

    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    bool posted = false;
    for (const SaveDatabase::ForumPostRow& post : db.getForumPostsForThread("ls_camera3"))
        posted = posted || (post.author == "deskbird" && post.body.find("Camera 3 on our east") != std::string::npos);
    EXPECT_TRUE(posted);
    EXPECT_EQ(db.getGameState("thread_read:ls_camera3", ""), "1");
    EXPECT_EQ(db.getRegistry("PlayerActions", "posted_camera3", ""), "true");
    EXPECT_EQ(db.getRegistry("PlayerActions", "posted_nightwatch_snow", ""), "true");
    bool clicked = false;
    for (const SaveDatabase::ForumPostRow& post : db.getForumPostsForThread("nw_snow"))
        clicked = clicked || (post.author == "desk_3" && post.body.find("one stairwell camera") != std::string::npos);
    EXPECT_TRUE(clicked);
    for (const char* host : {"nightwatch", "falsememory", "halogen"})
        EXPECT_FALSE(db.getGameState(std::string("browsed_last:") + host, "").empty()) << host;
    EXPECT_EQ(db.getGameState("browsed_last:lateshift", "").empty(), false);
    db.close();
    if (!HasFailure()) fs::remove_all(data);
}
