// The webcam passes drawn for real (offscreen GL, llvmpipe): pixel probes of
// lit and shadowed floors, a perfect floor mirror, two portals and bloom, and
// the per-frame steps with the GL state they leave behind.

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "core/GLTestContext.h"
#include "state/GameClock.h"
#include "webcam/MainPass.h"
#include "webcam/RenderScheduler.h"
#include "webcam/SceneMath.h"
#include "webcam/SceneRenderer.h"

namespace {

struct Corner {
    float x, y, z;
};

// A quad of two faces; every corner gets the colour and the glow.
void quad(SceneData& s, Corner a, Corner b, Corner c, Corner d, const Float3& normal, const Float3& color,
          const Float3& glow = {0.f, 0.f, 0.f}, const std::string& group = "")
{
    const int n = static_cast<int>(s.vertices.size());
    for (const Corner& p : {a, b, c, d}) {
        SceneVertex v;
        v.pos = {p.x, p.y, p.z};
        v.normal = normal;
        v.color = color;
        v.emissive = glow;
        s.vertices.push_back(v);
    }
    for (const auto& tri : {std::array<int, 3>{n, n + 1, n + 2}, std::array<int, 3>{n, n + 2, n + 3}}) {
        SceneFace f;
        f.v = tri;
        f.group = group;
        s.faces.push_back(f);
        if (!group.empty()) s.group_faces[group].push_back(static_cast<int>(s.faces.size()) - 1);
    }
}

void floorQuad(SceneData& s, float half, const Float3& color, const std::string& group = "")
{
    quad(s, {-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}, {0, 1, 0}, color, {}, group);
}

float luminance(std::uint32_t p)
{
    return 0.2126f * (p & 0xff) + 0.7152f * ((p >> 8) & 0xff) + 0.0722f * ((p >> 16) & 0xff);
}

class SceneRenderGL : public GLTestContext {
protected:
    void SetUp() override
    {
        GLTestContext::SetUp();
        if (HasFatalFailure()) return;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(renderer.init(nullptr));
        log = ::testing::internal::GetCapturedStderr();
        renderer.ssaaFactor = 1;
    }
    void TearDown() override
    {
        renderer.shutdown();
        GLTestContext::TearDown();
    }
    SceneData base(const std::string& name, int w = 160, int h = 120)
    {
        SceneData s;
        s.name = name;
        s.width = w;
        s.height = h;
        s.ambient = {0.f, 0.f, 0.f};
        s.bloom_strength = 0.f;
        return s;
    }
    const std::vector<std::uint32_t>& render(const SceneData& s)
    {
        const int index = renderer.addScene(s);
        EXPECT_GE(index, 0);
        renderer.scheduler->renderSceneNow(index);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        if (const char* dump = std::getenv("VH_DUMP_FRAMES")) {
            const auto& f = renderer.frames[static_cast<std::size_t>(index)];
            stbi_write_png((std::string(dump) + "/" + s.name + ".png").c_str(), s.width, s.height, 4, f.data(),
                           s.width * 4);
        }
        return renderer.frames[static_cast<std::size_t>(index)];
    }
    // A floor and a plate above it with that glow; the sun falls towards -x,
    // so the plate's shadow lies on the floor at x 0..2 where the camera sees it.
    SceneData plateInTheSun(const std::string& name, const Float3& glow = {0.f, 0.f, 0.f})
    {
        SceneData s = base(name);
        floorQuad(s, 6.f, {0.8f, 0.8f, 0.8f});
        quad(s, {1, 1, -1}, {1, 1, 1}, {3, 1, 1}, {3, 1, -1}, {0, 1, 0}, {0.8f, 0.8f, 0.8f}, glow);
        SceneLight sun;
        sun.type = SceneLight::Directional;
        sun.dir = {-1.f, -1.f, 0.f};
        sun.color = {1.f, 1.f, 1.f};
        sun.intensity = 3.f;
        s.lights.push_back(sun);
        s.camera.pos = {-6.f, 6.f, 0.01f};
        s.camera.target = {1.f, 0.f, 0.f};
        return s;
    }
    // The frame pixel that shows world point p.
    static std::uint32_t at(const SceneData& s, const std::vector<std::uint32_t>& frame, const Float3& p)
    {
        const MainPass::View v = MainPass::computeViewMatrix(s);
        const auto clip =
            transform(multiply(MainPass::cameraProjection(s), lookAt(v.eye, v.target, v.up)), p, 1.f);
        const int x = static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * s.width);
        const int y = static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * s.height);
        EXPECT_TRUE(x >= 0 && x < s.width && y >= 0 && y < s.height) << x << "," << y;
        return frame[static_cast<std::size_t>(std::clamp(y, 0, s.height - 1)) * s.width +
                     std::clamp(x, 0, s.width - 1)];
    }

    GameClock clock;
    SceneRenderer renderer{clock};
    std::string log;
};

