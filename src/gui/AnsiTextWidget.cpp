/*
 * Keeps a fixed grid of coloured character cells with a cursor. The grid can be changed by direct
 * calls or through feed, a byte-stream parser for UTF-8 text and a small set of ESC and CSI
 * sequences. Its state (escape state, CSI parameters, partial UTF-8 character) carries over
 * between calls. On top of the grid runs a one-line editor: beginInput records where the line
 * starts, and key and text events edit inputLine and redraw it in place. endOfLine moves the line
 * into history and passes it to onSubmit. draw paints every cell, the blinking cursor and an
 * optional status bar over row 0.
 */
#include "gui/AnsiTextWidget.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/SteamHooks.h"
#include "gui/TickSource.h"

namespace {

// Codes compared against onKeyDown's scancode; kCtrlMask is tested against its modifiers for
// Ctrl+D.
constexpr int kScancodeD = 7;
constexpr int kScancodeReturn = 40;
constexpr int kScancodeBackspace = 42;
constexpr int kScancodeHome = 74;
constexpr int kScancodeDelete = 76;
constexpr int kScancodeEnd = 77;
constexpr int kScancodeRight = 79;
constexpr int kScancodeLeft = 80;
constexpr int kScancodeDown = 81;
constexpr int kScancodeUp = 82;
constexpr int kScancodeKeypadEnter = 88;
constexpr int kCtrlMask = 0x00c0;

// The cursor blinks on for this long, then off for as long.
constexpr std::uint32_t kCursorBlinkMs = 530;

// Lowest value the remembered input start row may reach while the line
// scrolls off the top; keeps the arithmetic far from overflow.
constexpr int kInputStartFloor = INT_MIN / 4;

// Takes long long so that sums such as cursorRow + n cannot overflow before clamping; for example,
// clampInt(-3, 0, 79) gives 0.
int clampInt(long long v, int lo, int hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int>(v);
}

} // namespace

// Columns and rows are at least 1, so the grid is never empty and the divisions by columns
// elsewhere are defined. Without a font, the cell size keeps its default.
AnsiTextWidget::AnsiTextWidget(Font* f, int cols, int rowCount)
    : font(f), columns(std::max(1, cols)), rows(std::max(1, rowCount))
{
    if (font) {
        cellWidth = font->charAdvance('A');
        cellHeight = font->ascent - font->descent;
    }
    cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
}

// ---------------------------------------------------------------------------
// Cells

AnsiTextWidget::Cell* AnsiTextWidget::cellAt(int column, int row)
{
    // Out-of-grid coordinates give nullptr, which store then silently ignores.
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return nullptr;
    return &cells[static_cast<std::size_t>(row) * columns + column];
}

const AnsiTextWidget::Cell* AnsiTextWidget::cellAt(int column, int row) const
{
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return nullptr;
    return &cells[static_cast<std::size_t>(row) * columns + column];
}

void AnsiTextWidget::store(int column, int row, std::uint32_t codePoint)
{
    if (Cell* c = cellAt(column, row)) {
        *c = Cell{codePoint, currentForeground, currentBackground};
        gridChanged_ = true;
    }
}

// Blanks the half-open range [from, to) of row-major indexes, clipped to the grid. With 80
// columns, index 165 is row 2, column 5.
void AnsiTextWidget::blankRange(long from, long to)
{
    from = std::max(from, 0L);
    to = std::min(to, static_cast<long>(columns) * rows);
    for (long i = from; i < to; ++i)
        store(static_cast<int>(i % columns), static_cast<int>(i / columns), 32);
}

// Clamping sends indexes above the grid to cell 0 and indexes past the end to the last cell.
void AnsiTextWidget::placeCursorAt(long index)
{
    const long last = static_cast<long>(columns) * rows - 1;
    index = std::clamp(index, 0L, last);
    cursorColumn = static_cast<int>(index % columns);
    cursorRow = static_cast<int>(index / columns);
}

