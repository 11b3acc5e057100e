#pragma once

#include <cstdint>
#include <string>

class GameClock;

// Renders the webcam scenes with OpenGL into pixel frames, time-sliced within
// a per-frame budget.
//
// Minimal stand-in: it touches no GL and renders nothing; it exists so that
// start-up builds it, the frame updates it and shutdown destroys it at the
// right moment (while the main GL context still exists).
class SceneRenderer {
public:
    explicit SceneRenderer(GameClock& clock);
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    // The per-frame render steps; none yet.
    void update(float dt);

    // The last rendered frame of the named feed (width x height pixels, rows
    // from the top), or null when there is none yet; the stand-in has none.
    static const std::uint32_t* findFeed(const std::string& scene, int& width, int& height);

    GameClock& clock;
    bool glReady = false;   // set once the GL side is set up
};
