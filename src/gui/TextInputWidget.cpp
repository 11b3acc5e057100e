#include "gui/TextInputWidget.h"

#include <SDL.h>

#include <algorithm>
#include <climits>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/SteamHooks.h"
#include "gui/Theme.h"
#include "gui/TickSource.h"

namespace {

constexpr int kShiftMask = 0x0003;
constexpr int kCtrlMask = 0x00c0;
// Two presses closer together than this select the whole text.
constexpr std::int32_t kDoubleClickMs = 400;
// The caret shows for this long, then hides for as long.
constexpr std::uint32_t kCaretBlinkMs = 500;

// Bytes the font cannot show on their own are drawn as '?', the same
// substitute their width is measured with.
std::string printable(const std::string& bytes)
{
    std::string out = bytes;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 127)
            c = '?';
    }
    return out;
}

std::string filterTyped(const char* text, bool allowNewline)
{
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if ((b >= 32 && b <= 126) || (allowNewline && b == '\n'))
            out.push_back(*p);
    }
    return out;
}

} // namespace

TextInputWidget::TextInputWidget(Font* f) : font(f) {}

void TextInputWidget::clear()
{
    text.clear();
    caret = 0;
    clampPositions();
}

int TextInputWidget::lineHeight() const
{
    return font ? font->ascent - font->descent + 2 : 2;
}

int TextInputWidget::textLength() const
{
    return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

void TextInputWidget::clampPositions()
{
    const int n = textLength();
    caret = std::clamp(caret, 0, n);
    anchor = std::clamp(anchor, 0, n);
}

int TextInputWidget::widthOf(const char* bytes, std::size_t n) const
{
    if (!font)
        return 0;
    long long w = 0;
    for (std::size_t i = 0; i < n; ++i)
        w += font->charAdvance(bytes[i]);
    return static_cast<int>(std::min<long long>(w, INT_MAX));
}

int TextInputWidget::prefixWidth(int n) const
{
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), text.size());
    return widthOf(text.data(), count);
}

// ---------------------------------------------------------------------------
// Visual lines

std::vector<TextInputWidget::VisualLine> TextInputWidget::buildVisualLines() const
{
    std::vector<VisualLine> lines;
    const int wrap = bounds.w - 12;
    const std::size_t n = text.size();
    std::size_t segStart = 0;
    while (true) {
        std::size_t segEnd = text.find('\n', segStart);
        if (segEnd == std::string::npos)
            segEnd = n;
        if (segEnd == segStart) {
            lines.push_back({std::string(), static_cast<std::int32_t>(segStart)});
        } else {
            std::size_t p = segStart;
            while (p < segEnd) {
                const std::size_t r = segEnd - p;
                std::size_t len = r;
                if (r > 1) {
                    long long sum = 0;
                    std::size_t fit = 0;
                    while (fit < r) {
                        const int adv = font ? font->charAdvance(text[p + fit]) : 0;
                        if (fit > 0 && sum + adv > wrap)
                            break;
                        sum += adv;
                        ++fit;
                    }
                    if (fit < r) {
                        // Byte p + fit overflows: break after the last space
                        // among p + 1 .. p + fit, else after the bytes that fit.
                        len = fit;
                        for (std::size_t k = fit; k >= 1; --k) {
                            if (text[p + k] == ' ') {
                                len = k + 1;
                                break;
                            }
                        }
                    }
                }
                lines.push_back({text.substr(p, len), static_cast<std::int32_t>(p)});
                p += len;
            }
        }
        if (segEnd >= n)
            break;
        segStart = segEnd + 1;
    }
    return lines;
}

std::pair<int, int> TextInputWidget::lineAndColumnOf(int pos, const std::vector<VisualLine>& lines) const
{
    if (lines.empty())
        return {0, 0};
    int line = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (lines[static_cast<std::size_t>(i)].start <= pos)
            line = i;
        else
            break;
    }
    const VisualLine& l = lines[static_cast<std::size_t>(line)];
    const int column = std::max(0, std::min(static_cast<int>(l.text.size()), pos - l.start));
    return {line, column};
}

