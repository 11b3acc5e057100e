// The shipped story against the shipped assets. Every link it puts in
// front of the player opens a page: the links of the static pages, of every
// mail, forum post and blog article, and of every page the scripts and the
// site generators serve, followed as DAVAZED follows them (its own link
// resolution against the page's address, then the program's one WebResolver
// with the story's page routes in place). And the terminal's help says what
// each of the story's commands is for.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "apps/MailApp.h"
#include "apps/TerminalApp.h"
#include "gui/AnsiTextWidget.h"
#include "state/SaveDatabase.h"
#include "web/HtmlParser.h"
#include "web/WebResolver.h"

using scripttest::ScriptTest;

namespace {

// The href of every <a> of a page, in document order.
std::vector<std::string> pageLinks(const std::string& html)
{
    std::vector<std::string> links;
    const std::unique_ptr<HtmlNode> root = HtmlParser::parse(html);
    std::vector<const HtmlNode*> todo{root.get()};
    while (!todo.empty()) {
        const HtmlNode* node = todo.back();
        todo.pop_back();
        if (node->type == HtmlNode::Element && node->tag == "a" && !node->attr("href").empty())
            links.push_back(node->attr("href"));
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) todo.push_back(it->get());
    }
    return links;
}

// The links of a mail body as its message view shows them.
std::vector<std::string> mailLinks(const std::string& body)
{
    std::vector<std::string> links;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        for (const RichTextWidget::Span& span : MailApp::bodyLine(body.substr(start, end - start), 0).spans)
            if (!span.link.empty()) links.push_back(span.link);
        start = end + 1;
    }
    return links;
}

// The terminal grid as lines of text, blanks at their ends left off.
std::vector<std::string> gridRows(const AnsiTextWidget& grid)
{
    std::vector<std::string> rows;
    for (int r = 0; r < grid.rows; ++r) {
        std::string text;
        for (int c = 0; c < grid.columns; ++c) text += static_cast<char>(grid.cellAt(c, r)->codePoint);
        rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return rows;
}

// How many times a text stands in another.
int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The address of a file under the web root: its path below it.
std::string staticAddress(const std::filesystem::path& file)
{
    return std::filesystem::relative(file, "assets/www").generic_string();
}

// Starts a night of the shipped story as a day start does: its own VM after
// the first night, then the common script and the night's own.
void startNight(ScriptEngine& engine, SaveDatabase& db, int night)
{
    if (night > 1) engine.resetVM();
    db.setGameState("current_day", std::to_string(night));
    db.setGameState("session", std::to_string(night));
    ASSERT_TRUE(engine.runFile("assets/scripts/common.wren")) << engine.errorText;
    ASSERT_TRUE(engine.runFile("assets/scripts/days/day" + std::to_string(night) + ".wren")) << engine.errorText;
}

// One shipped night, as `--day N` starts it: the save brought to that
// night (the first night with camera 3 lost, and back when `back`), then
// the night's scripts.
class ShippedNight : public ScriptTest {
protected:
    void startNight(int night, bool back = false)
    {
        std::filesystem::current_path(oldCwd_); // the shipped assets
        newGame();
        engine->resetVM();
        ASSERT_TRUE(engine->runFile("assets/scripts/seed.wren")) << engine->errorText;
        scheduler->loadSiteIds();
        if (night > 1) {
            shell->database->setGameState("current_day", std::to_string(night));
            shell->database->setGameState("session", std::to_string(night));
            ASSERT_TRUE(engine->runFile("assets/scripts/days/skip_to_day" + std::to_string(night) + ".wren"))
                << engine->errorText;
        } else {
            shell->registry.set("Story", "cam3_lost", "22:58");
            if (back) shell->registry.set("Story", "cam3_back", "23:12");
        }
        runNight(night);
    }
    // The night's scripts in a fresh VM, as a later start runs them.
    void runNight(int night)
    {
        engine->resetVM();
        ASSERT_TRUE(engine->runFile("assets/scripts/common.wren")) << engine->errorText;
        ASSERT_TRUE(engine->runFile("assets/scripts/days/day" + std::to_string(night) + ".wren"))
            << engine->errorText;
    }
    std::string command(std::vector<std::string> words)
    {
        return engine->runCommand(words[0], words).value_or("(none)");
    }
};

} // namespace

