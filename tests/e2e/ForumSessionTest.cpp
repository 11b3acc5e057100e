// The forums and the blog in the running game through the shipped scripts'
// page routes: in DAVAZED each forum's front page, a board and a thread; the
// "Post Reply" button of two threads posts the prepared reply and the thread
// shows it; the blog and an article. The posts, their flags and the visits
// are in the save.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SessionSupport.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

// The page area of the browser window (framebuffer pixels, inside its frame
// and below the address field, left of the scroll bar).
constexpr int PageLeft = 36, PageTop = 75, PageRight = 740, PageBottom = 565;

// An HTML colour as a framebuffer pixel.
constexpr std::uint32_t pixel(std::uint32_t rgb)
{
    return 0xff000000u | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff);
}

// The colour most of the page area is painted in.
std::uint32_t pageBackground(const e2e::Image& shot)
{
    std::map<std::uint32_t, int> counts;
    for (int y = PageTop; y <= PageBottom; ++y)
        for (int x = PageLeft; x <= PageRight; ++x) ++counts[e2e::pixelAt(shot, x, y)];
    std::uint32_t best = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            best = colour;
            most = n;
        }
    return best;
}

int pageCount(const e2e::Image& shot, std::uint32_t colour)
{
    return e2e::colourCount(shot, PageLeft, PageTop, PageRight, PageBottom, colour);
}

bool hasPost(SaveDatabase& db, const std::string& thread, const std::string& author, const std::string& text)
{
    for (const SaveDatabase::ForumPostRow& post : db.getForumPostsForThread(thread))
        if (post.author == author && post.body.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(ForumSession, ForumsRepliesAndTheBlogInTheBrowser)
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
    EXPECT_EQ(text.find("[web] Refused"), std::string::npos) << text;

    e2e::Image shots[14];
    for (int i = 1; i <= 13; ++i) {
        shots[i] = e2e::load(data / ("forum-" + std::to_string(i) + ".png"));
        ASSERT_EQ(shots[i].w, 800) << i;
        // Every page was shown: each shot differs from the one before.
        if (i > 1) {
            EXPECT_NE(shots[i - 1].pixels, shots[i].pixels) << i;
        }
    }

    // Each site in its own look: a forum's front page and board (the blog's
    // front page and article) share their background, and no two sites do.
    const std::vector<std::vector<int>> sites = {{1, 2}, {5, 6}, {8, 9}, {12, 13}};
    std::vector<std::uint32_t> backgrounds;
    for (const std::vector<int>& shotsOfSite : sites) {
        const std::uint32_t background = pageBackground(shots[shotsOfSite.front()]);
        for (int i : shotsOfSite) EXPECT_EQ(pageBackground(shots[i]), background) << "shot " << i;
        for (std::uint32_t other : backgrounds) EXPECT_NE(other, background) << "shot " << shotsOfSite.front();
        backgrounds.push_back(background);
    }

    // Post cells in each forum's colour; after Post Reply the thread shows
    // one more post where the form stood.
    const std::uint32_t lateshiftCell = pixel(0x222244), falsememoryCell = pixel(0x1a0808),
                        nightwatchCell = pixel(0x1a1030);
    EXPECT_GT(pageCount(shots[4], lateshiftCell), pageCount(shots[3], lateshiftCell) + 3000);
    EXPECT_GT(pageCount(shots[7], falsememoryCell), 10000);
    EXPECT_GT(pageCount(shots[11], nightwatchCell), pageCount(shots[10], nightwatchCell) + 10000);

    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    EXPECT_TRUE(hasPost(db, "ls_camera3", "deskbird", "Camera 3, by our east stairwell"));
    EXPECT_TRUE(hasPost(db, "nw_snow", "guest", "one stairwell camera"));
    EXPECT_EQ(db.getRegistry("PlayerActions", "posted_camera3", ""), "true");
    EXPECT_EQ(db.getRegistry("PlayerActions", "posted_nightwatch_snow", ""), "true");
    for (const char* thread : {"ls_camera3", "fm_floor", "nw_snow"}) {
        EXPECT_EQ(db.getGameState(std::string("thread_read:") + thread, ""), "1") << thread;
        EXPECT_EQ(db.getGameState(std::string("thread_seen:") + thread, ""), "1") << thread;
    }
    for (const char* host : {"lateshift", "nightwatch", "falsememory", "halogen"})
        EXPECT_FALSE(db.getGameState(std::string("browsed_last:") + host, "").empty()) << host;
    db.close();
    if (!HasFailure()) fs::remove_all(data);
}
