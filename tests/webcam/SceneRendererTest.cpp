// The renderer's scene list, deferred registrations and the start-up set-up.

#include <gtest/gtest.h>

#include "core/GLTestContext.h"
#include "state/GameClock.h"
#include "webcam/SceneRenderer.h"
#include "webcam/WebcamScenes.h"

TEST(SceneRenderer, AddSceneKeepsNamesUniqueAndSizesBounded)
{
    GameClock clock;
    SceneRenderer r(clock);
    SceneData a;
    a.name = "a";
    a.width = 4;
    a.height = 2;
    EXPECT_EQ(r.addScene(a), 0);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0], std::vector<std::uint32_t>(8, 0xff000000u));
    EXPECT_EQ(r.requestStamps[0], -100);
    EXPECT_EQ(r.lastAccessFrame[0], -100);
    EXPECT_FALSE(r.renderedFlags[0]);
    EXPECT_EQ(r.addScene(a), -1);

    ::testing::internal::CaptureStderr();
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {2049, 10}, {10, 1 << 30}}) {
        SceneData bad;
        bad.name = "bad";
        bad.width = w;
        bad.height = h;
        EXPECT_EQ(r.addScene(bad), -1) << w << "x" << h;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find(
                  "SceneRenderer: scene 'bad' refused: frame size 0x10 is outside 1..2048\n"),
              0u);
    EXPECT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.scenes.size(), 1u);
    EXPECT_EQ(r.cachedFlags.size(), 1u);
    EXPECT_EQ(r.refreshTimers.size(), 1u);

    SceneData big;
    big.name = "big";
    big.width = big.height = SceneRenderer::kMaxSceneSide;
    EXPECT_EQ(r.addScene(big), 1);
}

TEST(SceneRenderer, SupersamplingIsCappedToTheTargetSize)
{
    EXPECT_EQ(SceneRenderer::cappedSupersample(480, 360, 4, 8192), 4);
    EXPECT_EQ(SceneRenderer::cappedSupersample(2048, 2048, 4, 8192), 4);
    EXPECT_EQ(SceneRenderer::cappedSupersample(2048, 100, 4, 4096), 2);
    EXPECT_EQ(SceneRenderer::cappedSupersample(100, 2048, 4, 2048), 1);
    EXPECT_EQ(SceneRenderer::cappedSupersample(4000, 10, 2, 2048), 1);
}

TEST(SceneRenderer, DeferredSceneNamesComeFromTheFileName)
{
    GameClock clock;
    SceneRenderer r(clock);
    SceneData loaded;
    loaded.name = "loaded";
    r.addScene(loaded);
    ::testing::internal::CaptureStderr();
    r.registerDeferredScene("assets/webcam/earth.wcscene");
    r.registerDeferredScene("elsewhere\\earth.wcscene.lz4");
    r.registerDeferredScene("noext");
    r.registerDeferredScene("dir/.hidden");
    r.registerDeferredScene("dir/loaded.wcscene");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[webcam] Registered deferred scene: earth (from assets/webcam/earth.wcscene)\n"
              "[webcam] Registered deferred scene: noext (from noext)\n"
              "[webcam] Registered deferred scene:  (from dir/.hidden)\n");
    ASSERT_EQ(r.deferredScenes.size(), 3u);
    EXPECT_EQ(r.deferredScenes[0], (std::pair<std::string, std::string>{"assets/webcam/earth.wcscene", "earth"}));
    EXPECT_EQ(r.deferredScenes[2].second, "");
}

class SceneRendererSetup : public GLTestContext {};

TEST_F(SceneRendererSetup, RegistersTheFilesAndBuildsTheBuiltinScenes)
{
    GameClock clock;
    SceneRenderer r(clock);
    ::testing::internal::CaptureStderr();
    setupWebcamScenes(r, nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.initialised);
    const char* names[] = {"parking_lot", "server_room", "hallway", "stairwell", "glass_test", "city_block"};
    ASSERT_EQ(r.scenes.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.scenes[i].name, names[i]);
    for (const auto& frame : r.frames) EXPECT_EQ(frame.size(), 480u * 360u);
    // Four file names equal built-in ones; all seven stay registered.
    const char* files[] = {"parking_lot", "server_room", "hallway", "stairwell", "portal_test", "earth", "landing"};
    ASSERT_EQ(r.deferredScenes.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r.deferredScenes[i].second, files[i]);
        EXPECT_EQ(r.deferredScenes[i].first, std::string("assets/webcam/") + files[i] + ".wcscene");
    }
    EXPECT_LT(log.find("[webcam] GL texture units: "),
              log.find("[webcam] Registered deferred scene: parking_lot (from assets/webcam/parking_lot.wcscene)\n"));
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.find("[webcam] Registered deferred scene: ", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 7u);
}

