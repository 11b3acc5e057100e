#include "core/Framebuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr std::int64_t kW = Framebuffer::Width;
constexpr std::int64_t kH = Framebuffer::Height;

std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Float to int, truncating toward zero, saturated so that huge values (a tiny
// scale) cannot overflow the conversion.
int truncToInt(float v)
{
    if (!(v > -2147483648.0f)) return INT_MIN;
    if (!(v < 2147483648.0f)) return INT_MAX;
    return static_cast<int>(v);
}

// Each of R, G and B becomes (s * a + d * (255 - a)) / 255, dropping the
// fraction; alpha becomes 255. Red and blue are worked out side by side in
// the two halves of one word (neither sum reaches 65536), and x / 255 is
// (x + 1 + (x >> 8)) >> 8 for every x up to 255 * 255.
inline Pixel blend(Pixel s, Pixel d, std::uint32_t a)
{
    const std::uint32_t na = 255 - a;
    std::uint32_t rb = (s & 0x00ff00ffu) * a + (d & 0x00ff00ffu) * na;
    std::uint32_t g = ((s >> 8) & 0xffu) * a + ((d >> 8) & 0xffu) * na;
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    g = (g + 1 + (g >> 8)) >> 8;
    return rb | (g << 8) | 0xff000000u;
}

// The span loops below are written without branches or calls per pixel so
// that the compiler turns them into vector code; built for AVX2 as well
// where the compiler can.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define VH_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VH_VECTOR_CLONES
#endif

// Alpha 0 keeps the destination pixel as it is (its alpha too); 255 gives
// the source pixel, as the blend does.
VH_VECTOR_CLONES
void blendSpan(Pixel* dst, const Pixel* src, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const Pixel p = src[i];
        const Pixel d = dst[i];
        const std::uint32_t a = p >> 24;
        const Pixel b = blend(p, d, a);
        dst[i] = a == 0 ? d : b;
    }
}

VH_VECTOR_CLONES
void blendMaskSpan(Pixel* dst, const std::uint8_t* mask, std::size_t n, Pixel colour)
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = mask[i];
        const Pixel d = dst[i];
        const Pixel b = blend(colour, d, (5 * v) >> 2);
        dst[i] = v < 20 ? d : (v >= 189 ? colour : b);
    }
}

VH_VECTOR_CLONES
void gatherSpan(Pixel* dst, const Pixel* src, const std::int32_t* columns, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[columns[i]];
}

// R, G and B of a pixel in 21-bit lanes of one word (bits 0, 21 and 42):
// sums of up to kMaxLaneBox pixels keep each channel in its own lane. The
// running sums along a row may carry from one lane into the next; only their
// differences, each a box of at most kMaxLaneBox pixels, are decoded, and
// those are exact modulo 2^64.
inline std::uint64_t spread(Pixel p)
{
    return (p & 0xffu) | (static_cast<std::uint64_t>(p & 0xff00u) << 13) |
           (static_cast<std::uint64_t>(p & 0xff0000u) << 26);
}

constexpr std::int64_t kMaxLaneBox = ((1 << 21) - 1) / 255;

VH_VECTOR_CLONES
void spreadSpan(std::uint64_t* sums, const Pixel* src, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) sums[i] = spread(src[i]);
}

VH_VECTOR_CLONES
void addSpreadSpan(std::uint64_t* sums, const Pixel* src, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) sums[i] += spread(src[i]);
}

