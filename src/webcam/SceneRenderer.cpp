#include "webcam/SceneRenderer.h"

#include <cstdio>

#include "webcam/BuiltinScenes.h"

SceneRenderer::SceneRenderer(GameClock& clock_) : clock(clock_)
{
}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::init(SDL_Window*)
{
    initialised = true;
    return true;
}

void SceneRenderer::update(float)
{
}

int SceneRenderer::addScene(const SceneData& scene)
{
    for (const SceneData& s : scenes)
        if (s.name == scene.name) return -1;
    if (scene.width < 1 || scene.height < 1 || scene.width > kMaxSceneSide || scene.height > kMaxSceneSide) {
        std::fprintf(stderr, "SceneRenderer: scene '%s' refused: frame size %dx%d is outside 1..%d\n",
                     scene.name.c_str(), scene.width, scene.height, kMaxSceneSide);
        return -1;
    }
    scenes.push_back(scene);
    frames.emplace_back(std::size_t(scene.width) * std::size_t(scene.height), 0xff000000u);
    requestStamps.push_back(-100);
    renderedFlags.push_back(false);
    refreshTimers.push_back(0.f);
    lastAccessFrame.push_back(-100);
    cachedFlags.push_back(false);
    return static_cast<int>(scenes.size()) - 1;
}

void SceneRenderer::registerDeferredScene(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string name = file.substr(0, file.find('.'));
    for (const SceneData& s : scenes)
        if (s.name == name) return;
    for (const auto& entry : deferredScenes)
        if (entry.second == name) return;
    deferredScenes.emplace_back(path, name);
    std::fprintf(stderr, "[webcam] Registered deferred scene: %s (from %s)\n", name.c_str(), path.c_str());
}

void SceneRenderer::buildBuiltinScenes()
{
    for (const SceneData& scene : BuiltinScenes::all()) addScene(scene);
}

int SceneRenderer::cappedSupersample(int width, int height, int factor, int maxTargetSide)
{
    int f = factor < 1 ? 1 : factor;
    while (f > 1 && (std::int64_t(width) * f > maxTargetSide || std::int64_t(height) * f > maxTargetSide)) f /= 2;
    return f;
}

const std::uint32_t* SceneRenderer::findFeed(const std::string&, int& width, int& height)
{
    width = 0;
    height = 0;
    return nullptr;
}
