#include "gui/TextEditWidget.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/SteamHooks.h"
#include "gui/Theme.h"

// The editing core. Its settings live here and nowhere else: the whole
// library is compiled into this one file (its functions are static), so no
// other translation unit can see it with different settings.
#define STB_TEXTEDIT_CHARTYPE char
#define STB_TEXTEDIT_UNDOSTATECOUNT 64
#define STB_TEXTEDIT_UNDOCHARCOUNT 4096
#define STB_TEXTEDIT_STRING TextEditWidget
#define STB_TEXTEDIT_STRINGLEN(obj) ((obj)->length())
#define STB_TEXTEDIT_GETCHAR(obj, i) ((obj)->charAt(i))
#define STB_TEXTEDIT_GETWIDTH_NEWLINE (-1.0f)
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) ((obj)->charWidth((n), (i)))
#define STB_TEXTEDIT_LAYOUTROW(row, obj, n) layoutRowInto((row), (obj), (n))
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) ((obj)->deleteChars((i), (n)))
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) ((obj)->insertChars((i), (c), (n)))
#define STB_TEXTEDIT_NEWLINE '\n'
#define STB_TEXTEDIT_IS_SPACE(ch) ((ch) == '\t' || (ch) == '\n' || (ch) == '\r' || (ch) == ' ')
#define STB_TEXTEDIT_KEYTOTEXT(k) keyToText(k)
#define STB_TEXTEDIT_K_SHIFT 0x20000
#define STB_TEXTEDIT_K_LEFT 0x10001
#define STB_TEXTEDIT_K_RIGHT 0x10002
#define STB_TEXTEDIT_K_UP 0x10003
#define STB_TEXTEDIT_K_DOWN 0x10004
#define STB_TEXTEDIT_K_LINESTART 0x10005
#define STB_TEXTEDIT_K_LINEEND 0x10006
#define STB_TEXTEDIT_K_TEXTSTART 0x50007
#define STB_TEXTEDIT_K_TEXTEND 0x50008
#define STB_TEXTEDIT_K_DELETE 0x10009
#define STB_TEXTEDIT_K_BACKSPACE 0x1000A
#define STB_TEXTEDIT_K_UNDO 0x5000B
#define STB_TEXTEDIT_K_REDO 0x5000C
#define STB_TEXTEDIT_K_INSERT 0x1000D
#define STB_TEXTEDIT_K_WORDLEFT 0x5000E
#define STB_TEXTEDIT_K_WORDRIGHT 0x5000F
#define STB_TEXTEDIT_K_PGUP 0x10010
#define STB_TEXTEDIT_K_PGDOWN 0x10011

namespace {

int keyToText(int key)
{
    if (key == 10)
        return '\n';
    if (key >= 32 && key <= 126)
        return key;
    return -1;
}

} // namespace

#include <stb/stb_textedit.h>

namespace {
void layoutRowInto(StbTexteditRow* row, TextEditWidget* widget, int start)
{
    const TextEditWidget::RowLayout r = widget->layoutRow(start);
    row->x0 = r.x0;
    row->x1 = r.x1;
    row->baseline_y_delta = r.baselineYDelta;
    row->ymin = r.ymin;
    row->ymax = r.ymax;
    row->num_chars = r.numChars;
}
} // namespace

#define STB_TEXTEDIT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_textedit.h>
#pragma GCC diagnostic pop

struct TextEditWidget::EditState {
    STB_TexteditState s;
};

namespace {

constexpr int kShiftMask = 0x0003;
constexpr int kCtrlMask = 0x00c0;
constexpr int kScrollBarSize = 16;
constexpr int kHorizontalArrowStep = 20;
constexpr int kWheelLines = 3;

std::string printable(const char* bytes, std::size_t n)
{
    std::string out(bytes, n);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 127)
            c = '?';
    }
    return out;
}

int clampTo(long long v, int lo, int hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int>(v);
}

} // namespace