// The linear index of the input character at `offset`. It goes negative when the input start has
// scrolled above the grid: start row -1, column 70 and offset 15 on 80 columns give -80 + 70 + 15
// = 5, which is row 0, column 5.
long AnsiTextWidget::inputIndex(long offset) const
{
    return static_cast<long>(inputStartRow) * columns + inputStartColumn + offset;
}

// ---------------------------------------------------------------------------
// Direct grid operations

void AnsiTextWidget::moveCursor(int row, int column)
{
    // Marks the grid as changed, so isAnimating repaints even though only the cursor moved.
    gridChanged_ = true;
    cursorColumn = clampInt(column, 0, columns - 1);
    cursorRow = clampInt(row, 0, rows - 1);
}

void AnsiTextWidget::setCursorPosition(int column, int row)
{
    // Note the swapped argument order: this takes (column, row), while moveCursor takes (row,
    // column).
    moveCursor(row, column);
}

void AnsiTextWidget::setColors(int foreground, int background)
{
    // The foreground keeps 4 bits (0..15) and the background 3 bits (0..7); for example, a
    // foreground of 18 becomes 2.
    currentForeground = static_cast<std::uint8_t>(foreground & 15);
    currentBackground = static_cast<std::uint8_t>(background & 7);
}

void AnsiTextWidget::setForeground(int foreground)
{
    currentForeground = static_cast<std::uint8_t>(foreground & 15);
}

void AnsiTextWidget::setBackground(int background)
{
    currentBackground = static_cast<std::uint8_t>(background & 7);
}

void AnsiTextWidget::clear()
{
    // The blanks carry the current colours, so clearing fills the grid with the current
    // background.
    blankRange(0, static_cast<long>(columns) * rows);
    cursorColumn = 0;
    cursorRow = 0;
}

void AnsiTextWidget::reset()
{
    // Only the grid and cursor are reset; colours, input state and history are left as they are.
    clear();
}

void AnsiTextWidget::clearToEndOfLine()
{
    // Blanks from the cursor to the end of its row; the cursor does not move.
    for (int c = cursorColumn; c < columns; ++c)
        store(c, cursorRow, 32);
}

void AnsiTextWidget::setCellAtCursor(std::uint32_t codePoint)
{
    store(cursorColumn, cursorRow, codePoint);
}

void AnsiTextWidget::putChar(std::uint32_t codePoint)
{
    setCellAtCursor(codePoint);
    advanceCursor();
}

void AnsiTextWidget::putString(const std::string& text)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    // Each decodeUtf8 call consumes the bytes of one character from p. Newline and carriage return
    // are stored as cells here, unlike in print.
    while (p < end)
        putChar(decodeUtf8(p));
}

void AnsiTextWidget::putStringAt(int row, int column, const std::string& text)
{
    moveCursor(row, column);
    putString(text);
}

void AnsiTextWidget::print(const std::string& text)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const std::uint32_t cp = decodeUtf8(p);
        if (cp == 10)
            newLine();
        else if (cp == 13)
            cursorColumn = 0;
        else
            putChar(cp);
    }
    // print requests a repaint itself; putString relies on gridChanged_ being picked up by
    // isAnimating.
    invalidate();
}

void AnsiTextWidget::advanceCursor()
{
    gridChanged_ = true;
    ++cursorColumn;
    // Wrapping past the last column moves to the next row; past the last row, the grid scrolls and
    // the cursor stays on the bottom row.
    if (cursorColumn >= columns) {
        cursorColumn = 0;
        ++cursorRow;
        if (cursorRow >= rows) {
            scrollUp();
            cursorRow = rows - 1;
        }
    }
}

void AnsiTextWidget::newLine()
{
    gridChanged_ = true;
    cursorColumn = 0;
    ++cursorRow;
    if (cursorRow >= rows) {
        scrollUp();
        cursorRow = rows - 1;
    }
}