TEST_F(ScriptTest, EveryLinkOfTheShippedStoryOpensAPage)
{
    namespace fs = std::filesystem;
    fs::current_path(oldCwd_); // the shipped assets
    newGame();
    engine->resetVM();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine->runFile("assets/scripts/seed.wren")) << engine->errorText;
    scheduler->loadSiteIds();

    // Each night from its own VM, with the player doing everything it asks:
    // what the scripts add on the way (mail, posts, articles) is in the save.
    const char* const actions[] = {"read_handover", "browsed_works.korvel", "rebooted_cam3", "posted_camera3",
                                   "viewed_cam3",   "saw_cam4",             "posted_cam4",   "read_vance"};
    for (int night = 1; night <= 3; ++night) {
        SCOPED_TRACE(night);
        ASSERT_NO_FATAL_FAILURE(startNight(*engine, *shell->database, night));
        for (int step = 0; step < 400; ++step) {
            if (step % 40 == 0) {
                for (const char* action : actions) shell->registry.set("PlayerActions", action, "true");
                shell->checkMailGates();
                for (const auto& folder : shell->mailStore.folders)
                    for (const Email& m : folder.messages)
                        if (!m.read) shell->mailStore.markRead(m.id, static_cast<float>(clock.elapsedSeconds));
            }
            frame(0.5f);
        }
    }
    // All of it released, whatever its gate.
    SaveDatabase& db = *shell->database;
    ASSERT_TRUE(db.exec("UPDATE forum_threads SET posted = 1; UPDATE forum_posts SET posted = 1;"
                        "UPDATE blog_articles SET posted = 1; UPDATE mail_messages SET delivered = 1;"));
    scheduler->loadSiteIds();

    // Where each link stands: the address of the page that shows it (empty
    // for a mail, which opens its link in a new browser as written).
    struct Found {
        std::string where, page, link;
    };
    std::vector<Found> found;
    std::vector<std::string> pages; // addresses to open and crawl
    for (const fs::directory_entry& e : fs::recursive_directory_iterator("assets/www"))
        if (e.is_regular_file() && e.path().extension() == ".html" &&
            e.path().parent_path().filename() != "templates")
            pages.push_back(staticAddress(e.path()));
    int mails = 0, posts = 0, articles = 0;
    for (const SaveDatabase::MailRow& m : db.getDeliveredMail()) {
        ++mails;
        for (const std::string& link : mailLinks(m.body)) found.push_back({"mail " + m.id, "", link});
    }
    for (const std::string& site : db.getForumSiteIds()) {
        pages.push_back(site);
        for (const SaveDatabase::ForumBoardRow& board : db.getForumBoards(site))
            for (const SaveDatabase::ForumThreadRow& thread : db.getForumThreadsForBoard(board.id)) {
                const std::string address = site + "/thread/" + thread.id;
                pages.push_back(address);
                for (const SaveDatabase::ForumPostRow& post : db.getForumPostsForThread(thread.id)) {
                    ++posts;
                    for (const std::string& link : pageLinks(post.body))
                        found.push_back({"post by " + post.author + " in " + address, address, link});
                }
            }
    }
    for (const std::string& site : db.getBlogSiteIds()) {
        pages.push_back(site);
        for (const SaveDatabase::BlogArticleRow& article : db.getBlogArticlesForSite(site)) {
            ++articles;
            const std::string address = site + "/" + article.id;
            pages.push_back(address);
            for (const std::string& link : pageLinks(article.body))
                found.push_back({"article " + address, address, link});
        }
    }
    pages.push_back("works.korvel/cams");
    // The story's own material is there: the test reads what it claims to.
    EXPECT_GE(mails, 10);
    EXPECT_GE(posts, 30);
    EXPECT_GE(articles, 3);
    EXPECT_NE(std::find(pages.begin(), pages.end(), "halogen/eighty_nine"), pages.end());

    // Open every page (and every page its links lead to, as far as they
    // go), and every link found in the content itself.
    WebResolver& web = WebResolver::instance();
    BrowserApp browser(-1, nullptr, nullptr);
    auto resolve = [&browser](const std::string& page, const std::string& link) {
        browser.currentUrl = page;
        return browser.resolveLink(link);
    };
    // Addresses to open, each with where its link stands.
    std::vector<std::pair<std::string, std::string>> todo;
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) todo.push_back({*it, "(start)"});
    for (const Found& f : found) todo.push_back({resolve(f.page, f.link), f.where + " (\"" + f.link + "\")"});
    std::set<std::string> opened, failed;
    std::vector<std::string> broken;
    while (!todo.empty() && opened.size() < 1000) {
        const auto [address, from] = todo.back();
        todo.pop_back();
        if (!opened.insert(address).second) {
            if (failed.count(address)) broken.push_back(from + " -> " + address);
            continue;
        }
        const WebResolver::Page page = web.fetchPage(address);
        if (page.error) {
            failed.insert(address);
            broken.push_back(from + " -> " + address);
            continue;
        }
        for (const std::string& link : pageLinks(page.content))
            todo.push_back({resolve(page.url, link), page.url + " (\"" + link + "\")"});
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(opened.size(), 1000u);
    EXPECT_GE(opened.size(), 35u);
    std::string report;
    for (const std::string& b : broken) report += "  " + b + "\n";
    EXPECT_TRUE(broken.empty()) << "links that open no page:\n" << report;
    EXPECT_EQ(engine->errorText, "");
    EXPECT_EQ(err.find("[web] Refused path"), std::string::npos) << err;
}