// Output pixel k is the box from column first[k] up to (not including)
// end[k] of the running sums `prefix`, each channel divided by its box's
// pixel count through reciprocal[k] = 1 / count. For a whole x and a count n
// up to kMaxLaneBox, floor((x + 0.5) * (1 / n)) is floor(x / n): (x + 0.5) / n
// stays 0.5 / n away from every whole number, far more than the rounding.
VH_VECTOR_CLONES
void boxAverageSpan(Pixel* dst, const std::uint64_t* prefix, const std::int32_t* first, const std::int32_t* end,
                    const double* reciprocal, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t v = prefix[end[k]] - prefix[first[k]];
        const double r = static_cast<double>(static_cast<std::int32_t>(v & 0x1fffff));
        const double g = static_cast<double>(static_cast<std::int32_t>((v >> 21) & 0x1fffff));
        const double b = static_cast<double>(static_cast<std::int32_t>(v >> 42));
        const double m = reciprocal[k];
        dst[k] = static_cast<Pixel>(static_cast<std::int32_t>((r + 0.5) * m)) |
                 static_cast<Pixel>(static_cast<std::int32_t>((g + 0.5) * m)) << 8 |
                 static_cast<Pixel>(static_cast<std::int32_t>((b + 0.5) * m)) << 16 | 0xff000000u;
    }
}

// Fills n pixels. Built for AVX2 as well where the compiler can, so that
// full-frame fills keep up with memset on machines that have it.
VH_VECTOR_CLONES
void fillSpan(Pixel* dst, std::size_t n, Pixel colour)
{
    for (std::size_t i = 0; i < n; ++i) dst[i] = colour;
}

} // namespace

Framebuffer::Framebuffer()
    : pixels_(new Pixel[static_cast<std::size_t>(Width) * Height]())
{
}

Pixel Framebuffer::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return pixels_[static_cast<std::size_t>(y) * Width + x];
}

void Framebuffer::pushRegion(int x, int y, int w, int h)
{
    saved_.push_back(current_);
    const RegionState old = current_;
    const std::int64_t ox = std::int64_t(old.originX) + x;
    const std::int64_t oy = std::int64_t(old.originY) + y;
    current_.originX = saturate(ox);
    current_.originY = saturate(oy);
    current_.width = w;
    current_.height = h;
    current_.clipX0 = saturate(std::max<std::int64_t>(std::max(old.clipX0, 0), ox));
    current_.clipY0 = saturate(std::max<std::int64_t>(std::max(old.clipY0, 0), oy));
    current_.clipX1 = saturate(std::min<std::int64_t>(std::min<std::int64_t>(old.clipX1, kW - 1), ox + w - 1));
    current_.clipY1 = saturate(std::min<std::int64_t>(std::min<std::int64_t>(old.clipY1, kH - 1), oy + h - 1));
}

void Framebuffer::pushClip(Rect r)
{
    saved_.push_back(current_);
    const std::int64_t rx0 = std::max<std::int64_t>(r.x, 0);
    const std::int64_t ry0 = std::max<std::int64_t>(r.y, 0);
    const std::int64_t rx1 = std::min<std::int64_t>(std::int64_t(r.x) + r.w - 1, kW - 1);
    const std::int64_t ry1 = std::min<std::int64_t>(std::int64_t(r.y) + r.h - 1, kH - 1);
    current_.clipX0 = saturate(std::max<std::int64_t>(current_.clipX0, rx0));
    current_.clipY0 = saturate(std::max<std::int64_t>(current_.clipY0, ry0));
    current_.clipX1 = saturate(std::min<std::int64_t>(current_.clipX1, rx1));
    current_.clipY1 = saturate(std::min<std::int64_t>(current_.clipY1, ry1));
}

void Framebuffer::popRegion()
{
    if (saved_.empty()) {
        current_ = RegionState{};
        return;
    }
    current_ = saved_.back();
    saved_.pop_back();
}

void Framebuffer::resetRegion()
{
    saved_.clear();
    current_ = RegionState{};
}

bool Framebuffer::clipBlock(std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h, int& i0,
                            int& j0, int& i1, int& j1) const
{
    if (w <= 0 || h <= 0) return false;
    const std::int64_t a0 = std::max<std::int64_t>(0, current_.clipX0 - sx);
    const std::int64_t a1 = std::min<std::int64_t>(w - 1, current_.clipX1 - sx);
    const std::int64_t b0 = std::max<std::int64_t>(0, current_.clipY0 - sy);
    const std::int64_t b1 = std::min<std::int64_t>(h - 1, current_.clipY1 - sy);
    if (a0 > a1 || b0 > b1) return false;
    i0 = static_cast<int>(a0);
    i1 = static_cast<int>(a1);
    j0 = static_cast<int>(b0);
    j1 = static_cast<int>(b1);
    return true;
}

