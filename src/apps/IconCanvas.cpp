#include "apps/IconCanvas.h"

#include <algorithm>

#include "core/IconStore.h"

IconCanvas::IconCanvas(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u)
{
}

void IconCanvas::set(int x, int y, Pixel colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = colour;
}

void IconCanvas::hline(int x0, int x1, int y, Pixel colour)
{
    for (int x = x0; x <= x1; ++x) set(x, y, colour);
}

void IconCanvas::vline(int x, int y0, int y1, Pixel colour)
{
    for (int y = y0; y <= y1; ++y) set(x, y, colour);
}

void IconCanvas::outline(int x0, int y0, int x1, int y1, Pixel colour)
{
    hline(x0, x1, y0, colour);
    hline(x0, x1, y1, colour);
    vline(x0, y0, y1, colour);
    vline(x1, y0, y1, colour);
}

void IconCanvas::fill(int x0, int y0, int x1, int y1, Pixel colour)
{
    for (int y = y0; y <= y1; ++y) hline(x0, x1, y, colour);
}

std::int32_t IconCanvas::addTo(IconStore& store) const
{
    return store.addImage(width_, height_, pixels_);
}
