#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture encoded as a PNG file in memory; empty when it cannot be.
// `rgba`: w * h pixels of four bytes, red first.
std::vector<std::uint8_t> encodePngRgba(const std::uint8_t* rgba, int w, int h);
// `pixels`: `count` framebuffer pixels (red in the low byte, alpha in the
// high one) of a w x h picture; pixels past `count` are transparent black.
std::vector<std::uint8_t> encodePngPixels(const std::uint32_t* pixels, std::size_t count, int w, int h);
