#pragma once

#include <cstdint>
#include <vector>

#include "core/Pixel.h"

class Framebuffer;

// A splash or title picture of the full-screen screens: decoded to four
// channels with the alpha forced opaque, so it is copied without blending.
struct ScreenPicture {
    std::vector<Pixel> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // False (and empty) when the file is missing, not a picture or larger
    // than 4096 pixels a side; the size is checked before decoding.
    bool load(const char* path);
    bool loaded() const { return !pixels.empty(); }
    // Copies the picture with its top-left corner at (x, y), if loaded.
    void blitTo(Framebuffer& fb, int x, int y) const;
};