int TextInputWidget::positionOf(int line, int column, const std::vector<VisualLine>& lines) const
{
    if (lines.empty())
        return 0;
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const VisualLine& l = lines[static_cast<std::size_t>(line)];
    const int pos = l.start + std::clamp(column, 0, static_cast<int>(l.text.size()));
    return std::min(pos, textLength());
}

int TextInputWidget::positionAtX(int x) const
{
    long long x0 = 4 - static_cast<long long>(scrollX);
    for (int i = 0; i < textLength(); ++i) {
        const int adv = font ? font->charAdvance(text[static_cast<std::size_t>(i)]) : 0;
        if (x < x0 + adv / 2)
            return i;
        x0 += adv;
    }
    return textLength();
}

int TextInputWidget::positionAtPoint(int x, int y) const
{
    const std::vector<VisualLine> lines = buildVisualLines();
    const int h = lineHeight();
    int line = h > 0 ? static_cast<int>((static_cast<long long>(y) + scrollY - 4) / h) : 0;
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const VisualLine& l = lines[static_cast<std::size_t>(line)];
    int column = static_cast<int>(l.text.size());
    long long x0 = 4;
    for (std::size_t i = 0; i < l.text.size(); ++i) {
        const int adv = font ? font->charAdvance(l.text[i]) : 0;
        if (x < x0 + adv / 2) {
            column = static_cast<int>(i);
            break;
        }
        x0 += adv;
    }
    return positionOf(line, column, lines);
}

// ---------------------------------------------------------------------------
// Scrolling

void TextInputWidget::scrollCaretIntoView()
{
    clampPositions();
    const int c = prefixWidth(caret);
    const int view = bounds.w - 12;
    if (c - scrollX > view)
        scrollX = c - view;
    if (c - scrollX < 0)
        scrollX = c;
    if (scrollX < 0)
        scrollX = 0;
}

void TextInputWidget::scrollCaretIntoViewVertically()
{
    clampPositions();
    const std::vector<VisualLine> lines = buildVisualLines();
    const int h = lineHeight();
    const int t = lineAndColumnOf(caret, lines).first * h;
    if (t - scrollY + h > bounds.h - 8)
        scrollY = t + h - (bounds.h - 8);
    if (t - scrollY < 0)
        scrollY = t;
    if (scrollY < 0)
        scrollY = 0;
}

void TextInputWidget::revealCaret()
{
    if (multiline)
        scrollCaretIntoViewVertically();
    else
        scrollCaretIntoView();
}

// ---------------------------------------------------------------------------
// Editing helpers

bool TextInputWidget::deleteSelection()
{
    clampPositions();
    if (caret == anchor)
        return false;
    const int a = std::min(caret, anchor);
    const int b = std::max(caret, anchor);
    text.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
    caret = anchor = a;
    return true;
}

void TextInputWidget::insertAtCaret(const std::string& bytes)
{
    clampPositions();
    text.insert(static_cast<std::size_t>(caret), bytes);
    caret += static_cast<int>(bytes.size());
    anchor = caret;
}

void TextInputWidget::copySelection() const
{
    const int n = textLength();
    const int a = std::clamp(std::min(caret, anchor), 0, n);
    const int b = std::clamp(std::max(caret, anchor), 0, n);
    if (a == b)
        return;
    const std::string selected = text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
    SDL_SetClipboardText(selected.c_str());
}

// ---------------------------------------------------------------------------
// Widget

bool TextInputWidget::isAnimating()
{
    // The caret blinks: a focused field is repainted when it turns on or off.
    return focused && TickSource::now() / kCaretBlinkMs != drawnCaretPhase_;
}

bool TextInputWidget::isFocusable()
{
    return true;
}

