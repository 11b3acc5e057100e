#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "webcam/BloomResolve.h"
#include "webcam/DrawBatches.h"
#include "webcam/MainPass.h"
#include "webcam/MirrorPortalPass.h"
#include "webcam/SceneData.h"
#include "webcam/SceneGLResources.h"
#include "webcam/ShadowPass.h"

class SceneRenderer;

// Renders the renderer's scenes a slice at a time. A scene's render is a
// fixed sequence of steps: shadow-map strips (four a map), environment-probe
// faces, the main step (mirrors, portals, the scene, the bloom and the
// composite) and the read-back into the scene's frame. Each frame runs as
// many steps as fit a time budget; a sweep renders the chosen scene and then
// every requested scene after it.
//
// A GL that draws on the CPU gets smaller steps, each small enough for a
// frame there (the split plan, decided once at start): sixteen strips a
// shadow map, the main pass in horizontal bands, the bloom's bright parts and
// blur, the composite in the same bands, each step finished before the next.
// There, before a scene's first render its warm-up runs: one step of each
// kind drawn once (the GL builds its shader variants on first use), so that
// the compiling happens then and not in the middle of a render the player
// waits for. Scenes known at start are warmed up in the first frames.
class RenderScheduler {
public:
    // The steps of one scene render.
    struct StepPlan {
        bool split = false;    // the split plan (bands, separate bloom)
        int lights = 0;        // lights that cast shadows (at most 8)
        int shadowMaps = 0;    // 3 per directional light, 1 per other light
        int strips = 4;        // strips per map
        int shadowSteps = 0;   // strips times maps
        int probes = 0;        // at most 8, 6 faces each
        int bands = 1;         // bands of the main pass and of the composite
        int mainStep = 0;      // the main step, or the main pass's first band
        int bloomStep = 0;     // bright parts and blur (the main step unsplit)
        int compositeStep = 0; // the composite's first band (the main step unsplit)
        int readBackStep = 0;  // the last step
    };
    // Rows of the supersampled target in one band (the last may have fewer).
    static constexpr int kBandRows = 16;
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

    // The plan for a scene rendered at supersampling `ssaa`; the split plan
    // when `split`.
    static StepPlan planSteps(const SceneData& scene, int ssaa, bool split);
    // Rows [first, first + count) of band `band` of `bands` over `height` rows.
    struct Band {
        int first = 0;
        int count = 0;
    };
    static Band bandRows(int band, int bands, int height);
    // The steps a warm-up draws: the first of each kind the plan has.
    static std::vector<int> warmUpSteps(const StepPlan& plan);
    // The plan of `scene` as this scheduler renders it.
    StepPlan planFor(const SceneData& scene) const;
    static MapOwner mapOwner(const SceneData& scene, int map);
    // The step count for a measured time of `ms` over `steps` steps; the
    // current count when the measurement says nothing (0.01 ms or less).
    static int adaptedStepCount(int current, float budgetMs, double ms, int steps);

    // Makes the GL objects (main window's context current).
    bool init(SDL_Window* window) { return gl.init(window); }
    void shutdown() { gl.shutdown(); }

    void update(float dt);
    void renderStep();
    // Draws every warm-up step of scene `index` at once.
    void warmUpScene(int index);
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

    // Smaller steps, each finished, and warm-ups: set at start on a GL that
    // draws on the CPU.
    bool splitSteps = false;
    int currentScene = -1;
    int currentStep = 0;
    // The scene being warmed up (-1 for none) and its next warm-up step.
    int warmScene = -1;
    std::size_t warmStep = 0;
    bool scenePrepared = false;
    int stepsPerFrame = 16;
    float stepBudgetMs = 2.0f;
    int queryIndex = 0;
    bool queryIssued = false;
    int lastStepCount = 0;
    double lastStepsCpuMs = 0.0;

private:
    bool requested(int index) const;
    // Scene `index`'s frame is too old for a feed on screen.
    bool frameStale(int index) const;
    // The renderer's supersampling for `scene`, lowered to what fits the
    // colour target.
    int supersample(const SceneData& scene) const;
    // Draws step k of the plan of scene `index` (not the read-back).
    void drawStep(int index, const StepPlan& plan, int k, int ssaa);
    // Draws the mirrors, the portals and the main pass (within the scissor
    // of a band when one is set).
    void drawScenePasses(SceneData& scene, int ssaa);
    // Draws the main step of the plan that is not split.
    void drawMainStep(SceneData& scene, int ssaa);
    // One warm-up step of the first scene that has not had its warm-up;
    // false when every scene has.
    bool warmUpStep();
    void chooseScene(float dt);
    void adaptStepCount();
    void prepareScene(SceneData& scene);
    void completeScene();
    void readBack(int index, double startMs);

    SceneRenderer& renderer;
};