TEST_F(SceneRenderGL, InitMakesEveryObject)
{
    EXPECT_NE(log.find("[webcam] GL texture units: "), std::string::npos);
    EXPECT_EQ(log.find("background"), std::string::npos);   // no window, no loader context
    const SceneGLResources& gl = renderer.scheduler->gl;
    for (std::uint32_t program : {gl.shadowProgram, gl.sceneProgram, gl.cubeShadowProgram, gl.skyboxProgram,
                                  gl.brightProgram, gl.blurProgram, gl.compositeProgram})
        EXPECT_NE(program, 0u);
    EXPECT_NE(gl.colorFbo, 0u);
    EXPECT_NE(gl.envCubeTex[7], 0u);
    glBindTexture(GL_TEXTURE_2D, gl.shadowTex[0]);
    GLint format = 0, width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT32F);
    EXPECT_EQ(width, 2048);
}

TEST_F(SceneRenderGL, DirectionalLightLightsAndShadowsTheFloor)
{
    const SceneData s = plateInTheSun("shadow");
    const auto& frame = render(s);
    const float lit = luminance(at(s, frame, {-2.f, 0.f, 0.f}));
    const float shadowed = luminance(at(s, frame, {1.f, 0.f, 0.f}));
    EXPECT_GT(lit, 60.f);
    EXPECT_LT(shadowed, lit * 0.75f);
    EXPECT_GT(shadowed, 0.f);   // 30 % of the light remains
}

// The whole-step plan (main pass, bloom and composite in one step, four
// strips a shadow map) gives the picture of the split plan, and takes two
// frames' worth of update for a scene with one light.
TEST_F(SceneRenderGL, BothStepPlansRenderTheSamePicture)
{
    renderer.ssaaFactor = 2;
    SceneData s = plateInTheSun("plans", {6.f, 6.f, 6.f});
    s.bloom_strength = 0.5f;
    RenderScheduler& sched = *renderer.scheduler;
    ASSERT_TRUE(sched.splitSteps);   // the tests' GL draws on the CPU
    const std::vector<std::uint32_t> split = render(s);

    sched.splitSteps = false;
    renderer.invalidateAllScenes();
    const int generation = SceneRenderer::frameGeneration;
    renderer.update(0.016f);   // 12 shadow strips, the main step, the read-back
    EXPECT_EQ(sched.lastStepCount, 14);
    EXPECT_TRUE(renderer.renderedFlags[0]);
    EXPECT_EQ(SceneRenderer::frameGeneration, generation + 1);
    const std::vector<std::uint32_t>& whole = renderer.frames[0];
    ASSERT_EQ(whole.size(), split.size());
    int worst = 0;
    for (std::size_t i = 0; i < whole.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(int(whole[i] >> shift & 0xff) - int(split[i] >> shift & 0xff)));
    EXPECT_LE(worst, 1);
    EXPECT_GT(luminance(at(s, whole, {2.f, 1.f, 0.f})), 200.f);   // the bright plate, bloom and all
}