// NIGHTWATCH knows the desk only once the story has opened its account, in
// the small hours before the second night: the first night reads it as a
// guest (and posts as one), the second finds it last on when the account
// was, whatever the desk read the night before, and the third when the
// desk last was there on the second.
TEST_F(ScriptTest, NightwatchKnowsTheDeskOnlyFromItsAccount)
{
    std::filesystem::current_path(oldCwd_); // the shipped assets
    newGame();
    engine->resetVM();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine->runFile("assets/scripts/seed.wren")) << engine->errorText;
    scheduler->loadSiteIds();
    const auto userLine = [this] {
        const std::string page = engine->servePage("nightwatch");
        const std::size_t at = page.find("<tt>user: ");
        return at == std::string::npos ? page : page.substr(at + 4, page.find(" | ", page.find(" | ", at) + 3) - at - 4);
    };
    std::string lastSeen; // when the desk last opened the site
    const char* const expected[] = {"user: guest | last on: never", "user: desk_3 | last on: 1999-11-09 03:52",
                                    nullptr};
    for (int night = 1; night <= 3; ++night) {
        SCOPED_TRACE(night);
        ASSERT_NO_FATAL_FAILURE(startNight(*engine, *shell->database, night));
        scheduler->publishDueContent();
        const std::string want = expected[night - 1] ? expected[night - 1] : "user: desk_3 | last on: " + lastSeen;
        // The front page says the same all night, however often it is opened.
        for (int look = 0; look < 2; ++look) {
            EXPECT_EQ(userLine(), want) << "look " << look;
            lastSeen = clock.date + " " + clock.timeText();
            for (int step = 0; step < 20; ++step) frame(0.5f);
        }
        if (night == 1) {
            // A reply on the first night is a guest's.
            engine->servePage("lateshift/thread/ls_camera3");
            ASSERT_TRUE(run("Forum.reply(\"nw_snow\")")) << engine->errorText;
            const std::vector<SaveDatabase::ForumPostRow> posts = shell->database->getForumPostsForThread("nw_snow");
            ASSERT_FALSE(posts.empty());
            EXPECT_EQ(posts.back().author, "guest");
        }
    }

    // Started at the third night: the account is there, and the second
    // night's reply is its own.
    newGame();
    engine->resetVM();
    ASSERT_TRUE(engine->runFile("assets/scripts/seed.wren")) << engine->errorText;
    shell->database->setGameState("current_day", "3");
    shell->database->setGameState("session", "3");
    ASSERT_TRUE(engine->runFile("assets/scripts/days/skip_to_day3.wren")) << engine->errorText;
    scheduler->loadSiteIds();
    engine->resetVM();
    ASSERT_TRUE(engine->runFile("assets/scripts/common.wren")) << engine->errorText;
    EXPECT_EQ(userLine(), "user: desk_3 | last on: 1999-11-09 23:15");
    const std::vector<SaveDatabase::ForumPostRow> posts = shell->database->getForumPostsForThread("nw_desk3");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().author, "desk_3");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine->errorText, "");
}

