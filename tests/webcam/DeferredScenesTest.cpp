// Deferred scenes: the loader thread started by the first request, the
// hand-over on the main thread (textures one a frame, each tried once), the
// refused hand-over, eviction of unrequested file scenes, and ending the
// renderer while a load runs. GL runs for real (offscreen).

#include <stb/stb_image_write.h>

#include <chrono>
#include <thread>

#include "WebcamTestFiles.h"
#include "core/GLTestContext.h"
#include "state/GameClock.h"
#include "webcam/RenderScheduler.h"
#include "webcam/SceneRenderer.h"

using namespace webcamtest;

namespace {

// A white quad facing the default camera, with the given extra JSON keys.
std::string sceneJson(const std::string& name, const std::string& extra = "")
{
    return R"({"name": ")" + name + R"(", "width": 64, "height": 48,
      "camera": {"pos": [0, 0, 3], "target": [0, 0, 0]},
      "vertices": [{"pos": [-1, -1, 0], "emissive": [1, 1, 1], "uv": [0, 0]},
                   {"pos": [1, -1, 0], "emissive": [1, 1, 1], "uv": [1, 0]},
                   {"pos": [1, 1, 0], "emissive": [1, 1, 1], "uv": [1, 1]},
                   {"pos": [-1, 1, 0], "emissive": [1, 1, 1], "uv": [0, 1]}],
      "faces": [{"v": [0, 1, 2], "texture": 0}, {"v": [0, 2, 3], "texture": 1}])" +
           extra + "}";
}

// Waits until the renderer's loader thread has finished.
void awaitLoader(const SceneRenderer& r)
{
    for (int i = 0; i < 3000 && r.loaderBusy.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(r.loaderBusy.load());
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

class DeferredScenes : public ::testing::Test {
protected:
    DeferredScenes() { r.sceneLoader = folder.loader(); }
    // Registers the files (quietly) and adds a built-in scene "builtin".
    void setUpScenes(std::initializer_list<const char*> files)
    {
        ::testing::internal::CaptureStderr();
        for (const char* f : files) r.registerDeferredScene(f);
        ::testing::internal::GetCapturedStderr();
        SceneData builtin;
        builtin.name = "builtin";
        r.addScene(builtin);
    }
    // Requests `name`, waits for the loader and hands the scene over in at
    // most `calls` calls; the stderr of all that.
    std::string load(const std::string& name, int calls = 1)
    {
        ::testing::internal::CaptureStderr();
        int w = 0, h = 0;
        EXPECT_EQ(SceneRenderer::findFeed(name, w, h), nullptr);
        awaitLoader(r);
        for (int i = 0; i < calls; ++i) r.takePendingScene();
        return ::testing::internal::GetCapturedStderr();
    }

    ScratchFolder folder;
    GameClock clock;
    SceneRenderer r{clock};
};

}  // namespace

TEST_F(DeferredScenes, FirstRequestLoadsInTheBackgroundAndHandsOver)
{
    folder.write("a.json", sceneJson("a"));
    folder.write("b.json", sceneJson("b"));
    setUpScenes({"a.json", "b.json", "gone.json"});
    r.frameCounter = 7;
    r.renderedFlags[0] = true;

    // One load at a time: requests during it start nothing.
    ::testing::internal::CaptureStderr();
    int w = -1, h = -1;
    EXPECT_EQ(SceneRenderer::findFeed("a", w, h), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_TRUE(SceneRenderer::isFeedLoading("anything"));
    EXPECT_EQ(SceneRenderer::findFeed("a", w, h), nullptr);
    EXPECT_EQ(SceneRenderer::findFeed("b", w, h), nullptr);
    awaitLoader(r);
    ASSERT_TRUE(r.pendingScene);
    EXPECT_TRUE(SceneRenderer::isFeedLoading("a"));
    EXPECT_EQ(SceneRenderer::findFeed("b", w, h), nullptr) << "a scene waits for its hand-over";
    EXPECT_FALSE(r.loaderBusy.load());
    const int generation = SceneRenderer::frameGeneration;
    r.takePendingScene();   // no textures to load: handed over at once
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, "[webcam] Background load complete: a\n"), 1u) << log;
    EXPECT_EQ(count(log, "Background load complete"), 1u) << log;
    EXPECT_NE(log.find("[webcam] Deferred scene ready: a\n"), std::string::npos) << log;

    ASSERT_EQ(r.scenes.size(), 2u);
    EXPECT_EQ(r.scenes[1].source_path, "a.json");
    EXPECT_EQ(r.requestStamps[1], 7);
    EXPECT_FALSE(r.renderedFlags[0]) << "every scene renders again";
    EXPECT_EQ(SceneRenderer::frameGeneration, generation + 1);
    EXPECT_EQ(r.deferredScenes.size(), 2u);
    EXPECT_FALSE(SceneRenderer::isFeedLoading("a"));
    const std::uint32_t* frame = SceneRenderer::findFeed("a", w, h);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(w * h, 64 * 48);
    EXPECT_EQ(frame[0], 0xff000000u);

    // A file that cannot be read is tried once and marked failed with one
    // line; later requests (every paint) read nothing ...
    log = load("gone");
    EXPECT_EQ(count(log, "[webcam] Background load failed: gone.json (not tried again until the file changes)\n"), 1u)
        << log;
    EXPECT_FALSE(r.pendingScene);
    EXPECT_FALSE(SceneRenderer::isFeedLoading("gone"));
    for (int paint = 0; paint < 5; ++paint) {
        log = load("gone");
        EXPECT_EQ(log, "") << "paint " << paint;
        EXPECT_FALSE(r.loaderBusy.load());
    }
    // ... another deferred scene still loads ...
    log = load("b", 3);
    EXPECT_NE(log.find("[webcam] Deferred scene ready: b\n"), std::string::npos) << log;
    EXPECT_EQ(r.scenes.size(), 3u);
    // ... a damaged file fails once too, and once it has changed, the file
    // is asked again and loads.
    folder.write("gone.json", "{ not json");
    log = load("gone");
    EXPECT_EQ(count(log, "Background load failed: gone.json"), 1u) << log;
    EXPECT_EQ(load("gone"), "");
    folder.write("gone.json", sceneJson("gone"));
    log = load("gone", 3);
    EXPECT_NE(log.find("[webcam] Deferred scene ready: gone\n"), std::string::npos) << log;
    EXPECT_TRUE(r.failedScenes.empty());
}

