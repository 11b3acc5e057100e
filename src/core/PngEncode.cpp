#include "core/PngEncode.h"

#include <stb/stb_image_write.h>

namespace {

// stb_image_write's output callback: appends each chunk to the byte vector.
void appendBytes(void* context, void* data, int size)
{
    if (size <= 0) return;
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> encodePngRgba(const std::uint8_t* rgba, int w, int h)
{
    std::vector<std::uint8_t> png;
    if (!rgba || w < 1 || h < 1) return png;
    if (stbi_write_png_to_func(appendBytes, &png, w, h, 4, rgba, w * 4) == 0) png.clear();
    return png;
}

std::vector<std::uint8_t> encodePngPixels(const std::uint32_t* pixels, std::size_t count, int w, int h)
{
    if (!pixels || w < 1 || h < 1) return {};
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<std::uint8_t> rgba(total * 4);
    for (std::size_t i = 0; i < count && i < total; ++i) {
        const std::uint32_t p = pixels[i];
        rgba[i * 4] = static_cast<std::uint8_t>(p);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(p >> 16);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
    return encodePngRgba(rgba.data(), w, h);
}
