// The terminal: tokenizing, built-in commands, the script bridge, the
// full-screen text mode's keys and ticks, end of input and the image viewer
// beside it.

#include <algorithm>

#include "AppsFixture.h"
#include "apps/ImageViewerApp.h"
#include "apps/TerminalApp.h"
#include "gui/AnsiTextWidget.h"
#include "gui/ImageViewWidget.h"
#include "script/ScriptEngine.h"
#include "webcam/SceneRenderer.h"

namespace {

class TerminalTest : public appstest::AppsFixture {
protected:
    std::shared_ptr<TerminalApp> open(ScriptEngine* withEngine) {
        return TerminalApp::launch(apps(), resources, withEngine);
    }
    // Row text with trailing blanks removed.
    static std::string row(const AnsiTextWidget& t, int r) {
        std::string s;
        for (int c = 0; c < t.columns; ++c) s += static_cast<char>(t.cellAt(c, r)->codePoint);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // Every non-empty row, joined by '|'.
    static std::string screen(const AnsiTextWidget& t) {
        std::string s;
        for (int r = 0; r < t.rows; ++r)
            if (!row(t, r).empty()) s += (s.empty() ? "" : "|") + row(t, r);
        return s;
    }
    ScriptEngine engine{*shell};
};

TEST_F(TerminalTest, TokenizeSplitsOnBlanksAndJoinsQuotedPieces) {
    const struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"    ", {}},
        {"\"\"", {}},
        {"echo   a   b", {"echo", "a", "b"}},
        {"echo \"a   b\"", {"echo", "a   b"}},
        {"x\"y z\"w", {"xy zw"}},
        {"say \"open end", {"say", "open end"}},
        {"a\tb", {"a\tb"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalApp::tokenize(c.line), c.words) << c.line;
}

TEST_F(TerminalTest, BuiltInCommandsAndTheBanner) {
    auto t = open(nullptr);
    ASSERT_NE(t->terminal, nullptr);
    EXPECT_EQ(t->window->style.title, "TERMINAL");
    EXPECT_EQ(t->terminal->columns, 80);
    EXPECT_EQ(row(*t->terminal, 2), "KOR-NET Shell v1.0  [Nov  8 1999]");
    EXPECT_EQ(t->terminal->cellAt(0, 2)->foreground, 2);
    EXPECT_EQ(row(*t->terminal, 5), "$");
    EXPECT_EQ(t->window->focusWidget, t->terminal);

    typeLine("clear");
    typeLine("echo   one  \"two  three\"");
    typeLine("");
    typeLine("\"\"");
    typeLine("exit");
    typeLine("HELP");
    EXPECT_EQ(screen(*t->terminal),
              "$ echo   one  \"two  three\"|one two  three|$|$ \"\"|$ exit|$ HELP|HELP: command not found|$");
    EXPECT_EQ(t->terminal->cellAt(0, 6)->foreground, 9);
    EXPECT_EQ(t->terminal->cellAt(0, 7)->foreground, 10);

    typeLine("cls");
    typeLine("?");
    EXPECT_EQ(screen(*t->terminal),
              "$ ?|Built-in commands:|  clear / cls    Clear the screen|  echo [text]    Print text|"
              "  exit           Leave a command's own prompt|  help           This message|$");
}

TEST_F(TerminalTest, WithAnEngineHelpListsSystemCommandsAndContextsTakeEveryLine) {
    auto t = open(&engine);
    EXPECT_EQ(engine.terminal, t->terminal);
    EXPECT_EQ(engine.terminalApp, t.get());
    // A description stands in the built-ins' column; a name too long for
    // it keeps one blank; a command registered without one is its name.
    engine.commandRoutes.push_back({"camctl", nullptr, "Camera control"});
    engine.commandRoutes.push_back({"plain", nullptr, ""});
    engine.commandRoutes.push_back({"a_very_long_name", nullptr, "Long"});
    typeLine("cls");
    typeLine("help");
    const std::string help = screen(*t->terminal);
    EXPECT_NE(help.find("|  help           This message|System commands:|  camctl         Camera control|"
                        "  plain|  a_very_long_name Long|$"),
              std::string::npos)
        << help;
    engine.commandRoutes.clear();
    typeLine("cls");
    typeLine("help");
    EXPECT_NE(screen(*t->terminal).find("System commands:|$"), std::string::npos);

    engine.contexts.push_back({"remote> ", nullptr, {}});
    typeLine("cls");
    EXPECT_EQ(row(*t->terminal, 8), "cls: command not found");
    EXPECT_EQ(row(*t->terminal, 9), "remote>");
    key(7, 0x0040);  // Ctrl+D on the empty line goes to the context as "exit"
    EXPECT_EQ(row(*t->terminal, 9), "remote> exit: command not found");
    EXPECT_EQ(row(*t->terminal, 10), "remote>");
    EXPECT_TRUE(t->window->visible);

    engine.contexts.clear();
    typeLine("");
    key(7, 0x0040);
    EXPECT_FALSE(t->window->visible);
    frame();
    EXPECT_TRUE(t->closed);
    EXPECT_EQ(engine.terminal, nullptr);
    EXPECT_EQ(engine.terminalApp, nullptr);
}

TEST_F(TerminalTest, TheNewestTerminalIsServedAndClosingEitherDetaches) {
    auto first = open(&engine);
    auto second = open(&engine);
    EXPECT_EQ(engine.terminalApp, second.get());
    wm.closeWindow(first->window);
    frame();
    EXPECT_EQ(engine.terminal, nullptr);
    EXPECT_EQ(engine.terminalApp, nullptr);

    auto third = open(&engine);
    third->close();
    third.reset();
    frame();  // released without a window notice
    EXPECT_EQ(engine.terminalApp, nullptr);
}

TEST_F(TerminalTest, ATerminalOutlivingItsEngineDoesNotTouchIt) {
    auto t = [&] {
        ScriptEngine shortLived{*shell};
        return open(&shortLived);
    }();
    typeLine("help");
    t->update();
    wm.closeWindow(t->window);
    frame();
    EXPECT_TRUE(t->closed);
}

TEST_F(TerminalTest, FullScreenModeNamesKeysAndComesBackToAPrompt) {
    const struct {
        int scancode;
        const char* name;
    } keys[] = {{4, "a"}, {29, "z"}, {30, "1"}, {39, "0"}, {40, "enter"}, {88, "enter"}, {41, "escape"},
                {42, "backspace"}, {43, "tab"}, {44, "space"}, {58, "f1"}, {69, "f12"}, {74, "home"},
                {75, "pageup"}, {76, "delete"}, {77, "end"}, {78, "pagedown"}, {79, "right"},
                {80, "left"}, {81, "down"}, {82, "up"}, {73, nullptr}};
    for (const auto& k : keys) {
        const char* name = TerminalApp::tuiKeyName(k.scancode);
        EXPECT_STREQ(name ? name : "", k.name ? k.name : "") << k.scancode;
    }
    EXPECT_EQ(TerminalApp::tuiModifiers(0), "");
    EXPECT_EQ(TerminalApp::tuiModifiers(0x0001), "shift");
    EXPECT_EQ(TerminalApp::tuiModifiers(0x0080 | 0x0002), "ctrl+shift");
    EXPECT_EQ(TerminalApp::tuiModifiers(0x0040 | 0x0001 | 0x0200), "ctrl+shift+alt");

    auto t = open(&engine);
    engine.tuiActive = true;
    key(4, 0x0001);                // swallowed by the mode
    wm.onTextInput("A");
    EXPECT_TRUE(t->terminal->inputLine.empty());
    now = 5000;
    t->update();
    EXPECT_EQ(t->lastTuiTick, 5000u);
    t->terminal->setStatus("LINK UP");
    t->terminal->clear();                  // the mode draws a screen of its own
    t->terminal->putStringAt(2, 0, "LIVE INPUTS");
    engine.tuiActive = false;
    t->update();
    EXPECT_EQ(t->lastTuiTick, 0u);
    // The lines from before the mode are back, with a new prompt where the old one was.
    EXPECT_EQ(row(*t->terminal, 2), "KOR-NET Shell v1.0  [Nov  8 1999]");
    EXPECT_EQ(row(*t->terminal, 5), "$");
    EXPECT_TRUE(t->terminal->inputMode);

    wm.onTextInput("x");
    EXPECT_EQ(t->terminal->inputLine, "x");
}

// A tick of the full-screen mode draws with the grid calls, which write no
// repaint request of their own: the next frame shows it, whatever the
// cursor's blink is doing.
TEST_F(TerminalTest, WhatATickDrawsIsOnScreenInTheNextFrame) {
    engine.resetVM();
    auto t = open(&engine);
    ASSERT_TRUE(engine.runSource("import \"game\" for Terminal\n"
                                 "var n = 0\n"
                                 "Terminal.enterTUI(Fn.new {|key, mods| }, Fn.new {|dt|\n"
                                 "  n = n + 1\n"
                                 "  Terminal.clear()\n"
                                 "  Terminal.move(3, 0)\n"
                                 "  Terminal.addstr(\"#\" * n)\n"
                                 "})"))
        << engine.errorText;
    const AnsiTextWidget& grid = *t->terminal;
    const Rect area = grid.screenRect();
    // The pixels of row 3, column c, as they are on screen.
    const auto cell = [&](int c) {
        std::vector<Pixel> p;
        for (int y = 0; y < grid.cellHeight; ++y)
            for (int x = 0; x < grid.cellWidth; ++x)
                p.push_back(px(area.x + c * grid.cellWidth + x, area.y + 3 * grid.cellHeight + y));
        return p;
    };
    const std::vector<Pixel> blank(static_cast<std::size_t>(grid.cellWidth * grid.cellHeight), AnsiPalette[0]);
    for (int ticks = 1; ticks <= 3; ++ticks) {
        frame();  // the terminal ticks the mode
        ASSERT_TRUE(wm.needsRedraw()) << ticks;
        wm.render(fb);
        EXPECT_NE(cell(0), blank) << ticks;
        for (int c = 1; c < ticks; ++c) EXPECT_EQ(cell(c), cell(0)) << ticks << " " << c;
        EXPECT_EQ(cell(ticks + 1), blank) << ticks;  // after the cursor
        now += 16;
    }
    engine.tuiActive = false;
}

TEST_F(TerminalTest, ShowImagePlacesTheViewerAndTheTerminalKeepsTheKeyboard) {
    auto t = open(&engine);
    Rect r = t->window->rect;
    r.x = 500;
    r.w = 300;
    t->window->setBounds(r);
    t->showImage("assets/none.png");  // no feed, no file: still created and placed
    auto viewer = t->imageViewer.lock();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->window->rect.x, 500 - viewer->window->rect.w - 4);  // beside, on the left
    EXPECT_EQ(viewer->window->rect.y, r.y);
    EXPECT_TRUE(viewer->name.empty());
    EXPECT_EQ(wm.activeWindow, t->window);

