#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "core/KorvelPalette.h"
#include "gui/TextInputWidget.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "GuiFixture.h"

namespace {

constexpr int kShift = 0x0001;
constexpr int kCtrl = 0x0040;

// Probe font: every byte is 5 px wide and the line height is 10. A field
// 62 px wide wraps at 50 px, ten bytes a line.
class TextInputWidgetTest : public guitest::WmFixture {
protected:
    static void SetUpTestSuite() { videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
    static void TearDownTestSuite()
    {
        if (videoReady)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::unique_ptr<TextInputWidget> field(const std::string& text, bool multi = false, int w = 62, int h = 24)
    {
        auto f = std::make_unique<TextInputWidget>(&font);
        f->setBounds(Rect{0, 0, w, h});
        f->text = text;
        f->multiline = multi;
        f->onChange = [this] { ++changes; };
        f->onSubmit = [this] { ++submits; };
        return f;
    }
    static std::vector<std::string> lineTexts(const TextInputWidget& f)
    {
        std::vector<std::string> out;
        for (const auto& l : f.buildVisualLines())
            out.push_back(l.text);
        return out;
    }
    static void selectRange(TextInputWidget& f, int anchor, int caret)
    {
        f.anchor = anchor;
        f.caret = caret;
    }

    static bool videoReady;
    int changes = 0;
    int submits = 0;
};

bool TextInputWidgetTest::videoReady = false;

TEST_F(TextInputWidgetTest, TypingKeepsOnlyPrintableAsciiAndReplacesTheSelection)
{
    auto f = field("hello");
    selectRange(*f, 1, 4);
    f->onTextInput("\xc3\xa9X\tY\n");
    EXPECT_EQ(f->text, "hXYo");
    EXPECT_EQ(f->caret, 3);
    EXPECT_EQ(f->anchor, 3);
    EXPECT_EQ(changes, 1);

    f->onTextInput("\xe2\x82\xac"); // nothing typable, still a change
    EXPECT_EQ(f->text, "hXYo");
    EXPECT_EQ(changes, 2);

    f->readOnly = true;
    f->onTextInput("z");
    EXPECT_EQ(f->text, "hXYo");
    EXPECT_EQ(changes, 2);
}

TEST_F(TextInputWidgetTest, ReturnSubmitsOrBreaksTheLine)
{
    struct Case {
        bool multi, readOnly;
        int mod;
        const char* text;
        int submits, changes;
    };
    const Case cases[] = {
        {false, false, 0, "ab", 1, 0},       {false, false, kShift, "ab", 1, 0},
        {true, false, 0, "ab", 1, 0},        {true, false, kShift, "a\nb", 0, 1},
        {true, true, kShift, "ab", 0, 0},    {false, true, 0, "ab", 0, 0},
    };
    for (const Case& c : cases) {
        submits = changes = 0;
        auto f = field("ab", c.multi);
        f->readOnly = c.readOnly;
        f->caret = f->anchor = 1;
        f->onKeyDown(SDL_SCANCODE_RETURN, c.mod);
        EXPECT_EQ(f->text, c.text);
        EXPECT_EQ(submits, c.submits) << c.multi << c.readOnly << c.mod;
        EXPECT_EQ(changes, c.changes) << c.multi << c.readOnly << c.mod;
    }
    auto f = field("ab");
    f->onKeyDown(SDL_SCANCODE_KP_ENTER, 0);
    EXPECT_EQ(submits, 0);
}

TEST_F(TextInputWidgetTest, BackspaceAndDelete)
{
    auto f = field("abc");
    f->caret = f->anchor = 0;
    f->onKeyDown(SDL_SCANCODE_BACKSPACE, 0);
    EXPECT_EQ(f->text, "abc");
    EXPECT_EQ(changes, 1);
    f->caret = f->anchor = 3;
    f->onKeyDown(SDL_SCANCODE_DELETE, 0);
    EXPECT_EQ(f->text, "abc");
    EXPECT_EQ(changes, 2);
    f->onKeyDown(SDL_SCANCODE_BACKSPACE, kCtrl);
    EXPECT_EQ(f->text, "ab");
    EXPECT_EQ(f->caret, 2);
    f->caret = f->anchor = 0;
    f->onKeyDown(SDL_SCANCODE_DELETE, 0);
    EXPECT_EQ(f->text, "b");
    f->text = "wxyz";
    selectRange(*f, 3, 1);
    f->onKeyDown(SDL_SCANCODE_DELETE, 0);
    EXPECT_EQ(f->text, "wz");
    EXPECT_EQ(f->caret, 1);
    EXPECT_EQ(f->anchor, 1);
}

TEST_F(TextInputWidgetTest, ClipboardCopyCutAndPaste)
{
    if (!videoReady)
        GTEST_SKIP() << "no video driver for the clipboard";
    auto f = field("copy me");
    selectRange(*f, 0, 4);
    f->onKeyDown(SDL_SCANCODE_C, kCtrl);
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "copy");
    SDL_free(clip);
    EXPECT_EQ(changes, 0);

    auto g = field("[]");
    g->caret = g->anchor = 1;
    g->onKeyDown(SDL_SCANCODE_V, kCtrl);
    EXPECT_EQ(g->text, "[copy]");
    EXPECT_EQ(g->caret, 5);
    EXPECT_EQ(g->anchor, 5);
    EXPECT_EQ(changes, 1);

    selectRange(*f, 4, 7);
    f->onKeyDown(SDL_SCANCODE_X, kCtrl);
    EXPECT_EQ(f->text, "copy");
    EXPECT_EQ(f->caret, 4);
    EXPECT_EQ(changes, 2);
    clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, " me");
    SDL_free(clip);