TEST_F(ScriptTest, HelpDescribesEveryShippedCommand)
{
    std::filesystem::current_path(oldCwd_); // the shipped assets
    newGame();
    engine->resetVM();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine->runFile("assets/scripts/seed.wren")) << engine->errorText;
    ASSERT_TRUE(engine->runFile("assets/scripts/common.wren")) << engine->errorText;
    for (int night = 1; night <= 3; ++night)
        ASSERT_TRUE(engine->runFile("assets/scripts/days/day" + std::to_string(night) + ".wren"))
            << engine->errorText;
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(engine->commandNames().empty());

    auto terminal = TerminalApp::launch(shell->appManager(), resources, engine.get());
    ASSERT_NE(terminal->terminal, nullptr);
    terminal->executeCommand("help");
    // The rows after "System commands:", up to the prompt.
    const std::vector<std::string> rows = gridRows(*terminal->terminal);
    const auto heading = std::find(rows.begin(), rows.end(), "System commands:");
    ASSERT_NE(heading, rows.end());
    const std::vector<std::string> names = engine->commandNames();
    std::size_t listed = 0;
    for (auto row = heading + 1; row != rows.end() && row->rfind("  ", 0) == 0; ++row, ++listed) {
        ASSERT_LT(listed, names.size()) << *row;
        const std::string& name = names[listed];
        EXPECT_EQ(row->rfind("  " + name + " ", 0), 0u) << *row;
        EXPECT_GT(row->size(), std::max<std::size_t>(17, name.size() + 3)) << "no description: " << *row;
    }
    EXPECT_EQ(listed, names.size());
}

