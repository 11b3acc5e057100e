#include "gui/RichTextWidget.h"

#include <algorithm>
#include <climits>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"

namespace {

constexpr int kWheelLines = 3;
constexpr int kArrowLines = 3;
// A view this close to the end counts as being at the end.
constexpr int kBottomSlack = 2;

// One byte of a paragraph with the span it came from.
struct CharInfo {
    char byte;
    std::uint32_t colour;
    std::size_t span;
};

} // namespace

RichTextWidget::RichTextWidget(Font* f) : font(f) {}

// ---------------------------------------------------------------------------
// Geometry

int RichTextWidget::lineHeight() const
{
    return font ? font->ascent - font->descent + 2 : 2;
}

int RichTextWidget::viewHeight() const
{
    return bounds.h - 4;
}

Rect RichTextWidget::verticalScrollBarRect() const
{
    return Rect{bounds.w - 18, 2, 16, bounds.h - 4};
}

int RichTextWidget::textWidth() const
{
    return needsScrollBar() ? bounds.w - 20 : bounds.w - 4;
}

int RichTextWidget::wrapWidth() const
{
    return textWidth() - 6;
}

int RichTextWidget::contentHeight(int width) const
{
    long long count = 0;
    for (const Line& l : lines)
        count += static_cast<long long>(wrapLine(l, width).size());
    return static_cast<int>(std::min<long long>(3 + count * lineHeight(), INT_MAX));
}

bool RichTextWidget::needsScrollBar() const
{
    return contentHeight(bounds.w - 10) >= bounds.h - 3;
}

// ---------------------------------------------------------------------------
// Wrapping

