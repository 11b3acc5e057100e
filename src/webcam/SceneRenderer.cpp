#include "webcam/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GLFunctions.h"

#include "webcam/BuiltinScenes.h"
#include "webcam/RenderScheduler.h"

SceneRenderer::SceneRenderer(GameClock& clock_) : clock(clock_), scheduler(std::make_unique<RenderScheduler>(*this))
{
    instance = this;
}

SceneRenderer::~SceneRenderer()
{
    shutdown();
    frameCache.removeAll();
    if (instance == this) instance = nullptr;
}

bool SceneRenderer::init(SDL_Window* window)
{
    initialised = scheduler->init(window);
    // Supersampling costs its square in pixels; a GL that draws on the CPU
    // would stall the desktop for seconds per scene, so it starts at 1.
    // Its render steps are made smaller there too, each finished before the
    // next, and the shaders warmed up before the first render; a GL with
    // its own processor takes the four-strip plan as it is.
    if (initialised && scheduler->gl.softwareRasterizer) {
        ssaaFactor = 1;
        scheduler->splitSteps = true;
        std::fprintf(stderr, "[webcam] Software GL: supersampling 1, split render steps\n");
    }
    return initialised;
}

void SceneRenderer::shutdown()
{
    // Nothing may run on the loader thread once the contexts go.
    joinLoader();
    if (pendingScene && SDL_GL_GetCurrentContext()) SceneLoader::releaseGL(*pendingScene);
    pendingScene.reset();
    pendingNextTexture = 0;
    pendingTextureOwners.clear();
    pendingSkyboxTried = false;
    scheduler->shutdown();
    initialised = false;
}

void SceneRenderer::update(float dt)
{
    scheduler->update(dt);
}

int SceneRenderer::addScene(const SceneData& scene)
{
    for (const SceneData& s : scenes)
        if (s.name == scene.name) return -1;
    if (!frameSizeAccepted(scene)) return -1;
    scenes.push_back(scene);
    frames.emplace_back(std::size_t(scene.width) * std::size_t(scene.height), 0xff000000u);
    requestStamps.push_back(-100);
    renderedFlags.push_back(false);
    warmedFlags.push_back(false);
    frameTimes.push_back(sceneTime);
    shownAgain.push_back(false);
    refreshTimers.push_back(0.f);
    lastAccessFrame.push_back(-100);
    cachedFlags.push_back(false);
    return static_cast<int>(scenes.size()) - 1;
}

