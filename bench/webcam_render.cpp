// Webcam rendering on the GL at hand (llvmpipe under SDL_VIDEODRIVER=offscreen):
// milliseconds per finished frame of each built-in scene (and the two scene
// files when present) at 480x360 with supersampling 1 and 2, and the frame
// time of a game-loop frame (render steps within the budget, upload and
// present of the desktop picture) with three feeds in view.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/CrtDisplay.h"
#include "core/Framebuffer.h"
#include "core/GLFunctions.h"
#include "state/GameClock.h"
#include "webcam/RenderScheduler.h"
#include "webcam/SceneLoader.h"
#include "webcam/SceneRenderer.h"
#include "webcam/WebcamScenes.h"

namespace {

// One hidden window with a GL 3.2 core context and a renderer holding every
// scene, made once for all benchmarks.
struct Stage {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GameClock clock;
    std::unique_ptr<SceneRenderer> renderer;

    Stage()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_Init(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        window = SDL_CreateWindow("bench", 0, 0, 1280, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) return;
        loadGLFunctions();
        renderer = std::make_unique<SceneRenderer>(clock);
        setupWebcamScenes(*renderer, nullptr);
        SceneLoader loader;
        for (const char* path : {"assets/webcam/portal_test.wcscene", "assets/webcam/earth.wcscene"}) {
            SceneData scene;
            if (!loader.load(path, scene)) continue;
            loader.loadTextures(scene);
            loader.loadSkybox(scene);
            renderer->addScene(scene);
        }
    }
};

Stage& stage()
{
    static Stage s;
    return s;
}

void BM_SceneFrame(benchmark::State& state)
{
    Stage& s = stage();
    const int index = static_cast<int>(state.range(0));
    if (!s.renderer || !s.renderer->initialised || index >= static_cast<int>(s.renderer->scenes.size())) {
        state.SkipWithError("no GL or no such scene");
        return;
    }
    s.renderer->ssaaFactor = static_cast<int>(state.range(1));
    state.SetLabel(s.renderer->scenes[static_cast<std::size_t>(index)].name);
    s.renderer->scheduler->renderSceneNow(index);   // shader variants compiled outside the timing
    glFinish();
    for (auto _ : state) {
        s.renderer->scheduler->renderSceneNow(index);
        glFinish();
    }
}
BENCHMARK(BM_SceneFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Game-loop frames at 60 Hz of simulated time with the first three scenes
// requested every frame (refreshing each second): render steps (with the
// per-frame budget), the desktop picture uploaded and presented through the
// CRT shader, and glFinish so that the GL work of the frame is inside its
// time. Reports the mean, the 99th percentile and the longest frame. The
// second argument 0 runs the same frames without any feed in view (the
// presenter's own cost).
void BM_GameLoopThreeFeeds(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.renderer || !s.renderer->initialised) {
        state.SkipWithError("no GL");
        return;
    }
    SceneRenderer& r = *s.renderer;
    r.ssaaFactor = static_cast<int>(state.range(0));
    for (int i = 0; i < 3; ++i) r.scenes[static_cast<std::size_t>(i)].refresh_interval = 1.0f;
    CrtDisplay crt(true);
    crt.init();
    Framebuffer fb;
    fb.clear(0xff804020u);
    // Warm up: every scene rendered once, shader variants compiled.
    for (std::size_t i = 0; i < r.scenes.size(); ++i) r.scheduler->renderSceneNow(static_cast<int>(i));
    std::fill(r.renderedFlags.begin(), r.renderedFlags.end(), true);
    glFinish();

    std::vector<double> frames;
    for (auto _ : state) {
        const std::uint64_t start = SDL_GetPerformanceCounter();
        if (state.range(1) > 0)
            for (int i = 0; i < 3; ++i) r.requestStamps[static_cast<std::size_t>(i)] = r.frameCounter + 1;
        r.update(1.0f / 60.0f);
        crt.uploadAndPresent(fb.pixels(), s.window);
        glFinish();
        frames.push_back(static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                         static_cast<double>(SDL_GetPerformanceFrequency()));
    }
    crt.destroy();
    std::sort(frames.begin(), frames.end());
    double sum = 0;
    for (double f : frames) sum += f;
    state.counters["mean_ms"] = sum / static_cast<double>(frames.size());
    state.counters["p99_ms"] = frames[static_cast<std::size_t>(0.99 * static_cast<double>(frames.size() - 1))];
    state.counters["max_ms"] = frames.back();
    state.counters["steps_per_frame"] = r.scheduler->stepsPerFrame;
}
BENCHMARK(BM_GameLoopThreeFeeds)
    ->Args({1, 0})
    ->Args({1, 3})
    ->Args({2, 3})
    ->Args({4, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
