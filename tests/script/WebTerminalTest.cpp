// Web and Terminal from scripts: page routes (order, prefixes, fall-through,
// errors), a browser opened by a script whose page a script route serves,
// commands, contexts with their histories, and the full-screen text mode.

#include "ScriptFixture.h"
#include "gui/AnsiTextWidget.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "core/Framebuffer.h"
#include "apps/BrowserApp.h"
#include "web/WebResolver.h"

namespace {

using scripttest::ScriptTest;

TEST_F(ScriptTest, PageRoutesAnswerInOrderAndFallThrough)
{
    newGame();
    ASSERT_TRUE(run("Web.serve(\"site.test\") {|url|\n"
                    "  Registry.set(\"T\", \"asked\", url)\n"
                    "  return url.contains(\"page\") ? null : \"<p>site</p>\"\n"
                    "}\n"
                    "Web.serve(\"site.test/page\") {|url| \"<p>page</p>\" }\n"
                    "Web.serve(\"sit\") {|url| \"\" }\n"
                    "Web.serve(\"broken\") {|url| Fiber.abort(\"no page\") }\n"
                    "Web.serve(\"broken\") {|url| \"never\" }\n"));
    EXPECT_EQ(engine->servePage("http://site.test/page/"), "<p>page</p>");
    EXPECT_EQ(reg("T", "asked"), "http://site.test/page/");
    EXPECT_EQ(engine->servePage("site.test/"), "<p>site</p>");
    EXPECT_EQ(engine->servePage("site.testing"), "<p>site</p>"); // a plain prefix of the host
    EXPECT_EQ(engine->servePage("situation"), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine->servePage("broken"), "");
    testing::internal::GetCapturedStderr();
    EXPECT_NE(engine->errorText.find("no page"), std::string::npos);
    // The resolver asks the routes first, then the static files.
    EXPECT_EQ(WebResolver::instance().fetch("site.test"), "<p>site</p>");
    ASSERT_TRUE(run("Registry.set(\"T\", \"home\", Web.homeUrl)\n"
                    "Registry.set(\"T\", \"static\", \"[%(Web.load(\"site.test\"))]\")\n"
                    "Web.addBookmark(\"Site\", \"site.test\")\n"
                    "Web.addBookmark(\"Site\", \"site.test\")"));
    EXPECT_EQ(reg("T", "home"), WebResolver::instance().homeUrl);
    EXPECT_EQ(reg("T", "static"), "[]"); // routes are bypassed
    EXPECT_EQ(BrowserApp::findBookmark("site.test"), 0);
    EXPECT_EQ(BrowserApp::bookmarks().size(), 1u); // the second call finds it there
    // Routes die with the VM.
    engine->resetVM();
    EXPECT_EQ(WebResolver::instance().fetch("site.test"), "");
}

TEST_F(ScriptTest, AScriptOpensTheBrowserOnAPageItServes)
{
    newGame();
    const std::string home = WebResolver::instance().homeUrl;
    // The page function runs inside Game.launch, itself a foreign method.
    ASSERT_TRUE(run("Web.serve(\"served.test\") {|url| \"<title>Served</title>\" }\n"
                    "Web.homeUrl = \"served.test/\"\n"
                    "Game.launch(\"browser\")"))
        << engine->errorText;
    WebResolver::instance().homeUrl = home;
    ASSERT_FALSE(shell->appManager().apps.empty());
    auto* browser = dynamic_cast<BrowserApp*>(shell->appManager().apps.back().get());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->currentUrl, "served.test/");
    EXPECT_EQ(browser->pageTitle, "Served");
    EXPECT_EQ(reg("PlayerActions", "browsed_served.test"), "true");
}

