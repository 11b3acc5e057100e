/*
 * Tests AnsiTextWidget, a character grid fed through write() with text, control characters, UTF-8
 * and escape sequences. It also has direct grid calls, a status line, a blinking cursor and a line
 * editor with history. The fixture installs a TickSource that returns its now field, so each test
 * sets the blink time by hand, and resets it on destruction. row() reads a grid row back as text,
 * and drawIt() renders into a clipped framebuffer region so px() can probe colours. Most tests
 * build a fresh widget per case and check the cursor, cells and escapeState after the bytes go in.
 */
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/AnsiTextWidget.h"
#include "gui/TickSource.h"
#include "support/DrawFixture.h"

namespace {

// Probe font: cells are 5 x 8 pixels; a glyph fills the cell's top-left
// 4 x 6 pixels, so (x, y) is glyph ink and (x + 4, y + 7) always background.
class AnsiTextWidgetTest : public drawtest::DrawFixture {
protected:
    // The widget reads time only through TickSource, so assigning now is enough to move the blink
    // clock.
    AnsiTextWidgetTest() { TickSource::set([this] { return now; }); }
    ~AnsiTextWidgetTest() override { TickSource::reset(); }

    // Row r of the grid as text (code points above 126 become '#').
    static std::string row(const AnsiTextWidget& w, int r)
    {
        std::string s;
        for (int c = 0; c < w.columns; ++c) {
            // cellAt returns nullptr outside the grid; the loop stays within columns, and callers
            // pass a valid row.
            const std::uint32_t cp = w.cellAt(c, r)->codePoint;
            s.push_back(cp >= 32 && cp < 127 ? static_cast<char>(cp) : '#');
        }
        // Trailing blanks are trimmed, so an erased row compares equal to "".
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    static void type(AnsiTextWidget& w, const std::string& text) { w.onTextInput(text.c_str()); }
    void drawIt(AnsiTextWidget& w)
    {
        fb.clear(0xff123456);
        // The region is 4 pixels wider and taller than the grid, so pixels drawn just past its
        // edges stay visible and anything further out is clipped.
        fb.pushRegion(0, 0, w.columns * 5 + 4, w.rows * 8 + 4);
        w.draw(fb);
        fb.popRegion();
    }

    std::uint32_t now = 0;
};

TEST_F(AnsiTextWidgetTest, PaletteHoldsTheSixteenColoursInOrder)
{
    const std::uint32_t expected[16] = {0xff000000, 0xff0000aa, 0xff00aa00, 0xff0055aa, 0xffaa0000, 0xffaa00aa,
                                        0xffaaaa00, 0xffaaaaaa, 0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff,
                                        0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(AnsiPalette[i], expected[i]) << i;
}

TEST_F(AnsiTextWidgetTest, WritingTheLastColumnWrapsAndScrollsAtOnce)
{
    AnsiTextWidget w(&font, 80, 25);
    EXPECT_EQ(w.cellWidth, 5);
    EXPECT_EQ(w.cellHeight, 8);
    // 79 characters leave the cursor on the last column. The 80th wraps it straight away instead
    // of waiting for the next character.
    w.write(std::string(79, 'a'));
    EXPECT_EQ(w.cursorColumn, 79);
    w.write("b");
    EXPECT_EQ(w.cursorColumn, 0);
    EXPECT_EQ(w.cursorRow, 1);

    w.write("\x1b[2;1Hsecond");
    // The bottom row is filled from column 1; the 80th character wraps, and the grid scrolls at
    // that moment.
    w.write("\x1b[25;1H" + std::string(80, 'z'));
    // The grid scrolled the moment the 80th 'z' went in.
    EXPECT_EQ(w.cursorRow, 24);
    EXPECT_EQ(w.cursorColumn, 0);
    EXPECT_EQ(row(w, 23), std::string(80, 'z'));
    EXPECT_EQ(row(w, 24), "");
    EXPECT_EQ(row(w, 0), "second"); // the first row went off the top
}

TEST_F(AnsiTextWidgetTest, CarriageControlAndBackspace)
{
    AnsiTextWidget w(&font, 10, 5);
    w.write("abc\ndef");
    EXPECT_EQ(row(w, 0), "abc");
    EXPECT_EQ(row(w, 1), "def");
    EXPECT_EQ(w.cursorColumn, 3); // LF returned to column 0

    w.write("\rX");
    EXPECT_EQ(row(w, 1), "Xef");
    EXPECT_EQ(w.cursorRow, 1);

    // moveCursor takes the row first. Backspace at column 0 moves to the last column of the
    // previous row and does nothing at the top-left. Elsewhere it steps back one and blanks that
    // cell, so at row 0, column 2 "abc" becomes "a c".
    w.moveCursor(3, 0);
    w.write("\b");
    EXPECT_EQ(w.cursorRow, 2);
    EXPECT_EQ(w.cursorColumn, 9);
    w.moveCursor(0, 0);
    w.write("\b");
    EXPECT_EQ(w.cursorRow, 0);
    EXPECT_EQ(w.cursorColumn, 0);
    EXPECT_EQ(row(w, 0), "abc");
    w.moveCursor(0, 2);
    w.write("\b");
    EXPECT_EQ(row(w, 0), "a c");

    // Other control characters are stored as cells.
    w.moveCursor(4, 0);
    w.write("\t\x01");
    EXPECT_EQ(w.cellAt(0, 4)->codePoint, 9u);
    EXPECT_EQ(w.cellAt(1, 4)->codePoint, 1u);
}

TEST_F(AnsiTextWidgetTest, CursorSequencesStayInsideTheGrid)
{
    struct Case {
        const char* sequence;
        int startColumn, startRow;
        int column, row;
    };
    // H and f take row;column counted from 1, reading 0 or a missing value as 1, and clamp to the
    // grid. A, B, C and D move by a count that defaults to 1, even when the count is 0. G and d
    // set the column or row directly. A '?' is skipped only at the very start of the parameters.
    const Case cases[] = {
        {"\x1b[5;200H", 0, 0, 79, 4},
        {"\x1b[0;0H", 10, 10, 0, 0},
        {"\x1b[H", 10, 10, 0, 0},
        {"\x1b[7f", 10, 10, 0, 6},
        {"\x1b[A", 5, 5, 5, 4},
        {"\x1b[3A", 5, 5, 5, 2},
        {"\x1b[0A", 5, 5, 5, 4},
        {"\x1b[99A", 5, 5, 5, 0},
        {"\x1b[2147483647B", 5, 5, 5, 24},
        {"\x1b[2147483647C", 5, 5, 79, 5},
        {"\x1b[2147483647D", 5, 5, 0, 5},
        {"\x1b[99999999999C", 5, 5, 6, 5}, // out of range reads as 0, so one step
        {"\x1b[G", 5, 5, 0, 5},
        {"\x1b[12G", 5, 5, 11, 5},
        {"\x1b[500G", 5, 5, 79, 5},
        {"\x1b[d", 5, 5, 5, 0},
        {"\x1b[30d", 5, 5, 5, 24},
        {"\x1b[?3;4H", 0, 0, 3, 2},
        {"\x1b[4;?7H", 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        AnsiTextWidget w(&font, 80, 25);
        w.setCursorPosition(c.startColumn, c.startRow);
        w.write(c.sequence);
        // The message prints the sequence without its escape byte.
        EXPECT_EQ(w.cursorColumn, c.column) << c.sequence + 1;
        EXPECT_EQ(w.cursorRow, c.row) << c.sequence + 1;
        // escapeState 0 means the parser has gone back to plain text after the final byte.
        EXPECT_EQ(w.escapeState, 0) << c.sequence + 1;
    }
}

TEST_F(AnsiTextWidgetTest, ParametersParseLikeStringToInt)
{
    AnsiTextWidget w(&font, 80, 25);
    // A leading '?' is dropped from the whole string. Each ';'-separated piece then reads as its
    // leading digits, with no digits or an out-of-range number giving 0, and a trailing ';' adds
    // no element. So "?12;;3?;x;99999999999;" gives 12, 0, 3, 0, 0.
    w.csiParameters = "?12;;3?;x;99999999999;";
    EXPECT_EQ(w.parseCsiParameters(), (std::vector<int>{12, 0, 3, 0, 0}));
    w.csiParameters = "?";
    EXPECT_TRUE(w.parseCsiParameters().empty());
    w.csiParameters = "";
    EXPECT_TRUE(w.parseCsiParameters().empty());
}

TEST_F(AnsiTextWidgetTest, EraseInDisplayAndLine)
{
    struct Case {
        const char* sequence;
        std::vector<std::string> rowsAfter;
        int column, row;
    };
    // Each case starts from a 4 x 4 grid "abcd/efgh/ijkl/mnop" with the cursor on 'g' at row 1,
    // column 2. J with 0 or no parameter erases from the cursor to the end, 1 from the start
    // through the cursor, and 2 everything and homes the cursor, while 3 changes nothing. K does
    // the same within the cursor's row.
    const Case cases[] = {
        {"\x1b[J", {"abcd", "ef", "", ""}, 2, 1},
        {"\x1b[0J", {"abcd", "ef", "", ""}, 2, 1},
        {"\x1b[1J", {"", "   h", "ijkl", "mnop"}, 2, 1},
        {"\x1b[2J", {"", "", "", ""}, 0, 0},
        {"\x1b[3J", {"abcd", "efgh", "ijkl", "mnop"}, 2, 1},
        {"\x1b[K", {"abcd", "ef", "ijkl", "mnop"}, 2, 1},
        {"\x1b[1K", {"abcd", "   h", "ijkl", "mnop"}, 2, 1},
        {"\x1b[2K", {"abcd", "", "ijkl", "mnop"}, 2, 1},
    };
    for (const Case& c : cases) {
        AnsiTextWidget w(&font, 4, 4);
        w.write("abcdefghijklmno");
        // Writing 'p' through write() would wrap and scroll the 4-row grid, so the last cell is
        // set directly.
        w.setCellAtCursor('p');
        w.write("\x1b[2;3H");
        w.write("\x1b[44m");
        w.write(c.sequence);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(row(w, r), c.rowsAfter[r]) << c.sequence + 1 << " row " << r;
        EXPECT_EQ(w.cursorColumn, c.column) << c.sequence + 1;
        EXPECT_EQ(w.cursorRow, c.row) << c.sequence + 1;
    }
    // Erased cells take the current attribute.
    AnsiTextWidget w(&font, 4, 4);
    w.write("\x1b[44m\x1b[2J");
    EXPECT_EQ(w.cellAt(3, 3)->background, 4);
}

TEST_F(AnsiTextWidgetTest, UnknownAndPrivateSequencesChangeNothing)
{
    AnsiTextWidget w(&font, 10, 3);
    w.write("ab");
    // A private mode, an unknown final byte, an unknown escape and an escape followed by a UTF-8
    // lead byte are all consumed without effect.
    w.write("\x1b[?25l\x1b[5z\x1bQ\x1b\xc3");
    EXPECT_EQ(w.escapeState, 0);
    EXPECT_EQ(w.cursorColumn, 2);
    EXPECT_EQ(row(w, 0), "ab");
    // The lead byte arriving inside the CSI sequence ends it, and the 'x' after it is written as
    // ordinary text.
    w.write("\x1b[3\xe2x");
    EXPECT_EQ(w.escapeState, 0);
    EXPECT_EQ(row(w, 0), "abx"); // the lead byte ended the sequence
}

TEST_F(AnsiTextWidgetTest, GraphicRendition)
{
    struct Case {
        const char* sequence;
        int foreground, background;
    };
    // Each case starts from magenta on green.
    const Case cases[] = {
        {"\x1b[1;31m", 1, 2},   {"\x1b[31;1m", 9, 2},  {"\x1b[101m", 5, 9},       {"\x1b[94;43m", 12, 3},
        {"\x1b[1;2m", 5, 2},    {"\x1b[1;22m", 5, 2},  {"\x1b[32;45;0m", 7, 0},   {"\x1b[m", 7, 0},
        {"\x1b[33;39m", 7, 2},  {"\x1b[46;49m", 5, 0}, {"\x1b[38;5;200m", 5, 2},
    };
    // Parameters apply left to right. 1 sets the bright bit 8 on the current foreground, so 31;1
    // gives 9 but 1;31 gives 1, and 2 or 22 clear it again. 90-97 and 100-107 select indices 8-15.
    // 0, an empty list, 39 and 49 restore 7 and 0, and 38;5;n is skipped together with its
    // arguments.
    for (const Case& c : cases) {
        AnsiTextWidget w(&font, 10, 3);
        w.write("\x1b[35;42m");
        w.write(c.sequence);
        w.write("x");
        EXPECT_EQ(w.cellAt(0, 0)->foreground, c.foreground) << c.sequence + 1;
        EXPECT_EQ(w.cellAt(0, 0)->background, c.background) << c.sequence + 1;
    }
}

TEST_F(AnsiTextWidgetTest, BrightBackgroundDrawsWithItsLowBits)
{
    AnsiTextWidget w(&font, 4, 2);
    w.write("\x1b[2;4H\x1b[101m");
    w.setCellAtCursor(' ');
    drawIt(w);
    // With 5 x 8 cells, column 3 of row 1 covers x 15 to 19 and y 8 to 15. Background 9 is drawn
    // with palette entry 9 & 7 = 1, while its neighbour at x 12 keeps entry 0.
    EXPECT_EQ(px(17, 10), AnsiPalette[1]);
    EXPECT_EQ(px(12, 10), AnsiPalette[0]);
    // The grid's background reaches one pixel past its right and bottom edges.
    EXPECT_EQ(px(20, 16), AnsiPalette[1]);
    EXPECT_EQ(px(21, 17), 0xff123456u);
}

TEST_F(AnsiTextWidgetTest, Utf8AcrossCallsAndMalformedInput)
{
    AnsiTextWidget w(&font, 10, 3);
    // A lone lead byte is held until the next write completes it, so nothing is written yet.
    w.write("\xc3");
    EXPECT_EQ(w.cursorColumn, 0);
    w.write("\xa9z");
    EXPECT_EQ(w.cellAt(0, 0)->codePoint, 0xe9u);
    EXPECT_EQ(w.cellAt(1, 0)->codePoint, static_cast<std::uint32_t>('z'));

    AnsiTextWidget m(&font, 10, 3);
    m.write("\x80q");            // stray continuation skipped
    m.write("\xe2\x82q");        // interrupted sequence dropped
    m.write("\xc0\x81");         // over-long encoding kept as its value
    m.write("\xf0\x9f\x98\x80"); // four bytes
    m.write("\xf8\xff!");        // never lead bytes
    // The cells hold q, q, code 1 from the over-long pair, the four-byte code point, and '!' after
    // the two invalid bytes are dropped. Both code points above 126 show as '#'.
    EXPECT_EQ(row(m, 0), "qq##!");
    EXPECT_EQ(m.cellAt(2, 0)->codePoint, 1u);
    EXPECT_EQ(m.cellAt(3, 0)->codePoint, 0x1f600u);
}

TEST_F(AnsiTextWidgetTest, FullResetInTheMiddleOfAStream)
{
    AnsiTextWidget w(&font, 10, 3);
    // The string is split after \x1b because a hex escape would also swallow the hex digit 'c'.
    // ESC c clears the grid, restores 7 on 0 and homes the cursor before '!' is written.
    w.write("\x1b[31;44mhello\nworld\x1b" "c!");
    EXPECT_EQ(row(w, 0), "!");
    EXPECT_EQ(row(w, 1), "");
    EXPECT_EQ(w.cellAt(0, 0)->foreground, 7);
    EXPECT_EQ(w.cellAt(0, 0)->background, 0);
    EXPECT_EQ(w.cursorColumn, 1);
    EXPECT_EQ(w.cursorRow, 0);
}

TEST_F(AnsiTextWidgetTest, DirectOperations)
{
    AnsiTextWidget w(&font, 6, 3);
    // Packed colour bytes: the foreground keeps the low four bits (0x1f gives 15) and the
    // background the low three (0x0e gives 6).
    w.setColors(0x1f, 0x0e);
    EXPECT_EQ(w.currentForeground, 15);
    EXPECT_EQ(w.currentBackground, 6);
    // Starting at row 1, column 4, 'a' and 'b' fill the row end, 'c' wraps to row 2, and '\n' is
    // stored as a cell with code 10 instead of moving the cursor.
    w.putStringAt(1, 4, "abc\n");
    EXPECT_EQ(row(w, 1), "    ab");
    EXPECT_EQ(row(w, 2), "c#");
    EXPECT_EQ(w.cellAt(1, 2)->codePoint, 10u);
    // Each coordinate is clamped into the grid: (-5, 99) becomes row 0, column 5.
    w.moveCursor(-5, 99);
    EXPECT_EQ(w.cursorRow, 0);
    EXPECT_EQ(w.cursorColumn, 5);
    w.moveCursor(1, 5);
    w.clearToEndOfLine();
    EXPECT_EQ(row(w, 1), "    a");
    w.moveCursor(0, 0);
    // Unlike putStringAt, print acts on \r and \n, so 'y' lands at the start of row 1.
    w.print("x\r\ny");
    EXPECT_EQ(row(w, 0), "x");
    EXPECT_EQ(row(w, 1), "y   a");
    // The cell is written without advancing the cursor.
    w.setCellAtCursor('Q');
    EXPECT_EQ(w.cursorColumn, 1);
    // ESC [s saves the position and ESC [u restores it, undoing the move in between.
    w.write("\x1b[s\x1b[3;3H\x1b[u");
    EXPECT_EQ(w.cursorColumn, 1);
    EXPECT_EQ(w.cursorRow, 1);
    // clear fills every cell with the current background and homes the cursor.
    w.clear();
    EXPECT_EQ(row(w, 1), "");
    EXPECT_EQ(w.cursorRow, 0);
    EXPECT_EQ(w.cellAt(5, 2)->background, 6);

    AnsiTextWidget one(&font, 3, 1);
    // In a 3 x 1 grid each wrap scrolls the only row away, so after "abcd" just "d" remains.
    one.write("abcd");
    EXPECT_EQ(row(one, 0), "d");
    EXPECT_EQ(one.cellAt(3, 0), nullptr);
    EXPECT_EQ(one.cellAt(0, 1), nullptr);
    EXPECT_EQ(one.cellAt(-1, 0), nullptr);
}

TEST_F(AnsiTextWidgetTest, CursorBlinksOnlyWithTheFocus)
{
    AnsiTextWidget w(&font, 4, 2);
    w.write("ab");
    w.moveCursor(0, 0);
    // Unfocused: plain cell.
    drawIt(w);
    EXPECT_EQ(px(0, 0), AnsiPalette[7]);
    EXPECT_EQ(px(4, 7), AnsiPalette[0]);

    w.onFocusGained();
    EXPECT_TRUE(w.isAnimating());
    // The cursor is shown inverted while now is 0 to 529 and again from 1060, so each phase lasts
    // 530 ticks. Ink at (0, 0) turns to entry 0 and the cell background at (4, 7) to entry 7.
    for (std::uint32_t t : {0u, 529u, 1060u}) {
        now = t;
        drawIt(w);
        EXPECT_EQ(px(0, 0), AnsiPalette[0]) << t;
        EXPECT_EQ(px(4, 7), AnsiPalette[7]) << t;
        EXPECT_EQ(px(9, 7), AnsiPalette[0]) << t; // the next cell is not inverted
    }
    now = 530;
    // isAnimating is true when the cursor state due now differs from the one last drawn.
    EXPECT_TRUE(w.isAnimating()); // the cursor turns off: a repaint is due
    drawIt(w);
    EXPECT_EQ(px(4, 7), AnsiPalette[0]);
    now = 1059;
    EXPECT_FALSE(w.isAnimating()); // drawn as it still is: nothing to repaint
    now = 1060;
    EXPECT_TRUE(w.isAnimating());

    now = 0;
    w.onFocusLost();
    EXPECT_FALSE(w.isAnimating());
    drawIt(w);
    EXPECT_EQ(px(4, 7), AnsiPalette[0]);
}

// The direct grid operations write no repaint request, but a change of a
// cell or of the cursor is repainted in the next frame, with or without the
// focus, and between two turns of the cursor blink.
TEST_F(AnsiTextWidgetTest, AChangedGridIsRepaintedInTheNextFrame)
{
    const struct {
        const char* name;
        std::function<void(AnsiTextWidget&)> change;
        bool repaint;
    } cases[] = {
        {"moveCursor", [](AnsiTextWidget& w) { w.moveCursor(1, 2); }, true},
        {"putChar", [](AnsiTextWidget& w) { w.putChar('x'); }, true},
        {"putStringAt", [](AnsiTextWidget& w) { w.putStringAt(1, 0, "hi"); }, true},
        {"clear", [](AnsiTextWidget& w) { w.clear(); }, true},
        {"clearToEndOfLine", [](AnsiTextWidget& w) { w.clearToEndOfLine(); }, true},
        {"newLine", [](AnsiTextWidget& w) { w.newLine(); }, true},
        {"backspace at the start", [](AnsiTextWidget& w) { w.backspace(); }, false},
        {"setColors", [](AnsiTextWidget& w) { w.setColors(14, 1); }, false},
    };
    for (bool focused : {false, true}) {
        for (const auto& c : cases) {
            AnsiTextWidget w(&font, 4, 2);
            if (focused) w.onFocusGained();
            // now stays at 100 here, so the blink never turns and any repaint comes from the
            // change alone.
            now = 100;
            drawIt(w);
            EXPECT_FALSE(w.isAnimating()) << c.name;
            c.change(w);
            EXPECT_EQ(w.isAnimating(), c.repaint) << c.name << " focused " << focused;
            drawIt(w);
            EXPECT_FALSE(w.isAnimating()) << c.name << " focused " << focused;
        }
    }
}

TEST_F(AnsiTextWidgetTest, StatusLineCoversRowZero)
{
    AnsiTextWidget w(&font, 80, 3);
    w.write("hidden");
    // A 100-character status with a blank at index 1; only its first 80 characters fit the row.
    w.setStatus(std::string(100, 'S').replace(1, 1, " "));
    EXPECT_TRUE(w.statusVisible);
    w.onFocusGained();
    now = 0; // cursor (6, 0) would be inverted, but the status line hides it
    drawIt(w);
    // Status cells draw entry 15 ink on entry 1, so the blank at column 1 shows only background.
    EXPECT_EQ(px(0, 0), AnsiPalette[15]);
    EXPECT_EQ(px(5, 0), AnsiPalette[1]);  // the blank shows red only
    EXPECT_EQ(px(79 * 5, 0), AnsiPalette[15]);
    EXPECT_EQ(px(6 * 5 + 4, 7), AnsiPalette[1]);
    // Column 80 starts at x 400; x 401 is beyond the grid and its one-pixel background edge.
    EXPECT_EQ(px(80 * 5 + 1, 0), 0xff123456u); // nothing past column 79
    EXPECT_EQ(row(w, 0), "hidden");      // the grid row still holds its text

    w.clearStatus();
    EXPECT_FALSE(w.statusVisible);
    EXPECT_TRUE(w.statusText.empty());
    drawIt(w);
    EXPECT_EQ(px(0, 0), AnsiPalette[7]);
}

// ---------------------------------------------------------------------------
// Line input

TEST_F(AnsiTextWidgetTest, LineEditing)
{
    AnsiTextWidget w(&font, 20, 4);
    w.write("> ");
    // beginInput takes the cursor as the line's start; typed text goes into inputLine and is
    // echoed into the grid from there.
    w.beginInput();
    type(w, "a");
    type(w, "b");
    w.onKeyDown(SDL_SCANCODE_LEFT, 0);
    type(w, "X");
    // LEFT moves the caret to 1, and 'X' is inserted there. The cursor column is start 2 plus
    // caret 2, which is 4.
    EXPECT_EQ(w.inputLine, "aXb");
    EXPECT_EQ(w.caret, 2);
    EXPECT_EQ(w.cursorColumn, 4);
    EXPECT_EQ(row(w, 0), "> aXb");
    w.onKeyDown(SDL_SCANCODE_HOME, 0);
    // DELETE removes the byte at the caret without moving it.
    w.onKeyDown(SDL_SCANCODE_DELETE, 0);
    EXPECT_EQ(w.inputLine, "Xb");
    EXPECT_EQ(row(w, 0), "> Xb");
    w.onKeyDown(SDL_SCANCODE_END, 0);
    w.onKeyDown(SDL_SCANCODE_BACKSPACE, 0);
    EXPECT_EQ(row(w, 0), "> X"); // the cell of the removed byte is blanked
    EXPECT_EQ(w.cursorColumn, 3);
    w.onKeyDown(SDL_SCANCODE_RIGHT, 0); // at the end: nothing
    EXPECT_EQ(w.caret, 1);

    std::vector<std::string> submitted;
    w.onSubmit = [&](const std::string& line) { submitted.push_back(line); };
    // The keypad Enter submits like RETURN. It calls onSubmit, leaves input mode, moves to the
    // start of the next row and adds the line to history.
    w.onKeyDown(SDL_SCANCODE_KP_ENTER, 0);
    EXPECT_EQ(submitted, (std::vector<std::string>{"X"}));
    EXPECT_FALSE(w.inputMode);
    EXPECT_EQ(w.cursorRow, 1);
    EXPECT_EQ(w.cursorColumn, 0);
    EXPECT_EQ(w.history, (std::vector<std::string>{"X"}));

    // Keys outside input mode do nothing.
    type(w, "zz");
    EXPECT_EQ(row(w, 1), "");

    // An empty line is submitted but not remembered.
    w.beginInput();
    w.onKeyDown(SDL_SCANCODE_RETURN, 0);
    EXPECT_EQ(submitted.back(), "");
    EXPECT_EQ(w.history.size(), 1u);
}

TEST_F(AnsiTextWidgetTest, HistoryBrowsing)
{
    AnsiTextWidget w(&font, 20, 6);
    w.beginInput();
    // historyPosition -1 means no history entry is being shown.
    w.onKeyDown(SDL_SCANCODE_UP, 0); // empty history: nothing
    EXPECT_EQ(w.inputLine, "");
    EXPECT_EQ(w.historyPosition, -1);

    type(w, "a-long-command");
    w.onKeyDown(SDL_SCANCODE_RETURN, 0);
    w.beginInput();
    type(w, "ls");
    w.onKeyDown(SDL_SCANCODE_RETURN, 0);
    w.beginInput();

    // UP walks from the newest entry to the oldest and stops at index 0. DOWN walks back, and one
    // step past the newest restores the empty line at -1.
    w.onKeyDown(SDL_SCANCODE_UP, 0);
    EXPECT_EQ(w.inputLine, "ls");
    w.onKeyDown(SDL_SCANCODE_UP, 0);
    EXPECT_EQ(w.inputLine, "a-long-command");
    w.onKeyDown(SDL_SCANCODE_UP, 0);
    EXPECT_EQ(w.inputLine, "a-long-command");
    EXPECT_EQ(w.historyPosition, 0);
    w.onKeyDown(SDL_SCANCODE_DOWN, 0);
    EXPECT_EQ(w.inputLine, "ls");
    EXPECT_EQ(row(w, 2), "ls"); // the rest of the longer entry is blanked
    EXPECT_EQ(w.cursorColumn, 2);
    w.onKeyDown(SDL_SCANCODE_DOWN, 0);
    EXPECT_EQ(w.inputLine, "");
    EXPECT_EQ(w.historyPosition, -1);
    EXPECT_EQ(row(w, 2), "");
    w.onKeyDown(SDL_SCANCODE_DOWN, 0); // not browsing: nothing
    EXPECT_EQ(w.historyPosition, -1);

    AnsiTextWidget one(&font, 20, 4);
    // History can be filled directly; browsing reads it the same way.
    one.history = {"only"};
    one.beginInput();
    one.onKeyDown(SDL_SCANCODE_UP, 0);
    one.onKeyDown(SDL_SCANCODE_UP, 0);
    EXPECT_EQ(one.inputLine, "only");
    one.onKeyDown(SDL_SCANCODE_DOWN, 0);
    EXPECT_EQ(one.inputLine, "");
}

TEST_F(AnsiTextWidgetTest, EndOfInputAndOwnerKeys)
{
    AnsiTextWidget w(&font, 20, 4);
    int ends = 0;
    w.onEndOfInput = [&] { ++ends; };
    w.beginInput();
    type(w, "x");
    w.onKeyDown(SDL_SCANCODE_D, 0x0040);
    EXPECT_EQ(ends, 0);
    w.onKeyDown(SDL_SCANCODE_BACKSPACE, 0);
    w.onKeyDown(SDL_SCANCODE_D, 0); // without Ctrl
    EXPECT_EQ(ends, 0);
    // Only the last of the three D presses fires onEndOfInput, and input mode stays on afterwards.
    w.onKeyDown(SDL_SCANCODE_D, 0x0080);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(w.inputMode);

    std::vector<int> keys;
    // When onKey and onText return true the editor skips its own handling. The typed 'q' stays out
    // of the line, and RETURN reaches only onKey, so nothing is submitted.
    w.onKey = [&](int sc, int) {
        keys.push_back(sc);
        return true;
    };
    w.onText = [](const char*) { return true; };
    type(w, "q");
    w.onKeyDown(SDL_SCANCODE_RETURN, 0);
    EXPECT_EQ(keys, (std::vector<int>{SDL_SCANCODE_RETURN}));
    EXPECT_TRUE(w.inputMode);
    EXPECT_EQ(w.inputLine, "");

    // Returning false hands the input back to the line editor.
    w.onKey = [](int, int) { return false; };
    w.onText = [](const char*) { return false; };
    type(w, "ok");
    EXPECT_EQ(w.inputLine, "ok");
}

TEST_F(AnsiTextWidgetTest, InputRunningPastTheLastCellKeepsTheCursorInside)
{
    AnsiTextWidget w(&font, 10, 3);
    // ESC [3;6H puts the cursor at row 2, column 5, so after "$ " the input starts at column 7.
    w.write("\x1b[3;6H$ ");
    w.beginInput();
    EXPECT_EQ(w.inputStartColumn, 7);
    EXPECT_EQ(w.inputStartRow, 2);
    // 'a' to 'c' fill columns 7 to 9, and the wrap off the last row scrolls the grid. The start
    // row moves from 2 to 1 and "defgh" lands on row 2, ending at column 5.
    type(w, "abcdefgh"); // runs off the last row: the grid scrolls
    EXPECT_EQ(w.inputStartRow, 1);
    EXPECT_EQ(w.cursorRow, 2);
    EXPECT_EQ(w.cursorColumn, 5);
    EXPECT_EQ(row(w, 1), "     $ abc");
    EXPECT_EQ(row(w, 2), "defgh");

    w.onKeyDown(SDL_SCANCODE_HOME, 0);
    EXPECT_EQ(w.cursorRow, 1);
    EXPECT_EQ(w.cursorColumn, 7);

    // A line longer than the whole grid, typed at its start.
    type(w, std::string(40, 'z'));
    EXPECT_EQ(w.caret, 40);
    EXPECT_EQ(w.inputStartRow, -3);
    EXPECT_EQ(w.cursorRow, 1);
    EXPECT_EQ(w.cursorColumn, 7);
    EXPECT_EQ(row(w, 1), "zzzzzzzabc");
    EXPECT_EQ(row(w, 2), "defgh");
    w.onKeyDown(SDL_SCANCODE_END, 0);
    EXPECT_EQ(w.cursorRow, 2);
    EXPECT_EQ(w.cursorColumn, 5);
    // With the start above the grid, the cursor is clamped to row 0, column 0.
    w.onKeyDown(SDL_SCANCODE_HOME, 0); // the start is above the grid
    EXPECT_EQ(w.cursorRow, 0);
    EXPECT_EQ(w.cursorColumn, 0);
    w.onKeyDown(SDL_SCANCODE_END, 0);

    // Output written while the line is open scrolls it further up; the
    // next redraw still lands on the line.
    w.write("\n\n");
    w.onKeyDown(SDL_SCANCODE_LEFT, 0);
    EXPECT_EQ(row(w, 0), "defgh");
    EXPECT_EQ(w.cursorRow, 0);
    EXPECT_EQ(w.cursorColumn, 4);

    std::string got;
    w.onSubmit = [&](const std::string& line) { got = line; };
    // The whole 48-byte line is submitted, and the cursor moves to the start of the row after the
    // line's end.
    w.onKeyDown(SDL_SCANCODE_RETURN, 0);
    EXPECT_EQ(got, std::string(40, 'z') + "abcdefgh");
    EXPECT_EQ(w.cursorRow, 1);
    EXPECT_EQ(w.cursorColumn, 0);
    w.write("after");
    EXPECT_EQ(row(w, 1), "after");
}

} // namespace