TEST_F(DeferredScenes, ContentNameAndRefusedHandOver)
{
    // The file "file.json" names its scene "inner"; "dup.json" names one that
    // is loaded already.
    folder.write("file.json", sceneJson("inner"));
    folder.write("dup.json", sceneJson("builtin"));
    setUpScenes({"file.json", "dup.json"});

    std::string log = load("file", 3);
    EXPECT_NE(log.find("[webcam] Deferred scene ready: inner\n"), std::string::npos) << log;
    ASSERT_EQ(r.scenes.size(), 2u);
    EXPECT_EQ(r.scenes[1].name, "inner");
    ASSERT_EQ(r.deferredScenes.size(), 1u) << "the entry went by its path";
    EXPECT_FALSE(SceneRenderer::isFeedLoading("file"));
    // A request by the file's name finds nothing and reads nothing again.
    ::testing::internal::CaptureStderr();
    int w = 0, h = 0;
    EXPECT_EQ(SceneRenderer::findFeed("file", w, h), nullptr);
    EXPECT_FALSE(r.loaderBusy.load());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Refused: nothing invalidated, no new generation, the entry gone too.
    r.renderedFlags.assign(r.renderedFlags.size(), true);
    const int generation = SceneRenderer::frameGeneration;
    log = load("dup", 3);
    EXPECT_NE(log.find("[webcam] Deferred scene not added: builtin\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ready"), std::string::npos) << log;
    EXPECT_FALSE(r.pendingScene);
    EXPECT_EQ(r.scenes.size(), 2u);
    EXPECT_EQ(r.renderedFlags, (std::vector<bool>{true, true}));
    EXPECT_EQ(SceneRenderer::frameGeneration, generation);
    EXPECT_TRUE(r.deferredScenes.empty());
}