void Framebuffer::clear(Pixel colour)
{
    fillSpan(pixels_.get(), static_cast<std::size_t>(Width) * Height, colour);
}

void Framebuffer::setPixel(int x, int y, Pixel colour)
{
    const std::int64_t sx = std::int64_t(x) + current_.originX;
    const std::int64_t sy = std::int64_t(y) + current_.originY;
    if (sx < current_.clipX0 || sx > current_.clipX1 || sy < current_.clipY0 || sy > current_.clipY1) return;
    pixels_[static_cast<std::size_t>(sy) * Width + static_cast<std::size_t>(sx)] = colour;
}

void Framebuffer::fillRect(int x0, int y0, int x1, int y1, Pixel colour)
{
    const std::int64_t sx0 = std::max<std::int64_t>(std::int64_t(x0) + current_.originX, current_.clipX0);
    const std::int64_t sy0 = std::max<std::int64_t>(std::int64_t(y0) + current_.originY, current_.clipY0);
    const std::int64_t sx1 = std::min<std::int64_t>(std::int64_t(x1) + current_.originX, current_.clipX1);
    const std::int64_t sy1 = std::min<std::int64_t>(std::int64_t(y1) + current_.originY, current_.clipY1);
    if (sx1 < sx0 || sy1 < sy0) return;
    const std::size_t n = static_cast<std::size_t>(sx1 - sx0 + 1);
    Pixel* row = pixels_.get() + sy0 * kW + sx0;
    if (n == static_cast<std::size_t>(Width)) { // whole rows lie back to back
        fillSpan(row, n * static_cast<std::size_t>(sy1 - sy0 + 1), colour);
        return;
    }
    for (std::int64_t y = sy0; y <= sy1; ++y, row += Width) fillSpan(row, n, colour);
}

void Framebuffer::drawHLine(int x0, int x1, int y, Pixel colour)
{
    fillRect(x0, y, x1, y, colour);
}

void Framebuffer::drawVLine(int x, int y0, int y1, Pixel colour)
{
    fillRect(x, y0, x, y1, colour);
}

void Framebuffer::blit(const Pixel* src, int w, int h, int x, int y)
{
    if (!src) return;
    const std::int64_t sx = std::int64_t(x) + current_.originX;
    const std::int64_t sy = std::int64_t(y) + current_.originY;
    int i0, j0, i1, j1;
    if (!clipBlock(sx, sy, w, h, i0, j0, i1, j1)) return;
    const std::size_t bytes = static_cast<std::size_t>(i1 - i0 + 1) * sizeof(Pixel);
    for (int j = j0; j <= j1; ++j) {
        Pixel* dst = pixels_.get() + (sy + j) * kW + (sx + i0);
        std::memcpy(dst, src + static_cast<std::size_t>(j) * w + i0, bytes);
    }
}

void Framebuffer::blitAlpha(const Pixel* src, int w, int h, int x, int y)
{
    if (!src) return;
    const std::int64_t sx = std::int64_t(x) + current_.originX;
    const std::int64_t sy = std::int64_t(y) + current_.originY;
    int i0, j0, i1, j1;
    if (!clipBlock(sx, sy, w, h, i0, j0, i1, j1)) return;
    const std::size_t n = static_cast<std::size_t>(i1 - i0 + 1);
    for (int j = j0; j <= j1; ++j)
        blendSpan(pixels_.get() + (sy + j) * kW + sx + i0, src + static_cast<std::size_t>(j) * w + i0, n);
}

