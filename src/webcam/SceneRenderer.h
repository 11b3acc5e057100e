#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "webcam/SceneData.h"

class GameClock;
struct SDL_Window;

// Keeps the webcam scenes with the last frame rendered from each, and the
// scene files that are known but not loaded yet (deferred scenes). Rendering
// with OpenGL, time-sliced within a per-frame budget, is built on this.
//
// In place so far: the scene list with its per-scene state, the deferred
// registrations and the built-in scenes. Stand-in: init() sets no GL up,
// update() renders nothing (every frame stays opaque black) and findFeed()
// answers no frame yet.
class SceneRenderer {
public:
    // Largest frame width and height of a scene; larger, zero or negative
    // sizes are refused before a frame is allocated.
    static constexpr int kMaxSceneSide = 2048;

    explicit SceneRenderer(GameClock& clock);
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    // Sets up the GL side with the main window; true when it is ready.
    bool init(SDL_Window* window);

    // The per-frame render steps; none yet.
    void update(float dt);

    // Appends a copy of `scene` with an opaque black frame of its size and
    // returns its index; -1 (nothing changed) when a loaded scene has the same
    // name or the size is not between 1 and kMaxSceneSide.
    int addScene(const SceneData& scene);

    // Registers a scene file as a deferred scene named after the file name
    // up to its first '.'; a name already loaded or registered is skipped.
    void registerDeferredScene(const std::string& path);

    // Builds the six built-in scenes and adds them in order.
    void buildBuiltinScenes();

    // The supersampling factor to use for a w x h scene: `factor` halved
    // until w and h times it fit in `maxTargetSide` (at least 1).
    static int cappedSupersample(int width, int height, int factor, int maxTargetSide);

    // The last rendered frame of the named feed (width x height pixels, rows
    // from the top), or null when there is none yet; the stand-in has none.
    static const std::uint32_t* findFeed(const std::string& scene, int& width, int& height);

    GameClock& clock;
    bool initialised = false;

    // One entry per loaded scene in each of these, in step.
    std::vector<SceneData> scenes;
    std::vector<std::vector<std::uint32_t>> frames;   // width x height Pixels, top row first
    std::vector<int> lastAccessFrame;
    std::vector<bool> cachedFlags;
    std::vector<float> refreshTimers;
    std::vector<bool> renderedFlags;
    std::vector<int> requestStamps;

    // (file path, scene name) of scene files known but not loaded.
    std::vector<std::pair<std::string, std::string>> deferredScenes;

    int frameCounter = 0;
};