    // Pasted text is filtered; line breaks only survive in multi-line fields.
    SDL_SetClipboardText("a\tb\n\xc3\xa9" "c");
    auto single = field("");
    single->onKeyDown(SDL_SCANCODE_V, kCtrl);
    EXPECT_EQ(single->text, "abc");
    auto multi = field("", true);
    multi->onKeyDown(SDL_SCANCODE_V, kCtrl);
    EXPECT_EQ(multi->text, "ab\nc");

    // Nothing left after filtering changes nothing.
    changes = 0;
    SDL_SetClipboardText("\t\xc3\xa9");
    single->onKeyDown(SDL_SCANCODE_V, kCtrl);
    EXPECT_EQ(single->text, "abc");
    EXPECT_EQ(changes, 0);
    single->onKeyDown(SDL_SCANCODE_V, 0); // without Ctrl: not a paste
    EXPECT_EQ(single->text, "abc");
}

TEST_F(TextInputWidgetTest, ReadOnlyFieldCopiesButNeverChanges)
{
    if (!videoReady)
        GTEST_SKIP() << "no video driver for the clipboard";
    auto f = field("locked text");
    f->readOnly = true;
    selectRange(*f, 0, 6);
    f->onKeyDown(SDL_SCANCODE_X, kCtrl);
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "locked");
    SDL_free(clip);
    f->onKeyDown(SDL_SCANCODE_V, kCtrl);
    f->onKeyDown(SDL_SCANCODE_BACKSPACE, 0);
    f->onKeyDown(SDL_SCANCODE_DELETE, 0);
    f->onKeyDown(SDL_SCANCODE_RETURN, 0);
    EXPECT_EQ(f->text, "locked text");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(submits, 0);
    // Selection and movement still work.
    f->onKeyDown(SDL_SCANCODE_A, kCtrl);
    EXPECT_EQ(f->caret, 11);
    EXPECT_EQ(f->anchor, 0);
}