TEST_F(SceneRenderGL, SpotLightAfterADirectionalOneUsesItsOwnShadowMap)
{
    // Light 1 owns slot 3 (the directional light has slots 0..2); its shadow
    // must come from that map.
    SceneData s = base("spot");
    floorQuad(s, 6.f, {0.8f, 0.8f, 0.8f});
    quad(s, {-0.5f, 2, -0.5f}, {-0.5f, 2, 0.5f}, {0.5f, 2, 0.5f}, {0.5f, 2, -0.5f}, {0, 1, 0}, {0.8f, 0.8f, 0.8f});
    SceneLight dim;
    dim.type = SceneLight::Directional;
    dim.dir = {0.f, -1.f, 0.f};
    dim.intensity = 0.f;
    SceneLight spot;
    spot.type = SceneLight::Spot;
    spot.pos = {0.f, 5.f, 0.f};
    spot.dir = {0.f, -1.f, 0.f};
    spot.color = {1.f, 1.f, 1.f};
    spot.intensity = 400.f;
    spot.cone_inner = 35.f;
    spot.cone_outer = 45.f;
    s.lights = {dim, spot};
    s.camera.pos = {0.f, 7.f, 6.f};
    s.camera.target = {0.f, 0.f, 0.f};
    const auto& frame = render(s);
    const float lit = luminance(at(s, frame, {1.3f, 0.f, 0.f}));
    const float shadowed = luminance(at(s, frame, {0.f, 0.f, 0.f}));
    EXPECT_GT(lit, 40.f);
    EXPECT_LT(shadowed, lit * 0.75f);
}