TEST_F(DeferredScenes, EvictionTakesOnlyStaleUnwatchedRenderedFileScenes)
{
    struct Case {
        const char* name;
        const char* path;
        bool rendered;
        int stamp;
        bool evicted;
    } cases[] = {
        {"builtin", "", true, 0, false},           {"fresh", "x/fresh.wcscene", false, 0, false},
        {"stale", "x/stale.wcscene", true, 200, true}, {"watched", "x/watched.wcscene", true, 0, false},
        {"recent", "x/recent.wcscene", true, 201, false}, {"old", "x/old.wcscene", true, -100, true},
        {"last", "x/last.wcscene", true, 1000, false},
    };
    for (const Case& c : cases) {
        SceneData s;
        s.name = c.name;
        s.source_path = c.path;
        const int n = r.addScene(s);
        r.renderedFlags[static_cast<std::size_t>(n)] = c.rendered;
        r.requestStamps[static_cast<std::size_t>(n)] = c.stamp;
    }
    SceneRenderer::watchFeed("watched");
    r.frameCounter = 2000;
    // A sweep in progress at "recent" stays on it.
    RenderScheduler& sweep = *r.scheduler;
    sweep.currentScene = 4;
    sweep.currentStep = 3;
    ::testing::internal::CaptureStderr();
    r.evictStaleScenes();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[webcam] Registered deferred scene: old (from x/old.wcscene)\n"
              "[webcam] Evicted scene 'old' (GL textures freed)\n"
              "[webcam] Registered deferred scene: stale (from x/stale.wcscene)\n"
              "[webcam] Evicted scene 'stale' (GL textures freed)\n");
    SceneRenderer::unwatchFeed("watched");
    std::vector<std::string> left;
    for (const SceneData& s : r.scenes) left.push_back(s.name);
    EXPECT_EQ(left, (std::vector<std::string>{"builtin", "fresh", "watched", "recent", "last"}));
    for (auto* list : {&r.frames}) EXPECT_EQ(list->size(), 5u);
    EXPECT_EQ(r.requestStamps.size(), 5u);
    EXPECT_EQ(r.cachedFlags.size(), 5u);
    EXPECT_EQ(r.lastAccessFrame.size(), 5u);
    EXPECT_EQ(r.refreshTimers.size(), 5u);
    EXPECT_EQ(r.renderedFlags.size(), 5u);
    EXPECT_EQ(sweep.currentScene, 3);
    EXPECT_EQ(sweep.currentStep, 3);
    EXPECT_EQ(r.deferredScenes.size(), 2u);

    // The scene being rendered itself: the sweep starts over.
    r.frameCounter = 4000;
    ::testing::internal::CaptureStderr();
    r.evictStaleScenes();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.scenes.size(), 2u) << "the scene no longer watched goes too";
    EXPECT_EQ(sweep.currentScene, -1);
    EXPECT_EQ(sweep.currentStep, 0);
    EXPECT_FALSE(sweep.scenePrepared);
}

namespace {

class DeferredScenesGL : public GLTestContext {
protected:
    void SetUp() override
    {
        GLTestContext::SetUp();
        r.sceneLoader = folder.loader();
        png("good.png", 0xff3060c0u);
        png("sky/px.png", 0xff808080u);
        folder.write("textured.json",
                     sceneJson("textured", R"(, "textures": ["good.png", "missing.png"],
                                 "skybox": "nosky.png")"));
        folder.write("plain.json", sceneJson("plain"));
        ::testing::internal::CaptureStderr();
        r.registerDeferredScene("textured.json");
        r.registerDeferredScene("plain.json");
        ::testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        r.shutdown();   // while the context is still there
        GLTestContext::TearDown();
    }
    void png(const std::string& rel, std::uint32_t colour) const
    {
        const fs::path p = folder.dir / rel;
        fs::create_directories(p.parent_path());
        const std::vector<std::uint32_t> px(16, colour);
        ASSERT_TRUE(stbi_write_png(p.c_str(), 4, 4, 4, px.data(), 16));
    }
    // Requests `name` until the scene is handed over; calls of the hand-over.
    int loadThrough(const std::string& name)
    {
        int w = 0, h = 0;
        SceneRenderer::findFeed(name, w, h);
        awaitLoader(r);
        int calls = 0;
        while (r.pendingScene && calls < 20) {
            r.takePendingScene();
            ++calls;
        }
        return calls;
    }
    GLuint texture() const
    {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }

    ScratchFolder folder;
    GameClock clock;
    SceneRenderer r{clock};
};

}  // namespace

TEST_F(DeferredScenesGL, WithoutSharedContextEachTextureIsTriedOnceOnTheMainThread)
{
    ::testing::internal::CaptureStderr();
    // Good texture, missing texture, missing skybox, then the hand-over.
    EXPECT_EQ(loadThrough("textured"), 4);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.scenes.size(), 1u);
    const SceneData& s = r.scenes[0];
    ASSERT_EQ(s.gl_textures.size(), 2u);
    EXPECT_TRUE(glIsTexture(s.gl_textures[0]));
    EXPECT_EQ(s.gl_textures[1], 0u);
    EXPECT_EQ(s.skybox_texture, 0u);
    EXPECT_EQ(count(log, "missing.png"), 1u) << log;
    EXPECT_EQ(count(log, "nosky.png"), 1u) << log;
    EXPECT_NE(log.find("[webcam] Deferred scene ready: textured\n"), std::string::npos) << log;
    // Later scenes still load.
    ::testing::internal::CaptureStderr();
    loadThrough("plain");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.scenes.size(), 2u);
}

