#pragma once

#include <cstdint>
#include <vector>

#include "core/Pixel.h"

struct RgbaImage;

// Renders a decoded picture into the desktop's 800x600 backdrop. The
// picture's alpha is dropped: transparent parts show their colour channels.
class Wallpaper {
public:
    static constexpr int Width = 800;
    static constexpr int Height = 600;

    enum Mode : std::int32_t { Centre = 0, Tile = 1, Stretch = 2, Fit = 3, Fill = 4 };

    // 800 x 600 pixels of `colour` with the picture drawn over them by the
    // mode; any mode other than Centre, Tile, Fit and Fill stretches.
    static std::vector<Pixel> render(const RgbaImage& image, std::int32_t mode, Pixel colour);

    // The picture's colour at a fractional position, blended from the four
    // pixels around it. Positions outside the picture are clamped to its
    // edge. The picture must not be empty.
    static Pixel sampleBilinear(const RgbaImage& image, float sx, float sy);
};