TEST_F(TextInputWidgetTest, DoubleClickTiming)
{
    auto f = field("some words");
    now = 100000;
    f->onMouseDown(4 + 8, 5, 1); // between bytes 2 and 3
    EXPECT_EQ(f->caret, 2);
    EXPECT_EQ(f->lastClickTicks, 100000u);
    now += 399;
    f->onMouseDown(4 + 8, 5, 1);
    EXPECT_EQ(f->caret, 10);
    EXPECT_EQ(f->anchor, 0);
    EXPECT_EQ(f->lastClickTicks, 0u);
    now += 50;
    f->onMouseDown(4 + 8, 5, 1); // a third quick press starts over
    EXPECT_EQ(f->caret, 2);
    EXPECT_EQ(f->anchor, 2);
    now += 400;
    f->onMouseDown(4 + 23, 5, 1);
    EXPECT_EQ(f->caret, 5);
    EXPECT_EQ(f->anchor, 5);
    EXPECT_TRUE(f->dragging);
    f->onMouseUp(0, 0, 1);
    EXPECT_FALSE(f->dragging);
}

TEST_F(TextInputWidgetTest, FirstPressSelectsAllAndADragExtendsFromTheStart)
{
    Window* w = normal();
    auto* f = static_cast<TextInputWidget*>(w->addWidget(field("0123456789")));
    press(w, 4 + 22, 5); // caret would go to 4, but focusing selects all
    EXPECT_TRUE(f->focused);
    EXPECT_EQ(f->caret, 10);
    EXPECT_EQ(f->anchor, 0);
    EXPECT_TRUE(f->isAnimating());
    const Rect c = client(w);
    wm.onMouseMove(c.x + 4 + 13, c.y + 5);
    EXPECT_EQ(f->caret, 3);
    EXPECT_EQ(f->anchor, 0);
    release(w, 4 + 13, 5);

    // A press elsewhere takes the focus away and collapses the selection.
    int outs = 0;
    f->onFocusOut = [&] { ++outs; };
    w->onMouseDown = [](int, int, int) {};
    press(w, 200, 150);
    EXPECT_FALSE(f->focused);
    EXPECT_EQ(f->anchor, f->caret);
    EXPECT_EQ(outs, 1);
    EXPECT_FALSE(f->isAnimating());
}

TEST_F(TextInputWidgetTest, VisualLines)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"", {""}, {0}},
        {"ab\n", {"ab", ""}, {0, 3}},
        {"a\n\nb", {"a", "", "b"}, {0, 2, 3}},
        {"hello world", {"hello ", "world"}, {0, 6}},
        {"abcdefghijklm", {"abcdefghij", "klm"}, {0, 10}},
        {"abcdefghij klm", {"abcdefghij ", "klm"}, {0, 11}},     // the overflowing space stays
        {"aaaa  bbbbbbbb", {"aaaa  ", "bbbbbbbb"}, {0, 6}},
        {"aaaa bbbbb  cc", {"aaaa bbbbb ", " cc"}, {0, 11}},
        {" bcdefghijk", {" bcdefghij", "k"}, {0, 10}},           // a leading space does not count
        {"abcdefghij  x", {"abcdefghij ", " x"}, {0, 11}},       // only one space moves with the break
    };
    for (const Case& c : cases) {
        auto f = field(c.text, true);
        const auto lines = f->buildVisualLines();
        ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i]) << c.text;
            EXPECT_EQ(lines[i].start, c.starts[i]) << c.text;
        }
    }
}

TEST_F(TextInputWidgetTest, EndOfAWrappedLineGoesAfterItsSpace)
{
    auto f = field("hello world", true, 62, 60);
    f->caret = f->anchor = 2;
    f->onKeyDown(SDL_SCANCODE_END, 0);
    EXPECT_EQ(f->caret, 6);
    const auto lines = f->buildVisualLines();
    EXPECT_EQ(f->lineAndColumnOf(6, lines), std::make_pair(1, 0)); // drawn on the next line
    f->onKeyDown(SDL_SCANCODE_HOME, kShift);
    EXPECT_EQ(f->caret, 6);
    f->caret = f->anchor = 8;
    f->onKeyDown(SDL_SCANCODE_HOME, kShift);
    EXPECT_EQ(f->caret, 6);
    EXPECT_EQ(f->anchor, 8);
}

