#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Pixel.h"
#include "gui/Widget.h"

class Font;

// The terminal's sixteen colours: black, red, green, brown, blue, magenta,
// cyan, light grey, then the bright versions (dark grey, bright red, bright
// green, yellow, bright blue, bright magenta, bright cyan, white).
inline constexpr std::array<Pixel, 16> AnsiPalette = {
    0xff000000, 0xff0000aa, 0xff00aa00, 0xff0055aa, 0xffaa0000, 0xffaa00aa, 0xffaaaa00, 0xffaaaaaa,
    0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff,
};

// A character-cell terminal screen: a fixed grid of cells with a 16-colour
// attribute each, a cursor, an interpreter for UTF-8 text with carriage
// control and a small set of ANSI escape sequences, direct drawing
// operations for scripts, a one-row status line and a line editor with
// history for typed input. No scrollback: rows scrolled off the top are gone.
//
// The cursor never leaves the grid, and every cell read or write goes
// through cellAt, which answers null outside it.
class AnsiTextWidget : public Widget {
public:
    struct Cell {
        std::uint32_t codePoint = 32; // 32 or 0 draw as blank
        std::uint8_t foreground = 7;  // 0..15
        std::uint8_t background = 0;  // drawn with its low three bits
    };

    // columns and rows are at least 1 (smaller values are raised to 1).
    AnsiTextWidget(Font* font, int columns, int rows);

    // --- direct grid operations (no repaint request unless stated; a change
    // of a cell or of the cursor makes the widget animate until it is drawn,
    // so it is on screen in the next frame) ---
    void moveCursor(int row, int column);
    void setCursorPosition(int column, int row);
    void setColors(int foreground, int background);
    void setForeground(int foreground);
    void setBackground(int background);
    void clear();
    void reset();
    void clearToEndOfLine();
    void setCellAtCursor(std::uint32_t codePoint);
    void putChar(std::uint32_t codePoint);
    // Control characters are stored like any other code point.
    void putString(const std::string& text);
    void putStringAt(int row, int column, const std::string& text);
    // As putString, but LF starts a new line and CR returns to column 0;
    // asks for a repaint.
    void print(const std::string& text);
    void advanceCursor();
    void newLine();
    void backspace();
    void scrollUp();

    // --- stream interface ---
    // Interprets bytes (text, CR, LF, BS, ESC c, CSI sequences); an escape
    // or UTF-8 sequence cut off at the end continues with the next call.
    void feed(const char* bytes, std::size_t length);
    void write(const std::string& text);
    std::vector<int> parseCsiParameters() const;
    void executeCsi(char finalByte);

    // --- line input and status line ---
    void beginInput();
    void redrawInput();
    void setInputText(const std::string& text);
    void setStatus(const std::string& text);
    void clearStatus();

    // --- widget ---
    bool isAnimating() override;
    void draw(Framebuffer& fb) override;
    bool onMouseDown(int x, int y, int button) override;
    void onMouseWheel(int dx, int dy) override;
    void onKeyDown(int scancode, int modifiers) override;
    void onTextInput(const char* text) override;
    bool isFocusable() override;
    void onFocusGained() override;
    void onFocusLost() override;

    // Draws one code point at (x, y) in a colour.
    void drawChar(Framebuffer& fb, int x, int y, std::uint32_t codePoint, Pixel colour);

    // The cell at (column, row), or null outside the grid.
    Cell* cellAt(int column, int row);
    const Cell* cellAt(int column, int row) const;

    Font* font = nullptr;
    int columns = 1;
    int rows = 1;
    int cellWidth = 0;
    int cellHeight = 0;
    std::vector<Cell> cells;
    int cursorColumn = 0;
    int cursorRow = 0;
    int savedColumn = 0;
    int savedRow = 0;
    std::uint8_t currentForeground = 7;
    std::uint8_t currentBackground = 0;
    int escapeState = 0; // 0 text, 1 after ESC, 2 inside CSI
    std::string csiParameters;
    std::int32_t utf8Value = 0;
    std::int32_t utf8Expected = 0;

    bool inputMode = false;
    std::string inputLine;
    int caret = 0;
    int inputStartColumn = 0;
    int inputStartRow = 0;
    int longestInputDrawn = 0;
    std::vector<std::string> history;
    int historyPosition = -1;
    std::function<void(const std::string&)> onSubmit;
    std::function<void()> onEndOfInput;

    bool statusVisible = false;
    std::string statusText;
    bool hasFocus = false;

    std::function<bool(int scancode, int modifiers)> onKey;
    std::function<bool(const char* text)> onText;

private:
    // The cursor's blink phase the last draw showed (kNoPhase without the
    // focus): the grid needs a repaint only when the phase has moved on.
    static constexpr std::uint32_t kNoPhase = 0xffffffffu;
    std::uint32_t drawnCursorPhase_ = kNoPhase;
    // A cell or the cursor changed since the last draw.
    bool gridChanged_ = false;
    // Writes a code point in the current attribute into the cell at (column, row).
    void store(int column, int row, std::uint32_t codePoint);
    // Blanks cells [from, to) of the grid in row-major order.
    void blankRange(long from, long to);
    // Puts the cursor on the cell a linear index names, clamped to the grid.
    void placeCursorAt(long index);
    // Linear index of the cell `offset` cells after the input start.
    long inputIndex(long offset) const;
    void endOfLine();
};
