// The browser over pages served from a map: loading, redirects, the error
// page, history, visit records and reloads, queued navigation from clicks,
// favorites, saving page images and the page animations' clock.

#include <stb/stb_image.h>

#include "state/StoreTestSupport.h"
#include "web/BrowserFixture.h"
#include "shell/PauseScreen.h"
#include "state/VirtualFS.h"

namespace {

using webtest::BrowserFixture;

TEST(BrowserLinks, ResolveAgainstTheShownPage)
{
    BrowserApp b(-1, nullptr, nullptr);
    EXPECT_EQ(b.resolveLink("site/x"), "site/x"); // no current page yet
    b.currentUrl = "site/a/b.html";
    const std::pair<const char*, const char*> cases[] = {
        {"c.html", "site/a/c.html"},   {"../c.html", "site/c.html"},   {"../../c.html", "site/c.html"},
        {"./d/", "site/a/d/"},         {"site/x", "site/x"},           {"/x.html", "site/a/x.html"},
        {"word", "word"},              {"", ""},                        {"sitex/y", "site/a/sitex/y"},
    };
    for (const auto& [link, expected] : cases) EXPECT_EQ(b.resolveLink(link), expected) << link;
}

TEST_F(BrowserFixture, OpensTheHomePageAndRecordsTheVisit)
{
    pages["site/index.html"] = page("Home", "<p>hello</p>");
    auto b = open();
    Window* w = windowTitled("DAVAZED");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(b->currentUrl, "site/index.html");
    EXPECT_EQ(b->addressBar->text, "site/index.html");
    EXPECT_EQ(b->pageTitle, "Home");
    ASSERT_EQ(b->history.size(), 1u);
    EXPECT_TRUE(b->backButton->disabled);
    EXPECT_TRUE(b->forwardButton->disabled);
    EXPECT_EQ(shell->registry.get("PlayerActions", "browsed_site", ""), "true");
    // The visit moved the change counter, but the page shown is already the
    // one fetched after it: the first frames fetch nothing more.
    step();
    step();
    EXPECT_EQ(fetches["site/index.html"], 1);
    EXPECT_EQ(b->pageWidget->shownLayoutWidth, b->pageWidget->layoutWidth());
    // A later change does fetch it again.
    shell->registry.set("Story", "flag", "1");
    step();
    EXPECT_EQ(fetches["site/index.html"], 2);
}

// A page that has been laid out is on screen after the next paint, also when
// that paint finds the page laid out for another width: a page taller than
// the view needs a narrower layout than the one it was loaded with (the
// scroll bar), and a resized window a new one. Under load the game's first
// frame can come seconds after the browser opened, and it may be the frame a
// screenshot is taken of.
TEST_F(BrowserFixture, ALaidOutPageIsPaintedInTheNextPaint)
{
    std::string tall;
    for (int i = 0; i < 200; ++i) tall += "<p>line</p>";
    struct Case {
        const char* name;
        std::string body;
        int resizeBy; // the window made narrower after the first paint
    };
    const Case cases[] = {{"short", "<p>one line</p>", 0}, {"tall", tall, 0}, {"resized", tall, 150}};
    const Pixel background = HtmlLayout::parseColor("#204060", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages["site/index.html"] = "<html><body bgcolor=\"#204060\">" + c.body + "</body></html>";
        auto b = BrowserApp::launch(apps(), resources, "");
        wm.render(fb);
        Rect r = b->pageWidget->screenRect();
        EXPECT_EQ(fb.pixelAt(r.x + 1, r.y + 1), background);
        EXPECT_EQ(fb.pixelAt(r.x + 1, r.y + r.h - 2), background);
        if (c.resizeBy > 0) {
            Rect bounds = b->window->rect;
            bounds.w -= c.resizeBy;
            b->window->setBounds(bounds);
            wm.render(fb);
            r = b->pageWidget->screenRect();
            EXPECT_EQ(fb.pixelAt(r.x + 1, r.y + 1), background);
            EXPECT_EQ(fb.pixelAt(r.x + 1, r.y + r.h - 2), background);
        }
        EXPECT_EQ(b->pageWidget->shownLayoutWidth, b->pageWidget->layoutWidth());
        b->close();
        frame();
    }
}

// Settings changed before the browser opened do not load its first page a
// second time, so a refused start address is reported once.
TEST_F(BrowserFixture, ARefusedStartAddressIsReportedOnce)
{
    shell->registry.set("Story", "flag", "1");
    testing::internal::CaptureStderr();
    auto b = open("home.korvel\\x");
    for (int i = 0; i < 3; ++i) step();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(b->pageTitle, "The page cannot be displayed");
    std::size_t lines = 0;
    for (std::size_t at = log.find("Refused path"); at != std::string::npos; at = log.find("Refused path", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_EQ(fetches["home.korvel\\x"], 1);
}

TEST_F(BrowserFixture, HistoryStepsAndANewLinkDropsTheForwardEntries)
{
    pages["site/index.html"] = page("Home", "");
    for (const char* p : {"site/a.html", "site/b.html", "site/c.html"}) pages[p] = page(p, "");
    auto b = open();
    b->followLink("a.html");
    EXPECT_EQ(b->currentUrl, "site/index.html"); // a click only queues
    step();
    EXPECT_EQ(b->currentUrl, "site/a.html");
    b->followLink("b.html");
    step();
    b->goBack();
    step();
    EXPECT_EQ(b->currentUrl, "site/a.html");
    EXPECT_FALSE(b->forwardButton->disabled);
    b->goBack();
    step();
    EXPECT_EQ(b->currentUrl, "site/index.html");
    EXPECT_TRUE(b->backButton->disabled);
    b->followLink("c.html");
    step();
    ASSERT_EQ(b->history.size(), 2u);
    EXPECT_EQ(b->history[1].url, "site/c.html");
    EXPECT_TRUE(b->forwardButton->disabled);
    // Loading the current entry again adds nothing.
    b->queueNavigation("site/c.html", true);
    step();
    EXPECT_EQ(b->history.size(), 2u);
}

// A posted form's address answers with its thread again: a new navigation
// like any other, opened from a mail link or from the site's pages, after
// steps back or not. The entries ahead of the thread go, so Fwd is off; the
// thread is not entered twice, and the post's own address never enters the
// history: no step back or forward posts again.
TEST_F(BrowserFixture, APostIsANewNavigationThatNoHistoryStepRepeats)
{
    pages["site/index.html"] = page("Home", "");
    pages["site/board.html"] = page("Board", "");
    pages["site/thread.html"] = page("Thread", "<form action=\"site/reply/1\"><input type=submit value=Post></form>");
    pages["site/reply/1"] = "redirect:site/thread.html";
    struct Case {
        const char* name;
        const char* opened; // the browser's first address
        std::vector<const char*> before; // links followed, "<" a step back, before the post
        std::vector<std::string> history; // after the post
    };
    const Case cases[] = {
        {"from a mail link", "site/thread.html", {}, {"site/thread.html"}},
        {"from a mail link, on and back", "site/thread.html", {"board.html", "<"}, {"site/thread.html"}},
        {"from the front page", "", {"thread.html"}, {"site/index.html", "site/thread.html"}},
        {"from the front page, on and back", "", {"thread.html", "board.html", "<"},
         {"site/index.html", "site/thread.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fetches.clear();
        auto b = open(c.opened);
        for (const char* action : c.before) {
            if (std::string(action) == "<")
                b->goBack();
            else
                b->followLink(action);
            step();
        }
        ASSERT_EQ(b->currentUrl, "site/thread.html");
        b->followLink("site/reply/1"); // what the form's button does
        step();
        EXPECT_EQ(b->currentUrl, "site/thread.html");
        std::vector<std::string> urls;
        for (const BrowserApp::HistoryEntry& e : b->history) urls.push_back(e.url);
        EXPECT_EQ(urls, c.history);
        EXPECT_EQ(b->historyIndex, static_cast<int>(c.history.size()) - 1);
        EXPECT_EQ(b->backButton->disabled, c.history.size() == 1);
        EXPECT_TRUE(b->forwardButton->disabled);
        // All the way back and forward again.
        for (int i = 0; i < 4 && !b->backButton->disabled; ++i) {
            b->goBack();
            step();
        }
        for (int i = 0; i < 4 && !b->forwardButton->disabled; ++i) {
            b->goForward();
            step();
        }
        EXPECT_EQ(b->currentUrl, "site/thread.html");
        EXPECT_EQ(fetches["site/reply/1"], 1);
        b->close();
        step();
    }
}

TEST_F(BrowserFixture, RedirectsErrorsAndLoops)
{
    pages["site/index.html"] = page("Home", "");
    pages["site/old"] = "redirect:site/new.html";
    pages["site/new.html"] = page("New", "");
    pages["site/loop"] = "redirect:site/loop";
    pages["site/blank"] = "   ";
    pages["site/bare"] = "redirect:";
    auto b = open();
    b->queueNavigation("site/old", true);
    step();
    EXPECT_EQ(b->currentUrl, "site/new.html");
    EXPECT_EQ(b->addressBar->text, "site/new.html");
    EXPECT_EQ(b->history.back().url, "site/new.html");
    EXPECT_EQ(b->history.size(), 2u);

    testing::internal::CaptureStderr();
    for (const char* url : {"site/missing", "site/loop", "site/bare"}) {
        b->queueNavigation(url, true);
        step();
        EXPECT_EQ(b->pageTitle, "The page cannot be displayed") << url;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(b->currentUrl, "");
    b->queueNavigation("site/blank", true);
    step();
    EXPECT_EQ(b->pageTitle, "");
    EXPECT_EQ(b->currentUrl, "site/blank");
    b->goBack();
    step();
    EXPECT_EQ(b->currentUrl, "");
}

TEST_F(BrowserFixture, ASettingChangeReloadsKeepingTheScrollPosition)
{
    std::string body;
    for (int i = 0; i < 200; ++i) body += "<p>line " + std::to_string(i) + "</p>";
    pages["site/index.html"] = page("Long", body);
    auto b = open();
    step();
    b->pageWidget->onMouseWheel(0, -5);
    EXPECT_EQ(b->pageWidget->scrollY(), 100);
    const int before = fetches["site/index.html"];
    now += BrowserApp::RegistryReloadMs; // the last reload (the visit's) is long enough ago
    shell->registry.set("Story", "flag", "1");
    step();
    EXPECT_EQ(fetches["site/index.html"], before + 1);
    EXPECT_EQ(b->pageWidget->scrollY(), 100);
    // Back to a page restores where it was left.
    pages["site/a.html"] = page("A", "");
    b->followLink("a.html");
    step();
    b->goBack();
    step();
    EXPECT_EQ(b->pageWidget->scrollY(), 100);
}

TEST_F(BrowserFixture, AHandlerThatChangesASettingReloadsAFewTimesASecondNotEveryFrame)
{
    pages["site/index.html"] = page("Home", "");
    auto b = open();
    int served = 0;
    WebResolver::instance().urlHandler = [&](const std::string&) {
        shell->registry.set("Story", "served", std::to_string(++served));
        return page("Counter", "<p>" + std::to_string(served) + "</p>");
    };
    b->queueNavigation("site/counter", true);
    step();
    const int first = served;
    for (int i = 0; i < 125; ++i) step(); // two seconds
    const int perTwoSeconds = 2 * 1000 / static_cast<int>(BrowserApp::RegistryReloadMs);
    EXPECT_GE(served - first, perTwoSeconds - 1);
    EXPECT_LE(served - first, perTwoSeconds + 1);
    // A change that had to wait is still shown once its time comes.
    WebResolver::instance().urlHandler = [&](const std::string&) { return page("Quiet", ""); };
    shell->registry.set("Story", "flag", "late");
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(b->pageTitle, "Quiet");
    // An address being typed is left alone by such a reload.
    b->addressBar->text = "elsewh";
    b->addressBar->caret = b->addressBar->anchor = 6;
    shell->registry.set("Story", "flag", "later");
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(b->addressBar->text, "elsewh");
    EXPECT_EQ(b->addressBar->caret, 6);
}

// A visit the save refuses to record is recorded in play all the same: the
// page is loaded again once, for that change, not at every chance, and each
// refused write has one line, not one per frame.
TEST_F(BrowserFixture, AVisitTheSaveRefusesIsRecordedOnceAndThePageIsNotLoadedAgainAndAgain)
{
    pages["site/index.html"] = page("Home", "");
    pages["other/page"] = page("Other", "");
    auto b = open();
    step();
    ASSERT_TRUE(changeSaveByHand(shell->database->path(),
        "CREATE TRIGGER no_setting BEFORE INSERT ON registry BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER no_state BEFORE INSERT ON game_state BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    testing::internal::CaptureStderr();
    b->queueNavigation("other/page", true);
    for (int i = 0; i < 125; ++i) step(); // two seconds
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fetches["other/page"], 2) << "the load and the reload for its visit record";
    // The flag, its stamp and the last visit, then the last visit of the reload.
    int lines = 0;
    for (std::size_t at = log.find("[save] Could not save: refused\n"); at != std::string::npos;
         at = log.find("[save] Could not save: refused\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4) << log;
    EXPECT_EQ(shell->registry.get("PlayerActions", "browsed_other", ""), "true");
}

TEST_F(BrowserFixture, ASubmitButtonPostsAfterItsClickHasReturned)
{
    pages["site/index.html"] =
        page("Forum", "<form action=\"site/reply\"><textarea>hi</textarea><input type=submit value=Post></form>");
    pages["site/reply"] = page("Thanks", "<form action=\"site/reply\"><input type=submit value=Again></form>");
    auto b = open();
    step(); // the reload after the first visit record
    ASSERT_EQ(b->pageWidget->embedded.size(), 2u);
    const BrowserPageWidget::EmbeddedWidget& e = b->pageWidget->embedded[1];
    const Rect r = b->pageWidget->screenRect();
    const int x = r.x + 4 + e.x + e.w / 2, y = r.y + 4 + e.y + e.h / 2;
    wm.onMouseDown(x, y, 1);
    wm.onMouseUp(x, y, 1);
    EXPECT_EQ(b->pageTitle, "Forum");
    step();
    EXPECT_EQ(b->pageTitle, "Thanks");
    EXPECT_EQ(fetches["site/reply"], 1);
}

TEST_F(BrowserFixture, AddressFieldGoAndReturnQueueTheTypedAddress)
{
    pages["site/index.html"] = page("Home", "");
    pages["site/a.html"] = page("A", "");
    auto b = open();
    Window* w = windowTitled("DAVAZED");
    b->addressBar->text = "site/a.html";
    clickButton(w, "Go");
    EXPECT_EQ(b->currentUrl, "site/index.html");
    step();
    EXPECT_EQ(b->currentUrl, "site/a.html");
    // An emptied field gets the address back when it loses the focus.
    w->setFocus(b->addressBar);
    b->addressBar->text.clear();
    w->setFocus(b->pageWidget);
    EXPECT_EQ(b->addressBar->text, "site/a.html");
    clickButton(w, "Home");
    step();
    EXPECT_EQ(b->currentUrl, "site/index.html");
}

TEST_F(BrowserFixture, FavoritesMarkPaneAndDialogs)
{
    pages["site/index.html"] = page("Home", "");
    pages["site/a.html"] = page("", "");
    BrowserApp::addBookmark("One", "site/index.html");
    BrowserApp::addBookmark("Again", "site/index.html"); // an address already kept adds nothing
    ASSERT_EQ(BrowserApp::bookmarks().size(), 1u);
    BrowserApp::bookmarks().push_back({"Two", "site/index.html"}); // as the dialog may add it
    auto b = open();
    Window* w = windowTitled("DAVAZED");
    EXPECT_EQ(b->bookmarkButton->textColor, 0xff00a0d0u);
    clickButton(w, "*"); // removes the first of the two
    ASSERT_EQ(BrowserApp::bookmarks().size(), 1u);
    EXPECT_EQ(BrowserApp::bookmarks()[0].name, "Two");
    EXPECT_EQ(b->bookmarkButton->textColor, 0xff00a0d0u);
    clickButton(w, "*");
    EXPECT_TRUE(BrowserApp::bookmarks().empty());
    EXPECT_EQ(b->bookmarkButton->textColor, 0u);
    clickButton(w, "*"); // named after the page title
    ASSERT_EQ(BrowserApp::bookmarks().size(), 1u);
    EXPECT_EQ(BrowserApp::bookmarks()[0].name, "Home");

    clickButton(w, "Favs");
    EXPECT_EQ(b->pageWidget->bounds.x, 180);
    step();
    EXPECT_EQ(b->pageWidget->shownLayoutWidth, b->pageWidget->layoutWidth());
    ASSERT_EQ(b->favoritesList->rows.size(), 1u);

    // "Edit" without a selection adds; an empty name changes nothing.
    clickButton(w, "Edit");
    Window* dialog = windowTitled("Add Bookmark");
    ASSERT_NE(dialog, nullptr);
    widget<TextInputWidget>(dialog, 0)->text.clear();
    clickButton(dialog, "OK");
    step();
    EXPECT_EQ(windowTitled("Add Bookmark"), nullptr);
    EXPECT_EQ(BrowserApp::bookmarks().size(), 1u);

    // A dialog whose browser has closed still adds, and touches no browser.
    b->queueNavigation("site/a.html", true);
    step();
    clickButton(w, "Add");
    dialog = windowTitled("Add Bookmark");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(widget<TextInputWidget>(dialog, 0)->text, "site/a.html");
    b->close();
    b.reset();
    step();
    clickButton(dialog, "OK");
    step();
    ASSERT_EQ(BrowserApp::bookmarks().size(), 2u);
    EXPECT_EQ(BrowserApp::bookmarks()[1].url, "site/a.html");

    // A new browser lists them; choosing a row navigates on the next frame.
    auto again = open();
    Window* w2 = windowTitled("DAVAZED");
    clickButton(w2, "Favs");
    ASSERT_EQ(again->favoritesList->rows.size(), 2u);
    again->favoritesList->onSelect(1);
    step();
    EXPECT_EQ(again->currentUrl, "site/a.html");
    EXPECT_EQ(again->bookmarkButton->textColor, 0xff00a0d0u);
}

TEST_F(BrowserFixture, PageImagesAreSavedAsPng)
{
    const std::pair<const char*, const char*> names[] = {
        {"snapshot", "snapshot.png"}, {"snapshot.jpg", "snapshot.png"}, {"a.b/pic", "a.b/pic.png"},
        {".gif", ".png"},             {"x.png", "x.png"},
    };
    for (const auto& [chosen, path] : names) EXPECT_EQ(BrowserApp::pngPathFor(chosen), path) << chosen;

    pages["home.korvel/pics.html"] = page("Pictures", "<img src=\"img/globe.gif\">");
    auto b = open("home.korvel/pics.html");
    ASSERT_GE(b->pageWidget->images.size(), 1u);
    const std::vector<std::uint8_t> png = b->encodeImage(0);
    ASSERT_FALSE(png.empty());
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info_from_memory(png.data(), int(png.size()), &w, &h, &n));
    EXPECT_EQ(w, b->pageWidget->images.image(0)->width);
    EXPECT_TRUE(b->encodeImage(7).empty());

    // "My Pictures" comes back before the dialog opens.
    fs().remove("My Pictures");
    const std::size_t windows = wm.windows.size();
    b->saveImage(0);
    EXPECT_NE(fs().resolve("My Pictures"), nullptr);
    EXPECT_GT(wm.windows.size(), windows);

    EXPECT_TRUE(BrowserApp::writePng(&wm, fs(), "My Pictures/globe.gif", png));
    EXPECT_EQ(fs().readFile("My Pictures/globe.png").size(), png.size());
    // A refused write is reported, not taken as saved.
    fs().create("My Pictures/taken.png", VirtualFS::Folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BrowserApp::writePng(&wm, fs(), "My Pictures/taken", png));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[web] Cannot save My Pictures/taken.png"),
              std::string::npos);
    EXPECT_NE(windowTitled("DAVAZED"), nullptr);
}

// The browser runs its page's animation clock once a frame while its window
// is shown: not while it is minimised, nor under the pause screen.
TEST_F(BrowserFixture, PageAnimationsRunOnlyWhileTheWindowIsShown)
{
    pages["home.korvel/pics.html"] = page("Pictures", "<img src=\"img/globe.gif\">");
    auto b = open("home.korvel/pics.html");
    const BrowserImageCache& images = b->pageWidget->imageCache();
    ASSERT_TRUE(images.hasAnimated);
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) step();
        return images.clockMs();
    };
    std::int64_t clock = steps(1);
    EXPECT_EQ(steps(10), clock + 160);

    clock = images.clockMs();
    wm.minimizeWindow(b->window);
    EXPECT_EQ(steps(100), clock);
    wm.restoreWindow(b->window);
    EXPECT_GT(steps(1), clock);

    clock = images.clockMs();
    auto pause = PauseScreen::launch(apps(), [](PauseScreen::Choice) {});
    EXPECT_EQ(steps(100), clock);
    pause->close();
    EXPECT_EQ(steps(1), clock + 16);
}

} // namespace
