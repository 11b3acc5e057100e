#pragma once

#include <array>
#include <cstdint>

#include "webcam/BloomResolve.h"
#include "webcam/DrawBatches.h"
#include "webcam/MainPass.h"
#include "webcam/MirrorPortalPass.h"
#include "webcam/SceneData.h"
#include "webcam/SceneGLResources.h"
#include "webcam/ShadowPass.h"

class SceneRenderer;

// Renders the renderer's scenes a slice at a time. A scene's render is a
// fixed sequence of steps: shadow-map strips, environment-probe faces, the
// main step (mirrors, portals, main pass, bloom) and the read-back into the
// scene's frame. Each frame runs as many steps as fit a time budget; a sweep
// renders the chosen scene and then every requested scene after it.
class RenderScheduler {
public:
    // The steps of one scene render.
    struct StepPlan {
        int lights = 0;        // lights that cast shadows (at most 8)
        int shadowMaps = 0;    // 3 per directional light, 1 per other light
        int shadowSteps = 0;   // 4 strips per map
        int probes = 0;        // at most 8, 6 faces each
        int mainStep = 0;      // N; the read-back is N + 1
    };
    // Light and cascade (-1 for lights with one map) that own shadow map m.
    struct MapOwner {
        int light = -1;
        int cascade = -1;
    };
    // GL state a step changes and gives back.
    struct SavedGLState {
        std::int32_t framebuffer = 0;
        std::array<std::int32_t, 4> viewport{};
        bool depthTest = false;
        bool cullFace = false;
        bool blend = false;
        bool stencilTest = false;
        bool scissorTest = false;
        std::int32_t program = 0;
    };

    explicit RenderScheduler(SceneRenderer& renderer);

    static StepPlan planSteps(const SceneData& scene);
    static MapOwner mapOwner(const SceneData& scene, int map);
    // The step count for a measured time of `ms` over `steps` steps; the
    // current count when the measurement says nothing (0.01 ms or less).
    static int adaptedStepCount(int current, float budgetMs, double ms, int steps);

    // Makes the GL objects (main window's context current).
    bool init(SDL_Window* window) { return gl.init(window); }
    void shutdown() { gl.shutdown(); }

    void update(float dt);
    void renderStep();
    // Renders every step of scene `index` at once (a sweep in progress is
    // abandoned); used where a whole frame is wanted now.
    void renderSceneNow(int index);

    // Scene `index` left the list: the current scene stays the same one, and
    // a sweep at that very scene starts over.
    void sceneErased(int index);

    SavedGLState saveGLState() const;
    void restoreGLState(const SavedGLState& state) const;

    SceneGLResources gl;
    DrawBatches batches;
    ShadowPass shadows;
    MainPass mainPass{gl, batches, shadows};
    MirrorPortalPass mirrorPortalPass{gl, batches, mainPass};
    BloomResolve bloom{gl};

    int currentScene = -1;
    int currentStep = 0;
    bool scenePrepared = false;
    int stepsPerFrame = 16;
    float stepBudgetMs = 2.0f;
    int queryIndex = 0;
    bool queryIssued = false;
    int lastStepCount = 0;
    double lastStepsCpuMs = 0.0;

private:
    bool requested(int index) const;
    void chooseScene(float dt);
    void adaptStepCount();
    void prepareScene(SceneData& scene);
    void completeScene();
    void readBack(int index, double startMs);

    SceneRenderer& renderer;
};