TEST(SceneRenderer, ScriptControlsChangeTheSceneAndRenderAgain)
{
    EXPECT_EQ(SceneRenderer::getSSAA(), 1);
    EXPECT_FALSE(SceneRenderer::hideGroup("a", "g"));
    EXPECT_FALSE(SceneRenderer::rotateGroup("a", "g", 0, 0, 1, 90));
    GameClock clock;
    SceneRenderer r(clock);
    SceneData s;
    s.name = "a";
    SceneCamera cam;
    cam.name = "top";
    s.cameras = {cam, cam};
    r.addScene(s);
    auto rendered = [&r] { r.renderedFlags.assign(r.renderedFlags.size(), true); };

    ::testing::internal::CaptureStderr();
    for (int f : {3, 0, 8}) {
        r.ssaaFactor = 4;
        SceneRenderer::setSSAA(f);
        EXPECT_EQ(SceneRenderer::getSSAA(), 1) << f;
    }
    rendered();
    SceneRenderer::setSSAA(1);
    SceneRenderer::setProfile(false);
    EXPECT_TRUE(r.renderedFlags[0]) << "no change, no render";
    SceneRenderer::setProfile(true);
    EXPECT_FALSE(r.renderedFlags[0]);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[webcam] SSAA set to 1x\n[webcam] SSAA set to 1x\n[webcam] SSAA set to 1x\n"
              "[webcam] profiling OFF\n[webcam] profiling ON\n");

    rendered();
    EXPECT_TRUE(SceneRenderer::hideGroup("a", "g"));
    EXPECT_TRUE(SceneRenderer::hideGroup("a", "g"));
    EXPECT_FALSE(r.renderedFlags[0]);
    EXPECT_TRUE(SceneRenderer::showGroup("a", "g"));
    EXPECT_TRUE(r.scenes[0].hidden_groups.empty());
    EXPECT_FALSE(SceneRenderer::setCamera("a", "side"));
    EXPECT_TRUE(SceneRenderer::setCamera("a", "top"));
    EXPECT_EQ(r.scenes[0].active_camera, 0);

    // The axis is normalised; a later call replaces the matrix.
    ASSERT_TRUE(SceneRenderer::translateGroup("a", "g", 1, 2, 3));
    ASSERT_TRUE(SceneRenderer::rotateGroup("a", "g", 0, 0, 2, 90));
    const Matrix4& m = r.scenes[0].group_transforms.at("g");
    const Matrix4 expect{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expect[i], 1e-6) << i;
    const Matrix4 zero = SceneRenderer::rotationMatrix(0, 0, 0, 60);
    for (int i = 0; i < 16; ++i) {
        const float want = i == 15 ? 1.f : (i % 5 == 0 ? 0.5f : 0.f);
        EXPECT_NEAR(zero[i], want, 1e-6) << i;
    }
    EXPECT_TRUE(SceneRenderer::resetGroup("a", "g"));
    EXPECT_TRUE(r.scenes[0].group_transforms.empty());
}

TEST(SceneRenderer, SetupWithoutGLRegistersNothing)
{
    GameClock clock;
    SceneRenderer r(clock);
    ::testing::internal::CaptureStderr();
    setupWebcamScenes(r, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SceneRenderer: no GL context is current\n");
    EXPECT_FALSE(r.initialised);
    EXPECT_TRUE(r.scenes.empty());
    EXPECT_TRUE(r.deferredScenes.empty());
    r.update(0.016f);
    EXPECT_EQ(r.frameCounter, 0);
}

TEST(SceneRenderer, FeedRequestsWatchesAndLoadingState)
{
    // Without a renderer: nothing happens, but watching still records.
    SceneRenderer::markFeedRequested("a");
    EXPECT_FALSE(SceneRenderer::isFeedLoading("a"));
    SceneRenderer::watchFeed("w");
    EXPECT_EQ(SceneRenderer::watchedFeeds.count("w"), 1u);
    SceneRenderer::unwatchFeed("w");
    EXPECT_EQ(SceneRenderer::watchedFeeds.count("w"), 0u);

    GameClock clock;
    SceneRenderer r(clock);
    SceneData s;
    s.name = "a";
    r.addScene(s);
    r.frameCounter = 42;
    SceneRenderer::markFeedRequested("a");
    SceneRenderer::markFeedRequested("missing");
    EXPECT_EQ(r.requestStamps[0], 42);
    EXPECT_EQ(r.lastAccessFrame[0], -100) << "a request is not a fetch";

    ::testing::internal::CaptureStderr();
    r.registerDeferredScene("x/earth.wcscene");
    r.deferredScenes.emplace_back("x/a.wcscene", "a");  // shares a loaded scene's name
    ::testing::internal::GetCapturedStderr();
    struct Case {
        const char* name;
        bool busy;
        const char* pending;
        bool loading;
    } cases[] = {
        {"earth", false, nullptr, true}, {"a", false, nullptr, true},     {"nothing", false, nullptr, false},
        {"nothing", true, nullptr, true}, {"p", false, "p", true},        {"q", false, "p", false},
    };
    for (const Case& c : cases) {
        r.loaderBusy = c.busy;
        r.pendingScene.reset();
        if (c.pending) {
            r.pendingScene = std::make_unique<SceneData>();
            r.pendingScene->name = c.pending;
        }
        EXPECT_EQ(SceneRenderer::isFeedLoading(c.name), c.loading) << c.name << " busy " << c.busy;
    }
    r.loaderBusy = false;
}