void AnsiTextWidget::backspace()
{
    // Steps back across a row start to the previous row's last column and blanks that cell; at the
    // top-left cell, nothing happens.
    if (cursorColumn > 0) {
        --cursorColumn;
    } else if (cursorRow > 0) {
        --cursorRow;
        cursorColumn = columns - 1;
    } else {
        return;
    }
    setCellAtCursor(32);
}

void AnsiTextWidget::scrollUp()
{
    const std::size_t rowCells = static_cast<std::size_t>(columns);
    // Moves rows 1.. up by one row; the freed bottom row is then blanked with the current colours.
    std::copy(cells.begin() + static_cast<std::ptrdiff_t>(rowCells), cells.end(), cells.begin());
    for (int c = 0; c < columns; ++c)
        store(c, rows - 1, 32);
    // The input line moves up with the text, so that its remembered start
    // keeps naming the cell where it begins (possibly above the grid).
    if (inputStartRow > kInputStartFloor)
        --inputStartRow;
}

// ---------------------------------------------------------------------------
// Stream interface

void AnsiTextWidget::feed(const char* bytes, std::size_t length)
{
    // escapeState 0 is plain text, 1 follows an ESC, 2 collects CSI parameters. utf8Expected and
    // utf8Value hold a partly received character, so a character split across two feed calls still
    // decodes. A null `bytes` writes nothing.
    for (std::size_t i = 0; bytes && i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);

        // A continuation byte with no lead byte before it is dropped. A character that completes
        // inside an escape sequence is decoded but not written.
        if (b >= 0x80 && b <= 0xBF) {
            if (utf8Expected > 0) {
                utf8Value = static_cast<std::int32_t>((static_cast<std::uint32_t>(utf8Value) << 6) | (b & 0x3F));
                --utf8Expected;
                if (utf8Expected == 0 && escapeState == 0) {
                    setCellAtCursor(static_cast<std::uint32_t>(utf8Value));
                    advanceCursor();
                }
            }
            continue;
        }

        // Anything else ends a pending multi-byte character unwritten.
        utf8Expected = 0;

        // A lead byte sets the count of continuation bytes to come. For example, 0xC3 0xA9 gives
        // (3 << 6) | 0x29 = 233. Bytes 0xF8..0xFF start nothing. After an ESC, any such byte
        // cancels the sequence; inside a CSI, it ends the sequence as its final byte.
        if (b >= 0xC0) {
            if (escapeState == 0) {
                if (b <= 0xDF) {
                    utf8Expected = 1;
                    utf8Value = b & 0x1F;
                } else if (b <= 0xEF) {
                    utf8Expected = 2;
                    utf8Value = b & 0x0F;
                } else if (b <= 0xF7) {
                    utf8Expected = 3;
                    utf8Value = b & 0x07;
                }
            } else if (escapeState == 1) {
                escapeState = 0;
            } else {
                executeCsi(static_cast<char>(b));
                escapeState = 0;
            }
            continue;
        }

        // Every other byte below 0x80, including control codes other than these four, is stored as
        // a cell.
        if (escapeState == 0) {
            switch (b) {
            case 27:
                escapeState = 1;
                break;
            case 10:
                newLine();
                break;
            case 13:
                cursorColumn = 0;
                break;
            case 8:
                backspace();
                break;
            default:
                setCellAtCursor(b);
                advanceCursor();
                break;
            }
        } else if (escapeState == 1) {
            if (b == '[') {
                escapeState = 2;
                csiParameters.clear();
            } else if (b == 'c') {
                currentForeground = 7;
                currentBackground = 0;
                std::fill(cells.begin(), cells.end(), Cell{});
                cursorColumn = 0;
                cursorRow = 0;
                escapeState = 0;
            } else {
                escapeState = 0;
            }
        } else {
            // Only digits, ';' and '?' are collected; any other byte ends the sequence and runs
            // it.
            if ((b >= '0' && b <= '9') || b == ';' || b == '?') {
                csiParameters.push_back(static_cast<char>(b));
            } else {
                executeCsi(static_cast<char>(b));
                escapeState = 0;
            }
        }
    }
    invalidate();
}