TEST_F(ScriptTest, CommandsAndContexts)
{
    newGame();
    ASSERT_TRUE(run("Terminal.register(\"greet\") {|args| \"hi \" + args[1] }\n"
                    "Terminal.register(\"greet\") {|args| \"second\" }\n"
                    "Terminal.register(\"quiet\", \"Says nothing\") {|args| null }\n"
                    "Terminal.register(\"fail\") {|args| Fiber.abort(\"bad\") }\n"
                    "Terminal.register(\"login\") {|args|\n"
                    "  Terminal.pushContext(\"remote> \") {|line|\n"
                    "    if (line[0] == \"exit\") {\n"
                    "      Terminal.popContext()\n"
                    "      return \"bye\"\n"
                    "    }\n"
                    "    return line[0] == \"help\" ? \"remote help\" : null\n"
                    "  }\n"
                    "  return \"connected\"\n"
                    "}"));
    EXPECT_EQ(engine->runCommand("greet", {"greet", "bob"}), "hi bob");
    EXPECT_EQ(engine->commandNames(),
              (std::vector<std::string>{"greet", "greet", "quiet", "fail", "login"}));
    EXPECT_EQ(engine->commandHelp()[2].description, "Says nothing");
    EXPECT_EQ(engine->commandHelp()[0].description, "");
    // A description that is not a string registers nothing.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run("Terminal.register(\"odd\", 4) {|args| \"x\" }"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine->commandNames().size(), 5u);
    EXPECT_EQ(engine->runCommand("quiet", {"quiet"}), std::nullopt);
    EXPECT_EQ(engine->runCommand("ls", {"ls"}), std::nullopt);
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine->runCommand("fail", {"fail"}), "");
    testing::internal::GetCapturedStderr();

    AnsiTextWidget grid(&font, 40, 12);
    grid.history = {"ls", "login"};
    engine->attachTerminal(&grid);
    EXPECT_EQ(engine->runCommand("login", {"login"}), "connected");
    EXPECT_EQ(engine->currentPrompt(), "remote> ");
    EXPECT_TRUE(grid.history.empty());
    grid.history = {"help"};
    EXPECT_EQ(engine->runCommand("help", {"help"}), "remote help");
    EXPECT_EQ(engine->runCommand("greet", {"greet", "x"}), std::nullopt); // the context takes every line
    EXPECT_EQ(engine->runCommand("exit", {"exit"}), "bye");
    EXPECT_EQ(engine->currentPrompt(), "");
    EXPECT_EQ(grid.history, (std::vector<std::string>{"ls", "login"}));
    EXPECT_EQ(grid.historyPosition, -1);
    engine->attachTerminal(nullptr);
}

TEST_F(ScriptTest, TextModeStatusAndGrid)
{
    newGame();
    ASSERT_TRUE(run("Registry.set(\"T\", \"size\", \"%(Terminal.cols)x%(Terminal.rows)\")"));
    EXPECT_EQ(reg("T", "size"), "80x25");
    AnsiTextWidget grid(&font, 40, 12);
    engine->attachTerminal(&grid);
    ASSERT_TRUE(run("Registry.set(\"T\", \"size\", \"%(Terminal.cols)x%(Terminal.rows)\")\n"
                    "Terminal.setStatus(\"LINK UP\")\n"
                    "Terminal.clear()\n"
                    "Terminal.move(2, 3)\n"
                    "Terminal.attrset(14, 1)\n"
                    "Terminal.addstr(\"ok\")\n"
                    "Terminal.addch(33)\n"
                    "Terminal.enterTUI(Fn.new {|key, mods|\n"
                    "  Registry.set(\"T\", \"key\", key + \"/\" + mods)\n"
                    "  if (key == \"q\") Terminal.exitTUI()\n"
                    "}, Fn.new {|dt| Registry.set(\"T\", \"tick\", dt.toString) })"));
    EXPECT_EQ(reg("T", "size"), "40x12");
    EXPECT_TRUE(engine->tuiActive);
    EXPECT_FALSE(grid.statusVisible);
    engine->tickTUI(0.5f);
    EXPECT_EQ(reg("T", "tick"), "0.5");
    engine->handleTUIKey("up", "ctrl");
    EXPECT_EQ(reg("T", "key"), "up/ctrl");
    EXPECT_TRUE(engine->tuiActive);
    engine->handleTUIKey("q", "");
    EXPECT_FALSE(engine->tuiActive);
    EXPECT_TRUE(grid.statusVisible);
    EXPECT_EQ(grid.statusText, "LINK UP");
    ASSERT_TRUE(run("Terminal.clearStatus()"));
    EXPECT_FALSE(grid.statusVisible);
    engine->attachTerminal(nullptr);
}

// What a script draws is on screen in the next frame, also while the
// terminal's window does not have the focus: every call that changes the
// grid has it repainted by the next frame.
TEST_F(ScriptTest, DrawingOnTheGridAsksForARepaint)
{
    newGame();
    Window* window = wm->createWindow(nullptr, 10, 10, 400, 300);
    auto* grid = static_cast<AnsiTextWidget*>(window->addWidget(std::make_unique<AnsiTextWidget>(&font, 40, 12)));
    grid->bounds = Rect{0, 0, 320, 200};
    Window* other = wm->createWindow(nullptr, 420, 10, 100, 100); // takes the focus
    ASSERT_FALSE(window->active);
    ASSERT_NE(other, nullptr);
    engine->attachTerminal(grid);
    Framebuffer fb;
    for (const char* call : {"Terminal.addstr(\"IN 4\")", "Terminal.addch(33)", "Terminal.clear()",
                             "Terminal.clrtoeol()", "Terminal.move(3, 2)"}) {
        wm->render(fb);
        ASSERT_FALSE(wm->needsRedraw()) << call;
        ASSERT_TRUE(run(call)) << call;
        EXPECT_TRUE(wm->needsRedraw()) << call;
    }
    engine->attachTerminal(nullptr);
}

} // namespace