TextEditWidget::TextEditWidget(Font* f) : font(f), state_(std::make_unique<EditState>())
{
    std::memset(&state_->s, 0, sizeof state_->s);
    stb_textedit_initialize_state(&state_->s, 0);
}

TextEditWidget::~TextEditWidget() = default;

// ---------------------------------------------------------------------------
// Text storage and measurement for the editing core

int TextEditWidget::length() const
{
    return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

char TextEditWidget::charAt(int index) const
{
    if (index < 0 || index >= length())
        return 0;
    return text[static_cast<std::size_t>(index)];
}

float TextEditWidget::charWidth(int lineStart, int offset) const
{
    const long long index = static_cast<long long>(lineStart) + offset;
    if (index < 0 || index >= length())
        return 0.0f;
    const char c = text[static_cast<std::size_t>(index)];
    if (c == '\n')
        return STB_TEXTEDIT_GETWIDTH_NEWLINE;
    return font ? static_cast<float>(font->charAdvance(c)) : 0.0f;
}

TextEditWidget::RowLayout TextEditWidget::layoutRow(int start) const
{
    RowLayout r;
    const float h = static_cast<float>(lineHeight());
    r.baselineYDelta = h;
    r.ymax = h;
    const int n = length();
    if (start < 0 || start >= n)
        return r;
    std::size_t end = text.find('\n', static_cast<std::size_t>(start));
    const bool hasBreak = end != std::string::npos;
    if (!hasBreak)
        end = text.size();
    r.x1 = static_cast<float>(widthBetween(start, static_cast<int>(end)));
    r.numChars = static_cast<int>(end) - start + (hasBreak ? 1 : 0);
    return r;
}

void TextEditWidget::deleteChars(int pos, int n)
{
    const int len = length();
    pos = std::clamp(pos, 0, len);
    if (n < 0 || n > len - pos)
        n = len - pos;
    text.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
    known_.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
    if (onChange)
        onChange();
}

bool TextEditWidget::insertChars(int pos, const char* bytes, int n)
{
    // Positions come from the editing state, which is clamped to the text
    // before every edit; anything else is refused rather than trusted.
    if (pos < 0 || pos > length() || n < 0 || (n > 0 && !bytes))
        return false;
    text.insert(static_cast<std::size_t>(pos), bytes, static_cast<std::size_t>(n));
    known_.insert(static_cast<std::size_t>(pos), bytes, static_cast<std::size_t>(n));
    if (onChange)
        onChange();
    return true;
}

int TextEditWidget::widthBetween(int from, int to) const
{
    if (!font)
        return 0;
    long long w = 0;
    for (int i = std::max(from, 0); i < to && i < length(); ++i)
        w += font->charAdvance(text[static_cast<std::size_t>(i)]);
    return static_cast<int>(std::min<long long>(w, INT_MAX));
}

int TextEditWidget::lineStartOf(int pos) const
{
    pos = std::clamp(pos, 0, length());
    if (pos == 0)
        return 0;
    const std::size_t nl = text.rfind('\n', static_cast<std::size_t>(pos - 1));
    return nl == std::string::npos ? 0 : static_cast<int>(nl) + 1;
}

// ---------------------------------------------------------------------------
// State

void TextEditWidget::sync()
{
    STB_TexteditState& s = state_->s;
    if (text != known_) {
        // The owner replaced the text: the recorded edits describe another
        // document, so they are dropped.
        known_ = text;
        s.undostate.undo_point = 0;
        s.undostate.undo_char_point = 0;
        s.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
        s.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
    }
    const int n = length();
    s.cursor = std::clamp(s.cursor, 0, n);
    s.select_start = std::clamp(s.select_start, 0, n);
    s.select_end = std::clamp(s.select_end, 0, n);
}

void TextEditWidget::setCursor(int pos)
{
    sync();
    const int p = std::clamp(pos, 0, length());
    state_->s.cursor = state_->s.select_start = state_->s.select_end = p;
}

void TextEditWidget::selectAll()
{
    sync();
    state_->s.select_start = 0;
    state_->s.select_end = state_->s.cursor = length();
}

int TextEditWidget::selectionStart() const
{
    const int n = length();
    return std::clamp(std::min(state_->s.select_start, state_->s.select_end), 0, n);
}

int TextEditWidget::selectionEnd() const
{
    const int n = length();
    return std::clamp(std::max(state_->s.select_start, state_->s.select_end), 0, n);
}

std::string TextEditWidget::selectedText() const
{
    const int a = selectionStart();
    const int b = selectionEnd();
    if (a >= b)
        return std::string();
    return text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

int TextEditWidget::cursor() const
{
    return std::clamp(state_->s.cursor, 0, length());
}

bool TextEditWidget::overwriteMode() const
{
    return state_->s.insert_mode != 0;
}

void TextEditWidget::cut()
{
    sync();
    stb_textedit_cut(this, &state_->s);
}

void TextEditWidget::paste(const char* bytes, int n)
{
    if (n < 0 || (n > 0 && !bytes))
        return;
    sync();
    stb_textedit_paste(this, &state_->s, bytes, n);
}

void TextEditWidget::undo()
{
    sendKey(STB_TEXTEDIT_K_UNDO);
}

void TextEditWidget::deleteForward()
{
    sendKey(STB_TEXTEDIT_K_DELETE);
}

void TextEditWidget::sendKey(int key)
{
    sync();
    STB_TexteditState& s = state_->s;
    const int lh = lineHeight();
    s.row_count_per_page = std::max(1, lh > 0 ? (bounds.h - 20) / lh : 1);
    if (!s.has_preferred_x) {
        const int c = cursor();
        s.preferred_x = static_cast<float>(widthBetween(lineStartOf(c), c));
    }
    stb_textedit_key(this, &s, key);
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

int TextEditWidget::lineHeight() const
{
    return font ? font->ascent - font->descent + 2 : 2;
}

int TextEditWidget::lineCount() const
{
    const auto breaks = std::count(text.begin(), text.end(), '\n');
    return static_cast<int>(std::min<long long>(breaks + 1, INT_MAX));
}

int TextEditWidget::contentHeight() const
{
    return static_cast<int>(std::min<long long>(static_cast<long long>(lineCount()) * lineHeight(), INT_MAX));
}

int TextEditWidget::widestLineWidth() const
{
    if (!font)
        return 0;
    // The whole text is walked on every scroll update; look the advances up
    // in a table instead of asking the font for each byte.
    int advance[256];
    for (int b = 0; b < 256; ++b)
        advance[b] = font->charAdvance(static_cast<char>(b));
    long long widest = 0;
    long long current = 0;
    for (char c : text) {
        if (c == '\n') {
            widest = std::max(widest, current);
            current = 0;
        } else {
            current += advance[static_cast<unsigned char>(c)];
        }
    }
    widest = std::max(widest, current);
    return static_cast<int>(std::min<long long>(widest, INT_MAX));
}

Rect TextEditWidget::textRect() const
{
    return Rect{2, 2, bounds.w - 20, bounds.h - 20};
}

Rect TextEditWidget::verticalScrollBarRect() const
{
    return Rect{bounds.w - kScrollBarSize, 0, kScrollBarSize, bounds.h - kScrollBarSize};
}

Rect TextEditWidget::horizontalScrollBarRect() const
{
    return Rect{0, bounds.h - kScrollBarSize, bounds.w - kScrollBarSize, kScrollBarSize};
}

void TextEditWidget::clampScroll(ScrollState& s) const
{
    s.position = std::clamp(s.position, 0, std::max(0, s.total - s.visible));
}

void TextEditWidget::updateScrollState()
{
    vScroll.visible = bounds.h - 20;
    vScroll.total = contentHeight();
    hScroll.visible = bounds.w - 20;
    hScroll.total = widestLineWidth();
    clampScroll(vScroll);
    clampScroll(hScroll);
}

void TextEditWidget::scrollCaretIntoView()
{
    updateScrollState();
    const int c = cursor();
    const int lh = lineHeight();
    const long long breaks = std::count(text.begin(), text.begin() + c, '\n');
    const long long cy = breaks * lh;
    const int viewH = bounds.h - 20;
    if (cy - vScroll.position < 0)
        vScroll.position = clampTo(cy, 0, INT_MAX);
    else if (cy + lh - vScroll.position > viewH)
        vScroll.position = clampTo(cy + lh - viewH, INT_MIN, INT_MAX);

    const long long cx = widthBetween(lineStartOf(c), c);
    const int viewW = bounds.w - 20;
    if (cx - hScroll.position < 0)
        hScroll.position = clampTo(cx, 0, INT_MAX);
    else if (cx - hScroll.position + 1 >= viewW)
        hScroll.position = clampTo(cx - (bounds.w - 22), INT_MIN, INT_MAX);
    clampScroll(vScroll);
    clampScroll(hScroll);
}

void TextEditWidget::moveUpFromEnd()
{
    sync();
    STB_TexteditState& s = state_->s;
    const int c = cursor();
    const int start = lineStartOf(c);
    if (c == 0 || start == 0)
        return;
    const int x = widthBetween(start, c);
    const int prevStart = lineStartOf(start - 1);
    const int prevEnd = start - 1; // the '\n' that ends the previous line
    int pos = prevEnd;
    long long right = 0;
    for (int i = prevStart; i < prevEnd; ++i) {
        right += font ? font->charAdvance(text[static_cast<std::size_t>(i)]) : 0;
        if (right > x) {
            pos = i;
            break;
        }
    }
    s.cursor = pos;
    s.preferred_x = static_cast<float>(x);
    s.has_preferred_x = 1;
}

// ---------------------------------------------------------------------------
// Widget

bool TextEditWidget::isFocusable()
{
    return true;
}

void TextEditWidget::draw(Framebuffer& fb)
{
    if (!theme || !font)
        return;
    sync();
    updateScrollState();
    const int w = bounds.w;
    const int h = bounds.h;
    const ThemeColors& colours = theme->colors();
    theme->drawBorder(fb, Rect{0, 0, w, h});
    fb.fillRect(2, 2, w - 19, h - 19, colours.viewBackground);

    fb.pushRegion(2, 2, w - 20, h - 20);
    const int lh = lineHeight();
    const int areaW = w - 20;
    const int areaH = h - 20;
    const int caretPos = cursor();
    const int selA = selectionStart();
    const int selB = selectionEnd();
    const int xText = 4 - hScroll.position;
    const int n = length();
    int lineStart = 0;
    long long lineIndex = 0;
    while (lineStart <= n) {
        std::size_t found = text.find('\n', static_cast<std::size_t>(lineStart));
        const int lineEnd = found == std::string::npos ? n : static_cast<int>(found);
        const long long y = 4 + lineIndex * lh - vScroll.position;
        if (y >= areaH)
            break;
        if (y + lh > 0) {
            const int yi = static_cast<int>(y);
            const char* bytes = text.data() + lineStart;
            const std::size_t count = static_cast<std::size_t>(lineEnd - lineStart);
            font->drawText(fb, xText, yi, printable(bytes, count).c_str(), colours.labelText);
            if (selA < selB && selA <= lineEnd && selB > lineStart) {
                const int a = std::max(selA, lineStart);
                const int b = std::min(selB, lineEnd);
                const int x1 = xText + widthBetween(lineStart, a);
                const int x2 = xText + widthBetween(lineStart, b);
                const int fx0 = std::max(x1, 0);
                const int fx1 = std::min(x2, areaW) - 1;
                const int fy0 = std::max(yi, 0);
                const int fy1 = std::min(yi + lh, areaH) - 1;
                if (fx0 <= fx1 && fy0 <= fy1)
                    fb.fillRect(fx0, fy0, fx1, fy1, colours.selection);
                if (b > a)
                    font->drawText(fb, x1, yi, printable(text.data() + a, static_cast<std::size_t>(b - a)).c_str(),
                                   colours.viewBackground);
            }
            if (caretPos >= lineStart && caretPos <= lineEnd) {
                const int x = xText + widthBetween(lineStart, caretPos);
                fb.drawVLine(x, yi, yi + font->ascent - font->descent - 1, colours.labelText);
            }
        }
        if (found == std::string::npos)
            break;
        lineStart = lineEnd + 1;
        ++lineIndex;
    }
    fb.popRegion();

    drawVerticalScrollBar(fb, *theme, verticalScrollBarRect(), vScroll);
    drawHorizontalScrollBar(fb, *theme, horizontalScrollBarRect(), hScroll);
    fb.fillRect(w - kScrollBarSize, h - kScrollBarSize, w - 1, h - 1, colours.face);
}

bool TextEditWidget::onMouseDown(int x, int y, int)
{
    sync();
    updateScrollState();
    const int lh = lineHeight();
    const Rect vr = verticalScrollBarRect();
    switch (hitVerticalScrollBar(vr, vScroll, x, y)) {
    case ScrollBarPart::ArrowBack:
        vScroll.position -= lh;
        clampScroll(vScroll);
        invalidate();
        return true;
    case ScrollBarPart::ArrowForward:
        vScroll.position += lh;
        clampScroll(vScroll);
        invalidate();
        return true;
    case ScrollBarPart::TrackBack:
        vScroll.position -= vScroll.visible;
        clampScroll(vScroll);
        invalidate();
        return true;
    case ScrollBarPart::TrackForward:
        vScroll.position += vScroll.visible;
        clampScroll(vScroll);
        invalidate();
        return true;
    case ScrollBarPart::Thumb:
        dragMode = 2;
        dragGrab = y - verticalScrollThumb(vr, vScroll).y;
        return true;
    case ScrollBarPart::None:
        break;
    }
    const Rect hr = horizontalScrollBarRect();
    switch (hitHorizontalScrollBar(hr, hScroll, x, y)) {
    case ScrollBarPart::ArrowBack:
        hScroll.position -= kHorizontalArrowStep;
        clampScroll(hScroll);
        invalidate();
        return true;
    case ScrollBarPart::ArrowForward:
        hScroll.position += kHorizontalArrowStep;
        clampScroll(hScroll);
        invalidate();
        return true;
    case ScrollBarPart::TrackBack:
        hScroll.position -= hScroll.visible;
        clampScroll(hScroll);
        invalidate();
        return true;
    case ScrollBarPart::TrackForward:
        hScroll.position += hScroll.visible;
        clampScroll(hScroll);
        invalidate();
        return true;
    case ScrollBarPart::Thumb:
        dragMode = 3;
        dragGrab = x - horizontalScrollThumb(hr, hScroll).x;
        return true;
    case ScrollBarPart::None:
        break;
    }
    stb_textedit_click(this, &state_->s, static_cast<float>(x + hScroll.position - 6),
                       static_cast<float>(y + vScroll.position - 6));
    dragMode = 1;
    return true;
}

void TextEditWidget::onMouseUp(int, int, int)
{
    dragMode = 0;
}

void TextEditWidget::onMouseMove(int x, int y)
{
    switch (dragMode) {
    case 2:
        updateScrollState();
        vScroll.position = dragVerticalScrollThumb(verticalScrollBarRect(), vScroll, y, dragGrab);
        clampScroll(vScroll);
        invalidate();
        break;
    case 3:
        updateScrollState();
        hScroll.position = dragHorizontalScrollThumb(horizontalScrollBarRect(), hScroll, x, dragGrab);
        clampScroll(hScroll);
        invalidate();
        break;
    case 1:
        sync();
        stb_textedit_drag(this, &state_->s, static_cast<float>(x + hScroll.position - 6),
                          static_cast<float>(y + vScroll.position - 6));
        break;
    default:
        break;
    }
}

void TextEditWidget::onMouseWheel(int, int dy)
{
    updateScrollState();
    const long long pos = static_cast<long long>(vScroll.position) -
                          static_cast<long long>(dy) * lineHeight() * kWheelLines;
    vScroll.position = clampTo(pos, 0, std::max(0, vScroll.total - vScroll.visible));
    invalidate();
}

void TextEditWidget::onTextInput(const char* typed)
{
    for (const char* p = typed; p && *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b >= 32 && b <= 126) {
            sync();
            stb_textedit_key(this, &state_->s, b);
        }
    }
    scrollCaretIntoView();
}

void TextEditWidget::onKeyDown(int scancode, int modifiers)
{
    sync();
    const bool shift = (modifiers & kShiftMask) != 0;
    const bool ctrl = (modifiers & kCtrlMask) != 0;
    const int shiftBit = shift ? STB_TEXTEDIT_K_SHIFT : 0;
    int key = 0;
    switch (scancode) {
    case SDL_SCANCODE_LEFT:
        key = (ctrl ? STB_TEXTEDIT_K_WORDLEFT : STB_TEXTEDIT_K_LEFT) | shiftBit;
        break;
    case SDL_SCANCODE_RIGHT:
        key = (ctrl ? STB_TEXTEDIT_K_WORDRIGHT : STB_TEXTEDIT_K_RIGHT) | shiftBit;
        break;
    case SDL_SCANCODE_UP:
        if (length() > 0 && cursor() == length()) {
            moveUpFromEnd();
            scrollCaretIntoView();
            return;
        }
        key = STB_TEXTEDIT_K_UP | shiftBit;
        break;
    case SDL_SCANCODE_DOWN:
        key = STB_TEXTEDIT_K_DOWN | shiftBit;
        break;
    case SDL_SCANCODE_HOME:
        key = (ctrl ? STB_TEXTEDIT_K_TEXTSTART : STB_TEXTEDIT_K_LINESTART) | shiftBit;
        break;
    case SDL_SCANCODE_END:
        key = (ctrl ? STB_TEXTEDIT_K_TEXTEND : STB_TEXTEDIT_K_LINEEND) | shiftBit;
        break;
    case SDL_SCANCODE_PAGEUP:
        key = STB_TEXTEDIT_K_PGUP | shiftBit;
        break;
    case SDL_SCANCODE_PAGEDOWN:
        key = STB_TEXTEDIT_K_PGDOWN | shiftBit;
        break;
    case SDL_SCANCODE_DELETE:
        key = STB_TEXTEDIT_K_DELETE | shiftBit;
        break;
    case SDL_SCANCODE_BACKSPACE:
        key = STB_TEXTEDIT_K_BACKSPACE | shiftBit;
        break;
    case SDL_SCANCODE_INSERT:
        key = STB_TEXTEDIT_K_INSERT | shiftBit;
        break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        key = 10 | shiftBit;
        break;
    case SDL_SCANCODE_Z:
        if (ctrl)
            key = STB_TEXTEDIT_K_UNDO | shiftBit;
        break;
    case SDL_SCANCODE_Y:
        if (ctrl)
            key = STB_TEXTEDIT_K_REDO | shiftBit;
        break;
    case SDL_SCANCODE_A:
    case SDL_SCANCODE_C:
    case SDL_SCANCODE_V:
    case SDL_SCANCODE_X:
        if (ctrl)
            return; // the owner's clipboard keys
        break;
    default:
        break;
    }
    if (key != 0)
        sendKey(key);
    scrollCaretIntoView();
}

void TextEditWidget::onFocusGained()
{
    const Rect r = screenRect();
    steamShowKeyboard(r.x, r.y, r.w, r.h, true);
}

void TextEditWidget::onFocusLost()
{
    steamHideKeyboard();
}
