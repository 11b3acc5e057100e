#include "web/DisplayListPainter.h"

#include <algorithm>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "web/BrowserImageCache.h"

namespace {

constexpr std::int64_t Far = std::int64_t(1) << 30;

int clampInt(std::int64_t v) { return static_cast<int>(std::clamp(v, -Far, Far)); }

// The visible range [first, last) of offsets 0..size-1 starting at `start`
// (region coordinates) along one axis of the current clip.
void visibleRange(std::int64_t start, std::int64_t size, std::int64_t origin, std::int64_t clip0,
                  std::int64_t clip1, std::int64_t& first, std::int64_t& last)
{
    first = std::max<std::int64_t>(0, clip0 - origin - start);
    last = std::min<std::int64_t>(size, clip1 - origin - start + 1);
}

void paintFrame(Framebuffer& fb, const DrawCommand& c, std::int64_t sx, std::int64_t sy, Pixel shade,
                Pixel color)
{
    if (c.borderWidth < 1 || c.w <= 0 || c.h <= 0) return;
    // Insets past half the larger side draw nothing new.
    const std::int64_t insets = std::min<std::int64_t>(c.borderWidth, (std::max(c.w, c.h) + 1) / 2 + 1);
    for (std::int64_t k = 0; k < insets; ++k) {
        const std::int64_t x0 = sx + k, x1 = sx + c.w - 1 - k;
        const std::int64_t y0 = sy + k, y1 = sy + c.h - 1 - k;
        fb.drawHLine(clampInt(x0), clampInt(x1), clampInt(y0), shade);
        fb.drawVLine(clampInt(x0), clampInt(y0), clampInt(y1), shade);
        fb.drawHLine(clampInt(x0), clampInt(x1), clampInt(y1), color);
        fb.drawVLine(clampInt(x1), clampInt(y0), clampInt(y1), color);
    }
}

void paintText(Framebuffer& fb, const DrawCommand& c, std::int32_t sx, std::int32_t sy)
{
    if (!c.font) return;
    c.font->drawTextSmooth(fb, sx, sy, c.text.c_str(), c.color);
    if (c.underline)
        fb.drawHLine(sx, clampInt(std::int64_t(sx) + c.w - 1), clampInt(std::int64_t(sy) + c.h), c.color);
}

void paintBox(Framebuffer& fb, const DrawCommand& c, std::int32_t sx, std::int32_t sy)
{
    fb.fillRect(sx, sy, clampInt(std::int64_t(sx) + c.w - 1), clampInt(std::int64_t(sy) + c.h - 1), c.color);
}

} // namespace

void DisplayListPainter::paintImage(Framebuffer& fb, const DrawCommand& c, std::int32_t sx, std::int32_t sy,
                                    const BrowserImageCache* images)
{
    if (!images || c.imageIndex < 0 || c.w <= 0 || c.h <= 0) return;
    // The source is read with the size its pixels really have: a feed may
    // deliver frames of another size than the one it was laid out with.
    const BrowserImageCache::Frame frame = images->currentFrame(c.imageIndex);
    const std::uint32_t* pixels = frame.pixels;
    if (!pixels || frame.width <= 0 || frame.height <= 0) return;
    const std::int64_t srcW = frame.width, srcH = frame.height;
    if (c.w == srcW && c.h == srcH) {
        fb.blitAlpha(pixels, frame.width, frame.height, sx, sy);
        return;
    }
    const Framebuffer::RegionState& st = fb.current();
    std::int64_t i0, i1, j0, j1;
    visibleRange(sx, c.w, st.originX, st.clipX0, st.clipX1, i0, i1);
    visibleRange(sy, c.h, st.originY, st.clipY0, st.clipY1, j0, j1);
    for (std::int64_t j = j0; j < j1; ++j) {
        const std::uint32_t* row = pixels + (j * srcH / c.h) * srcW;
        for (std::int64_t i = i0; i < i1; ++i) {
            const std::uint32_t p = row[i * srcW / c.w];
            if ((p >> 24) == 0) continue;
            fb.setPixel(static_cast<int>(sx + i), static_cast<int>(sy + j), p);
        }
    }
}