void TextInputWidget::draw(Framebuffer& fb)
{
    if (!theme || !font)
        return;
    clampPositions();
    const int w = bounds.w;
    const int h = bounds.h;
    const ThemeColors& colours = theme->colors();
    theme->drawField(fb, Rect{0, 0, w, h}, 0);

    fb.pushRegion(4, 2, w - 8, h - 4);
    const int selA = std::min(caret, anchor);
    const int selB = std::max(caret, anchor);
    const bool showSelection = focused && selA != selB;
    drawnCaretPhase_ = focused ? TickSource::now() / kCaretBlinkMs : kNoPhase;
    const bool caretOn = focused && drawnCaretPhase_ % 2 == 0;
    const int lh = lineHeight();

    // Draws bytes [from, to) of a line that starts at x in up to three
    // pieces around the selection.
    auto drawPieces = [&](const std::string& line, int lineStart, int x, int y, int fillTop, int fillBottom) {
        const int len = static_cast<int>(line.size());
        int a = showSelection ? std::clamp(selA - lineStart, 0, len) : len;
        int b = showSelection ? std::clamp(selB - lineStart, 0, len) : len;
        if (a > b)
            std::swap(a, b);
        const int xa = x + widthOf(line.data(), static_cast<std::size_t>(a));
        const int xb = x + widthOf(line.data(), static_cast<std::size_t>(b));
        if (a > 0)
            font->drawText(fb, x, y, printable(line.substr(0, static_cast<std::size_t>(a))).c_str(), colours.labelText);
        if (b > a) {
            fb.fillRect(xa, fillTop, xb - 1, fillBottom, colours.selection);
            font->drawText(fb, xa, y, printable(line.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a))).c_str(),
                           colours.selectedText);
        }
        if (b < len)
            font->drawText(fb, xb, y, printable(line.substr(static_cast<std::size_t>(b))).c_str(), colours.labelText);
    };

    if (!multiline) {
        const int y = (h - 4 - (font->ascent - font->descent)) / 2;
        drawPieces(text, 0, -scrollX, y, 0, h - 5);
        if (caretOn) {
            const int x = -scrollX + prefixWidth(caret);
            fb.drawVLine(x, 1, h - 6, colours.labelText);
        }
    } else {
        const std::vector<VisualLine> lines = buildVisualLines();
        const auto caretAt = lineAndColumnOf(caret, lines);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const long long top = 2 - static_cast<long long>(scrollY) + static_cast<long long>(n) * lh;
            if (top >= h - 4)
                break;
            if (top + lh <= 0)
                continue;
            const int y = static_cast<int>(top);
            drawPieces(lines[n].text, lines[n].start, 0, y, y, y + lh - 1);
            if (caretOn && static_cast<int>(n) == caretAt.first) {
                const int x = widthOf(lines[n].text.data(), static_cast<std::size_t>(caretAt.second));
                fb.drawVLine(x, y + 1, y + lh - 2, colours.labelText);
            }
        }
    }
    fb.popRegion();
}

bool TextInputWidget::onMouseDown(int x, int y, int)
{
    clampPositions();
    const std::uint32_t t = TickSource::now();
    if (static_cast<std::int32_t>(t - lastClickTicks) < kDoubleClickMs) {
        caret = textLength();
        anchor = 0;
        lastClickTicks = 0;
    } else {
        caret = anchor = multiline ? positionAtPoint(x, y) : positionAtX(x);
        lastClickTicks = t;
    }
    dragging = true;
    return true;
}

void TextInputWidget::onMouseUp(int, int, int)
{
    dragging = false;
}

void TextInputWidget::onMouseMove(int x, int y)
{
    if (!dragging)
        return;
    clampPositions();
    caret = multiline ? positionAtPoint(x, y) : positionAtX(x);
    revealCaret();
    invalidate();
}

void TextInputWidget::onMouseWheel(int, int dy)
{
    if (!multiline)
        return;
    const int lh = lineHeight();
    long long pos = static_cast<long long>(scrollY) - static_cast<long long>(dy) * lh;
    pos = std::max(pos, 0LL);
    const long long content = static_cast<long long>(buildVisualLines().size()) * lh;
    const long long view = bounds.h - 8;
    if (content <= view)
        pos = 0;
    else
        pos = std::min(pos, content - view);
    scrollY = static_cast<std::int32_t>(pos);
    invalidate();
}

