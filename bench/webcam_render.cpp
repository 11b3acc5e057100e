// Webcam rendering on the GL at hand (llvmpipe under SDL_VIDEODRIVER=offscreen):
// milliseconds per finished frame of each built-in scene (and the two scene
// files when present) at 480x360 with supersampling 1 and 2, and the frame
// time of a game-loop frame (render steps within the budget, upload and
// present of the desktop picture) with three feeds in view, next to the
// plain-quad and CRT-presenter frames of the same run; and the presenter's own
// cost at 1280x960 and 1440x1080, for a changed picture and a still one.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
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
    s.renderer->scheduler->warmUpScene(index);   // shader variants compiled outside the timing
    s.renderer->scheduler->renderSceneNow(index);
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

double msSince(std::uint64_t start)
{
    return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

struct FrameTimes {
    std::vector<double> ms;
    double mean() const
    {
        double sum = 0;
        for (double f : ms) sum += f;
        return ms.empty() ? 0.0 : sum / static_cast<double>(ms.size());
    }
    // Sorts in place.
    double percentile(double p)
    {
        if (ms.empty()) return 0.0;
        std::sort(ms.begin(), ms.end());
        return ms[static_cast<std::size_t>(p * static_cast<double>(ms.size() - 1))];
    }
};

// The desktop picture changed in its last pixel: the presenter compares all
// of it with the picture it holds, uploads it and draws it again, as in a
// frame whose picture changed. The same picture again is not drawn at all.
void changePicture(Framebuffer& fb)
{
    fb.pixels()[std::size_t(Framebuffer::Width) * Framebuffer::Height - 1] ^= 0x00ffffffu;
}

// Presenting the desktop picture once (upload, draw, swap, glFinish) into a
// window of 1280x960 or 1440x1080 (first argument: the height), as a plain
// textured quad (second argument 0) or through the CRT program (1); the
// picture changes before every present (third argument 1, "plain"/"crt") or
// stays as it was ("still": the presenter's check that skips it).
void BM_Present(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.context) {
        state.SkipWithError("no GL");
        return;
    }
    const int h = static_cast<int>(state.range(0));
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, h * 4 / 3, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || SDL_GL_MakeCurrent(window, s.context) != 0) {
        if (window) SDL_DestroyWindow(window);
        SDL_GL_MakeCurrent(s.window, s.context);
        state.SkipWithError("no window of that size");
        return;
    }
    CrtDisplay crt(state.range(1) != 0);
    crt.init();
    Framebuffer fb;
    fb.clear(0xff804020u);
    crt.uploadAndPresent(fb.pixels(), window);   // programs built and run once outside the timing
    glFinish();
    const bool changing = state.range(2) != 0;
    FrameTimes times;
    for (auto _ : state) {
        if (changing) changePicture(fb);
        const std::uint64_t start = SDL_GetPerformanceCounter();
        crt.uploadAndPresent(fb.pixels(), window);
        glFinish();
        times.ms.push_back(msSince(start));
    }
    crt.destroy();
    SDL_GL_MakeCurrent(s.window, s.context);
    SDL_DestroyWindow(window);
    state.SetLabel(std::string(state.range(1) != 0 ? "crt" : "plain") + (changing ? "" : " still"));
    state.counters["mean_ms"] = times.mean();
    state.counters["median_ms"] = times.percentile(0.5);
}
BENCHMARK(BM_Present)->ArgsProduct({{960, 1080}, {0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(100);

// Game-loop frames at 60 Hz of simulated time, three kinds taken in turn so
// that the machine's load falls on all of them alike: the desktop picture
// uploaded and presented as a plain quad ("plain"), the same through the CRT
// program ("crt", the presenter alone), and a frame with the first three
// scenes in view, requested every frame and refreshing each second ("feeds":
// render steps within the per-frame budget, then the CRT presenter). Each
// frame presents a changed picture (the presenter skips one it already
// shows) and ends with glFinish so that its GL work is inside its time.
// Reports the mean and 99th percentile of each kind, the longest feeds frame
// and the ratios; the argument is the supersampling factor.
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
    // Warm up: every scene's warm-up drawn and every scene rendered once.
    for (std::size_t i = 0; i < r.scenes.size(); ++i) {
        r.scheduler->warmUpScene(static_cast<int>(i));
        r.scheduler->renderSceneNow(static_cast<int>(i));
    }
    std::fill(r.renderedFlags.begin(), r.renderedFlags.end(), true);
    crt.uploadAndPresent(fb.pixels(), s.window);
    crt.crtEnabled = false;
    crt.uploadAndPresent(fb.pixels(), s.window);
    glFinish();

    FrameTimes plain, presenter, feeds;
    for (auto _ : state) {
        changePicture(fb);
        std::uint64_t start = SDL_GetPerformanceCounter();
        crt.crtEnabled = false;
        crt.uploadAndPresent(fb.pixels(), s.window);
        glFinish();
        plain.ms.push_back(msSince(start));

        changePicture(fb);
        start = SDL_GetPerformanceCounter();
        crt.crtEnabled = true;
        crt.uploadAndPresent(fb.pixels(), s.window);
        glFinish();
        presenter.ms.push_back(msSince(start));

        changePicture(fb);
        start = SDL_GetPerformanceCounter();
        for (int i = 0; i < 3; ++i) r.requestStamps[static_cast<std::size_t>(i)] = r.frameCounter + 1;
        r.update(1.0f / 60.0f);
        crt.uploadAndPresent(fb.pixels(), s.window);
        glFinish();
        feeds.ms.push_back(msSince(start));
    }
    crt.destroy();
    const double plainMean = plain.mean(), crtMean = presenter.mean(), feedsMean = feeds.mean();
    const double plainP99 = plain.percentile(0.99), crtP99 = presenter.percentile(0.99);
    const double feedsP99 = feeds.percentile(0.99);
    state.counters["plain_ms"] = plainMean;
    state.counters["crt_ms"] = crtMean;
    state.counters["feeds_ms"] = feedsMean;
    state.counters["plain_p99"] = plainP99;
    state.counters["crt_p99"] = crtP99;
    state.counters["feeds_p99"] = feedsP99;
    state.counters["feeds_max"] = feeds.ms.back();
    state.counters["crt/plain"] = plainMean > 0 ? crtMean / plainMean : 0.0;
    state.counters["feeds_p99/crt_p99"] = crtP99 > 0 ? feedsP99 / crtP99 : 0.0;
    state.counters["steps_per_frame"] = r.scheduler->stepsPerFrame;
}
BENCHMARK(BM_GameLoopThreeFeeds)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