    // No room beside: over the terminal, at its right edge, in front of it,
    // and clear of the cursor's row and the two above it, whether the
    // cursor is high (a fresh terminal) or low (a full one).
    r.x = 50;
    r.w = 700;
    t->window->setBounds(r);
    for (const bool full : {false, true}) {
        if (full)
            for (int i = 0; i < 30; ++i) t->terminal->write("line\r\n");
        t->showImage("assets/none.png");
        EXPECT_EQ(t->imageViewer.lock(), viewer);
        const Rect v = viewer->window->rect;
        EXPECT_EQ(v.x + v.w, 750) << full;
        const AnsiTextWidget& grid = *t->terminal;
        const int top = grid.screenRect().y + std::max(0, grid.cursorRow - 2) * grid.cellHeight;
        const int bottom = grid.screenRect().y + (grid.cursorRow + 1) * grid.cellHeight;
        EXPECT_TRUE(v.y + v.h <= top || v.y >= bottom) << full << " " << v.y << "+" << v.h;
        EXPECT_GE(v.y, rtheme.reservedTop()) << full;
        EXPECT_LE(v.y + v.h, WindowManager::ScreenHeight - rtheme.reservedBottom()) << full;
        EXPECT_GE(v.h, TerminalApp::MinViewerHeight);
        EXPECT_EQ(wm.activeWindow, t->window) << full;
        EXPECT_GT(viewer->window->z, t->window->z) << full;
    }
    // Typing goes on into the terminal.
    wm.onTextInput("x");
    EXPECT_EQ(t->terminal->inputLine, "x");

