// The forum pages, built from the shipped content in a real save and laid out
// with the web engine, and the row styles of the three forum sites.
#include <filesystem>

#include "SiteFixture.h"
#include "web/WebResolver.h"

namespace {

using Kind = DrawCommand::Kind;

class ForumSite : public webtest::SiteFixture {
protected:
    ForumSite() { cache = &images; }

    HtmlLayout::Result layPage(const std::string& url, const std::string& html)
    {
        resolver = [url](const std::string& src) { return WebResolver::instance().resolveImageSource(url, src); };
        return lay(html, 560);
    }

    int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
        return n;
    }

    BrowserImageCache images;
};

TEST_F(ForumSite, ShippedFrontPagesBoardsAndThreads)
{
    ASSERT_TRUE(std::filesystem::exists("assets/www/lateshift/img/star.png"))
        << "the forum pictures are made by scripts/setup.sh";
    seedShipped(1);
    for (const char* site : {"lateshift", "falsememory", "nightwatch"}) {
        const std::string page = forum(std::string("http://") + site);
        ASSERT_FALSE(page.empty()) << site;
        // Every placeholder filled but the last visit, which the registry holds none of yet.
        EXPECT_EQ(page.find("{{"), page.find("{{LAST_VISIT}}")) << site;
        registry.set("Forum", std::string("last_visit_") + site, "1999-11-07 03:40");
        EXPECT_EQ(forum(site).find("{{"), std::string::npos) << site;
        const HtmlLayout::Result r = layPage(site, page);
        EXPECT_FALSE(r.title.empty());
        // Every board row's folder and NEW pictures come from the site's own folder.
        const auto pictures = all(r, Kind::Image);
        ASSERT_FALSE(pictures.empty()) << site;
        for (const DrawCommand* p : pictures) EXPECT_NE(images.image(p->imageIndex), nullptr) << site;
    }

    const std::string front = forum("lateshift");
    EXPECT_EQ(count(front, "img/folder.png"), 3);  // three boards
    EXPECT_EQ(count(front, "img/star.png"), 5);    // the five threads of night 1
    EXPECT_NE(front.find("last visit 1999-11-07 03:40"), std::string::npos);
    // Night 2 brings more threads; the recent list stops at six.
    release(2);
    EXPECT_EQ(count(forum("lateshift"), "img/star.png"), 6);
    const std::string fm = forum("falsememory");
    EXPECT_EQ(fm.find("fm_monitor"), std::string::npos); // waits until the camera thread has been read

    const std::string board = forum("lateshift/board/gatehouse");
    EXPECT_NE(board.find("<title>Gatehouse - The Late Shift</title>"), std::string::npos);
    EXPECT_EQ(count(board, "lateshift/thread/"), 3);
    // The camera thread has four posts by now: three replies, 3 * 30 + 50 views.
    EXPECT_NE(board.find("<td align=\"center\"><small>3</small></td>\n<td align=\"center\"><small>140</small>"),
              std::string::npos);
    EXPECT_EQ(forum("lateshift/board"), forum("lateshift/board/breakroom"));

    const std::string thread = forum("lateshift/thread/ls_camera3");
    const HtmlLayout::Result r = layPage("lateshift/thread/ls_camera3", thread);
    EXPECT_EQ(r.title, "Camera that drops out at the same time every night - The Late Shift");
    EXPECT_NE(find(r, Kind::Text, "grey_porter"), nullptr);
    const DrawCommand* submit = nullptr;
    for (const DrawCommand* c : all(r, Kind::FormControl))
        if (c->controlType == 2) submit = c;
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->value, "Post Reply");
    EXPECT_EQ(submit->formAction, "lateshift/reply/1");
    EXPECT_NE(thread.find(">Same here, more or less. Camera 3"), std::string::npos);
    // Reading the thread records the visit and releases what waited for it.
    EXPECT_TRUE(scheduler.forumStore.isThreadRead("ls_camera3"));
    EXPECT_EQ(save.db.getGameState("thread_read:ls_camera3", ""), "1");
    release(2);
    EXPECT_NE(forum("falsememory").find("falsememory/thread/fm_monitor"), std::string::npos);
}

