#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "webcam/FrameCache.h"
#include "webcam/SceneData.h"
#include "webcam/SceneLoader.h"

class GameClock;
class RenderScheduler;
struct SDL_Window;

// Keeps the webcam scenes with the last frame rendered from each, and the
// scene files that are known but not loaded yet (deferred scenes). Scenes are
// rendered with OpenGL by the RenderScheduler, a slice at a time within a
// per-frame budget; consumers take a scene's last frame by name (findFeed).
//
// The first request for a deferred scene starts one loader thread that reads
// the file, and uploads its textures too on the GL context shared with the
// main one; the main thread takes the finished scene over at the start of a
// later frame (loading the textures itself, one a frame, without a shared
// context). A file scene nobody asked for during 1800 frames, watched by no
// consumer, gives its GL textures back and becomes deferred again. The loader
// thread is joined before the GL contexts go and before `instance` is cleared.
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
    // Releases the GL side (the context must still be current).
    void shutdown();

    // Once per frame from the game loop: runs render steps within the budget.
    void update(float dt);

    // Frames without a request after which an unwatched, rendered file scene
    // is evicted.
    static constexpr int kEvictAfterFrames = 1800;

    // The main thread's hand-over of a scene the loader finished, one piece
    // of work per call: a texture or the skybox still to load (each tried
    // once), else the scene joins the loaded ones. Called first thing in
    // every update.
    void takePendingScene();
    // Evicts every file scene that is rendered, not watched and unrequested
    // for kEvictAfterFrames frames: its GL names are freed and it becomes a
    // deferred scene again.
    void evictStaleScenes();
    // Waits for a loader thread that is still running.
    void joinLoader();

    // Appends a copy of `scene` with an opaque black frame of its size and
    // returns its index; -1 (nothing changed) when a loaded scene has the same
    // name or the size is not between 1 and kMaxSceneSide.
    int addScene(const SceneData& scene);
    // The scene's frame size is between 1 and kMaxSceneSide; otherwise one
    // "refused" line. A scene file is checked before its textures load.
    static bool frameSizeAccepted(const SceneData& scene);

    // Registers a scene file as a deferred scene named after the file name
    // up to its first '.'; a name already loaded or registered is skipped.
    void registerDeferredScene(const std::string& path);

    // Builds the six built-in scenes and adds them in order.
    void buildBuiltinScenes();

    // The supersampling factor to use for a w x h scene: `factor` halved
    // until w and h times it fit in `maxTargetSide` (at least 1).
    static int cappedSupersample(int width, int height, int factor, int maxTargetSide);

    // The last frame of the named loaded scene (width x height pixels, rows
    // from the top), read back from the frame cache when it was released;
    // null when there is none. Sets width and height for a loaded scene even
    // when the result is null. The pixels stay valid until the renderer next
    // runs.
    static const std::uint32_t* findFeed(const std::string& scene, int& width, int& height);

    // Marks the named loaded scene requested in this frame; never starts a
    // load. Does nothing without a renderer or such a scene.
    static void markFeedRequested(const std::string& name);
    // Feeds some consumer shows: a watched scene is never evicted. Works
    // without a renderer.
    static void watchFeed(const std::string& name);
    static void unwatchFeed(const std::string& name);
    static inline std::set<std::string> watchedFeeds;
    // True while the feed may still come: the pending scene has that name, a
    // load is running (for every name), or a deferred entry has that name
    // whose file has not failed to load. False without a renderer.
    static bool isFeedLoading(const std::string& name);
    // True when the named loaded scene has a frame rendered since it was
    // loaded or last made to render again. False without a renderer.
    static bool isFeedRendered(const std::string& name);

    // Every scene renders again; released frames are no longer read back.
    void invalidateAllScenes();

    // Frame cache: writes scene n's frame to its file (once per release).
    void writeCachedFrame(int n);
    // Reads scene n's file back into its frame; false when its cached flag is
    // clear or the file is missing, short or of another size.
    bool loadCachedFrame(int n);
    // Frees the frames of rendered scenes nobody fetched for 300 frames,
    // writing each to the cache first unless it is there already; a frame
    // that could not be written stays in memory.
    void releaseStaleFrames();

    // Script controls. Each works on the first loaded scene of that name and
    // returns false (changing nothing) without a renderer or such a scene;
    // every change renders all scenes again.
    static void setSSAA(int factor);   // 1, 2 or 4; anything else is 1
    static int getSSAA();              // 1 without a renderer
    static void setProfile(bool on);
    static bool hideGroup(const std::string& scene, const std::string& group);
    static bool showGroup(const std::string& scene, const std::string& group);
    static bool setCamera(const std::string& scene, const std::string& camera);
    static bool resetGroup(const std::string& scene, const std::string& group);
    static bool setGroupTransform(const std::string& scene, const std::string& group, const Matrix4& matrix);
    // A right-handed rotation by `degrees` about the axis through the origin
    // (normalised unless it is zero); replaces the group's matrix.
    static bool rotateGroup(const std::string& scene, const std::string& group, float x, float y, float z,
                            float degrees);
    // A translation; replaces the group's matrix.
    static bool translateGroup(const std::string& scene, const std::string& group, float dx, float dy, float dz);
    // The rotation matrix rotateGroup stores.
    static Matrix4 rotationMatrix(float x, float y, float z, float degrees);

    // The one renderer, or null; set by the constructor.
    static inline SceneRenderer* instance = nullptr;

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
    // The scene's warm-up has been drawn (its shader variants are built).
    std::vector<bool> warmedFlags;
    // sceneTime when the scene's frame was last rendered.
    std::vector<double> frameTimes;
    // The scene was asked for again after frames without a request (a page
    // shows its feed again); cleared by its next rendered frame.
    std::vector<bool> shownAgain;
    // Seconds of game time the renderer has been updated with.
    double sceneTime = 0.0;

    // (file path, scene name) of scene files known but not loaded.
    std::vector<std::pair<std::string, std::string>> deferredScenes;
    // Scene files whose load failed, with their fileStamp at the time: not
    // loaded again until the stamp changes (or the game starts again).
    std::map<std::string, std::string> failedScenes;

    // Shared with the loader thread: it stores the pending scene while the
    // busy flag is set and clears the flag last (release); the main thread
    // reads the flag (acquire) before it touches the pending scene.
    std::unique_ptr<SceneData> pendingScene;
    std::atomic<bool> loaderBusy{false};
    // Set by the loader thread when its file did not load; the main thread
    // marks the file failed (noteFailedLoad).
    bool loadFailed = false;
    // Set with the pending scene: the loader thread tried its textures and
    // skybox (it had a shared context), so the hand-over tries none again.
    bool pendingTexturesTried = false;
    // Main thread's progress through the pending scene's textures, and the
    // index whose texture each one shares (SceneLoader::textureOwners).
    std::size_t pendingNextTexture = 0;
    std::vector<std::size_t> pendingTextureOwners;
    bool pendingSkyboxTried = false;

    // Reads scene files and their textures (a copy goes to the loader thread).
    SceneLoader sceneLoader;

    int frameCounter = 0;
    // Scene i was asked for in this frame or one of the two before it.
    bool askedFor(std::size_t i) const;

    int ssaaFactor = 4;      // supersampling: 1, 2 or 4
    bool profiling = false;  // per-step timing lines on stderr

    // Frames released for lack of viewers; its files go at destruction.
    FrameCache frameCache{FrameCache::parentFor(std::getenv("TMPDIR"))};

    // Grows whenever a feed receives a newly rendered frame.
    static inline int frameGeneration = 0;

    std::unique_ptr<RenderScheduler> scheduler;

private:
    // Starts the loader thread for a deferred scene file.
    void startLoad(const std::string& path);
    // After the loader thread has finished: a failed file goes to failedScenes.
    void noteFailedLoad();
    // The path and stamp of the file being loaded (main thread only).
    std::string loadingPath_;
    std::string loadingStamp_;
    // Erases scene n from every per-scene list, keeping the scheduler's
    // current scene where it was.
    void eraseScene(int n);

    std::thread loaderThread;

    // Index of the first loaded scene with that name, or -1.
    int sceneIndex(const std::string& name) const;
    // Scene i is asked for in this frame.
    void noteRequest(std::size_t i);
    // The named scene of the current renderer, or null.
    static SceneData* controlledScene(const std::string& name);

};