TEST_F(TextInputWidgetTest, VerticalMovesKeepTheByteColumn)
{
    auto f = field("abcdefghij klm\nxy", true, 62, 60);
    f->caret = f->anchor = 3;
    f->onKeyDown(SDL_SCANCODE_UP, 0); // first line: nothing
    EXPECT_EQ(f->caret, 3);
    f->onKeyDown(SDL_SCANCODE_DOWN, 0);
    EXPECT_EQ(f->caret, 14); // "klm" has only three bytes
    f->onKeyDown(SDL_SCANCODE_DOWN, kShift);
    EXPECT_EQ(f->caret, 17);
    EXPECT_EQ(f->anchor, 14);
    f->onKeyDown(SDL_SCANCODE_DOWN, 0); // last line: nothing
    EXPECT_EQ(f->caret, 17);
    f->onKeyDown(SDL_SCANCODE_LEFT, 0); // collapses onto the new caret
    EXPECT_EQ(f->caret, 16);
    EXPECT_EQ(f->anchor, 16);
    f->onKeyDown(SDL_SCANCODE_UP, 0);
    EXPECT_EQ(f->caret, 12);

    auto single = field("abc");
    single->caret = single->anchor = 1;
    single->onKeyDown(SDL_SCANCODE_UP, 0);
    single->onKeyDown(SDL_SCANCODE_PAGEDOWN, 0);
    EXPECT_EQ(single->caret, 1);
    single->onKeyDown(SDL_SCANCODE_END, kShift);
    EXPECT_EQ(single->caret, 3);
    EXPECT_EQ(single->anchor, 1);
}

TEST_F(TextInputWidgetTest, WheelStaysWithinTheText)
{
    // Six lines of 10 px in a 40 px view (h - 8 = 32).
    auto f = field("1\n2\n3\n4\n5\n6", true, 62, 40);
    f->onMouseWheel(0, -10);
    EXPECT_EQ(f->scrollY, 60 - 32);
    f->onMouseWheel(0, 1);
    EXPECT_EQ(f->scrollY, 60 - 32 - 10);
    f->onMouseWheel(0, 5);
    EXPECT_EQ(f->scrollY, 0);

    auto fits = field("1\n2", true, 62, 40);
    fits->scrollY = 25;
    fits->onMouseWheel(0, 0);
    EXPECT_EQ(fits->scrollY, 0);

    auto single = field("1\n2");
    single->onMouseWheel(0, -3);
    EXPECT_EQ(single->scrollY, 0);
}

TEST_F(TextInputWidgetTest, LongSingleLineKeepsTheCaretInView)
{
    auto f = field(""); // view width 62 - 12 = 50
    f->onTextInput("abcdefghijklmno");
    EXPECT_EQ(f->scrollX, 75 - 50);
    f->onKeyDown(SDL_SCANCODE_HOME, 0);
    EXPECT_EQ(f->scrollX, 0);
    f->onKeyDown(SDL_SCANCODE_END, 0);
    EXPECT_EQ(f->scrollX, 25);
    for (int i = 0; i < 12; ++i)
        f->onKeyDown(SDL_SCANCODE_LEFT, 0);
    EXPECT_EQ(f->caret, 3);
    EXPECT_EQ(f->scrollX, 15);
    const int caretX = f->prefixWidth(f->caret) - f->scrollX;
    EXPECT_GE(caretX, 0);
    EXPECT_LE(caretX, 50);
}

TEST_F(TextInputWidgetTest, OwnerShorteningTheTextClampsCaretAndAnchor)
{
    auto f = field("a long line of text");
    selectRange(*f, 15, 19);
    f->text = "short";
    f->onTextInput("!");
    EXPECT_EQ(f->text, "short!");
    EXPECT_EQ(f->caret, 6);

    selectRange(*f, 40, 50);
    f->text = "xy";
    f->onKeyDown(SDL_SCANCODE_LEFT, 0);
    EXPECT_EQ(f->caret, 1);
    f->onKeyDown(SDL_SCANCODE_BACKSPACE, 0);
    EXPECT_EQ(f->text, "y");

    f->clear();
    EXPECT_EQ(f->text, "");
    EXPECT_EQ(f->caret, 0);
}