void Framebuffer::blitScaled(const Pixel* src, int srcW, int srcH, int srcX, int srcY, int dstW,
                             int dstH, int dstX, int dstY, float scale)
{
    if (!src || srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1 || !(scale > 0.0f)) return;
    const std::int64_t sx = std::int64_t(dstX) + current_.originX;
    const std::int64_t sy = std::int64_t(dstY) + current_.originY;
    int i0, j0, i1, j1;
    if (!clipBlock(sx, sy, dstW, dstH, i0, j0, i1, j1)) return;
    const float f = 1.0f / scale;

    if (scale >= 1.0f) {
        // Nearest neighbour in 16.16 fixed point. Source positions grow with
        // the column, so the columns that land inside the source are one run.
        const std::int64_t step = truncToInt(f * 65536.0f);
        const std::int64_t baseX = std::int64_t(srcX) * 65536;
        const std::int64_t baseY = std::int64_t(srcY) * 65536;
        std::vector<std::int32_t> columns;
        columns.reserve(static_cast<std::size_t>(i1 - i0 + 1));
        int first = -1;
        for (int i = i0; i <= i1; ++i) {
            const std::int64_t px = baseX + i * step;
            if (px < 0) continue;
            const std::int64_t col = px >> 16;
            if (col >= srcW) break;
            if (first < 0) first = i;
            columns.push_back(static_cast<std::int32_t>(col));
        }
        if (columns.empty()) return;
        const bool contiguous = columns.back() - columns.front() + 1 == static_cast<std::int64_t>(columns.size());
        for (int j = j0; j <= j1; ++j) {
            const std::int64_t py = baseY + j * step;
            if (py < 0) continue;
            const std::int64_t row = py >> 16;
            if (row >= srcH) continue;
            const Pixel* s = src + row * srcW;
            Pixel* dst = pixels_.get() + (sy + j) * kW + sx + first;
            if (contiguous)
                std::memcpy(dst, s + columns.front(), columns.size() * sizeof(Pixel));
            else
                gatherSpan(dst, s, columns.data(), columns.size());
        }
        return;
    }

    // Box averaging; both ends of each box are inclusive. The boxes' columns
    // are worked out once: they grow with the output column, so those that
    // touch the source are one run. For each output row the source rows of
    // its box are summed per column and then run up left to right, so that
    // each output pixel is the difference of two running sums.
    std::vector<std::int32_t> first, end;
    int k0 = -1;
    for (int i = i0; i <= i1; ++i) {
        const float u = static_cast<float>(i) * f + static_cast<float>(srcX);
        int c0 = truncToInt(u);
        const int c1 = std::min(srcW - 1, truncToInt(u + f));
        if (c0 >= srcW) break;
        if (c1 < 0) continue;
        if (c0 < 0) c0 = 0;
        if (k0 < 0) k0 = i - i0;
        first.push_back(c0);
        end.push_back(c1 + 1);
    }
    if (first.empty()) return;
    const std::int32_t cMin = first.front();
    const std::int32_t cMax = end.back() - 1;
    int widest = 0;
    for (std::size_t k = 0; k < first.size(); ++k) {
        widest = std::max(widest, end[k] - first[k]);
        first[k] -= cMin;
        end[k] -= cMin;
    }
    const std::size_t span = static_cast<std::size_t>(cMax - cMin + 1);
    std::vector<std::uint64_t> prefix(span + 1);
    std::vector<double> reciprocal(first.size());
    std::int64_t reciprocalRows = 0;
    for (int j = j0; j <= j1; ++j) {
        const float t = static_cast<float>(j) * f + static_cast<float>(srcY);
        int r0 = truncToInt(t);
        const int r1 = std::min(srcH - 1, truncToInt(t + f));
        if (r0 >= srcH || r1 < 0) continue;
        if (r0 < 0) r0 = 0;
        Pixel* dst = pixels_.get() + (sy + j) * kW + sx + i0 + k0;
        const std::int64_t rows = r1 - r0 + 1;
        if (rows * widest > kMaxLaneBox) {
            // Boxes too large for the lanes: channel by channel.
            for (std::size_t k = 0; k < first.size(); ++k) {
                std::uint64_t sr = 0, sg = 0, sb = 0;
                for (int r = r0; r <= r1; ++r) {
                    const Pixel* s = src + static_cast<std::size_t>(r) * srcW + cMin;
                    for (int c = first[k]; c < end[k]; ++c) {
                        const Pixel p = s[c];
                        sr += p & 0xff;
                        sg += (p >> 8) & 0xff;
                        sb += (p >> 16) & 0xff;
                    }
                }
                const std::uint64_t n = std::uint64_t(rows) * std::uint64_t(end[k] - first[k]);
                dst[k] = static_cast<Pixel>(sr / n) | (static_cast<Pixel>(sg / n) << 8) |
                         (static_cast<Pixel>(sb / n) << 16) | 0xff000000u;
            }
            continue;
        }
        if (rows != reciprocalRows) {
            for (std::size_t k = 0; k < first.size(); ++k)
                reciprocal[k] = 1.0 / static_cast<double>(rows * (end[k] - first[k]));
            reciprocalRows = rows;
        }
        std::uint64_t* sums = prefix.data() + 1;
        spreadSpan(sums, src + static_cast<std::size_t>(r0) * srcW + cMin, span);
        for (int r = r0 + 1; r <= r1; ++r)
            addSpreadSpan(sums, src + static_cast<std::size_t>(r) * srcW + cMin, span);
        // These may carry between lanes; the box differences taken from
        // them are exact (see spread).
        for (std::size_t c = 1; c < span; ++c) sums[c] += sums[c - 1];
        boxAverageSpan(dst, prefix.data(), first.data(), end.data(), reciprocal.data(), first.size());
    }
}