    viewer->close();
    viewer.reset();
    frame();
    EXPECT_TRUE(t->imageViewer.expired());
    t->showImage("assets/none.png");
    EXPECT_FALSE(t->imageViewer.expired());

    wm.closeWindow(t->window);
    frame();
    EXPECT_TRUE(t->imageViewer.expired());  // closed with the terminal
}

TEST_F(TerminalTest, ShowImageCopiesARenderedFeedAndWaitsForOneNotReady) {
    SceneRenderer::frameGeneration = 0;
    SceneRenderer renderer(clock);
    SceneData cam;
    cam.name = "cam";
    cam.width = 4;
    cam.height = 3;
    renderer.addScene(cam);
    renderer.frames[0][0] = 0xff0000ffu;
    renderer.renderedFlags[0] = true;
    renderer.deferredScenes.emplace_back("assets/webcam/late.wcscene", "late");
    renderer.loaderBusy = true;  // nothing starts a loader thread here

    auto t = open(&engine);
    t->showImage("cam");
    auto viewer = t->imageViewer.lock();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->name, "cam");
    EXPECT_EQ(viewer->view->imageWidth, 4);
    EXPECT_EQ(viewer->view->pixels[0], 0xff0000ffu);

    // The viewer keeps its still copy; later frames do not reach it.
    renderer.frames[0][0] = 0xff00ff00u;
    ++SceneRenderer::frameGeneration;
    frame();
    EXPECT_EQ(viewer->view->pixels[0], 0xff0000ffu);