TEST_F(DeferredScenesGL, SharedContextLoadsTexturesOnTheThreadAndTheSceneRenders)
{
    ASSERT_TRUE(r.init(window));
    ASSERT_TRUE(r.scheduler->gl.sharedContextReady);
    r.ssaaFactor = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loadThrough("textured"), 1) << "nothing is left for the main thread";
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, "missing.png"), 1u) << log;
    ASSERT_EQ(r.scenes.size(), 1u);
    const GLuint good = r.scenes[0].gl_textures[0];
    EXPECT_TRUE(glIsTexture(good)) << "made on the shared context";
    EXPECT_EQ(r.scenes[0].gl_textures[1], 0u);

    // It renders without the texture that failed.
    for (int i = 0; i < 20 && !r.renderedFlags[0]; ++i) r.update(0.016f);
    ASSERT_TRUE(r.renderedFlags[0]);
    int w = 0, h = 0;
    const std::uint32_t* frame = SceneRenderer::findFeed("textured", w, h);
    ASSERT_NE(frame, nullptr);
    int lit = 0;
    for (int i = 0; i < w * h; ++i) lit += (frame[i] & 0xffffff) > 0x202020;
    EXPECT_GT(lit, w * h / 10);

    // Unrequested for 1800 frames: evicted, its textures freed, deferred again.
    r.frameCounter += SceneRenderer::kEvictAfterFrames;
    ::testing::internal::CaptureStderr();
    r.update(0.016f);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[webcam] Evicted scene 'textured' (GL textures freed)\n"), std::string::npos) << log;
    EXPECT_TRUE(r.scenes.empty());
    EXPECT_FALSE(glIsTexture(good));
    // Asked for again, it comes back from the file.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loadThrough("textured"), 1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.scenes.size(), 1u);
    EXPECT_NE(r.scenes[0].gl_textures[0], 0u);
}

