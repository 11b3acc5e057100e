#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/Widget.h"

class Font;

// An editable text field. Single-line mode scrolls one line horizontally;
// multi-line mode word-wraps into visual lines and scrolls vertically. Text
// is handled byte by byte; only the printable bytes 32..126 (and the line
// break in multi-line mode) can be typed or pasted. Owners may replace the
// text at any time; caret and anchor are clamped to it before every use.
class TextInputWidget : public Widget {
public:
    // One wrapped display line (multi-line mode).
    struct VisualLine {
        std::string text;    // a break space stays at its end
        std::int32_t start = 0; // offset of the first byte in the text
    };

    explicit TextInputWidget(Font* font);

    // Empties the text and puts the caret at 0.
    void clear();

    bool isAnimating() override;
    bool isFocusable() override;
    void draw(Framebuffer& fb) override;
    bool onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y) override;
    void onMouseWheel(int dx, int dy) override;
    void onKeyDown(int scancode, int modifiers) override;
    void onTextInput(const char* text) override;
    void onFocusGained() override;
    void onFocusLost() override;

    std::vector<VisualLine> buildVisualLines() const;
    // (line, column) of a byte position; (0, 0) for an empty list.
    std::pair<int, int> lineAndColumnOf(int pos, const std::vector<VisualLine>& lines) const;
    int positionOf(int line, int column, const std::vector<VisualLine>& lines) const;
    int positionAtX(int x) const;
    int positionAtPoint(int x, int y) const;
    // Width of the first n bytes of the text.
    int prefixWidth(int n) const;
    void scrollCaretIntoView();
    void scrollCaretIntoViewVertically();

    std::string text;
    bool multiline = false;
    bool readOnly = false;
    Font* font = nullptr;
    std::int32_t caret = 0;
    std::int32_t anchor = 0;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    bool dragging = false;
    std::uint32_t lastClickTicks = 0;
    std::function<void()> onChange;
    std::function<void()> onSubmit;
    std::function<void()> onFocusOut;

private:
    // The caret's blink phase the last draw showed (kNoPhase when unfocused):
    // the field needs a repaint only when the phase has moved on.
    static constexpr std::uint32_t kNoPhase = 0xffffffffu;
    std::uint32_t drawnCaretPhase_ = kNoPhase;
    int lineHeight() const;
    int textLength() const;
    void clampPositions();
    // Width of a run of bytes.
    int widthOf(const char* bytes, std::size_t n) const;
    // Scrolls the caret into view in the current mode.
    void revealCaret();
    // Deletes the selection (when not empty) and puts caret and anchor at its start.
    bool deleteSelection();
    void insertAtCaret(const std::string& bytes);
    void copySelection() const;
};