// false memory's thread heading counts the answers in words that read right
// for none, one and many.
TEST_F(ForumSite, FalseMemoryCountsItsAnswersInWords)
{
    seedShipped(2);
    save.db.setGameState("thread_read:ls_camera3", "1");
    release(2);
    const struct {
        const char* thread;
        const char* heading;
    } cases[] = {
        {"fm_monitor", "pale_lamp remembered this on 1999-11-09 02:58. 0 replies since."},
        {"fm_room", "room_nine remembered this on 1999-09-02 01:14. 1 reply since."},
        {"fm_floor", "halfstair remembered this on 1999-10-19 03:33. 2 replies since."},
    };
    for (const auto& c : cases) {
        const std::string page = forum(std::string("falsememory/thread/") + c.thread);
        EXPECT_NE(page.find("<p><small>" + std::string(c.heading) + "</small></p>"), std::string::npos)
            << c.thread << "\n" << page;
    }
}

TEST_F(ForumSite, ReplyRoutePostsOnceAndReturnsToTheThread)
{
    seedShipped(1);
    const int before = scheduler.forumStore.postCount("ls_camera3");
    EXPECT_EQ(forum("lateshift/reply/1"), "redirect:lateshift/thread/ls_camera3");
    EXPECT_EQ(scheduler.forumStore.postCount("ls_camera3"), before + 1);
    EXPECT_EQ(registry.get("PlayerActions", "posted_camera3", ""), "true");
    const std::string thread = forum("lateshift/thread/ls_camera3");
    EXPECT_NE(thread.find("<b>deskbird</b>"), std::string::npos);
    EXPECT_EQ(thread.find("<form"), std::string::npos); // nothing left to answer

    // Posted twice, or a prompt whose gate does not hold: nothing changes,
    // the browser still returns to the thread.
    EXPECT_EQ(forum("lateshift/reply/1"), "redirect:lateshift/thread/ls_camera3");
    EXPECT_EQ(scheduler.forumStore.postCount("ls_camera3"), before + 1);
    const int snow = scheduler.forumStore.postCount("nw_snow");
    save.db.setGameState("thread_read:ls_camera3", "");
    EXPECT_EQ(forum("nightwatch/reply/2"), "redirect:nightwatch/thread/nw_snow");
    EXPECT_EQ(scheduler.forumStore.postCount("nw_snow"), snow);
    EXPECT_EQ(registry.get("PlayerActions", "posted_nightwatch_snow", ""), "");

    for (const char* bad : {"0", "-1", "abc", "99999999999", "999"})
        EXPECT_EQ(forum(std::string("lateshift/reply/") + bad), "") << bad;
    EXPECT_EQ(forum("lateshift/reply/ 1x"), "redirect:lateshift/thread/ls_camera3");

    // A prompt without a flag posts once as well.
    save.db.exec("INSERT INTO forum_reply_prompts (id, thread_id, post_body, post_date, flag) "
                 "VALUES (7, 'ls_radio', 'Static here too.', '1999-11-08 23:59', '')");
    const int radio = scheduler.forumStore.postCount("ls_radio");
    EXPECT_EQ(forum("lateshift/reply/7"), "redirect:lateshift/thread/ls_radio");
    EXPECT_EQ(forum("lateshift/reply/7"), "redirect:lateshift/thread/ls_radio");
    EXPECT_EQ(scheduler.forumStore.postCount("ls_radio"), radio + 1);
}