void AnsiTextWidget::write(const std::string& text)
{
    feed(text.data(), text.size());
}

// A leading '?' is skipped, so "?" alone gives no parameters. Examples: "12;5" gives {12, 5}, ";5"
// gives {0, 5}, and "3;" gives {3}.
std::vector<int> AnsiTextWidget::parseCsiParameters() const
{
    std::vector<int> out;
    std::size_t i = 0;
    if (!csiParameters.empty() && csiParameters[0] == '?')
        i = 1;
    if (i >= csiParameters.size())
        return out;
    while (i < csiParameters.size()) {
        std::size_t end = csiParameters.find(';', i);
        if (end == std::string::npos)
            end = csiParameters.size();
        // Leading digits only; anything after them is ignored, and a value
        // beyond the 32-bit range reads as 0.
        long long value = 0;
        bool overflow = false;
        for (std::size_t k = i; k < end && csiParameters[k] >= '0' && csiParameters[k] <= '9'; ++k) {
            value = value * 10 + (csiParameters[k] - '0');
            if (value > INT_MAX) {
                overflow = true;
                break;
            }
        }
        out.push_back(overflow ? 0 : static_cast<int>(value));
        i = end + 1; // a trailing ';' adds nothing
    }
    return out;
}

void AnsiTextWidget::executeCsi(char finalByte)
{
    const std::vector<int> p = parseCsiParameters();
    const bool has = !p.empty();
    // Counts are at least 1, so ESC[0A moves one row, just as ESC[A does. cursorIndex is the
    // cursor's row-major index, used by the erase commands.
    const long long n = has ? std::max(1, p[0]) : 1;
    const long long cursorIndex = static_cast<long long>(cursorRow) * columns + cursorColumn;

    switch (finalByte) {
    case 'A':
        cursorRow = clampInt(cursorRow - n, 0, rows - 1);
        break;
    case 'B':
        cursorRow = clampInt(cursorRow + n, 0, rows - 1);
        break;
    case 'C':
        cursorColumn = clampInt(cursorColumn + n, 0, columns - 1);
        break;
    case 'D':
        cursorColumn = clampInt(cursorColumn - n, 0, columns - 1);
        break;
    case 'G':
        // G and d take a 1-based column or row, capped at the last one; for example, ESC[5G puts
        // the cursor in column 4.
        cursorColumn = has ? static_cast<int>(std::min<long long>(n, columns) - 1) : 0;
        break;
    case 'd':
        cursorRow = has ? static_cast<int>(std::min<long long>(n, rows) - 1) : 0;
        break;
    case 'H':
    case 'f': {
        // Missing or zero parameters count as 1, so ESC[H goes home and ESC[3;10H goes to row 2,
        // column 9.
        const long long r = p.size() > 0 && p[0] >= 1 ? p[0] - 1 : 0;
        const long long c = p.size() > 1 && p[1] >= 1 ? p[1] - 1 : 0;
        cursorRow = clampInt(r, 0, rows - 1);
        cursorColumn = clampInt(c, 0, columns - 1);
        break;
    }
    case 'J': {
        const int mode = has ? p[0] : 0;
        const long total = static_cast<long>(columns) * rows;
        // Mode 0 blanks from the cursor (inclusive) to the end, 1 blanks from the start through
        // the cursor, and 2 blanks everything and homes the cursor; other modes do nothing.
        if (mode <= 0) {
            blankRange(static_cast<long>(cursorIndex), total);
        } else if (mode == 1) {
            blankRange(0, static_cast<long>(cursorIndex) + 1);
        } else if (mode == 2) {
            blankRange(0, total);
            cursorColumn = 0;
            cursorRow = 0;
        }
        break;
    }
    case 'K': {
        const int mode = has ? p[0] : 0;
        const long rowStart = static_cast<long>(cursorRow) * columns;
        // The same three modes, confined to the cursor's row; the cursor does not move.
        if (mode <= 0)
            blankRange(static_cast<long>(cursorIndex), rowStart + columns);
        else if (mode == 1)
            blankRange(rowStart, static_cast<long>(cursorIndex) + 1);
        else if (mode == 2)
            blankRange(rowStart, rowStart + columns);
        break;
    }
    case 'm':
        if (!has) {
            currentForeground = 7;
            currentBackground = 0;
            break;
        }
        // Codes apply in order, each changing the current colours. For example, ESC[31;1m gives
        // foreground 1 | 8 = 9. Unknown codes are ignored.
        for (int code : p) {
            if (code == 0) {
                currentForeground = 7;
                currentBackground = 0;
            } else if (code == 1) {
                currentForeground |= 8;
            } else if (code == 2 || code == 22) {
                currentForeground &= 7;
            } else if (code >= 30 && code <= 37) {
                currentForeground = static_cast<std::uint8_t>(code - 30);
            } else if (code == 39) {
                currentForeground = 7;
            } else if (code >= 40 && code <= 47) {
                currentBackground = static_cast<std::uint8_t>(code - 40);
            } else if (code == 49) {
                currentBackground = 0;
            } else if (code >= 90 && code <= 97) {
                currentForeground = static_cast<std::uint8_t>(code - 82);
            } else if (code >= 100 && code <= 107) {
                currentBackground = static_cast<std::uint8_t>(code - 92);
            }
        }
        break;
    case 's':
        savedColumn = cursorColumn;
        savedRow = cursorRow;
        break;
    case 'u':
        // Restoring goes through moveCursor, which clamps the position and marks the grid changed.
        moveCursor(savedRow, savedColumn);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Line input

void AnsiTextWidget::beginInput()
{
    // The start cell is fixed from the cursor here. longestInputDrawn records how many cells a
    // later, shorter line must blank. A historyPosition of -1 means history is not being browsed.
    inputMode = true;
    inputLine.clear();
    caret = 0;
    inputStartColumn = cursorColumn;
    inputStartRow = cursorRow;
    longestInputDrawn = 0;
    historyPosition = -1;
    invalidate();
}

void AnsiTextWidget::redrawInput()
{
    // Each byte of inputLine fills one cell, with no UTF-8 decoding. Spaces are written up to the
    // longest length drawn since beginInput, so deleted characters disappear.
    const long length = static_cast<long>(inputLine.size());
    longestInputDrawn = static_cast<int>(std::max<long>(longestInputDrawn, length));
    caret = clampInt(caret, 0, static_cast<int>(std::min<long>(length, INT_MAX)));

    // Walk the cells from the input start in row-major order. Reaching the
    // end of the grid scrolls it, which also moves the input start up a
    // row; cells that scrolled off the top are skipped.
    const long total = static_cast<long>(columns) * rows;
    long index = inputIndex(0);
    // Cells at negative indexes are skipped but still counted. On a 80×25 grid (total 2000), an
    // index that reaches 2000 scrolls the grid and drops back to 1920, the start of the bottom
    // row.
    auto put = [&](std::uint32_t codePoint) {
        if (index >= 0)
            store(static_cast<int>(index % columns), static_cast<int>(index / columns), codePoint);
        ++index;
        if (index >= total) {
            scrollUp();
            index -= columns;
        }
    };
    for (unsigned char b : inputLine)
        put(b);
    for (long k = length; k < longestInputDrawn; ++k)
        put(32);

    // inputIndex reads inputStartRow after any scrolling above, so the cursor lands on the caret's
    // present cell.
    placeCursorAt(inputIndex(caret));
    invalidate();
}

void AnsiTextWidget::setInputText(const std::string& text)
{
    inputLine = text;
    caret = static_cast<int>(std::min<std::size_t>(inputLine.size(), INT_MAX));
    redrawInput();
    invalidate();
}

void AnsiTextWidget::endOfLine()
{
    // The cursor is first put after the last character, not at the caret, so that the CRLF written
    // through feed follows the whole line.
    placeCursorAt(inputIndex(static_cast<long>(inputLine.size())));
    write("\r\n");
    inputMode = false;
    // The line is moved out and the state cleared before onSubmit runs, so the widget is already
    // out of input mode in the callback. Empty lines are not added to history.
    std::string line = std::move(inputLine);
    inputLine.clear();
    caret = 0;
    if (!line.empty())
        history.push_back(line);
    historyPosition = -1;
    if (onSubmit)
        onSubmit(line);
}

void AnsiTextWidget::setStatus(const std::string& text)
{
    statusText = text;
    statusVisible = true;
    invalidate();
}

void AnsiTextWidget::clearStatus()
{
    statusVisible = false;
    statusText.clear();
    invalidate();
}

void AnsiTextWidget::onKeyDown(int scancode, int modifiers)
{
    // onKey gets each key first; returning true consumes it. Outside input mode, editing keys are
    // ignored.
    if (onKey && onKey(scancode, modifiers))
        return;
    if (!inputMode)
        return;
    caret = clampInt(caret, 0, static_cast<int>(std::min<std::size_t>(inputLine.size(), INT_MAX)));
    const int length = static_cast<int>(std::min<std::size_t>(inputLine.size(), INT_MAX));

    switch (scancode) {
    case kScancodeD:
        // Ctrl+D signals end of input only on an empty line; otherwise it is ignored.
        if ((modifiers & kCtrlMask) && inputLine.empty() && onEndOfInput)
            onEndOfInput();
        break;
    case kScancodeReturn:
    case kScancodeKeypadEnter:
        endOfLine();
        break;
    case kScancodeBackspace:
        if (caret >= 1) {
            inputLine.erase(static_cast<std::size_t>(caret - 1), 1);
            --caret;
            redrawInput();
        }
        break;
    case kScancodeHome:
        if (caret >= 1) {
            caret = 0;
            redrawInput();
        }
        break;
    case kScancodeDelete:
        if (caret < length) {
            inputLine.erase(static_cast<std::size_t>(caret), 1);
            redrawInput();
        }
        break;
    case kScancodeEnd:
        if (caret < length) {
            caret = length;
            redrawInput();
        }
        break;
    case kScancodeRight:
        if (caret < length) {
            ++caret;
            redrawInput();
        }
        break;
    case kScancodeLeft:
        if (caret >= 1) {
            --caret;
            redrawInput();
        }
        break;
    case kScancodeDown:
        // Down only works while browsing history. Stepping past the newest entry stops browsing
        // and empties the line.
        if (historyPosition >= 0) {
            ++historyPosition;
            if (historyPosition < static_cast<int>(history.size())) {
                setInputText(history[static_cast<std::size_t>(historyPosition)]);
            } else {
                historyPosition = -1;
                setInputText(std::string());
            }
        }
        break;
    case kScancodeUp:
        // Up starts at the newest entry when not browsing, then steps back to older entries and
        // stays on entry 0 once there.
        if (!history.empty()) {
            if (historyPosition < 0 || historyPosition >= static_cast<int>(history.size()))
                historyPosition = static_cast<int>(history.size()) - 1;
            else if (historyPosition > 0)
                --historyPosition;
            setInputText(history[static_cast<std::size_t>(historyPosition)]);
        }
        break;
    default:
        break;
    }
}

void AnsiTextWidget::onTextInput(const char* text)
{
    // onText gets the text first. Each byte is then inserted at the caret, followed by a single
    // redraw.
    if (onText && onText(text))
        return;
    if (!inputMode || !text)
        return;
    caret = clampInt(caret, 0, static_cast<int>(std::min<std::size_t>(inputLine.size(), INT_MAX)));
    for (const char* p = text; *p; ++p) {
        inputLine.insert(inputLine.begin() + caret, *p);
        ++caret;
    }
    redrawInput();
}

// ---------------------------------------------------------------------------
// Widget

bool AnsiTextWidget::isAnimating()
{
    // The grid is repainted in the next frame after it changed (the direct
    // grid operations write no repaint request of their own), and with the
    // focus when the cursor blink turns on or off.
    return gridChanged_ || (hasFocus && TickSource::now() / kCursorBlinkMs != drawnCursorPhase_);
}

// Re-encodes the code point as zero-terminated UTF-8 for Font::drawText; for example, 233 becomes
// 0xC3 0xA9.
void AnsiTextWidget::drawChar(Framebuffer& fb, int x, int y, std::uint32_t cp, Pixel colour)
{
    if (!font)
        return;
    char buf[5] = {};
    if (cp < 0x80) {
        buf[0] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (cp >> 6));
        buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        buf[0] = static_cast<char>(0xE0 | (cp >> 12));
        buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        buf[0] = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    font->drawText(fb, x, y, buf, colour);
}

void AnsiTextWidget::draw(Framebuffer& fb)
{
    if (rows <= 0)
        return;
    const int cw = cellWidth;
    const int ch = cellHeight;
    int firstRow = 0;
    // The status bar covers row 0 with palette colour 1 and draws its text in colour 15, one code
    // point per column. Grid row 0 stays hidden while the bar is shown.
    if (statusVisible) {
        const char* p = statusText.c_str();
        const char* end = p + statusText.size();
        for (int c = 0; c < columns; ++c)
            fb.fillRect(c * cw, 0, c * cw + cw, ch, AnsiPalette[1]);
        for (int c = 0; c < columns && p < end; ++c) {
            const std::uint32_t cp = decodeUtf8(p);
            if (cp != 0 && cp != 32)
                drawChar(fb, c * cw, 0, cp, AnsiPalette[15]);
        }
        firstRow = 1;
    }
    // Records what is being painted, so isAnimating asks for the next frame only after a grid
    // change or a blink-phase change.
    gridChanged_ = false;
    drawnCursorPhase_ = hasFocus ? TickSource::now() / kCursorBlinkMs : kNoPhase;
    // The cursor shows in even phases: at 1100 ms the phase is 2 and the cursor is on; at 1600 ms
    // the phase is 3 and it is off. It is drawn by swapping the cell's colours.
    const bool cursorOn = hasFocus && drawnCursorPhase_ % 2 == 0;
    for (int r = firstRow; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Cell* cell = cellAt(c, r);
            Pixel fg = AnsiPalette[cell->foreground & 15];
            Pixel bg = AnsiPalette[cell->background & 7];
            if (cursorOn && c == cursorColumn && r == cursorRow)
                std::swap(fg, bg);
            fb.fillRect(c * cw, r * ch, c * cw + cw, r * ch + ch, bg);
            if (cell->codePoint != 0 && cell->codePoint != 32)
                drawChar(fb, c * cw, r * ch, cell->codePoint, fg);
        }
    }
}

bool AnsiTextWidget::onMouseDown(int, int, int)
{
    // Clicks are consumed without any other effect; wheel events are ignored.
    return true;
}

void AnsiTextWidget::onMouseWheel(int, int) {}

bool AnsiTextWidget::isFocusable()
{
    return true;
}

void AnsiTextWidget::onFocusGained()
{
    hasFocus = true;
    invalidate();
    // The on-screen keyboard is shown over the widget's screen rectangle while it has focus, and
    // hidden when focus is lost.
    const Rect r = screenRect();
    steamShowKeyboard(r.x, r.y, r.w, r.h, true);
}

void AnsiTextWidget::onFocusLost()
{
    hasFocus = false;
    invalidate();
    steamHideKeyboard();
}