void TextInputWidget::onTextInput(const char* typed)
{
    if (readOnly)
        return;
    deleteSelection();
    insertAtCaret(filterTyped(typed, false));
    revealCaret();
    if (onChange)
        onChange();
}

void TextInputWidget::onKeyDown(int scancode, int modifiers)
{
    clampPositions();
    const bool shift = (modifiers & kShiftMask) != 0;
    const bool ctrl = (modifiers & kCtrlMask) != 0;
    const int length = textLength();

    // Moves the caret; the anchor follows unless Shift extends the selection.
    auto moveTo = [&](int pos) {
        caret = std::clamp(pos, 0, textLength());
        if (!shift)
            anchor = caret;
        revealCaret();
    };

    switch (scancode) {
    case SDL_SCANCODE_A:
        if (ctrl) {
            caret = length;
            anchor = 0;
        }
        break;
    case SDL_SCANCODE_C:
        if (ctrl && caret != anchor)
            copySelection();
        break;
    case SDL_SCANCODE_V:
        if (ctrl && !readOnly) {
            char* clip = SDL_GetClipboardText();
            const std::string bytes = filterTyped(clip, multiline);
            if (clip)
                SDL_free(clip);
            if (!bytes.empty()) {
                deleteSelection();
                insertAtCaret(bytes);
                revealCaret();
                if (onChange)
                    onChange();
            }
        }
        break;
    case SDL_SCANCODE_X:
        if (ctrl && caret != anchor) {
            copySelection();
            if (!readOnly) {
                deleteSelection();
                revealCaret();
                if (onChange)
                    onChange();
            } else {
                revealCaret();
            }
        }
        break;
    case SDL_SCANCODE_RETURN:
        if (readOnly)
            break;
        if (multiline && shift) {
            deleteSelection();
            insertAtCaret("\n");
            revealCaret();
            if (onChange)
                onChange();
        } else if (onSubmit) {
            onSubmit();
        }
        break;
    case SDL_SCANCODE_BACKSPACE:
        if (readOnly)
            break;
        if (!deleteSelection() && caret > 0) {
            text.erase(static_cast<std::size_t>(caret - 1), 1);
            caret = anchor = caret - 1;
        }
        revealCaret();
        if (onChange)
            onChange();
        break;
    case SDL_SCANCODE_DELETE:
        if (readOnly)
            break;
        if (!deleteSelection() && caret < length)
            text.erase(static_cast<std::size_t>(caret), 1);
        anchor = caret;
        revealCaret();
        if (onChange)
            onChange();
        break;
    case SDL_SCANCODE_HOME:
        if (multiline) {
            const auto lines = buildVisualLines();
            moveTo(lines[static_cast<std::size_t>(lineAndColumnOf(caret, lines).first)].start);
        } else {
            moveTo(0);
        }
        break;
    case SDL_SCANCODE_END:
        if (multiline) {
            const auto lines = buildVisualLines();
            const VisualLine& l = lines[static_cast<std::size_t>(lineAndColumnOf(caret, lines).first)];
            moveTo(l.start + static_cast<int>(l.text.size()));
        } else {
            moveTo(length);
        }
        break;
    case SDL_SCANCODE_LEFT:
        moveTo(caret > 0 ? caret - 1 : caret);
        break;
    case SDL_SCANCODE_RIGHT:
        moveTo(caret < length ? caret + 1 : caret);
        break;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
        if (multiline) {
            const auto lines = buildVisualLines();
            const auto [line, column] = lineAndColumnOf(caret, lines);
            const int target = scancode == SDL_SCANCODE_UP ? line - 1 : line + 1;
            if (target >= 0 && target < static_cast<int>(lines.size()))
                moveTo(positionOf(target, column, lines));
        }
        break;
    default:
        break;
    }
}

void TextInputWidget::onFocusGained()
{
    caret = textLength();
    anchor = 0;
    const Rect r = screenRect();
    steamShowKeyboard(r.x, r.y, r.w, r.h, multiline);
}

void TextInputWidget::onFocusLost()
{
    clampPositions();
    anchor = caret;
    steamHideKeyboard();
    if (onFocusOut)
        onFocusOut();
}
