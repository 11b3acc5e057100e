#pragma once

#include <array>
#include <cstdint>
#include <string>

struct SDL_Window;
typedef void* SDL_GLContext;

// The one set of GL objects that every webcam scene is drawn with: seven
// programs, render targets made once at their largest size, the scene and
// fullscreen vertex arrays, two timer queries, and a GL context shared with
// the main one on a hidden window for the background scene loader.
//
// Texture units of the scene program: shadow map k on unit k (0..7), the
// cube shadow map of light i on 8 + i, probe j's environment map on 16 + j,
// and the base, light-map, metallic/roughness and emission textures on
// 24..27. Every sampler uniform is set to its unit right after linking, so no
// two samplers of different types ever share a unit.
class SceneGLResources {
public:
    static constexpr int kShadowMaps = 8;
    static constexpr int kShadowMapSize = 2048;
    static constexpr int kCubeShadowSize = 512;
    static constexpr int kProbes = 8;
    static constexpr int kEnvFaceSize = 256;
    static constexpr int kColorSize = 2048;
    static constexpr int kBloomSize = 1024;
    static constexpr int kUnitShadowCube = 8;
    static constexpr int kUnitEnvMap = 16;
    static constexpr int kUnitTexture0 = 24;
    static constexpr int kUnitTexture1 = 25;
    static constexpr int kUnitTexturePBR = 26;
    static constexpr int kUnitTextureEmissive = 27;
    static constexpr int kUnitsNeeded = 28;

    SceneGLResources() = default;
    SceneGLResources(const SceneGLResources&) = delete;
    SceneGLResources& operator=(const SceneGLResources&) = delete;

    // Makes every object with the main window's context current; with a null
    // window no background context is made. False when a required program or
    // target could not be made (what was made so far is kept).
    bool init(SDL_Window* mainWindow);
    // Deletes the loader context and window, and, when init succeeded, the GL
    // objects (the probe objects excepted, which live to the end of the
    // process). A second call does nothing.
    void shutdown();

    // Timer queries (GL_TIME_ELAPSED) are core from GL 3.3 and come with the
    // ARB or EXT timer-query extension before that. Without them the render
    // steps are measured on the CPU alone and timerQueries stay 0.
    static bool timerQueriesAvailable(int major, int minor, bool timerQueryExtension);

    // Draws the fullscreen triangle with `program` (in use already), its
    // "a_position" fed from the fullscreen buffer.
    void drawFullscreenTriangle(std::uint32_t program) const;

    std::array<std::uint32_t, kShadowMaps> shadowTex{};
    std::array<std::uint32_t, kShadowMaps> shadowFbo{};
    std::array<std::uint32_t, kShadowMaps> cubeShadowTex{};
    std::array<std::uint32_t, kShadowMaps> cubeShadowFbo{};
    std::array<std::uint32_t, kProbes> envCubeTex{};
    std::uint32_t envDepthRbo = 0;
    std::uint32_t envFbo = 0;
    std::uint32_t colorTex = 0;
    std::uint32_t colorDepthStencilRbo = 0;
    std::uint32_t colorFbo = 0;
    std::array<std::uint32_t, 2> resolveTex{};
    std::array<std::uint32_t, 2> resolveFbo{};
    std::array<std::uint32_t, 2> bloomTex{};
    std::array<std::uint32_t, 2> bloomFbo{};
    std::uint32_t outputTex = 0;
    std::uint32_t outputFbo = 0;
    std::uint32_t sceneVao = 0;
    std::uint32_t sceneVbo = 0;
    std::uint32_t fullscreenVao = 0;
    std::uint32_t fullscreenVbo = 0;
    std::array<std::uint32_t, 2> timerQueries{};

    std::uint32_t shadowProgram = 0;
    std::uint32_t sceneProgram = 0;
    std::uint32_t cubeShadowProgram = 0;
    std::uint32_t skyboxProgram = 0;
    std::uint32_t brightProgram = 0;
    std::uint32_t blurProgram = 0;
    std::uint32_t compositeProgram = 0;

    SDL_Window* loaderWindow = nullptr;
    SDL_GLContext loaderContext = nullptr;
    bool sharedContextReady = false;
    bool initialised = false;
    int textureUnits = 0;
    // The GL draws on the CPU (llvmpipe and the like).
    bool softwareRasterizer = false;

private:
    void makeBackgroundContext(SDL_Window* mainWindow);
    void bindSamplerUnits();
    void deleteObjects();
};