// Site ids come from the save and address parts from the page: neither
// reaches a file outside the web root. Ids that lead out serve nothing and
// record nothing; board and thread ids only ever name rows.
TEST_F(ForumSite, AddressesNeverLeaveTheWebRoot)
{
    seedShipped(1);
    ASSERT_TRUE(save.db.exec(
        "INSERT INTO forum_sites (id, name) VALUES ('../scripts', 'x'), ('/etc', 'x'), ('lateshift/../..', 'x');"
        "INSERT INTO forum_boards (id, site_id, name) VALUES ('../scripts_b', '../scripts', 'B');"
        "INSERT INTO forum_threads (id, board_id, title, posted) VALUES ('t', '../scripts_b', 'T', 1);"
        "INSERT INTO blog_sites (id, name) VALUES ('../scripts', 'x'), ('/etc', 'x');"
        "INSERT INTO blog_articles (id, site_id, title, posted) VALUES ('a', '../scripts', 'A', 1);"));
    scheduler.loadSiteIds();
    testing::internal::CaptureStderr();
    for (const char* url : {"../scripts", "../scripts/board/b", "../scripts/thread/t", "/etc", "/etc/board",
                            "lateshift/../../index.html"})
        EXPECT_EQ(forum(url), "") << url;
    for (const char* url : {"../scripts", "../scripts/a", "/etc/a"}) EXPECT_EQ(blog(url), "") << url;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[web] Refused path \"../scripts/templates/thread.html\""), std::string::npos) << err;
    EXPECT_NE(err.find("[web] Refused path \"/etc/templates/index.html\""), std::string::npos) << err;
    EXPECT_FALSE(scheduler.forumStore.hasVisited("t"));

    // Path-like board and thread ids are only looked up: a board page
    // without rows, no thread page.
    const std::string board = forum("lateshift/board/../../../scripts/common.wren");
    EXPECT_NE(board.find("The Late Shift"), std::string::npos);
    EXPECT_EQ(board.find("lateshift/thread/"), std::string::npos);
    EXPECT_EQ(forum("lateshift/thread/../../../scripts/common.wren"), "");
    EXPECT_EQ(blog("halogen/../../scripts/common.wren"), "");
}

// Where a list has no last post to name (a room with nothing in it, a thread
// released before its posts) it names nobody, and a post without an author
// shows its date alone, on every site.
TEST_F(ForumSite, ListsNameNoAuthorWhereThereIsNone)
{
    seedShipped(1);
    // false memory's second room is empty on the first night.
    EXPECT_NE(forum("falsememory").find("<td align=\"center\"><small>0</small></td>\n"
                                        "<td align=\"center\"><small>0</small></td>\n<td><small></small></td>"),
              std::string::npos);
    ASSERT_TRUE(save.db.exec(
        "INSERT INTO forum_threads (id, board_id, title, author, created_at, posted) VALUES"
        " ('ls_bare', 'lateshift_rollover', 'Bare', 'a', '1999-11-08 23:00', 1),"
        " ('nw_bare', 'nightwatch_gear', 'Bare', 'a', '1999-11-08 23:00', 1),"
        " ('fm_bare', 'falsememory_voices', 'Bare', 'a', '1999-11-08 23:00', 1),"
        " ('ls_nameless', 'lateshift_gatehouse', 'Nameless', 'a', '1999-11-08 23:00', 1);"
        "INSERT INTO forum_posts (thread_id, author, posted_at, body, posted) VALUES"
        " ('ls_nameless', '', '1999-11-08 23:59', 'x', 1);"));
    for (const char* site : {"lateshift", "falsememory", "nightwatch"}) {
        std::vector<std::string> pages = {forum(site)};
        for (const SaveDatabase::ForumBoardRow& board : save.db.getForumBoards(site))
            pages.push_back(forum(std::string(site) + "/board/" + board.id.substr(std::string(site).size() + 1)));
        for (const std::string& page : pages) {
            EXPECT_EQ(page.find("by <b></b>"), std::string::npos) << site << "\n" << page;
            EXPECT_EQ(page.find("last post </small>"), std::string::npos) << site << "\n" << page;
        }
    }
    EXPECT_NE(forum("nightwatch").find("Gear - Started by <b>a</b> - 0 replies</small>"), std::string::npos);
    EXPECT_NE(forum("lateshift").find("<td><small>1999-11-08 23:59</small></td>"), std::string::npos);
    EXPECT_NE(forum("lateshift/board/rollover").find("<td><small></small></td>"), std::string::npos);
}

