// The full-screen screens: pause, title, boot, shutdown and script error.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui/GuiFixture.h"

#include "core/KorvelPalette.h"
#include "core/UserPaths.h"
#include "shell/BootScreen.h"
#include "shell/PauseScreen.h"
#include "shell/ScriptErrorScreen.h"
#include "shell/ShutdownScreen.h"
#include "shell/TitleScreen.h"

namespace {

// Drives the full-screen screens through a real window manager: each test launches a screen into
// its own AppManager, feeds mouse and key events to wm, paints into fb and reads pixels back, with
// `now` advanced by hand before each update().
class ScreensTest : public guitest::WmFixture {
protected:
    // Returns the most recently launched app as T, or null when none runs or the newest is of
    // another type; the tests call it right after a launch, so it names the screen just made.
    template <class T>
    std::shared_ptr<T> last()
    {
        return apps.apps.empty() ? nullptr : std::dynamic_pointer_cast<T>(apps.apps.back());
    }
    // A click of the left (or another) button at a screen point.
    void click(int x, int y, int button = 1)
    {
        // The move comes first so that the press lands on whatever the pointer now hovers; a press
        // and release at one point is what these tests treat as a click.
        wm.onMouseMove(x, y);
        wm.onMouseDown(x, y, button);
        wm.onMouseUp(x, y, button);
    }
    // Paints the window's whole 800×600 area into fb, so that px, all and countNot see a full
    // frame.
    void paint(Window* w) { w->onDraw(fb, Rect{0, 0, 800, 600}); }
    // Packs an opaque colour with alpha in the top byte, then blue, green and red in the lowest
    // byte; rgb(1, 2, 3) is 0xff030201.
    static Pixel rgb(int r, int g, int b) { return 0xff000000u | b << 16 | g << 8 | r; }