std::vector<RichTextWidget::WrappedLine> RichTextWidget::wrapLine(const Line& paragraph, int width) const
{
    std::vector<CharInfo> chars;
    for (std::size_t s = 0; s < paragraph.spans.size(); ++s)
        for (char c : paragraph.spans[s].text)
            chars.push_back({c, paragraph.spans[s].colour, s});

    std::vector<WrappedLine> out;
    if (chars.empty()) {
        out.emplace_back();
        return out;
    }

    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        long long sum = font ? font->charAdvance(chars[i].byte) : 0;
        std::size_t lastSpace = chars[i].byte == ' ' ? i : SIZE_MAX;
        std::size_t end = n;
        for (std::size_t j = i + 1; j < n; ++j) {
            const int adv = font ? font->charAdvance(chars[j].byte) : 0;
            if (sum + adv > width) {
                // The overflowing byte itself is not looked at as a space.
                end = lastSpace != SIZE_MAX && lastSpace > i ? lastSpace : j;
                break;
            }
            sum += adv;
            if (chars[j].byte == ' ')
                lastSpace = j;
        }

        WrappedLine line;
        for (std::size_t k = i; k < end; ++k) {
            if (k == i || chars[k].span != chars[k - 1].span) {
                const Span& sp = paragraph.spans[chars[k].span];
                line.segments.push_back({std::string(), sp.colour, sp.link});
            }
            line.segments.back().text.push_back(chars[k].byte);
        }
        out.push_back(std::move(line));

        i = end;
        if (i < n && chars[i].byte == ' ')
            ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Content

void RichTextWidget::addLine(Line paragraph)
{
    const bool wasAtEnd = isAtBottom();
    lines.push_back(std::move(paragraph));
    updateScrollState();
    if (wasAtEnd || stickToBottom) {
        scrollToBottom();
        stickToBottom = true;
    }
}

void RichTextWidget::insertLine(int index, Line paragraph)
{
    const bool wasAtEnd = isAtBottom();
    const int count = static_cast<int>(std::min<std::size_t>(lines.size(), INT_MAX));
    index = std::clamp(index, 0, count);
    lines.insert(lines.begin() + index, std::move(paragraph));
    updateScrollState();
    if (wasAtEnd || stickToBottom) {
        scrollToBottom();
        stickToBottom = true;
    }
}

void RichTextWidget::settleAfterRemoval()
{
    updateScrollState();
    if (scroll.position >= scroll.total - scroll.visible - kBottomSlack)
        scroll.position = largestPosition();
}

void RichTextWidget::removeLastLine()
{
    if (lines.empty())
        return;
    lines.pop_back();
    settleAfterRemoval();
}

void RichTextWidget::removeLine(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
        return;
    lines.erase(lines.begin() + index);
    settleAfterRemoval();
}

void RichTextWidget::clear()
{
    lines.clear();
    scroll.position = 0;
    stickToBottom = true;
    updateScrollState();
}

// ---------------------------------------------------------------------------
// Scrolling

int RichTextWidget::largestPosition() const
{
    return std::max(0, scroll.total - scroll.visible);
}

void RichTextWidget::clampPosition()
{
    scroll.position = std::clamp(scroll.position, 0, largestPosition());
}

void RichTextWidget::updateScrollState()
{
    scroll.visible = viewHeight();
    scroll.total = contentHeight(wrapWidth());
    clampPosition();
}

void RichTextWidget::scrollToBottom()
{
    updateScrollState();
    scroll.position = largestPosition();
}

void RichTextWidget::scrollToTop()
{
    scroll.position = 0;
    stickToBottom = false;
}

bool RichTextWidget::isAtBottom() const
{
    const long long room = static_cast<long long>(scroll.total) - scroll.visible;
    return room <= 0 || scroll.position >= room - kBottomSlack;
}

// ---------------------------------------------------------------------------
// Hit testing

std::string RichTextWidget::linkAt(int x, int y) const
{
    if (!font)
        return std::string();
    const int width = wrapWidth();
    const int px = x - 5;
    const int py = y - 2;
    const int lh = lineHeight();
    long long top = 3 - static_cast<long long>(scroll.position);
    for (const Line& paragraph : lines) {
        for (const WrappedLine& line : wrapLine(paragraph, width)) {
            if (py >= top && py < top + lh) {
                long long start = 0;
                for (const WrappedSegment& seg : line.segments) {
                    const int w = font->measureText(seg.text.c_str());
                    if (!seg.link.empty() && px >= start && px < start + w)
                        return seg.link;
                    start += w;
                }
                return std::string();
            }
            top += lh;
        }
    }
    return std::string();
}

int RichTextWidget::cursorAt(int x, int y)
{
    return linkAt(x, y).empty() ? 0 : 2;
}

// ---------------------------------------------------------------------------
// Widget

void RichTextWidget::draw(Framebuffer& fb)
{
    if (!theme || !font)
        return;
    updateScrollState();
    const int w = bounds.w;
    const int h = bounds.h;
    theme->drawBorder(fb, Rect{0, 0, w, h});
    fb.fillRect(2, 2, w - 3, h - 3, theme->colors().viewBackground);
    if (needsScrollBar())
        drawVerticalScrollBar(fb, *theme, verticalScrollBarRect(), scroll);

    const int width = wrapWidth();
    fb.pushRegion(5, 2, width, h - 4);
    const int lh = lineHeight();
    const int textHeight = font->ascent - font->descent;
    long long y = 3 - static_cast<long long>(scroll.position);
    for (const Line& paragraph : lines) {
        for (const WrappedLine& line : wrapLine(paragraph, width)) {
            if (y >= h - 4)
                break;
            if (y + lh > 0) {
                const int yi = static_cast<int>(y);
                int x = 0;
                for (const WrappedSegment& seg : line.segments) {
                    font->drawText(fb, x, yi, seg.text.c_str(), seg.colour);
                    const int x2 = x + font->measureText(seg.text.c_str());
                    if (!seg.link.empty())
                        fb.drawHLine(x, x2 - 1, yi + textHeight - 1, seg.colour);
                    x = x2;
                }
            }
            y += lh;
        }
        if (y >= h - 4)
            break;
    }
    fb.popRegion();
}

bool RichTextWidget::onMouseDown(int x, int y, int button)
{
    if (button != 1)
        return false;
    if (needsScrollBar()) {
        updateScrollState();
        const Rect bar = verticalScrollBarRect();
        const int lh = lineHeight();
        long long pos = scroll.position;
        bool moved = true;
        switch (hitVerticalScrollBar(bar, scroll, x, y)) {
        case ScrollBarPart::ArrowBack:
            pos -= static_cast<long long>(kArrowLines) * lh;
            break;
        case ScrollBarPart::ArrowForward:
            pos += static_cast<long long>(kArrowLines) * lh;
            break;
        case ScrollBarPart::TrackBack:
            pos -= viewHeight();
            break;
        case ScrollBarPart::TrackForward:
            pos += viewHeight();
            break;
        case ScrollBarPart::Thumb:
            grabOffset = y - verticalScrollThumb(bar, scroll).y;
            stickToBottom = false;
            draggingThumb = true;
            return true;
        case ScrollBarPart::None:
            moved = false;
            break;
        }
        if (moved) {
            scroll.position = static_cast<int>(std::clamp<long long>(pos, 0, largestPosition()));
            stickToBottom = false;
            invalidate();
            return true;
        }
    }
    if (onLinkClick) {
        const std::string link = linkAt(x, y);
        if (!link.empty())
            onLinkClick(link);
    }
    return true;
}

void RichTextWidget::onMouseUp(int, int, int)
{
    draggingThumb = false;
}

void RichTextWidget::onMouseMove(int, int y)
{
    if (!draggingThumb)
        return;
    scroll.position = dragVerticalScrollThumb(verticalScrollBarRect(), scroll, y, grabOffset);
    clampPosition();
    stickToBottom = isAtBottom();
    invalidate();
}

void RichTextWidget::onMouseWheel(int, int steps)
{
    const long long pos = static_cast<long long>(scroll.position) -
                          static_cast<long long>(steps) * kWheelLines * lineHeight();
    scroll.position = static_cast<int>(std::clamp<long long>(pos, 0, largestPosition()));
    stickToBottom = isAtBottom();
    invalidate();
}