    // A scene still loading: the loading placeholder under its name, and
    // no refusal of the name as a file.
    testing::internal::CaptureStderr();
    t->showImage("late");
    frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(viewer->name, "late");
    EXPECT_EQ(viewer->view->imageWidth, 480);
    EXPECT_EQ(viewer->view->imageHeight, 360);
    EXPECT_EQ(viewer->view->pixels[0], 0xff000000u);

    // Handed over, then rendered: the frame fills in once it is rendered.
    renderer.loaderBusy = false;
    renderer.deferredScenes.clear();
    SceneData late = cam;
    late.name = "late";
    late.width = 6;
    const int n = renderer.addScene(late);
    renderer.frames[static_cast<std::size_t>(n)][0] = 0xff00ff00u;
    frame();
    EXPECT_EQ(viewer->view->imageWidth, 480);
    renderer.renderedFlags[static_cast<std::size_t>(n)] = true;
    frame();
    EXPECT_EQ(viewer->view->imageWidth, 6);
    EXPECT_EQ(viewer->view->pixels[0], 0xff00ff00u);
    EXPECT_EQ(viewer->name, "late");

    // A loaded scene not rendered again yet waits at its own size.
    renderer.renderedFlags[0] = false;
    t->showImage("cam");
    EXPECT_EQ(viewer->view->imageWidth, 4);
    EXPECT_EQ(viewer->view->pixels[0], 0xff000000u);
    renderer.renderedFlags[0] = true;
    frame();
    EXPECT_EQ(viewer->view->pixels[0], 0xff00ff00u);
    wm.closeWindow(t->window);
    frame();
    SceneRenderer::frameGeneration = 0;
}

TEST_F(TerminalTest, AFontThatCannotLoadFallsBackToTheRegularFont) {
    resources.fonts[TerminalApp::FontPath] = std::make_unique<Font>();  // cached as failed
    auto t = open(nullptr);
    ASSERT_NE(t->terminal, nullptr);
    EXPECT_EQ(t->terminal->font, &font);
    EXPECT_EQ(client(t->window).w, 80 * 5 + 6);
    EXPECT_EQ(client(t->window).h, 25 * 8 + 8);
}

}  // namespace
