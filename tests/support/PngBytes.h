#pragma once

// A PNG file's bytes, made in memory, for tests that put pictures into the
// file tree or on disk.

#include <cstdint>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

namespace testpng {

// A w x h picture of one colour (a Pixel value, bytes R, G, B, A).
inline std::string solid(int w, int h, std::uint32_t colour)
{
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

} // namespace testpng