TEST_F(TextInputWidgetTest, DrawsSelectionAndBlinkingCaretOnlyWhenFocused)
{
    auto f = field("abcdef", false, 62, 20);
    f->theme = &theme;
    selectRange(*f, 1, 3);
    auto drawAt = [&](std::uint32_t t) {
        now = t;
        fb.clear(0);
        fb.pushRegion(10, 10, 62, 20);
        f->draw(fb);
        fb.popRegion();
    };
    // Text top: 2 + (20 - 4 - 8) / 2 = 6; the region starts at (14, 12).
    drawAt(0);
    EXPECT_EQ(px(14, 16), KorvelPalette::Text);      // byte 0
    EXPECT_EQ(px(19, 16), KorvelPalette::Text);      // byte 1, not shown selected
    EXPECT_EQ(px(18, 13), KorvelPalette::Field);

    f->focused = true;
    drawAt(0);
    const Pixel sel = theme.colors().selection;
    EXPECT_EQ(px(14, 16), KorvelPalette::Text);
    EXPECT_EQ(px(19, 16), theme.colors().selectedText);
    EXPECT_EQ(px(23, 13), sel);   // fill covers the region height
    EXPECT_EQ(px(28, 13), sel);   // through x 14 + 15 - 1
    EXPECT_NE(px(29, 13), sel);
    // Caret at byte 3: x 14 + 15, rows 13 .. 12 + 14.
    EXPECT_EQ(px(29, 14), KorvelPalette::Text);
    drawAt(500);
    EXPECT_NE(px(29, 14), KorvelPalette::Text);
    drawAt(1000);
    EXPECT_EQ(px(29, 14), KorvelPalette::Text);
}

TEST_F(TextInputWidgetTest, MultiLineDrawingScrollsAndClips)
{
    auto f = field("aa\nbb\ncc\ndd", true, 62, 28);
    f->theme = &theme;
    f->focused = true;
    f->caret = f->anchor = 7; // line 2, column 1
    f->scrollCaretIntoViewVertically();
    EXPECT_EQ(f->scrollY, 30 - 20);
    now = 0;
    fb.clear(0);
    fb.pushRegion(0, 0, 62, 28);
    f->draw(fb);
    fb.popRegion();
    // Line n top at 4 + 10n - 10: line 1 at 4, line 2 at 14; line 0 clipped away.
    EXPECT_EQ(px(4, 4), KorvelPalette::Text);
    EXPECT_EQ(px(4, 14), KorvelPalette::Text);
    EXPECT_EQ(px(4, 2), KorvelPalette::Field);
    EXPECT_EQ(px(9, 15), KorvelPalette::Text); // caret at x 4 + 5, rows 15 .. 22
    EXPECT_EQ(px(9, 22), KorvelPalette::Text);
    // Nothing of the text lands on the field's border or outside it.
    EXPECT_EQ(px(4, 26), KorvelPalette::Field);
}

} // namespace

// A focused field is repainted when its caret turns on or off, not in every
// frame between.
TEST_F(TextInputWidgetTest, AFocusedFieldIsRepaintedWhenItsCaretBlinks)
{
    Window* w = normal();
    auto* f = static_cast<TextInputWidget*>(w->addWidget(field("abc")));
    now = 1000;
    press(w, 4 + 22, 5);
    EXPECT_TRUE(f->isAnimating());
    Framebuffer fb;
    f->draw(fb);
    EXPECT_FALSE(f->isAnimating());
    now = 1499;
    EXPECT_FALSE(f->isAnimating());
    now = 1500;
    EXPECT_TRUE(f->isAnimating());
    f->draw(fb);
    EXPECT_FALSE(f->isAnimating());
}
