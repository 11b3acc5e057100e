#include "shell/ScreenPicture.h"

#include <cstdio>

#include <stb/stb_image.h>

#include "core/Framebuffer.h"

bool ScreenPicture::load(const char* path)
{
    pixels.clear();
    width = height = 0;
    int w = 0, h = 0, channels = 0;
    if (!path || !stbi_info(path, &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        std::fprintf(stderr, "[screen] Picture too large: %s\n", path);
        return false;
    }
    unsigned char* data = stbi_load(path, &w, &h, &channels, 4);
    if (!data) return false;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * 4;
        pixels[i] = 0xff000000u | static_cast<Pixel>(p[2]) << 16 | static_cast<Pixel>(p[1]) << 8 | p[0];
    }
    stbi_image_free(data);
    width = w;
    height = h;
    return true;
}

void ScreenPicture::blitTo(Framebuffer& fb, int x, int y) const
{
    if (loaded()) fb.blit(pixels.data(), width, height, x, y);
}
