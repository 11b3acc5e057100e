#pragma once

#include <cstdint>
#include <functional>

#include "core/Pixel.h"
#include "core/Rect.h"

struct SDL_Window;

// The largest centred 4:3 area of a window of the given size, in window
// pixels with a top-left origin; empty for an empty window.
Rect letterboxViewport(int windowWidth, int windowHeight);

// Uniform values of the CRT program for a picture of the given output height:
// small outputs get softer scanlines and more bloom.
struct CrtShaderParams {
    float hardScan;
    float hardPix;
    float bloomAmount;
};
CrtShaderParams crtShaderParams(float outputHeight);

// Shows the 800x600 framebuffer in the window through OpenGL: one texture
// drawn as a quad into the letterboxed area, plainly or through the CRT
// imitation program, with the mouse confined to the picture. All calls come
// from the main thread with the main GL context current.
class CrtDisplay {
public:
    explicit CrtDisplay(bool crtMode = true) : crtEnabled(crtMode) {}

    // Builds both programs, the quad and the texture. False when the plain
    // program does not build; without the CRT program CRT mode stays off.
    bool init();
    // Deletes every GL object made by init; a second call does nothing.
    void destroy();
    // Replaces all 800x600 texels.
    void upload(const Pixel* pixels);
    // Flips CRT mode when the CRT program exists.
    void toggleCrt();
    // Maps a window point to a framebuffer pixel (points outside the picture
    // go to its nearest edge); false while the viewport is empty.
    bool windowToFramebuffer(int windowX, int windowY, int& outX, int& outY) const;
    void setCrtUniforms(std::uint32_t program, float outputWidth, float outputHeight);
    // Letterboxes, draws and swaps. beforeSwap, when given, runs after the
    // picture is drawn and before the buffers are swapped (the drawn picture
    // can then be read back from the back buffer).
    void present(SDL_Window* window, const std::function<void()>& beforeSwap = {});
    void uploadAndPresent(const Pixel* pixels, SDL_Window* window);

    std::uint32_t passthroughProgram = 0;
    std::uint32_t crtProgram = 0;
    std::uint32_t vao = 0;
    std::uint32_t vbo = 0;
    std::uint32_t texture = 0;
    bool crtEnabled = true;
    Rect viewport{};
};
