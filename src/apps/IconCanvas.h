#pragma once

#include <cstdint>
#include <vector>

#include "core/Pixel.h"

class IconStore;

// A square or rectangular picture drawn in code for an application icon:
// starts fully transparent (all bytes 0); x counts columns and y rows from 0
// at the top left; corners are inclusive and points outside are dropped.
class IconCanvas {
public:
    IconCanvas(int width, int height);

    void set(int x, int y, Pixel colour);
    void hline(int x0, int x1, int y, Pixel colour);
    void vline(int x, int y0, int y1, Pixel colour);
    // One-pixel border of the rectangle.
    void outline(int x0, int y0, int x1, int y1, Pixel colour);
    void fill(int x0, int y0, int x1, int y1, Pixel colour);

    // Adds the picture to the store and returns its image index.
    std::int32_t addTo(IconStore& store) const;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Pixel>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
};