void Framebuffer::blitRotated(const Pixel* src, int w, int h, int x, int y, Pixel key)
{
    if (!src || w <= 0 || h <= 0) return;
    // Source (column c, row r) lands at (x + r, y + w - 1 - c).
    const std::int64_t ox = std::int64_t(x) + current_.originX;
    const std::int64_t oy = std::int64_t(y) + current_.originY;
    for (int r = 0; r < h; ++r) {
        const std::int64_t dx = ox + r;
        if (dx < current_.clipX0 || dx > current_.clipX1) continue;
        const Pixel* s = src + static_cast<std::size_t>(r) * w;
        for (int c = 0; c < w; ++c) {
            const std::int64_t dy = oy + (w - 1 - c);
            if (dy < current_.clipY0 || dy > current_.clipY1) continue;
            if (s[c] == key) continue;
            pixels_[dy * kW + dx] = s[c];
        }
    }
}

void Framebuffer::drawMask(const std::uint8_t* mask, int w, int h, int x, int y, Pixel colour)
{
    if (!mask) return;
    const std::int64_t sx = std::int64_t(x) + current_.originX;
    const std::int64_t sy = std::int64_t(y) + current_.originY;
    int i0, j0, i1, j1;
    if (!clipBlock(sx, sy, w, h, i0, j0, i1, j1)) return;
    for (int j = j0; j <= j1; ++j) {
        Pixel* dst = pixels_.get() + (sy + j) * kW;
        const std::uint8_t* m = mask + static_cast<std::size_t>(j) * w;
        for (int i = i0; i <= i1; ++i)
            if (m[i] > 128) dst[sx + i] = colour;
    }
}

void Framebuffer::blendMask(const std::uint8_t* mask, int w, int h, int x, int y, Pixel colour)
{
    if (!mask) return;
    const std::int64_t sx = std::int64_t(x) + current_.originX;
    const std::int64_t sy = std::int64_t(y) + current_.originY;
    int i0, j0, i1, j1;
    if (!clipBlock(sx, sy, w, h, i0, j0, i1, j1)) return;
    const std::size_t n = static_cast<std::size_t>(i1 - i0 + 1);
    for (int j = j0; j <= j1; ++j)
        blendMaskSpan(pixels_.get() + (sy + j) * kW + sx + i0, mask + static_cast<std::size_t>(j) * w + i0, n, colour);
}