TEST_F(SceneRenderGL, PerfectFloorMirrorShowsTheReflection)
{
    renderer.ssaaFactor = 2;
    SceneData s = base("mirror");
    s.ambient = {0.02f, 0.02f, 0.02f};
    floorQuad(s, 6.f, {0.5f, 0.5f, 0.5f}, "floor_mirror");
    SceneData::Mirror m;
    m.group = "floor_mirror";
    m.normal = {0.f, 1.f, 0.f};
    m.distance = 0.f;
    m.reflectivity = 1.f;
    s.mirrors.push_back(m);
    // A glowing red panel standing above the floor, facing the camera.
    quad(s, {-1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {-1, 2, 0}, {0, 0, 1}, {1, 0, 0}, {4.f, 0.f, 0.f});
    s.camera.pos = {0.f, 3.f, 6.f};
    s.camera.target = {0.f, 0.f, 0.f};
    const auto& frame = render(s);
    const std::uint32_t reflected = at(s, frame, {0.f, -1.5f, 0.f});
    const std::uint32_t panel = at(s, frame, {0.f, 1.5f, 0.f});
    EXPECT_GT(panel & 0xff, 150u);
    EXPECT_GT(reflected & 0xff, ((reflected >> 8) & 0xff) + 50) << std::hex << reflected;
    const std::uint32_t plain = at(s, frame, {2.5f, 0.f, 2.f});   // floor showing only the dark sky
    EXPECT_LT(luminance(plain), 40.f);
}

TEST_F(SceneRenderGL, MainPassStaysOutOfEveryPortal)
{
    SceneData s = base("portals");
    // Behind both portal surfaces a blue wall; the exits look at a green one.
    quad(s, {-6, -3, -2}, {6, -3, -2}, {6, 3, -2}, {-6, 3, -2}, {0, 0, 1}, {0, 0, 0}, {0.f, 0.f, 3.f});
    quad(s, {80, -20, -5}, {120, -20, -5}, {120, 20, -5}, {80, 20, -5}, {0, 0, 1}, {0, 0, 0}, {0.f, 3.f, 0.f});
    for (int i = 0; i < 2; ++i) {
        const float x0 = i == 0 ? -3.f : 1.f;
        const std::string group = "portal" + std::to_string(i);
        quad(s, {x0, -1, 0}, {x0 + 2, -1, 0}, {x0 + 2, 1, 0}, {x0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {}, group);
        SceneData::Portal p;
        p.group = group;
        p.entry_pos = {x0 + 1.f, 0.f, 0.f};
        p.entry_dir = {0.f, 0.f, 1.f};
        p.entry_up = {0.f, 1.f, 0.f};
        p.exit_pos = {100.f, 0.f, 0.f};
        p.exit_dir = {0.f, 0.f, -1.f};
        p.exit_up = {0.f, 1.f, 0.f};
        p.opacity = 0.f;
        s.portals.push_back(p);
    }
    s.camera.pos = {0.f, 0.f, 5.f};
    s.camera.target = {0.f, 0.f, 0.f};
    const auto& frame = render(s);
    for (const float x : {-2.f, 2.f}) {
        const std::uint32_t p = at(s, frame, {x, 0.f, 0.f});
        EXPECT_GT((p >> 8) & 0xff, ((p >> 16) & 0xff) + 50) << "portal at x " << x << ": " << std::hex << p;
    }
    const std::uint32_t wall = at(s, frame, {0.f, 2.f, -2.f});
    EXPECT_GT((wall >> 16) & 0xff, ((wall >> 8) & 0xff) + 50) << std::hex << wall;
}

TEST_F(SceneRenderGL, BloomSpreadsBrightLightIntoItsSurroundings)
{
    renderer.ssaaFactor = 4;
    SceneData s = base("bloom", 96, 72);
    quad(s, {-0.3f, -0.3f, 0}, {0.3f, -0.3f, 0}, {0.3f, 0.3f, 0}, {-0.3f, 0.3f, 0}, {0, 0, 1}, {1, 1, 1},
         {40.f, 40.f, 40.f});
    s.camera.pos = {0.f, 0.f, 5.f};
    const Float3 beside{0.55f, 0.f, 0.f};
    SceneData none = s;
    none.name = "no_bloom";
    const std::uint32_t dark = at(none, render(none), beside);
    s.bloom_strength = 1.f;
    const auto& frame = render(s);
    EXPECT_GT(luminance(at(s, frame, {0.f, 0.f, 0.f})), 240.f);
    EXPECT_LT(luminance(dark), 5.f);
    EXPECT_GT(luminance(at(s, frame, beside)), luminance(dark) + 20.f);
}

TEST_F(SceneRenderGL, UpdateRunsTheStepsAndGivesTheGLStateBack)
{
    SceneData s = base("steps", 480, 360);
    quad(s, {-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2.f, 2.f, 2.f});
    s.camera.pos = {0.f, 0.f, 5.f};
    s.camera.target = {0.f, 0.f, 0.f};
    ASSERT_EQ(renderer.addScene(s), 0);
    RenderScheduler& sched = *renderer.scheduler;

    GLuint program = renderer.scheduler->gl.blurProgram;
    glUseProgram(program);
    glViewport(1, 2, 30, 40);
    glEnable(GL_CULL_FACE);
    const int generation = SceneRenderer::frameGeneration;
    // A scene without lights or probes: first its warm-up (a main band, the
    // bloom and a composite band), then the main bands, the bloom, the
    // composite bands and the read-back, as many a frame as the budget allows.
    renderer.update(0.016f);
    EXPECT_EQ(sched.lastStepCount, 3);
    EXPECT_TRUE(renderer.warmedFlags[0]);
    EXPECT_FALSE(renderer.renderedFlags[0]);
    EXPECT_EQ(SceneRenderer::frameGeneration, generation);
    const RenderScheduler::StepPlan plan = sched.planFor(renderer.scenes[0]);
    int stepsRun = 0;
    for (int frame = 0; frame < 200 && !renderer.renderedFlags[0]; ++frame) {
        renderer.update(0.016f);
        stepsRun += sched.lastStepCount;
        if (!renderer.renderedFlags[0]) EXPECT_EQ(SceneRenderer::frameGeneration, generation);
    }
    EXPECT_EQ(stepsRun, plan.readBackStep + 1);
    EXPECT_EQ(sched.currentScene, -1);
    EXPECT_TRUE(renderer.renderedFlags[0]);
    EXPECT_EQ(SceneRenderer::frameGeneration, generation + 1);
    ASSERT_EQ(renderer.frames[0].size(), 480u * 360u);
    EXPECT_EQ(renderer.frames[0][0] >> 24, 0xffu);
    EXPECT_LT(luminance(renderer.frames[0][0]), luminance(renderer.frames[0][180 * 480 + 240 - 10 * 480]));

    GLint value = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(static_cast<GLuint>(value), program);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 30);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);

    // Nothing requested and everything rendered: no step, no measurement.
    const int steps = sched.stepsPerFrame;
    const int queryIndex = sched.queryIndex;
    renderer.update(0.016f);
    EXPECT_EQ(sched.currentScene, -1);
    EXPECT_EQ(sched.stepsPerFrame, steps);
    EXPECT_EQ(sched.queryIndex, queryIndex);

    // A requested scene with a refresh interval comes back once its timer runs out.
    renderer.scenes[0].refresh_interval = 0.05f;
    renderer.requestStamps[0] = renderer.frameCounter + 1;
    renderer.update(0.03f);
    EXPECT_EQ(sched.currentScene, -1);
    EXPECT_EQ(SceneRenderer::frameGeneration, generation + 1);
    renderer.requestStamps[0] = renderer.frameCounter + 1;
    renderer.update(0.03f);
    for (int i = 0; i < 100 && sched.currentScene != -1; ++i) renderer.update(0.f);
    EXPECT_EQ(SceneRenderer::frameGeneration, generation + 2);
    EXPECT_NEAR(renderer.refreshTimers[0], 0.01f, 1e-5f);
}

}  // namespace