    // Built on the fixture's wm; every launch adds its screen to apps.apps, which last() reads.
    AppManager apps{&wm};
};

TEST_F(ScreensTest, PauseReportsResumeOnEscapeAndStaysUpOnQuit)
{
    std::vector<int> got;
    // Choices are recorded as ints: Quit reports 1 and Resume 0 below.
    PauseScreen::launch(apps, [&](PauseScreen::Choice c) { got.push_back(c); });
    auto pause = last<PauseScreen>();
    ASSERT_TRUE(pause && pause->window);
    EXPECT_TRUE(pause->window->showCursor);

    // Neither a right-button click over the button nor a left press released after the pointer has
    // moved away reports anything; a button fires only when released over itself.
    click(400, 330, 3); // right button: nothing
    wm.onMouseMove(400, 330);
    wm.onMouseDown(400, 330, 1);
    wm.onMouseMove(10, 10); // released off the button: cancelled
    wm.onMouseUp(10, 10, 1);
    EXPECT_TRUE(got.empty());

    // Quit is reported but the screen stays open; closing it is left to whoever handles the
    // choice.
    click(400, 360); // Quit
    EXPECT_EQ(got, (std::vector<int>{1}));
    EXPECT_FALSE(pause->closed);

    // The Escape key, code 41 here, reports Resume and, unlike Quit, closes the screen itself.
    wm.onKeyDown(41, 0);
    EXPECT_EQ(got, (std::vector<int>{1, 0}));
    EXPECT_TRUE(pause->closed);
}

TEST_F(ScreensTest, TitleWithoutSaveDisablesContinueAndStartsAtOnce)
{
    std::vector<int> got;
    // false says there is no save, so Continue starts disabled.
    TitleScreen::launch(apps, false, [&](TitleScreen::Choice c) { got.push_back(c); });
    auto title = last<TitleScreen>();
    ASSERT_TRUE(title);
    click(400, 450); // Continue is disabled
    EXPECT_EQ(title->titleButtons[1].state(), 3);
    EXPECT_TRUE(got.empty());

    // A press on one button released over another fires neither.
    wm.onMouseMove(400, 420); // press New Game, release over Quit
    wm.onMouseDown(400, 420, 1);
    wm.onMouseMove(400, 490);
    wm.onMouseUp(400, 490, 1);
    EXPECT_TRUE(got.empty());

    // Without a save, New Game reports 1 at once, with no overwrite question, and closes the
    // screen.
    click(400, 420);
    EXPECT_EQ(got, (std::vector<int>{1}));
    EXPECT_TRUE(title->closed);
}

TEST_F(ScreensTest, TitleWithSaveConfirmsTheOverwrite)
{
    std::vector<int> got;
    // With a save, New Game asks first, since starting would replace it.
    TitleScreen::launch(apps, true, [&](TitleScreen::Choice c) { got.push_back(c); });
    auto title = last<TitleScreen>();
    click(400, 420); // New Game: the question
    EXPECT_TRUE(title->confirmVisible);
    // No hides the question and reports nothing; the title buttons then take clicks again, so Quit
    // reports 3 and leaves the screen up.
    click(400, 480); // No
    EXPECT_FALSE(title->confirmVisible);
    EXPECT_TRUE(got.empty());
    click(400, 490); // Quit: reported, still up
    EXPECT_EQ(got, (std::vector<int>{3}));
    EXPECT_FALSE(title->closed);
    // Asking again and answering Yes reports New Game (1) and closes the screen.
    click(400, 420);
    click(400, 450); // Yes
    EXPECT_EQ(got, (std::vector<int>{3, 1}));
    EXPECT_TRUE(title->closed);

    got.clear();
    // A second title screen launched the same way lets Continue report 2 and close.
    TitleScreen::launch(apps, true, [&](TitleScreen::Choice c) { got.push_back(c); });
    click(400, 450); // Continue
    EXPECT_EQ(got, (std::vector<int>{2}));
    EXPECT_TRUE(last<TitleScreen>()->closed);
}

TEST_F(ScreensTest, BootBarMovesAndTheScreenClosesAtFiveSeconds)
{
    // The bar colour table is pinned at five entries; entries 0 and 51 are equal.
    const auto& table = BootScreen::barColours();
    EXPECT_EQ(table[0], 0xff401828u);
    EXPECT_EQ(table[1], 0xff461b2cu);
    EXPECT_EQ(table[13], 0xff8f455eu);
    EXPECT_EQ(table[25], 0xffd87090u);
    EXPECT_EQ(table[51], 0xff401828u);

    BootScreen::launch(apps);
    auto boot = last<BootScreen>();
    ASSERT_TRUE(boot && boot->window);
    EXPECT_FALSE(boot->window->showCursor);
    paint(boot->window);
    // The bar is drawn as 30-pixel cells 12 pixels high at y 554; at time 0 the cell at x 10 has
    // entry 0 and the one at x 760 entry 25.
    EXPECT_TRUE(all(Rect{10, 554, 30, 12}, table[0]));
    EXPECT_TRUE(all(Rect{760, 554, 30, 12}, table[25]));
    // 250 ms moves the pattern one cell to the right: x 40 now shows what x 10 showed, and x 10
    // takes entry 51.
    now += 250; // s = 1
    boot->update();
    paint(boot->window);
    EXPECT_TRUE(all(Rect{40, 554, 30, 12}, table[0]));
    EXPECT_EQ(px(10, 554), table[51]);

    // 250 + 4500 = 4750 ms keeps the screen up; the next 250 ms reaches 5000 and closes it.
    now += 4500;
    boot->update();
    EXPECT_FALSE(boot->closed);
    now += 250;
    boot->update();
    EXPECT_TRUE(boot->closed);
}

TEST_F(ScreensTest, ShutdownPowerOffTimelineAndChoices)
{
    std::vector<int> got;
    ShutdownScreen::launch(apps, true, false, [&](ShutdownScreen::Choice c) { got.push_back(c); });
    auto sd = last<ShutdownScreen>();
    ASSERT_TRUE(sd && sd->window);
    // A recognisable snapshot: every row holds its own number as red.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) sd->snapshot[static_cast<std::size_t>(y) * 800 + x] = rgb(y % 256, 1, 2);
    // Marks the filled snapshot as taken so that paint draws from it.
    sd->snapshotTaken = true;

    // elapsed is set directly to pick one frame of the power-off animation without waiting in real
    // time.
    sd->elapsed = 2.5f; // the collapse starts with the picture one to one
    paint(sd->window);
    // At 2.5 s each sampled row shows its own snapshot row, so the picture is drawn one to one.
    for (int y : {0, 1, 299, 300, 301, 598, 599}) EXPECT_EQ(px(5, y), rgb(y % 256, 1, 2)) << y;

    // At 2.65 s rows 70 and 530 are black while the centre row 300 still shows snapshot row 300.
    sd->elapsed = 2.65f; // about half way: squeezed toward the centre row
    paint(sd->window);
    EXPECT_EQ(px(5, 70), 0xff000000u);
    EXPECT_EQ(px(5, 300), rgb(300 % 256, 1, 2));
    EXPECT_EQ(px(5, 530), 0xff000000u);

    // Just before 2.8 s the centre row is lifted: snapshot rgb(44, 1, 2) comes out as rgb(84, 51,
    // 32), that is +40, +50, +30.
    sd->elapsed = 2.799f; // last collapse frames brighten the centre row
    paint(sd->window);
    EXPECT_EQ(px(5, 300), rgb(300 % 256 + 40, 51, 32));

    // From 2.8 s the snapshot is no longer drawn: rows 299 and 300 carry fixed colours, brighter
    // at x 0 than at x 799.
    sd->elapsed = 2.8f;
    paint(sd->window);
    EXPECT_EQ(px(0, 300), rgb(217, 237, 222));
    EXPECT_EQ(px(799, 299), rgb(108, 118, 111));

    // Later frames leave a point at the centre that shrinks and dims: at 2.95 s x 405 is already
    // black, at 3.55 s x 404 is, and the centre pixel falls from rgb(200, 240, 180) to rgb(12, 15,
    // 11).
    sd->elapsed = 2.95f;
    paint(sd->window);
    EXPECT_EQ(px(400, 300), rgb(200, 240, 180));
    EXPECT_EQ(px(405, 300), 0xff000000u);
    sd->elapsed = 3.55f;
    paint(sd->window);
    EXPECT_EQ(px(400, 300), rgb(12, 15, 11));
    EXPECT_EQ(px(404, 300), 0xff000000u);

    // Resetting elapsed and lastTick to now makes update() measure from here: 5249 ms does not
    // reach the choice phase, 5250 ms does, and the cursor comes back with it.
    sd->elapsed = 0.0f;
    sd->lastTick = now;
    now += 5249;
    sd->update();
    EXPECT_FALSE(sd->choicePhase);
    now += 1;
    sd->update();
    EXPECT_TRUE(sd->choicePhase);
    EXPECT_TRUE(sd->window->showCursor);

    // Power On pressed and released over Exit to Title fires neither; a proper click on Exit to
    // Title reports 1.
    wm.onMouseMove(400, 330); // Power On, released over Exit to Title
    wm.onMouseDown(400, 330, 1);
    wm.onMouseMove(400, 360);
    wm.onMouseUp(400, 360, 1);
    EXPECT_TRUE(got.empty());
    click(400, 360);
    EXPECT_EQ(got, (std::vector<int>{1}));
    EXPECT_FALSE(sd->closed); // its owner closes it
}

// A day whose save failed has a line of its own under the message, and the
// same line in place of the one under "The system has been shut down.";
// a saved day draws neither.
TEST_F(ScreensTest, ShutdownSaysWhenTheDayCouldNotBeSaved)
{
    // The rows of one line of text match that text drawn alone, centred.
    auto shows = [this](Font& font, int y, const char* text) {
        // The reference frame: the same text drawn alone on black, centred the same way.
        Framebuffer alone;
        alone.fillRect(0, 0, 800, 600, 0xff000000u);
        font.drawTextSmooth(alone, (800 - font.measureText(text)) / 2, y, text, KorvelPalette::Text);
        // Rows y to y + ascent − descent cover one line of text; any pixel in them that differs
        // from the reference fails the match.
        for (int row = y; row < y + font.ascent - font.descent; ++row)
            for (int x = 0; x < 800; ++x)
                if (px(x, row) != alone.pixelAt(x, row)) return false;
        // A blank line would match a blank reference too, so the line must also hold some
        // non-black pixel.
        return countNot(Rect{0, y, 800, font.ascent - font.descent}, 0xff000000u) > 0;
    };
    const char* notSaved = "The day could not be saved.";
    const struct {
        bool windingDown;
        bool dayNotSaved;
        const char* under;
    } cases[] = {
        {true, false, "A new day awaits."},
        {false, false, "Time for a break."},
        {true, true, notSaved},
        {false, true, notSaved},
    };
    for (const auto& c : cases) {
        // Labels each failure with the two flags as digits, for example "10" for winding down with
        // the day saved.
        const std::string what = std::to_string(c.windingDown) + std::to_string(c.dayNotSaved);
        // An empty callback, since this test only paints.
        ShutdownScreen::launch(apps, c.windingDown, c.dayNotSaved, {});
        auto sd = last<ShutdownScreen>();
        ASSERT_TRUE(sd && sd->window && sd->smallFont.loaded && sd->largeFont.loaded);
        paint(sd->window);
        EXPECT_TRUE(shows(sd->smallFont, 380, "It is now safe to turn off your computer.")) << what;
        // With the save failed, the line at y 398 under the safe-to-turn-off message is the
        // not-saved line; otherwise everything from y 396 down stays black.
        if (c.dayNotSaved)
            EXPECT_TRUE(shows(sd->smallFont, 398, notSaved)) << what;
        else
            EXPECT_TRUE(all(Rect{0, 396, 800, 204}, 0xff000000u)) << what;

        // Jumps to the choice phase without running the timeline, so its heading and the line
        // under it can be painted at once.
        sd->enterChoicePhase();
        paint(sd->window);
        EXPECT_TRUE(shows(sd->largeFont, 270, "The system has been shut down.")) << what;
        // The line at y 294 is picked by the flags: the not-saved line when the save failed,
        // otherwise one of two lines chosen by windingDown.
        EXPECT_TRUE(shows(sd->smallFont, 294, c.under)) << what;
        // Closed before the next case launches its own screen.
        sd->close();
    }
}

TEST_F(ScreensTest, ScriptErrorSplitsLinesLikeTheLog)
{
    using V = std::vector<std::string>;
    // Empty text gives no lines, a trailing newline adds no empty line, an inner blank line is
    // kept, and only "\n" splits, so a "\r" stays on its line.
    EXPECT_EQ(ScriptErrorScreen::splitLines(""), V{});
    EXPECT_EQ(ScriptErrorScreen::splitLines("a\n"), V{"a"});
    EXPECT_EQ(ScriptErrorScreen::splitLines("a\n\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(ScriptErrorScreen::splitLines("a\r\nb\n"), (V{"a\r", "b"}));
}

TEST_F(ScreensTest, ScriptErrorScrollsAndWritesItsLog)
{
    std::string text;
    // 40 lines of 14 pixels give the 560-pixel total checked below.
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
    int done = 0;
    ScriptErrorScreen::launch(apps, text, [&] { ++done; });
    auto err = last<ScriptErrorScreen>();
    ASSERT_TRUE(err);
    ASSERT_EQ(err->lineHeight, 14);
    EXPECT_EQ(err->scroll.total, 560);

    // Launching writes the whole text unchanged to script_error.log in the user data folder;
    // binary mode reads the bytes back as written.
    std::ifstream log(getUserDataDir() + "/script_error.log", std::ios::binary);
    std::stringstream logged;
    logged << log.rdbuf();
    EXPECT_EQ(logged.str(), text);
    EXPECT_EQ(err->logLine(), "Error log saved to: " + getUserDataDir() + "/script_error.log");

    wm.onMouseMove(400, 300);
    // One wheel notch down scrolls 42 pixels, three lines of 14; each arrow steps one line, and a
    // click on the track below the thumb steps 100 here, from 42 to 142.
    wm.onMouseWheel(400, 300, 0, -1);
    EXPECT_EQ(err->scroll.position, 42);
    click(752, 495); // down arrow
    EXPECT_EQ(err->scroll.position, 56);
    click(752, 75); // up arrow
    EXPECT_EQ(err->scroll.position, 42);
    click(752, 480); // track after the thumb
    EXPECT_EQ(err->scroll.position, 142);
    click(752, 495, 3); // other buttons do nothing
    EXPECT_EQ(err->scroll.position, 142);
    paint(err->window);

    // OK fires only on a release over itself; after a proper click done counts one call and the
    // screen closes.
    wm.onMouseMove(470, 550); // OK pressed, released off it
    wm.onMouseDown(470, 550, 1);
    wm.onMouseMove(10, 10);
    wm.onMouseUp(10, 10, 1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(err->closed);
    click(470, 550);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(err->closed);
}

TEST_F(ScreensTest, ScriptErrorLogThatCannotBeWrittenIsReportedAndTheScreenShows)
{
    // mkdtemp replaces the X's with a unique name and creates the folder.
    char templ[] = "/tmp/vh_errlog_XXXXXX";
    const std::filesystem::path home = mkdtemp(templ);
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    // Points the user data folder into the fresh folder; the log path below falls under its
    // Vornhaven folder.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    // A directory created at the log's own path makes the file write fail.
    std::filesystem::create_directories(home / "Vornhaven/script_error.log"); // a folder in the way
    testing::internal::CaptureStderr();
    ScriptErrorScreen::launch(apps, "broken\n", {});
    const std::string err = testing::internal::GetCapturedStderr();
    // The environment and the folder are put back before any check, so a failing expectation
    // leaves nothing behind.
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    std::filesystem::remove_all(home);
    EXPECT_NE(err.find("[script] Could not write the error log: "), std::string::npos) << err;
    auto screen = last<ScriptErrorScreen>();
    ASSERT_TRUE(screen && screen->window);
    // The screen still opens with its one line, and its log line names the path that could not be
    // written.
    EXPECT_EQ(screen->lines.size(), 1u);
    EXPECT_EQ(screen->logLine(), "Error log could not be written to: " + (home / "Vornhaven/script_error.log").string());
}

TEST_F(ScreensTest, ScriptErrorWithShortTextOrNoFontStaysUsable)
{
    ScriptErrorScreen::launch(apps, "one\ntwo\n", {});
    auto err = last<ScriptErrorScreen>();
    wm.onMouseMove(400, 300);
    // Two lines fit the view, so neither the wheel nor the down arrow moves the position from 0.
    wm.onMouseWheel(400, 300, 0, -3);
    click(752, 495);
    EXPECT_EQ(err->scroll.position, 0);

    // Started away from the assets, the text font is missing.
    const auto cwd = std::filesystem::current_path();
    // Launching from the temp folder makes the font's relative path miss; the working folder is
    // put back right after.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    ScriptErrorScreen::launch(apps, "x\ny\n", {});
    std::filesystem::current_path(cwd);
    auto bare = last<ScriptErrorScreen>();
    EXPECT_FALSE(bare->textFont.loaded);
    // Without the font the line height is still 14, so two lines total 28, and painting must still
    // work.
    EXPECT_EQ(bare->lineHeight, 14);
    EXPECT_EQ(bare->scroll.total, 28);
    paint(bare->window);
}

} // namespace