// A small forum per style, to show the row pieces that differ by site.
TEST_F(ForumSite, RowStylesBySite)
{
    ASSERT_TRUE(save.db.exec(
        "INSERT INTO forum_sites (id, name) VALUES ('lateshift', 'L'), ('falsememory', 'F'), ('nightwatch', 'N'),"
        " ('plain', 'P');"
        "INSERT INTO forum_boards (id, site_id, name, sort_order) VALUES ('lateshift_a', 'lateshift', 'A', 0),"
        " ('falsememory_a', 'falsememory', 'A', 0), ('nightwatch_a', 'nightwatch', 'A', 0),"
        " ('plain_a', 'plain', '<i>A</i>', 0), ('plain_b', 'plain', 'Empty', 1);"
        "INSERT INTO forum_users (username, member_since, location, site_id) VALUES ('reg', 'May 1999', 'Here',"
        " 'falsememory');"
        "INSERT INTO forum_threads (id, board_id, title, author, created_at, pinned, posted) VALUES"
        " ('l1', 'lateshift_a', 'Pinned', 'a', '1999-01-01', 1, 1),"
        " ('f1', 'falsememory_a', 'F1', 'a', '1999-01-01', 0, 1),"
        " ('n1', 'nightwatch_a', 'N1', 'a', '1999-01-01', 0, 1),"
        " ('p1', 'plain_a', '<u>P1</u>', 'a', '1999-01-01', 0, 1), ('p2', 'plain_a', 'P2', 'b', '1999-01-02', 0, 1);"
        "INSERT INTO forum_posts (thread_id, author, posted_at, body, posted) VALUES"
        " ('l1', 'a', '1', 'x', 1), ('l1', 'b', '2', 'y', 1), ('l1', 'c', '3', 'z', 1),"
        " ('f1', 'reg', '1', 'x', 1), ('f1', 'anon', '2', '<blink>y</blink>', 1),"
        " ('p1', 'a', '5', 'x', 1), ('p2', 'b', '5', 'y', 1);"));
    scheduler.loadSiteIds();
    scheduler.forumStore.markThreadRead("f1");
    ForumPageGenerator& pages = scheduler.forumPages;

    const std::string l = pages.renderThreadRows("lateshift", "lateshift_a");
    EXPECT_NE(l.find("img/pin.png"), std::string::npos);
    EXPECT_NE(l.find("<small>110</small>"), std::string::npos); // two replies
    EXPECT_NE(l.find("img/new.png"), std::string::npos);
    const std::string lp = pages.renderPostRows("lateshift", "l1");
    EXPECT_NE(lp.find("<small><i>Member since </i><br>\n<i>Posts: 1</i><br>\nLocation: </small>"), std::string::npos);

    EXPECT_EQ(pages.renderThreadRows("falsememory", "falsememory_a"),
              "<tr>\n<td>\n<a href=\"falsememory/thread/f1\">F1</a><br>\n<small>Started by a - 1 reply</small>\n"
              "</td>\n</tr>\n\n");
    const std::string fp = pages.renderPostRows("falsememory", "f1");
    EXPECT_NE(fp.find("<i>Member since May 1999</i><br>\n<i>Posts: 1</i></small>"), std::string::npos);
    EXPECT_NE(fp.find("<b>anon</b><br>\n<small><i>Not registered</i></small>\n"), std::string::npos);
    EXPECT_NE(fp.find("<hr>\n<blink>y</blink>\n"), std::string::npos); // bodies verbatim
    EXPECT_NE(pages.renderThreadRows("nightwatch", "nightwatch_a").find(" <font color=\"#ddbbff\">[new]</font>"),
              std::string::npos);

    // Any other site: empty thread rows, no post rows, the common board list.
    EXPECT_EQ(pages.renderThreadRows("plain", "plain_a"), "<tr>\n</tr>\n\n<tr>\n</tr>\n\n");
    EXPECT_EQ(pages.renderPostRows("plain", "p1"), "");
    const std::string boards = pages.renderBoardRows("plain");
    EXPECT_NE(boards.find("<a href=\"plain/board/a\"><b><i>A</i></b></a>\n<img src=\"img/new.png\""),
              std::string::npos);
    // Equal last-post dates: the first thread in board order (newest first) wins.
    EXPECT_NE(boards.find("<small>5 by <b>b</b></small>"), std::string::npos);
    EXPECT_NE(boards.find("<td align=\"center\"><small>0</small></td>\n<td align=\"center\"><small>0</small></td>\n"
                          "<td><small></small></td>"),
              std::string::npos);
    // No template for the site: no page, and nothing recorded.
    testing::internal::CaptureStderr();
    EXPECT_EQ(pages.render("plain/thread/p1", scheduler.makeGateContext()), "");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(scheduler.forumStore.hasVisited("p1"));
}

} // namespace