namespace {

// Asks for the named feeds in every frame (as a page showing them does),
// runs a frame of `dt` and then frames of none until one runs no step; the
// number of frames rendered.
int showAndRender(SceneRenderer& renderer, std::initializer_list<const char*> feeds, float dt)
{
    const int before = SceneRenderer::frameGeneration;
    for (int frame = 0; frame < 200; ++frame) {
        for (const char* name : feeds) SceneRenderer::markFeedRequested(name);
        const int query = renderer.scheduler->queryIndex;   // flips in a frame that runs steps
        renderer.update(frame == 0 ? dt : 0.f);
        if (renderer.scheduler->queryIndex == query) break;
    }
    return SceneRenderer::frameGeneration - before;
}

}  // namespace

// A page that shows a feed again after a while gets a new frame at once when
// the one it has is older than the feed's refresh period (a feed without one:
// whenever game time has passed), not when the feed's timer runs out.
TEST_F(SceneRenderGL, AFeedShownAgainAfterItsRefreshPeriodIsRenderedAtOnce)
{
    SceneData still = base("still", 16, 12);
    still.refresh_interval = 0.f;
    SceneData cam = base("cam", 16, 12);
    cam.refresh_interval = 60.f;
    ASSERT_EQ(renderer.addScene(cam), 0);     // a sweep goes on from the scene it starts
    ASSERT_EQ(renderer.addScene(still), 1);   // at to the requested ones after it
    EXPECT_EQ(showAndRender(renderer, {"still", "cam"}, 0.016f), 2);   // first frames
    EXPECT_EQ(showAndRender(renderer, {"still", "cam"}, 1.f), 0);       // on screen, fresh

    // Left for 30 s: "cam" is not due, "still" is (game time passed).
    for (int i = 0; i < 30; ++i) EXPECT_EQ(showAndRender(renderer, {}, 1.f), 0);
    EXPECT_EQ(showAndRender(renderer, {"still", "cam"}, 0.016f), 1);
    EXPECT_DOUBLE_EQ(renderer.frameTimes[1], renderer.sceneTime);
    EXPECT_LT(renderer.frameTimes[0], renderer.sceneTime - 30.0);
    EXPECT_EQ(showAndRender(renderer, {"still", "cam"}, 0.016f), 0);   // once per showing

    // Left for another 40 s: both are older than their periods and come at
    // once, though the timer of "cam" gathered only a few seconds.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(showAndRender(renderer, {}, 1.f), 0);
    EXPECT_LT(renderer.refreshTimers[0], 10.f);
    EXPECT_EQ(showAndRender(renderer, {"still", "cam"}, 0.016f), 2);
    EXPECT_DOUBLE_EQ(renderer.frameTimes[0], renderer.sceneTime);
    EXPECT_EQ(renderer.refreshTimers[0], 0.f);

    // Shown again while game time stands still: nothing is older.
    EXPECT_EQ(showAndRender(renderer, {}, 0.f), 0);
    EXPECT_EQ(showAndRender(renderer, {}, 0.f), 0);
    EXPECT_EQ(showAndRender(renderer, {}, 0.f), 0);
    EXPECT_EQ(showAndRender(renderer, {"still", "cam"}, 0.f), 0);
}
