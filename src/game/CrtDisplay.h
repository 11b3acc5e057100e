#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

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
// imitation (two passes: the picture's rows filtered horizontally into three
// targets as wide as the picture is shown, then those rows weighed vertically
// into the window), with the mouse confined to the picture. All calls come
// from the main thread with the main GL context current.
class CrtDisplay {
public:
    explicit CrtDisplay(bool crtMode = true) : crtEnabled(crtMode) {}

    // Builds the programs, the quad and the texture. False when the plain
    // program does not build; without the CRT programs CRT mode stays off.
    bool init();
    // Deletes every GL object made by init; a second call does nothing.
    void destroy();
    // Replaces all 800x600 texels; the next present draws them. The picture
    // the texture already holds is not uploaded again (a repaint that drew the
    // same pixels, a caret between blinks), so the next present may draw nothing.
    void upload(const Pixel* pixels);
    // The window lost its picture (exposed, resized, shown again): the next
    // present draws even though nothing was uploaded.
    void invalidatePicture() { pictureShown = false; }
    // Flips CRT mode when the CRT program exists.
    void toggleCrt();
    // Maps a window point to a framebuffer pixel (points outside the picture
    // go to its nearest edge); false while the viewport is empty.
    bool windowToFramebuffer(int windowX, int windowY, int& outX, int& outY) const;
    // Letterboxes, draws and swaps; true when it did. When nothing was
    // uploaded since the last present, and the viewport and the mode are the
    // same, the window still shows that picture: nothing is drawn and the
    // buffers are not swapped. beforeSwap, when given, makes it draw anyway;
    // it runs after the picture is drawn and before the buffers are swapped
    // (the drawn picture can then be read back from the back buffer).
    bool present(SDL_Window* window, const std::function<void()>& beforeSwap = {});
    void uploadAndPresent(const Pixel* pixels, SDL_Window* window);

    std::uint32_t passthroughProgram = 0;
    std::uint32_t crtRowsProgram = 0;   // first CRT pass
    std::uint32_t crtProgram = 0;       // second CRT pass
    std::uint32_t vao = 0;
    std::uint32_t vbo = 0;
    std::uint32_t texture = 0;
    bool crtEnabled = true;
    // The texture is sRGB, decoded for the CRT passes only.
    bool srgbTexture = false;
    Rect viewport{};
    // The first pass's targets, rowsWidth x 600 (made for the viewport's width).
    std::array<std::uint32_t, 3> rowsTextures{};
    std::uint32_t rowsFbo = 0;
    int rowsWidth = 0;
    // The window shows the texture as it is now, in the viewport above and
    // through the CRT passes when shownCrt is set.
    bool pictureShown = false;
    bool shownCrt = false;
    // The picture the texture holds; empty until the first upload and after destroy.
    std::vector<Pixel> uploaded;

private:
    // Draws the first CRT pass, making its targets when the width changed;
    // false (CRT mode off) when they cannot be made.
    bool drawCrtRows();
};
