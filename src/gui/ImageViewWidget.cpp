/*
 * Shows an RGBA image inside a 2-pixel border, scaled by a float zoom, with scroll bars when the
 * scaled image is larger than the view. The user can pan by dragging, drag or click the scroll
 * bars, and zoom with the wheel. View and bar sizes are derived on demand from the bounds and the
 * scaled image size. updateScrollState copies them into hScroll and vScroll, and clampScroll then
 * keeps both positions in 0..total - visible, so each change of image, zoom or size runs the two
 * in that order. Scroll positions are in scaled pixels; draw divides them by zoom to find the
 * source pixel.
 */
#include "gui/ImageViewWidget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/Framebuffer.h"
#include "core/SystemColors.h"
#include "gui/Theme.h"

namespace {

constexpr Pixel kViewGrey = 0xff808080;

// float to int, truncating toward zero and saturating at the int range.
int truncSat(float v)
{
    // A NaN compares unequal to itself and maps to 0.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, so any value under it converts to int without
    // overflow.
    if (v >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int clampPos(int pos, const ScrollState& s)
{
    // When the content fits, hi is 0 and the position is forced to 0. With total 500 and visible
    // 300, positions stay in 0..200.
    const int hi = std::max(0, s.total - s.visible);
    return std::clamp(pos, 0, hi);
}

} // namespace

int ImageViewWidget::scaledWidth() const
{
    // Truncated, so a 301-pixel-wide image at zoom 0.5 is 150 pixels wide.
    return truncSat(static_cast<float>(imageWidth) * zoom);
}

int ImageViewWidget::scaledHeight() const
{
    return truncSat(static_cast<float>(imageHeight) * zoom);
}

bool ImageViewWidget::needsVerticalBar() const
{
    const int sw = scaledWidth(), sh = scaledHeight();
    const int W = bounds.w, H = bounds.h;
    // A horizontal bar takes 16 rows, so a wide image also needs a vertical bar at a smaller
    // height. With bounds 200x200, sw 250 and sh 190: 190 > 196 fails, but 250 > 196 and 190 > 180
    // hold, so a bar is shown.
    return sh > H - 4 || (sw > W - 4 && sh > H - 20);
}

bool ImageViewWidget::needsHorizontalBar() const
{
    const int sw = scaledWidth();
    // Symmetric to needsVerticalBar: a vertical bar takes 16 columns from the width.
    return sw > bounds.w - 4 || (needsVerticalBar() && sw > bounds.w - 20);
}

int ImageViewWidget::viewWidth() const
{
    // Never below 1, so a tiny widget still yields a non-empty view region.
    return std::max(1, bounds.w - 4 - (needsVerticalBar() ? 16 : 0));
}

int ImageViewWidget::viewHeight() const
{
    return std::max(1, bounds.h - 4 - (needsHorizontalBar() ? 16 : 0));
}

Rect ImageViewWidget::viewRect() const
{
    return Rect{2, 2, viewWidth(), viewHeight()};
}

void ImageViewWidget::updateScrollState()
{
    hScroll.total = scaledWidth();
    hScroll.visible = viewWidth();
    vScroll.total = scaledHeight();
    vScroll.visible = viewHeight();
}

void ImageViewWidget::clampScroll()
{
    hScroll.position = clampPos(hScroll.position, hScroll);
    vScroll.position = clampPos(vScroll.position, vScroll);
}

Rect ImageViewWidget::verticalScrollBarRect() const
{
    return Rect{bounds.w - 18, 2, 16, viewHeight()};
}

Rect ImageViewWidget::horizontalScrollBarRect() const
{
    return Rect{2, bounds.h - 18, viewWidth(), 16};
}

void ImageViewWidget::setImage(const std::uint8_t* rgba, int width, int height)
{
    // On any failure below, the old image is dropped and the view becomes empty.
    bool ok = rgba && width > 0 && height > 0;
    std::size_t count = 0;
    if (ok) {
        const std::size_t w = static_cast<std::size_t>(width);
        const std::size_t h = static_cast<std::size_t>(height);
        // Pixel count and byte count must both fit in size_t.
        ok = w <= std::numeric_limits<std::size_t>::max() / h &&
             w * h <= std::numeric_limits<std::size_t>::max() / 4 && w * h <= pixels.max_size();
        if (ok) count = w * h;
    }
    if (ok) {
        try {
            std::vector<std::uint32_t> copy(count);
            // rgba must hold at least width * height * 4 bytes; the bytes are copied as given into
            // 32-bit pixels.
            std::memcpy(copy.data(), rgba, count * 4);
            pixels = std::move(copy);
        } catch (const std::bad_alloc&) {
            ok = false;
        } catch (const std::length_error&) {
            ok = false;
        }
    }
    if (ok) {
        imageWidth = width;
        imageHeight = height;
        // A new image always starts fitted, with zoom reset and both scroll positions at 0.
        fitToWindow();
    } else {
        pixels.clear();
        pixels.shrink_to_fit();
        imageWidth = 0;
        imageHeight = 0;
        // No scroll bars of the old image over the empty view.
        updateScrollState();
        clampScroll();
    }
    invalidate();
}

void ImageViewWidget::fitToWindow()
{
    if (imageWidth > 0 && imageHeight > 0 && bounds.w >= 5 && bounds.h >= 5) {
        // The smaller of the two ratios fits the whole image inside the border. For a 400x300
        // widget and an 800x400 image, zx is 396/800 = 0.495 and zy is 296/400 = 0.74, so zoom is
        // 0.495 before clamping to MinZoom..MaxZoom.
        const float zy = static_cast<float>(bounds.h - 4) / static_cast<float>(imageHeight);
        const float zx = static_cast<float>(bounds.w - 4) / static_cast<float>(imageWidth);
        zoom = std::clamp(std::min(zy, zx), MinZoom, MaxZoom);
        hScroll.position = 0;
        vScroll.position = 0;
        updateScrollState();
    } else {
        zoom = 1.0f;
        if (imageWidth <= 0 || imageHeight <= 0) {
            updateScrollState();
            clampScroll();
        }
    }
    invalidate();
}

void ImageViewWidget::zoomKeepingMiddle(float z)
{
    // The view size is read before zoom changes, at the old bar layout.
    const float vw = static_cast<float>(viewWidth());
    const float vh = static_cast<float>(viewHeight());
    const float old = zoom;
    const float h = static_cast<float>(hScroll.position);
    const float v = static_cast<float>(vScroll.position);
    // The view's middle stays on the same image point: scaled middle divided by the old zoom and
    // multiplied by the new one, minus half the view. With vw 200, position 100 and zoom 1 to 2:
    // (100 + 100) / 1 * 2 - 100 = 300.
    hScroll.position = truncSat((h + vw * 0.5f) / old * z - vw * 0.5f);
    vScroll.position = truncSat((v + vh * 0.5f) / old * z - vh * 0.5f);
    zoom = z;
    updateScrollState();
    clampScroll();
    invalidate();
}

void ImageViewWidget::zoomIn()
{
    zoomKeepingMiddle(std::min(MaxZoom, zoom * ZoomStep));
}

void ImageViewWidget::zoomOut()
{
    zoomKeepingMiddle(std::max(MinZoom, zoom / ZoomStep));
}

void ImageViewWidget::actualSize()
{
    zoomKeepingMiddle(1.0f);
}

void ImageViewWidget::setZoom(float z)
{
    // NaN falls back to 1 before clamping.
    if (!(z == z)) z = 1.0f;
    zoom = std::clamp(z, MinZoom, MaxZoom);
    updateScrollState();
    clampScroll();
    invalidate();
}

void ImageViewWidget::onResize()
{
    updateScrollState();
    clampScroll();
}

void ImageViewWidget::draw(Framebuffer& fb)
{
    // Sizes come from the framebuffer's current region, while the bars and the view use bounds.
    const int W = fb.current().width;
    const int H = fb.current().height;
    if (theme) theme->drawBorder(fb, Rect{0, 0, W, H});

    const int vw = viewWidth(), vh = viewHeight();
    const int sw = scaledWidth(), sh = scaledHeight();
    fb.pushRegion(2, 2, vw, vh);
    // fillRect takes inclusive corners, hence vw - 1 and vh - 1.
    fb.fillRect(0, 0, vw - 1, vh - 1, kViewGrey);
    if (!pixels.empty() && imageWidth > 0 && imageHeight > 0) {
        const int srcX = truncSat(static_cast<float>(hScroll.position) / zoom);
        const int srcY = truncSat(static_cast<float>(vScroll.position) / zoom);
        // A scaled image smaller than the view is centred in it.
        const int dx = sw < vw ? (vw - sw) / 2 : 0;
        const int dy = sh < vh ? (vh - sh) / 2 : 0;
        fb.blitScaled(pixels.data(), imageWidth, imageHeight, srcX, srcY, std::min(vw, sw),
                      std::min(vh, sh), dx, dy, zoom);
    }
    fb.popRegion();

    if (!theme) return;
    // Bars are shown exactly when onMouseDown hit-tests them, as both use the same visible < total
    // test.
    const bool vBar = vScroll.visible < vScroll.total;
    const bool hBar = hScroll.visible < hScroll.total;
    if (vBar) drawVerticalScrollBar(fb, *theme, Rect{W - 18, 2, 16, vh}, vScroll);
    if (hBar) drawHorizontalScrollBar(fb, *theme, Rect{2, H - 18, vw, 16}, hScroll);
    // Fills the square where the two bars meet.
    if (vBar && hBar) fb.fillRect(W - 18, H - 18, W - 3, H - 3, SystemColors::Silver);
}

bool ImageViewWidget::onMouseDown(int x, int y, int button)
{
    // Arrows move by the line amount and the track by one page. Thumb and None leave the position
    // alone, and the caller clamps afterwards.
    auto step = [](ScrollState& s, ScrollBarPart part, int line) {
        switch (part) {
        case ScrollBarPart::ArrowBack: s.position -= line; break;
        case ScrollBarPart::ArrowForward: s.position += line; break;
        case ScrollBarPart::TrackBack: s.position -= s.visible; break;
        case ScrollBarPart::TrackForward: s.position += s.visible; break;
        default: break;
        }
    };
    if (vScroll.visible < vScroll.total) {
        const Rect r = verticalScrollBarRect();
        const ScrollBarPart part = hitVerticalScrollBar(r, vScroll, x, y);
        if (part != ScrollBarPart::None) {
            if (part == ScrollBarPart::Thumb) {
                thumbDrag = true;
                thumbVertical = true;
                // The grab offset keeps the same point of the thumb under the pointer while it is
                // dragged.
                thumbGrab = y - verticalScrollThumb(r, vScroll).y;
            } else {
                step(vScroll, part, 20);
            }
            clampScroll();
            invalidate();
            return true;
        }
    }
    if (hScroll.visible < hScroll.total) {
        const Rect r = horizontalScrollBarRect();
        const ScrollBarPart part = hitHorizontalScrollBar(r, hScroll, x, y);
        if (part != ScrollBarPart::None) {
            if (part == ScrollBarPart::Thumb) {
                thumbDrag = true;
                thumbVertical = false;
                thumbGrab = x - horizontalScrollThumb(r, hScroll).x;
            } else {
                step(hScroll, part, 20);
            }
            clampScroll();
            invalidate();
            return true;
        }
    }
    // Presses outside the bars pan only with button 1; other buttons are consumed without effect.
    if (button == 1) {
        panning = true;
        panStartX = x;
        panStartY = y;
        panStartH = hScroll.position;
        panStartV = vScroll.position;
    }
    return true;
}

void ImageViewWidget::onMouseMove(int x, int y)
{
    if (thumbDrag) {
        if (thumbVertical)
            vScroll.position = dragVerticalScrollThumb(verticalScrollBarRect(), vScroll, y, thumbGrab);
        else
            hScroll.position =
                dragHorizontalScrollThumb(horizontalScrollBarRect(), hScroll, x, thumbGrab);
    } else if (panning) {
        // Dragging right moves the view left. The sum is done in 64 bits so it cannot overflow
        // before clampScroll limits it.
        hScroll.position = static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t(panStartH) + panStartX - x, INT32_MIN, INT32_MAX));
        vScroll.position = static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t(panStartV) + panStartY - y, INT32_MIN, INT32_MAX));
    } else {
        return;
    }
    clampScroll();
    invalidate();
}

void ImageViewWidget::onMouseUp(int, int, int)
{
    // Either kind of drag ends on any button release, wherever the pointer is.
    panning = false;
    thumbDrag = false;
}

void ImageViewWidget::onMouseWheel(int, int dy)
{
    // Each wheel notch zooms by one ZoomStep around the view's middle; dx is ignored.
    if (dy > 0)
        zoomIn();
    else if (dy < 0)
        zoomOut();
}

// Keys are ignored, though the widget accepts focus.
void ImageViewWidget::onKeyDown(int, int) {}

bool ImageViewWidget::isFocusable()
{
    return true;
}

int ImageViewWidget::cursorAt(int, int)
{
    return 0;
}