void DisplayListPainter::paintCommand(Framebuffer& fb, const DrawCommand& c, std::int32_t sx, std::int32_t sy,
                                      const BrowserImageCache* images,
                                      const std::vector<std::int32_t>& marqueeOffsets)
{
    switch (c.kind) {
    case DrawCommand::Text:
        paintText(fb, c, sx, sy);
        break;
    case DrawCommand::Box:
        paintBox(fb, c, sx, sy);
        break;
    case DrawCommand::Rule: {
        const int x1 = clampInt(std::int64_t(sx) + c.w - 1);
        fb.drawHLine(sx, x1, sy, 0xff808080);
        fb.drawHLine(sx, x1, clampInt(std::int64_t(sy) + 1), 0xffffffff);
        break;
    }
    case DrawCommand::Disc: {
        const std::int64_t r = c.w / 2;
        if (r < 0) break;
        const Framebuffer::RegionState& st = fb.current();
        std::int64_t i0, i1, j0, j1;
        visibleRange(std::int64_t(sx), 2 * r + 1, st.originX, st.clipX0, st.clipX1, i0, i1);
        visibleRange(std::int64_t(sy), 2 * r + 1, st.originY, st.clipY0, st.clipY1, j0, j1);
        for (std::int64_t jj = j0; jj < j1; ++jj) {
            const std::int64_t j = jj - r;
            for (std::int64_t ii = i0; ii < i1; ++ii) {
                const std::int64_t i = ii - r;
                if (i * i + j * j <= r * r) fb.setPixel(static_cast<int>(sx + ii), static_cast<int>(sy + jj), c.color);
            }
        }
        break;
    }
    case DrawCommand::Bevel:
        paintFrame(fb, c, sx, sy, c.shadeColor, c.color);
        break;
    case DrawCommand::SolidBorder:
        paintFrame(fb, c, sx, sy, c.color, c.color);
        break;
    case DrawCommand::Image:
        paintImage(fb, c, sx, sy, images);
        break;
    case DrawCommand::Marquee: {
        if (c.marqueeIndex < 0 || static_cast<std::size_t>(c.marqueeIndex) >= marqueeOffsets.size()) break;
        if (c.w <= 0 || c.h <= 0) break;
        if (c.color != 0) paintBox(fb, c, sx, sy);
        const std::int64_t offset = marqueeOffsets[static_cast<std::size_t>(c.marqueeIndex)];
        fb.pushRegion(sx, sy, c.w, c.h);
        for (const DrawCommand& child : c.children) {
            const std::int64_t cx = std::int64_t(c.w) - offset + child.x;
            if (cx > c.w || cx + child.w < 0 || child.y > c.h || std::int64_t(child.y) + child.h < 0) continue;
            const std::int32_t px = clampInt(cx);
            if (child.kind == DrawCommand::Text)
                paintText(fb, child, px, child.y);
            else if (child.kind == DrawCommand::Box)
                paintBox(fb, child, px, child.y);
            else if (child.kind == DrawCommand::Image)
                paintImage(fb, child, px, child.y, images);
        }
        fb.popRegion();
        break;
    }
    case DrawCommand::FormControl:
        break;
    }
}

void DisplayListPainter::paint(Framebuffer& fb, const std::vector<DrawCommand>& commands, std::int32_t originX,
                               std::int32_t originY, std::int32_t viewWidth, std::int32_t viewHeight,
                               const BrowserImageCache* images, const std::vector<std::int32_t>& marqueeOffsets)
{
    for (const DrawCommand& c : commands) {
        const std::int64_t sx = std::int64_t(c.x) + originX;
        const std::int64_t sy = std::int64_t(c.y) + originY;
        if (sy + c.h < 0 || sy > viewHeight || sx > viewWidth || sx + c.w < 0) continue;
        paintCommand(fb, c, clampInt(sx), clampInt(sy), images, marqueeOffsets);
    }
}