TEST_F(DeferredScenesGL, ATextureFileIsLoadedOncePerSceneAndAnOversizedSceneLoadsNone)
{
    Ktx2 k;
    k.levelData = Ktx2::bc1Chain(8, 8, 1);
    folder.write("good.ktx2", k.bytes());
    std::string names;
    for (int i = 0; i < 250; ++i) names += R"("good.ktx2", "missing.png", )";

    // Without a shared context the main thread loads the textures, one file
    // a frame; with one the loader thread does.
    for (const bool shared : {false, true}) {
        const std::string many = shared ? "many_shared" : "many_main";
        const std::string huge = shared ? "huge_shared" : "huge_main";
        SCOPED_TRACE(many);
        folder.write(many + ".json", sceneJson(many, R"(, "textures": [)" + names + R"("good.ktx2"])"));
        std::string json = sceneJson(huge, R"(, "textures": ["good.ktx2", "missing.png"], "skybox": "nosky.png")");
        json.replace(json.find(R"("width": 64)"), 11, R"("width": 5000)");
        folder.write(huge + ".json", json);
        ::testing::internal::CaptureStderr();
        r.registerDeferredScene(many + ".json");
        r.registerDeferredScene(huge + ".json");
        ::testing::internal::GetCapturedStderr();
        if (shared) {
            ASSERT_TRUE(r.init(window));
        }

        ::testing::internal::CaptureStderr();
        const int calls = loadThrough(many);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(calls, shared ? 1 : 3) << "the hand-over, after two files on the main thread";
        EXPECT_EQ(count(log, "loaded KTX2 texture './good.ktx2'"), 1u) << log;
        EXPECT_EQ(count(log, "missing.png"), 1u) << log;
        ASSERT_FALSE(r.scenes.empty());
        SceneData& scene = r.scenes.back();
        ASSERT_EQ(scene.name, many);
        ASSERT_EQ(scene.gl_textures.size(), 501u);
        const GLuint good = scene.gl_textures[0];
        EXPECT_TRUE(glIsTexture(good));
        for (std::size_t i = 0; i < scene.gl_textures.size(); ++i)
            ASSERT_EQ(scene.gl_textures[i], i % 2 ? 0u : good) << i;
        SceneLoader::releaseGL(scene);
        EXPECT_FALSE(glIsTexture(good));
        EXPECT_EQ(scene.gl_textures, std::vector<std::uint32_t>(501, 0u));

        // Refused for its frame size before any of its textures or its
        // skybox is read, and marked failed like a file that does not load.
        const std::size_t scenes = r.scenes.size();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(loadThrough(huge), 0);
        r.takePendingScene();
        log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("SceneRenderer: scene '" + huge + "' refused: frame size 5000x48 is outside 1..2048\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("[webcam] Background load failed: " + huge + ".json"), std::string::npos) << log;
        EXPECT_EQ(log.find("good.ktx2"), std::string::npos) << log;
        EXPECT_EQ(log.find("missing.png"), std::string::npos) << log;
        EXPECT_EQ(log.find("nosky.png"), std::string::npos) << log;
        EXPECT_EQ(r.scenes.size(), scenes);
    }
}

TEST_F(DeferredScenesGL, RefusedAndEvictedScenesFreeEveryGLName)
{
    auto owned = [this] {
        SceneData s;
        s.gl_textures = {texture(), 0, texture()};
        s.skybox_texture = texture();
        s.skybox_volumes.resize(2);
        s.skybox_volumes[1].gl_texture = texture();
        return s;
    };
    auto names = [](const SceneData& s) {
        return std::vector<GLuint>{s.gl_textures[0], s.gl_textures[2], s.skybox_texture,
                                   s.skybox_volumes[1].gl_texture};
    };

    SceneData kept;
    kept.name = "dup";
    r.addScene(kept);
    r.pendingScene = std::make_unique<SceneData>(owned());
    r.pendingScene->name = "dup";
    r.pendingTexturesTried = true;
    const std::vector<GLuint> refused = names(*r.pendingScene);
    ::testing::internal::CaptureStderr();
    r.takePendingScene();
    ::testing::internal::GetCapturedStderr();
    for (GLuint t : refused) EXPECT_FALSE(glIsTexture(t)) << t;

    SceneData file = owned();
    file.name = "file";
    file.source_path = "x/file.wcscene";
    const std::vector<GLuint> evicted = names(file);
    const int n = r.addScene(file);
    r.renderedFlags[static_cast<std::size_t>(n)] = true;
    r.frameCounter = SceneRenderer::kEvictAfterFrames;
    r.requestStamps[static_cast<std::size_t>(n)] = 0;
    ::testing::internal::CaptureStderr();
    r.evictStaleScenes();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.scenes.size(), 1u);
    for (GLuint t : evicted) EXPECT_FALSE(glIsTexture(t)) << t;
}

TEST_F(DeferredScenesGL, EndingTheRendererWhileALoadRunsWaitsForIt)
{
    // Enough texture work on the shared context to be under way at the end.
    std::string textures;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "big" + std::to_string(i) + ".png";
        const fs::path p = folder.dir / name;
        std::vector<std::uint32_t> px(256 * 256);
        for (std::size_t k = 0; k < px.size(); ++k) px[k] = 0xff000000u | static_cast<std::uint32_t>(k * 2654435761u);
        ASSERT_TRUE(stbi_write_png(p.c_str(), 256, 256, 4, px.data(), 256 * 4));
        textures += (i ? ", \"" : "\"") + name + "\"";
    }
    folder.write("heavy.json", sceneJson("heavy", ", \"textures\": [" + textures + "]"));
    auto renderer = std::make_unique<SceneRenderer>(clock);
    renderer->sceneLoader = folder.loader();
    ASSERT_TRUE(renderer->init(window));
    ::testing::internal::CaptureStderr();
    renderer->registerDeferredScene("heavy.json");
    int w = 0, h = 0;
    SceneRenderer::findFeed("heavy", w, h);
    EXPECT_TRUE(renderer->loaderBusy.load());
    renderer.reset();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(SceneRenderer::instance, nullptr);
    EXPECT_NE(log.find("[webcam] Background load complete: heavy\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("MakeCurrent failed"), std::string::npos) << log;
}