// The multiplexer's live view and the other tools agree on camera 3: it is
// lost, with its reboot, only while it really is lost (the first night,
// before the reboot). On the later nights input 4 comes up first, and the
// snow on input 3 that follows it is the view's own, and the view says so,
// while the mux console and camctl have it locked and the camera page
// recording; the console's log writes the snow down once a night.
TEST_F(ShippedNight, MuxViewAgreesWithTheOtherToolsOnCameraThree)
{
    const std::string snowEvent = "live view: input 3 to snow while 4 is up; CAM03 recording";
    struct Case {
        int night;
        bool lost;
        const char* state; // input 3's row after its bar
        std::vector<std::string> foot;
    };
    const Case cases[] = {
        {1, true, "[:.:..:.:.:]  LOST", {"Input 3 lost. Reboot it: camctl reboot 3"}},
        {1, false, "[##########]  OK", {"All inputs locked."}},
        {2, false, "[:.:..:.:.:]  OK  (snow on this view only)",
         {"Input 3 is locked and recording. This view shows it as snow while 4 is up.",
          "Input 4 has no camera wired to it."}},
        {3, false, "[:.:..:.:.:]  OK  (snow on this view only)",
         {"Input 3 is locked and recording. This view shows it as snow while 4 is up.",
          "Input 4 has no camera wired to it."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("night " + std::to_string(c.night) + (c.lost ? ", camera 3 lost" : ", camera 3 back"));
        testing::internal::CaptureStderr();
        startNight(c.night, !c.lost);
        const int snowBefore = occurrences(reg("Story", "cam_log"), snowEvent);

        // The view, watched a few seconds, twice. Every picture on the way
        // has input 4 from the moment the log says it came up, and the snow
        // on input 3 exactly while input 4 is there (or camera 3 is lost).
        AnsiTextWidget grid(&font, 80, 25);
        engine->attachTerminal(&grid);
        std::vector<std::string> rows;
        std::string screen;
        const auto input = [&](int n) {
            const std::string head = "    IN " + std::to_string(n) + "  ";
            for (const std::string& row : rows)
                if (row.rfind(head, 0) == 0) return row.substr(28);
            return std::string("(none)");
        };
        for (int look = 0; look < 2; ++look) {
            ASSERT_EQ(engine->runCommand("muxview", {"muxview"}), "");
            for (int tick = 0; tick < 12; ++tick) {
                engine->tickTUI(0.5f);
                rows = gridRows(grid);
                screen.clear();
                for (const std::string& row : rows) screen += row + "\n";
                const bool four = input(4) != "(none)";
                EXPECT_EQ(four, reg("Story", "cam_log").find("input 4 came up") != std::string::npos)
                    << "look " << look << ", tick " << tick << "\n" << screen;
                EXPECT_TRUE(four || screen.find("snow") == std::string::npos)
                    << "look " << look << ", tick " << tick << "\n" << screen;
                // Input 3 goes to snow as input 4 comes up, as the log has it.
                EXPECT_EQ(input(3).find(":.:") != std::string::npos, c.lost || four)
                    << "look " << look << ", tick " << tick << "\n" << screen;
            }
            engine->handleTUIKey("q", "");
            ASSERT_FALSE(engine->tuiActive);
        }
        EXPECT_EQ(input(3), c.state) << screen;
        EXPECT_EQ(input(4) != "(none)", c.night > 1) << screen;
        std::vector<std::string> foot;
        for (const std::string& line : c.foot) foot.push_back("    " + line);
        EXPECT_EQ(std::vector<std::string>(rows.end() - 1 - static_cast<long>(foot.size()), rows.end() - 1), foot)
            << screen;
        EXPECT_EQ(occurrences(screen, "LOST") + occurrences(screen, "lost"), c.lost ? 2 : 0) << screen;
        EXPECT_EQ(reg("PlayerActions", "saw_cam4") == "true", c.night > 1);
        EXPECT_EQ(occurrences(reg("Story", "cam_log"), snowEvent) - snowBefore, c.night > 1 ? 1 : 0)
            << reg("Story", "cam_log");

        // The mux console, camctl and the camera page.
        ASSERT_TRUE(engine->runCommand("mux", {"mux"}).has_value());
        const std::string inputs = engine->runCommand("inputs", {"inputs"}).value_or("");
        EXPECT_NE(inputs.find(std::string(" 3  CAM03   ") + (c.lost ? "LOST" : "LOCKED")), std::string::npos)
            << inputs;
        const std::string log = engine->runCommand("log", {"log"}).value_or("");
        EXPECT_EQ(log.find(snowEvent) != std::string::npos, c.night > 1) << log;
        EXPECT_EQ(log.find("input 4 came up: STAIRWELL") != std::string::npos, c.night > 1) << log;
        engine->runCommand("exit", {"exit"});
        const std::string view = engine->runCommand("camctl", {"camctl", "view", "3"}).value_or("");
        EXPECT_EQ(view, c.lost ? "camctl: CAM03 HALL B, 3RD FLOOR: no signal. camctl reboot 3"
                               : "camctl: showing CAM03 HALL B, 3RD FLOOR");
        EXPECT_EQ(engine->servePage("works.korvel/cams").find("SIGNAL LOST") != std::string::npos, c.lost);
        engine->attachTerminal(nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine->errorText, "");
    }
}

// Every line the story's commands print stays on its own row of the
// terminal: no wider than the grid leaves room for (a line as wide as the
// grid already puts the cursor on the next row, which the line feed then
// leaves empty), so no word is broken across two rows. The commands in
// each state of each night, and the multiplexer's full-screen view, drawn
// on a grid wider than the terminal's, stays within the terminal's columns.
TEST_F(ShippedNight, StoryTerminalLinesFitTheTerminal)
{
    const int columns = TerminalApp::Columns;
    const std::vector<std::vector<std::string>> commands = {
        {"camctl"},           {"camctl", "status"},    {"camctl", "view", "1"}, {"camctl", "view", "3"},
        {"camctl", "view", "4"}, {"camctl", "view", "9"}, {"camctl", "frob"},      {"camctl", "reboot"},
        {"camctl", "reboot", "3"}, {"mux"}, {"help"}, {"inputs"}, {"log"}, {"exit"}, {"camctl", "reboot", "3"}};
    std::string report, logs;
    int lines = 0;
    auto check = [&](const std::string& where, const std::string& text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            ++lines;
            if (static_cast<int>(line.size()) >= columns || line.find('\n') != std::string::npos)
                report += "  " + where + ": \"" + line + "\"\n";
            start = end + 2;
        }
    };
    // The last night's reboot of camera 4 is one of its endings: it is
    // tried on the other nights and once that night has ended.
    auto commandsAndView = [&](const std::string& state, bool rebootFour) {
        AnsiTextWidget wide(&font, 2 * columns, 25);
        engine->attachTerminal(&wide);
        ASSERT_EQ(engine->runCommand("muxview", {"muxview"}), "");
        for (int tick = 0; tick < 12; ++tick) {
            engine->tickTUI(0.5f);
            for (const std::string& row : gridRows(wide))
                if (static_cast<int>(row.size()) > columns) report += "  " + state + ", muxview: \"" + row + "\"\n";
        }
        engine->handleTUIKey("q", "");
        engine->attachTerminal(nullptr);
        for (const auto& words : commands) {
            const std::string out = command(words);
            check(state + ", " + words[0] + " " + words.back(), out);
            if (words[0] == "log") logs += out + "\n";
        }
        if (rebootFour) check(state + ", camctl reboot 4", command({"camctl", "reboot", "4"}));
    };
    testing::internal::CaptureStderr();
    for (int night = 1; night <= 3; ++night) {
        SCOPED_TRACE(night);
        const std::string name = "night " + std::to_string(night);
        startNight(night);
        // A save from before the event was worded to fit holds it as it was.
        const std::string older = "1999-11-09 22:16  live view: input 3 to snow while input 4 is up; CAM03 recording";
        if (night == 2) shell->registry.set("Story", "cam_log", reg("Story", "cam_log") + "\n" + older);
        commandsAndView(name, night < 3);
        for (int step = 0; step < 400; ++step) frame(0.5f); // the night's later events
        commandsAndView(name + ", later", night < 3);
        if (night == 3) {
            shell->registry.set("PlayerActions", "read_vance", "true");
            for (int step = 0; step < 20; ++step) frame(0.5f);
            ASSERT_TRUE(engine->holdShutdown()); // the ending that goes home
            frame(0.5f);
            commandsAndView(name + ", gone home", true);
            runNight(3);
            commandsAndView(name + ", closed", true);
        }
    }
    testing::internal::GetCapturedStderr();
    // The older event, on two lines of its own.
    EXPECT_NE(logs.find("1999-11-09 22:16  live view: input 3 to snow while input 4 is up; CAM03\r\n"
                        "                  recording"),
              std::string::npos)
        << logs;
    EXPECT_GT(lines, 200);
    EXPECT_TRUE(report.empty()) << "lines wider than the terminal:\n" << report;
    EXPECT_EQ(engine->errorText, "");
}

// The last night's two endings exclude each other. Once one is chosen,
// the terminal refuses a reboot with the reason, while the desk shuts down
// and after it: the event log and the ending stay as they were, and the
// closed desk says the ending the last words said. A shut down after the
// reboot ending does not make it the other.
TEST_F(ShippedNight, AnEndingOnceChosenStaysChosen)
{
    struct Case {
        const char* ending;
        bool byReboot; // the camera rebooted, else the machine shut down
        const char* refusal;
        const char* closedDesk; // in the closed desk's balloon
    };
    const Case cases[] = {
        {"home", false, "camctl: the desk is shutting down. You are going home; CAM04 stays as it was.",
         "you went home, and nobody rebooted CAM04."},
        {"operator", true, "camctl: the desk is shutting down. CAM04 is back; the desk has a new operator.",
         "you rebooted CAM04, and the desk has a new operator."},
    };
    const std::string closed = "camctl: the night desk is closed. Nothing is rebooted from it now.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        testing::internal::CaptureStderr();
        startNight(3);
        shell->registry.set("PlayerActions", "read_vance", "true");
        for (int step = 0; step < 20; ++step) frame(0.5f); // input 4 comes up
        ASSERT_EQ(reg("Story", "day3_warned"), "true");
        if (c.byReboot)
            EXPECT_NE(command({"camctl", "reboot", "4"}).find("CAM04 power off ... ok"), std::string::npos);
        else
            EXPECT_TRUE(engine->holdShutdown());
        frame(0.5f);
        ASSERT_EQ(reg("Story", "ending"), c.ending);
        const std::string events = reg("Story", "cam_log");
        const std::string rebooted = reg("PlayerActions", "rebooted_cam4");

        // During the last words: no reboot, and the shut down changes nothing.
        for (const char* number : {"4", "3"}) EXPECT_EQ(command({"camctl", "reboot", number}), c.refusal);
        for (int step = 0; step < 4; ++step) frame(0.5f);
        EXPECT_FALSE(engine->holdShutdown());
        EXPECT_EQ(reg("Story", "ending"), c.ending);
        EXPECT_EQ(reg("Story", "cam_log"), events);
        EXPECT_EQ(reg("PlayerActions", "rebooted_cam4"), rebooted);

        // The closed desk after Power On.
        runNight(3);
        EXPECT_EQ(command({"camctl", "reboot", "4"}), closed);
        for (int step = 0; step < 20; ++step) frame(0.5f);
        EXPECT_EQ(reg("Story", "cam_log"), events);
        EXPECT_EQ(reg("Story", "ending"), c.ending);
        EXPECT_NE(shell->nightOwl.pendingMessage.find(c.closedDesk), std::string::npos)
            << shell->nightOwl.pendingMessage;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine->errorText, "");
    }
}
