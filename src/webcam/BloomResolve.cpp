/*
 * Fullscreen passes turn the HDR color target held by SceneGLResources into bloom and a
 * tone-mapped output, and readBackFrame() then copies that output to memory. brightAndBlur() must
 * run before composite(), which samples bloomTex[0] where the second blur pass leaves its result.
 * The color and bloom textures have fixed sizes (kColorSize, kBloomSize), so each pass scales
 * texture coordinates to the part in use. Without all three programs the bloom passes do nothing
 * and composite() copies the HDR image instead.
 */
#include "webcam/BloomResolve.h"

#include <SDL.h>

#include "core/GLFunctions.h"
#include "webcam/SceneGLResources.h"
#include "webcam/SceneUniforms.h"

using namespace SceneUniforms;

bool BloomResolve::hasPrograms() const
{
    return gl.brightProgram != 0 && gl.blurProgram != 0 && gl.compositeProgram != 0;
}

void BloomResolve::brightAndBlur(const SceneData& scene, int s)
{
    if (!hasPrograms()) return;
    // The fraction of the fixed-size color texture that the supersampled frame covers.
    const float hdrU = static_cast<float>(scene.width * s) / SceneGLResources::kColorSize;
    const float hdrV = static_cast<float>(scene.height * s) / SceneGLResources::kColorSize;
    // Bloom is sized from the frame, not the supersampled image: a 320x240 frame gives 160x120 at
    // any factor.
    const int bw = bloomSide(scene.width);
    const int bh = bloomSide(scene.height);
    const float bloomU = static_cast<float>(bw) / SceneGLResources::kBloomSize;
    const float bloomV = static_cast<float>(bh) / SceneGLResources::kBloomSize;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    // Every bloom target is cleared to transparent black first, so no earlier content stays around
    // the bw x bh area the passes write.
    for (const std::uint32_t fbo : gl.bloomFbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, gl.bloomFbo[0]);
    glViewport(0, 0, bw, bh);
    glUseProgram(gl.brightProgram);
    setVec2(gl.brightProgram, "u_uvScale", hdrU, hdrV);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl.colorTex);
    setFloat(gl.brightProgram, "u_threshold", 1.0f);
    gl.drawFullscreenTriangle(gl.brightProgram);

    glUseProgram(gl.blurProgram);
    setVec2(gl.blurProgram, "u_uvScale", bloomU, bloomV);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.bloomFbo[1]);
    glViewport(0, 0, bw, bh);
    glBindTexture(GL_TEXTURE_2D, gl.bloomTex[0]);
    // One bloom texel across, into bloomTex[1]; the next pass blurs that vertically back into
    // bloomTex[0], the texture composite() reads.
    setVec2(gl.blurProgram, "u_dir", 1.0f / SceneGLResources::kBloomSize, 0.f);
    gl.drawFullscreenTriangle(gl.blurProgram);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.bloomFbo[0]);
    glViewport(0, 0, bw, bh);
    glBindTexture(GL_TEXTURE_2D, gl.bloomTex[1]);
    setVec2(gl.blurProgram, "u_dir", 0.f, 1.0f / SceneGLResources::kBloomSize);
    gl.drawFullscreenTriangle(gl.blurProgram);
    glEnable(GL_DEPTH_TEST);
}

void BloomResolve::composite(const SceneData& scene, int s)
{
    const int w = scene.width * s;
    const int h = scene.height * s;
    if (!hasPrograms()) {
        // No tone mapping without the chain: the output gets the HDR image as it is.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.colorFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.outputFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    const float hdrU = static_cast<float>(w) / SceneGLResources::kColorSize;
    const float hdrV = static_cast<float>(h) / SceneGLResources::kColorSize;
    const float bloomU = static_cast<float>(bloomSide(scene.width)) / SceneGLResources::kBloomSize;
    const float bloomV = static_cast<float>(bloomSide(scene.height)) / SceneGLResources::kBloomSize;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.outputFbo);
    glViewport(0, 0, w, h);
    glUseProgram(gl.compositeProgram);
    setVec2(gl.compositeProgram, "u_uvScale", hdrU, hdrV);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl.colorTex);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gl.bloomTex[0]);
    setFloat(gl.compositeProgram, "u_bloomStrength", scene.bloom_strength);
    setFloat(gl.compositeProgram, "u_exposure", scene.exposure);
    // The bloom area's fraction over the HDR area's fraction, for scaling coordinates from the HDR
    // texture to the bloom texture.
    setVec2(gl.compositeProgram, "u_bloomUvScale", bloomU / hdrU, bloomV / hdrV);
    gl.drawFullscreenTriangle(gl.compositeProgram);

    glEnable(GL_DEPTH_TEST);
    // Unit 0 is made active again so later binds do not replace bloomTex[0] on unit 1.
    glActiveTexture(GL_TEXTURE0);
}

void BloomResolve::convertRows(const std::uint8_t* rgba, int width, int height, std::vector<std::uint32_t>& frame)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    frame.resize(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        // GL rows start at the bottom: output row y comes from GL row h-1-y, so with height 3 row
        // 0 is copied from GL row 2.
        const std::uint8_t* row = rgba + (h - 1 - y) * w * 4;
        std::uint32_t* out = frame.data() + y * w;
        // Bytes R, G, B become 0xAARRGGBB with alpha forced to 255: (0x10, 0x20, 0x30, any) gives
        // 0xff102030.
        for (std::size_t x = 0; x < w; ++x)
            out[x] = 0xff000000u | static_cast<std::uint32_t>(row[x * 4 + 2]) << 16 |
                     static_cast<std::uint32_t>(row[x * 4 + 1]) << 8 | row[x * 4];
    }
}

BloomResolve::ReadTimes BloomResolve::readBackFrame(const SceneData& scene, int s, std::vector<std::uint32_t>& frame)
{
    ReadTimes times;
    const std::uint64_t start = SDL_GetPerformanceCounter();
    const double toMs = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    const int w = scene.width;
    const int h = scene.height;
    std::uint32_t source = gl.outputFbo;
    // A 2:1 linear blit samples each target pixel at the corner shared by four source texels, so
    // it averages a 2x2 block; for a factor of 4, two such steps average every 4x4 block where one
    // 4:1 blit would sample only its middle. Any other factor reads the output target directly.
    if (s == 2) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.outputFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.resolveFbo[0]);
        glBlitFramebuffer(0, 0, 2 * w, 2 * h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        source = gl.resolveFbo[0];
    } else if (s == 4) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.outputFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.resolveFbo[0]);
        glBlitFramebuffer(0, 0, 4 * w, 4 * h, 0, 0, 2 * w, 2 * h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.resolveFbo[0]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.resolveFbo[1]);
        glBlitFramebuffer(0, 0, 2 * w, 2 * h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        source = gl.resolveFbo[1];
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    readBuffer.resize(bytes);
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    // Four bytes per pixel make each row a multiple of 4, so this alignment adds no padding and
    // w*h*4 bytes hold the whole image.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::uint64_t read = SDL_GetPerformanceCounter();
    convertRows(readBuffer.data(), w, h, frame);
    // readMs includes the downsampling blits as well as the read, since start was taken before
    // them.
    times.readMs = static_cast<double>(read - start) * toMs;
    times.convMs = static_cast<double>(SDL_GetPerformanceCounter() - read) * toMs;
    return times;
}
