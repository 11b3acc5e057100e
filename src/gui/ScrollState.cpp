#include "gui/ScrollState.h"

#include <algorithm>

#include "core/Framebuffer.h"
#include "gui/Theme.h"

namespace {

constexpr std::int64_t kArrow = 16;
constexpr std::int64_t kMinThumb = 16;

// Thumb along one axis: start of the bar, its length, and the result.
struct Span {
    bool present = false;
    std::int64_t offset = 0; // from the bar's start
    std::int64_t length = 0;
};

// All products are formed in 64 bits so no content size can overflow them.
Span thumbSpan(std::int64_t barLength, const ScrollState& s)
{
    Span span;
    const std::int64_t track = barLength - 2 * kArrow;
    if (!s.scrollable() || s.total <= 0 || track <= 0)
        return span;
    const std::int64_t range = std::int64_t{s.total} - s.visible;
    const std::int64_t t = std::max(kMinThumb, std::int64_t{s.visible} * track / s.total);
    span.present = true;
    span.length = t;
    span.offset = kArrow + std::int64_t{s.position} * (track - t) / range;
    return span;
}

ScrollBarPart hitAxis(std::int64_t start, std::int64_t length, const ScrollState& s, std::int64_t p)
{
    if (p <= start + kArrow - 1)
        return ScrollBarPart::ArrowBack;
    if (p >= start + length - kArrow)
        return ScrollBarPart::ArrowForward;
    if (!s.scrollable())
        return ScrollBarPart::None;
    const Span thumb = thumbSpan(length, s);
    if (!thumb.present)
        return ScrollBarPart::None;
    const std::int64_t top = start + thumb.offset;
    if (p < top)
        return ScrollBarPart::TrackBack;
    if (p < top + thumb.length)
        return ScrollBarPart::Thumb;
    return ScrollBarPart::TrackForward;
}

int dragAxis(std::int64_t start, std::int64_t length, const ScrollState& s, int pointer, int grab)
{
    if (!s.scrollable())
        return 0;
    const std::int64_t track = length - 2 * kArrow;
    const std::int64_t t =
        s.total > 0 ? std::max(kMinThumb, std::int64_t{s.visible} * track / s.total) : kMinThumb;
    if (t >= track)
        return 0;
    const std::int64_t range = std::int64_t{s.total} - s.visible;
    const std::int64_t moved = std::int64_t{pointer} - grab - (start + kArrow);
    const std::int64_t pos = moved * range / (track - t);
    return static_cast<int>(std::clamp<std::int64_t>(pos, 0, range));
}

} // namespace

Rect verticalScrollThumb(Rect r, const ScrollState& s)
{
    const Span t = thumbSpan(r.h, s);
    if (!t.present)
        return {};
    return {r.x, static_cast<std::int32_t>(r.y + t.offset), r.w, static_cast<std::int32_t>(t.length)};
}

Rect horizontalScrollThumb(Rect r, const ScrollState& s)
{
    const Span t = thumbSpan(r.w, s);
    if (!t.present)
        return {};
    return {static_cast<std::int32_t>(r.x + t.offset), r.y, static_cast<std::int32_t>(t.length), r.h};
}

void drawVerticalScrollBar(Framebuffer& fb, Theme& theme, Rect r, const ScrollState& s)
{
    const std::int32_t state = s.scrollable() ? 0 : 3;
    theme.drawScrollTrack(fb, r);
    theme.drawScrollArrow(fb, Rect{r.x, r.y, r.w, 16}, 0, state);
    theme.drawScrollArrow(fb, Rect{r.x, r.y + r.h - 16, r.w, 16}, 1, state);
    if (s.scrollable()) {
        const Rect thumb = verticalScrollThumb(r, s);
        if (!thumb.isEmpty())
            theme.drawScrollThumb(fb, thumb);
    }
}

void drawHorizontalScrollBar(Framebuffer& fb, Theme& theme, Rect r, const ScrollState& s)
{
    const std::int32_t state = s.scrollable() ? 0 : 3;
    theme.drawScrollTrack(fb, r);
    theme.drawScrollArrow(fb, Rect{r.x, r.y, 16, r.h}, 2, state);
    theme.drawScrollArrow(fb, Rect{r.x + r.w - 16, r.y, 16, r.h}, 3, state);
    if (s.scrollable()) {
        const Rect thumb = horizontalScrollThumb(r, s);
        if (!thumb.isEmpty())
            theme.drawScrollThumb(fb, thumb);
    }
}

ScrollBarPart hitVerticalScrollBar(Rect r, const ScrollState& s, int px, int py)
{
    if (!r.contains(px, py))
        return ScrollBarPart::None;
    return hitAxis(r.y, r.h, s, py);
}

ScrollBarPart hitHorizontalScrollBar(Rect r, const ScrollState& s, int px, int py)
{
    if (!r.contains(px, py))
        return ScrollBarPart::None;
    return hitAxis(r.x, r.w, s, px);
}

int dragVerticalScrollThumb(Rect r, const ScrollState& s, int pointer, int grab)
{
    return dragAxis(r.y, r.h, s, pointer, grab);
}

int dragHorizontalScrollThumb(Rect r, const ScrollState& s, int pointer, int grab)
{
    return dragAxis(r.x, r.w, s, pointer, grab);
}

int clampScrollPosition(std::int64_t pos, const ScrollState& s)
{
    const std::int64_t hi = std::max<std::int64_t>(0, std::int64_t(s.total) - s.visible);
    return static_cast<int>(std::clamp<std::int64_t>(pos, 0, hi));
}

bool stepScroll(ScrollState& s, ScrollBarPart part, int line)
{
    std::int64_t pos = s.position;
    switch (part) {
    case ScrollBarPart::ArrowBack: pos -= line; break;
    case ScrollBarPart::ArrowForward: pos += line; break;
    case ScrollBarPart::TrackBack: pos -= s.visible; break;
    case ScrollBarPart::TrackForward: pos += s.visible; break;
    default: return false;
    }
    s.position = clampScrollPosition(pos, s);
    return true;
}