bool SceneRenderer::frameSizeAccepted(const SceneData& scene)
{
    if (scene.width >= 1 && scene.height >= 1 && scene.width <= kMaxSceneSide && scene.height <= kMaxSceneSide)
        return true;
    std::fprintf(stderr, "SceneRenderer: scene '%s' refused: frame size %dx%d is outside 1..%d\n", scene.name.c_str(),
                 scene.width, scene.height, kMaxSceneSide);
    return false;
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

int SceneRenderer::sceneIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::uint32_t* SceneRenderer::findFeed(const std::string& name, int& width, int& height)
{
    SceneRenderer* r = instance;
    if (!r) return nullptr;
    const int n = r->sceneIndex(name);
    if (n < 0) {
        // The first request for a deferred scene starts its load; one load
        // runs at a time and a finished scene waits for its hand-over.
        // A file that failed is asked again only once it has changed.
        if (!r->loaderBusy.load(std::memory_order_acquire) && !r->pendingScene) {
            r->noteFailedLoad();
            for (const auto& entry : r->deferredScenes)
                if (entry.second == name) {
                    const auto failed = r->failedScenes.find(entry.first);
                    if (failed != r->failedScenes.end()) {
                        if (r->sceneLoader.fileStamp(entry.first) == failed->second) break;
                        r->failedScenes.erase(failed);
                    }
                    r->startLoad(entry.first);
                    break;
                }
        }
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(n);
    width = r->scenes[i].width;
    height = r->scenes[i].height;
    if (r->frames[i].empty() && !r->loadCachedFrame(n)) return nullptr;
    r->lastAccessFrame[i] = r->frameCounter;
    r->noteRequest(i);
    return r->frames[i].data();
}

void SceneRenderer::joinLoader()
{
    if (loaderThread.joinable()) loaderThread.join();
}

void SceneRenderer::startLoad(const std::string& path)
{
    joinLoader();   // a previous thread has finished: the busy flag is clear
    loadingPath_ = path;
    loadingStamp_ = sceneLoader.fileStamp(path);
    loadFailed = false;
    loaderBusy.store(true, std::memory_order_relaxed);
    pendingTexturesTried = false;
    const SceneGLResources& gl = scheduler->gl;
    loaderThread = std::thread([this, path, loader = sceneLoader, window = gl.loaderWindow,
                                context = gl.loaderContext, shared = gl.sharedContextReady] {
        bool useContext = shared;
        if (useContext && SDL_GL_MakeCurrent(window, context) != 0) {
            std::fprintf(stderr, "[webcam] Background GL MakeCurrent failed: %s\n", SDL_GetError());
            useContext = false;
        }
        auto scene = std::make_unique<SceneData>();
        // A scene whose frame would be refused loads none of its textures.
        if (loader.load(path, *scene) && frameSizeAccepted(*scene)) {
            if (useContext) {
                loader.loadTextures(*scene);
                loader.loadSkybox(*scene, std::string());
                glFinish();   // the uploads are complete before the main context uses them
            }
            std::fprintf(stderr, "[webcam] Background load complete: %s\n", scene->name.c_str());
            pendingScene = std::move(scene);
            pendingTexturesTried = useContext;
        } else {
            loadFailed = true;
        }
        if (useContext) SDL_GL_MakeCurrent(window, nullptr);
        SDL_TLSCleanup();   // SDL's per-thread state (current context, error text)
        loaderBusy.store(false, std::memory_order_release);
    });
}

void SceneRenderer::noteFailedLoad()
{
    if (loaderBusy.load(std::memory_order_acquire) || !loadFailed) return;
    loadFailed = false;
    failedScenes[loadingPath_] = loadingStamp_;
    std::fprintf(stderr, "[webcam] Background load failed: %s (not tried again until the file changes)\n",
                 loadingPath_.c_str());
}

void SceneRenderer::takePendingScene()
{
    if (loaderBusy.load(std::memory_order_acquire)) return;
    noteFailedLoad();
    if (!pendingScene) return;
    SceneData& scene = *pendingScene;
    if (scene.gl_textures.size() < scene.textures.size()) scene.gl_textures.resize(scene.textures.size(), 0);
    if (!pendingTexturesTried) {
        // One texture file a frame, each tried once: one that fails stays 0
        // and the scene is drawn without it. A file named again shares the
        // first one's texture.
        if (pendingTextureOwners.size() != scene.textures.size())
            pendingTextureOwners = SceneLoader::textureOwners(scene);
        while (pendingNextTexture < scene.textures.size()) {
            const std::size_t t = pendingNextTexture++;
            if (scene.gl_textures[t] != 0) continue;
            if (sceneLoader.loadOrShareTexture(scene, pendingTextureOwners, t, false)) return;
        }
        if (!pendingSkyboxTried && (!scene.skybox.empty() || !scene.skybox_faces.empty()) &&
            scene.skybox_texture == 0) {
            pendingSkyboxTried = true;
            sceneLoader.loadSkybox(scene, std::string());
            return;
        }
    }
    pendingNextTexture = 0;
    pendingTextureOwners.clear();
    pendingSkyboxTried = false;
    pendingTexturesTried = false;
    const std::unique_ptr<SceneData> taken = std::move(pendingScene);

    // The entry goes by its path: the scene's own name may differ from the
    // one its file name gave, and the file must not be read again for it.
    std::erase_if(deferredScenes, [&](const auto& entry) { return entry.first == taken->source_path; });
    const int n = addScene(*taken);
    if (n < 0) {
        std::fprintf(stderr, "[webcam] Deferred scene not added: %s\n", taken->name.c_str());
        SceneLoader::releaseGL(*taken);
        return;
    }
    requestStamps[static_cast<std::size_t>(n)] = frameCounter;
    std::fprintf(stderr, "[webcam] Deferred scene ready: %s\n", taken->name.c_str());
    invalidateAllScenes();
    ++frameGeneration;
}

void SceneRenderer::eraseScene(int n)
{
    const auto at = [n](auto& list) { list.erase(list.begin() + n); };
    at(scenes);
    at(frames);
    at(requestStamps);
    at(renderedFlags);
    at(warmedFlags);
    at(frameTimes);
    at(shownAgain);
    at(refreshTimers);
    at(lastAccessFrame);
    at(cachedFlags);
    scheduler->sceneErased(n);
}

void SceneRenderer::evictStaleScenes()
{
    for (int n = static_cast<int>(scenes.size()) - 1; n >= 0; --n) {
        const auto i = static_cast<std::size_t>(n);
        SceneData& scene = scenes[i];
        if (scene.source_path.empty() || !renderedFlags[i] || watchedFeeds.count(scene.name) != 0 ||
            i >= requestStamps.size() || frameCounter - requestStamps[i] < kEvictAfterFrames)
            continue;
        SceneLoader::releaseGL(scene);
        const std::string path = scene.source_path;
        const std::string name = scene.name;
        eraseScene(n);
        registerDeferredScene(path);
        std::fprintf(stderr, "[webcam] Evicted scene '%s' (GL textures freed)\n", name.c_str());
    }
}

void SceneRenderer::markFeedRequested(const std::string& name)
{
    SceneRenderer* r = instance;
    if (!r) return;
    const int n = r->sceneIndex(name);
    if (n >= 0) r->noteRequest(static_cast<std::size_t>(n));
}

bool SceneRenderer::askedFor(std::size_t i) const
{
    return frameCounter - requestStamps[i] <= 2;
}

void SceneRenderer::noteRequest(std::size_t i)
{
    if (!askedFor(i)) shownAgain[i] = true;
    requestStamps[i] = frameCounter;
}

void SceneRenderer::watchFeed(const std::string& name)
{
    watchedFeeds.insert(name);
}

void SceneRenderer::unwatchFeed(const std::string& name)
{
    watchedFeeds.erase(name);
}

bool SceneRenderer::isFeedLoading(const std::string& name)
{
    SceneRenderer* r = instance;
    if (!r) return false;
    if (r->loaderBusy.load(std::memory_order_acquire)) return true;
    if (r->pendingScene && r->pendingScene->name == name) return true;
    for (const auto& entry : r->deferredScenes)
        if (entry.second == name && r->failedScenes.count(entry.first) == 0) return true;
    return false;
}

bool SceneRenderer::isFeedRendered(const std::string& name)
{
    const SceneRenderer* r = instance;
    if (!r) return false;
    const int n = r->sceneIndex(name);
    return n >= 0 && static_cast<std::size_t>(n) < r->renderedFlags.size() && r->renderedFlags[static_cast<std::size_t>(n)];
}

void SceneRenderer::invalidateAllScenes()
{
    const std::size_t n = std::min(renderedFlags.size(), cachedFlags.size());
    for (std::size_t i = 0; i < renderedFlags.size(); ++i) renderedFlags[i] = false;
    for (std::size_t i = 0; i < n; ++i) cachedFlags[i] = false;
}

void SceneRenderer::writeCachedFrame(int n)
{
    const auto i = static_cast<std::size_t>(n);
    if (n < 0 || i >= scenes.size() || frames[i].empty()) return;
    if (frameCache.write(scenes[i].name, scenes[i].width, scenes[i].height, frames[i])) cachedFlags[i] = true;
}

bool SceneRenderer::loadCachedFrame(int n)
{
    const auto i = static_cast<std::size_t>(n);
    if (n < 0 || i >= scenes.size() || !cachedFlags[i]) return false;
    switch (frameCache.read(scenes[i].name, scenes[i].width, scenes[i].height, frames[i])) {
    case FrameCache::ReadResult::Ok: return true;
    case FrameCache::ReadResult::Missing: cachedFlags[i] = false; return false;
    case FrameCache::ReadResult::Failed: return false;
    }
    return false;
}

void SceneRenderer::releaseStaleFrames()
{
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (!renderedFlags[i] || frames[i].empty() || frameCounter - lastAccessFrame[i] < 300) continue;
        if (!cachedFlags[i]) writeCachedFrame(static_cast<int>(i));
        if (!cachedFlags[i]) {
            // Not on disk (a full disk, say): the frame stays, and the write
            // is tried again after another release period.
            lastAccessFrame[i] = frameCounter;
            continue;
        }
        std::vector<std::uint32_t>().swap(frames[i]);
    }
}

SceneData* SceneRenderer::controlledScene(const std::string& name)
{
    if (!instance) return nullptr;
    const int n = instance->sceneIndex(name);
    return n < 0 ? nullptr : &instance->scenes[static_cast<std::size_t>(n)];
}

void SceneRenderer::setSSAA(int factor)
{
    if (!instance) return;
    if (factor != 1 && factor != 2 && factor != 4) factor = 1;
    if (factor == instance->ssaaFactor) return;
    instance->ssaaFactor = factor;
    std::fprintf(stderr, "[webcam] SSAA set to %dx\n", factor);
    instance->invalidateAllScenes();
}

int SceneRenderer::getSSAA()
{
    return instance ? instance->ssaaFactor : 1;
}

void SceneRenderer::setProfile(bool on)
{
    if (!instance) return;
    instance->profiling = on;
    std::fprintf(stderr, "[webcam] profiling %s\n", on ? "ON" : "OFF");
    if (on) instance->invalidateAllScenes();
}

bool SceneRenderer::hideGroup(const std::string& scene, const std::string& group)
{
    SceneData* s = controlledScene(scene);
    if (!s) return false;
    s->hidden_groups.insert(group);
    instance->invalidateAllScenes();
    return true;
}

bool SceneRenderer::showGroup(const std::string& scene, const std::string& group)
{
    SceneData* s = controlledScene(scene);
    if (!s) return false;
    s->hidden_groups.erase(group);
    instance->invalidateAllScenes();
    return true;
}

bool SceneRenderer::setCamera(const std::string& scene, const std::string& camera)
{
    SceneData* s = controlledScene(scene);
    if (!s) return false;
    for (std::size_t i = 0; i < s->cameras.size(); ++i)
        if (s->cameras[i].name == camera) {
            s->active_camera = static_cast<std::int32_t>(i);
            instance->invalidateAllScenes();
            return true;
        }
    return false;
}

bool SceneRenderer::resetGroup(const std::string& scene, const std::string& group)
{
    SceneData* s = controlledScene(scene);
    if (!s) return false;
    s->group_transforms.erase(group);
    instance->invalidateAllScenes();
    return true;
}

bool SceneRenderer::setGroupTransform(const std::string& scene, const std::string& group, const Matrix4& matrix)
{
    SceneData* s = controlledScene(scene);
    if (!s) return false;
    s->group_transforms[group] = matrix;
    instance->invalidateAllScenes();
    return true;
}

Matrix4 SceneRenderer::rotationMatrix(float x, float y, float z, float degrees)
{
    const float r = 3.1415927f * degrees / 180.f;
    const float c = std::cos(r), s = std::sin(r), t = 1.f - c;
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len > 1e-8f) {
        x /= len;
        y /= len;
        z /= len;
    }
    return {c + t * x * x,     t * x * y + s * z, t * x * z - s * y, 0.f,
            t * x * y - s * z, c + t * y * y,     t * y * z + s * x, 0.f,
            t * x * z + s * y, t * y * z - s * x, c + t * z * z,     0.f,
            0.f,               0.f,               0.f,               1.f};
}

bool SceneRenderer::rotateGroup(const std::string& scene, const std::string& group, float x, float y, float z,
                                float degrees)
{
    if (!instance) return false;
    return setGroupTransform(scene, group, rotationMatrix(x, y, z, degrees));
}

bool SceneRenderer::translateGroup(const std::string& scene, const std::string& group, float dx, float dy, float dz)
{
    if (!instance) return false;
    Matrix4 m{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, dx, dy, dz, 1.f};
    return setGroupTransform(scene, group, m);
}
