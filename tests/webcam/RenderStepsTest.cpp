// The renderer's logic that needs no GL: step plans, the step budget, matrix
// conventions, shadow slots and cascades, mirrors and portals, and the layout
// of draw batches.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "webcam/BloomResolve.h"
#include "webcam/DrawBatches.h"
#include "webcam/MainPass.h"
#include "webcam/MirrorPortalPass.h"
#include "webcam/RenderScheduler.h"
#include "webcam/SceneMath.h"
#include "webcam/ShadowPass.h"

namespace {

SceneLight light(int type)
{
    SceneLight l;
    l.type = type;
    l.dir = {0.f, -1.f, 0.f};
    return l;
}

void expectNear(const Float3& a, const Float3& b)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

// One triangle per face, each with its own three vertices.
int addFace(SceneData& s, const std::string& group = "", int texture = -1, bool alpha = false)
{
    const int n = static_cast<int>(s.vertices.size());
    for (int i = 0; i < 3; ++i) {
        SceneVertex v;
        v.pos = {static_cast<float>(n + i), 0.f, 0.f};
        v.color = {0.1f * i, 0.2f, 0.3f};
        s.vertices.push_back(v);
    }
    SceneFace f;
    f.v = {n, n + 1, n + 2};
    f.group = group;
    f.texture = texture;
    f.alpha = alpha;
    s.faces.push_back(f);
    const int index = static_cast<int>(s.faces.size()) - 1;
    if (!group.empty()) s.group_faces[group].push_back(index);
    return index;
}

}  // namespace

TEST(RenderSteps, PlanCountsShadowStripsProbeFacesBandsAndReadBack)
{
    SceneData empty;
    empty.height = 0;
    const RenderScheduler::StepPlan none = RenderScheduler::planSteps(empty, 1, true);
    EXPECT_EQ(none.mainStep, 0);   // one band, bloom, one band, read-back
    EXPECT_EQ(none.bands, 1);
    EXPECT_EQ(none.readBackStep, 3);

    SceneData s;
    s.height = 360;
    s.lights = {light(SceneLight::Directional), light(SceneLight::Spot)};
    s.probes.resize(2);
    const RenderScheduler::StepPlan plan = RenderScheduler::planSteps(s, 1, true);
    EXPECT_EQ(plan.mainStep, 4 * 16 + 2 * 6);   // 16 strips a map, 6 faces a probe
    EXPECT_EQ(plan.bands, 23);   // 360 rows, 16 to a band
    EXPECT_EQ(plan.bloomStep, 76 + 23);
    EXPECT_EQ(plan.compositeStep, 100);
    EXPECT_EQ(plan.readBackStep, 100 + 23);
    EXPECT_EQ(RenderScheduler::planSteps(s, 4, true).bands, 90);   // the supersampled rows
    EXPECT_EQ(RenderScheduler::warmUpSteps(plan), (std::vector<int>{0, 64 + 5, 76, 99, 100}));
    EXPECT_EQ(RenderScheduler::warmUpSteps(none), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(RenderScheduler::mapOwner(s, 2).light, 0);
    EXPECT_EQ(RenderScheduler::mapOwner(s, 2).cascade, 2);
    EXPECT_EQ(RenderScheduler::mapOwner(s, 3).light, 1);
    EXPECT_EQ(RenderScheduler::mapOwner(s, 3).cascade, -1);

    // Lights after the eighth and probes after the eighth add nothing.
    SceneData many;
    many.lights.assign(10, light(SceneLight::Point));
    many.probes.resize(10);
    EXPECT_EQ(RenderScheduler::planSteps(many, 1, true).shadowSteps, 8 * 16);
    EXPECT_EQ(RenderScheduler::planSteps(many, 1, true).mainStep, 8 * 16 + 48);
}

// A GL with its own processor keeps four strips a map and the main pass,
// bloom and composite as one step, whatever the size and supersampling; the
// split plan is for a GL that draws on the CPU.
TEST(RenderSteps, WholeStepsUnlessTheGLDrawsOnTheCPU)
{
    SceneData plain;
    plain.width = 480;
    plain.height = 360;
    SceneData lit = plain;
    lit.lights = {light(SceneLight::Directional), light(SceneLight::Spot)};
    lit.probes.resize(2);
    SceneData many = plain;
    many.lights.assign(10, light(SceneLight::Point));
    many.probes.resize(10);

    struct Case {
        const char* name;
        const SceneData* scene;
        int ssaa;
        int wholeSteps;
        int splitSteps;
    };
    for (const Case& c : {Case{"no lights", &plain, 1, 2, 23 + 1 + 23 + 1},
                          Case{"no lights, ssaa 4", &plain, 4, 2, 90 + 1 + 90 + 1},
                          Case{"sun, spot, two probes", &lit, 1, 4 * (3 + 1) + 12 + 2, 16 * 4 + 12 + 23 + 1 + 23 + 1},
                          Case{"ten lights, ten probes", &many, 2, 4 * 8 + 6 * 8 + 2, 16 * 8 + 48 + 45 + 1 + 45 + 1}}) {
        SCOPED_TRACE(c.name);
        const RenderScheduler::StepPlan whole = RenderScheduler::planSteps(*c.scene, c.ssaa, false);
        EXPECT_EQ(whole.readBackStep + 1, c.wholeSteps);
        EXPECT_EQ(whole.bands, 1);
        EXPECT_EQ(whole.bloomStep, whole.mainStep);
        EXPECT_EQ(whole.compositeStep, whole.mainStep);
        EXPECT_EQ(whole.readBackStep, whole.mainStep + 1);
        EXPECT_EQ(RenderScheduler::planSteps(*c.scene, c.ssaa, true).readBackStep + 1, c.splitSteps);
    }
    const RenderScheduler::StepPlan whole = RenderScheduler::planSteps(lit, 1, false);
    EXPECT_EQ(whole.shadowSteps, 16);
    EXPECT_EQ(whole.mainStep, 28);
    EXPECT_EQ(RenderScheduler::warmUpSteps(whole), (std::vector<int>{0, 16 + 5, 28}));
}

TEST(RenderSteps, BandsCoverEveryRowOnce)
{
    for (const auto& [bands, height] : {std::pair{23, 360}, std::pair{1, 7}, std::pair{90, 1440}, std::pair{3, 2}}) {
        int next = 0;
        for (int b = 0; b < bands; ++b) {
            const RenderScheduler::Band rows = RenderScheduler::bandRows(b, bands, height);
            EXPECT_EQ(rows.first, next) << bands << " bands, band " << b;
            EXPECT_LE(rows.count, (height + bands - 1) / bands);
            next = rows.first + rows.count;
        }
        EXPECT_EQ(next, height) << bands << " bands";
    }
}

TEST(RenderSteps, StepBudgetAdaptsOnlyToUsefulMeasurements)
{
    EXPECT_EQ(RenderScheduler::adaptedStepCount(16, 2.0f, 8.0, 16), 4);
    EXPECT_EQ(RenderScheduler::adaptedStepCount(16, 2.0f, 0.01, 16), 16);
    EXPECT_EQ(RenderScheduler::adaptedStepCount(16, 2.0f, 5.0, 0), 16);
    EXPECT_EQ(RenderScheduler::adaptedStepCount(16, 2.0f, 0.02, 16), 64);
    EXPECT_EQ(RenderScheduler::adaptedStepCount(16, 2.0f, 500.0, 1), 1);
}

TEST(RenderSteps, MatrixConventions)
{
    const Matrix4 view = lookAt({1.f, 2.f, 3.f}, {1.f, 2.f, 0.f}, {0.f, 1.f, 0.f});
    const auto p = transform(view, {1.f, 2.f, -1.f}, 1.f);   // 4 units straight ahead
    EXPECT_NEAR(p[0], 0.f, 1e-5f);
    EXPECT_NEAR(p[2], -4.f, 1e-5f);

    const Matrix4 proj = perspective(90.f, 2.f, 0.5f, 10.f);
    EXPECT_NEAR(proj[5], 1.f, 1e-5f);
    EXPECT_NEAR(proj[0], 0.5f, 1e-5f);
    EXPECT_EQ(proj[11], -1.f);

    Matrix4 inv;
    const Matrix4 m = multiply(proj, view);
    ASSERT_TRUE(invertMatrix(m, inv));
    const Matrix4 id = multiply(m, inv);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(id[i], identityMatrix()[i], 1e-4f) << i;

    Matrix4 untouched = identityMatrix();
    Matrix4 singular{};
    EXPECT_FALSE(invertMatrix(singular, untouched));
    EXPECT_EQ(untouched, identityMatrix());
    expectNear(normalized({0.f, 0.f, 1e-9f}), {0.f, 0.f, 1e-9f});
}

TEST(RenderSteps, ShadowSlotsAndCascades)
{
    SceneData s;
    s.camera.near = 0.1f;
    s.camera.far = 50.1f;
    s.camera.pos = {0.f, 2.f, 5.f};
    s.lights = {light(SceneLight::Spot), light(SceneLight::Directional), light(SceneLight::Directional),
                light(SceneLight::Directional)};
    ShadowPass shadows;
    shadows.prepareLights(s);
    // The spot light comes first, so the first directional light starts at
    // slot 1: each light's slot is its own, not its index.
    EXPECT_EQ(shadows.lightMatrices.size(), 10u);
    EXPECT_EQ(shadows.lightMatrixBase[1], 1);
    EXPECT_EQ(shadows.shadowSlot(1), 1);
    EXPECT_EQ(shadows.shadowSlot(3), 7);
    EXPECT_TRUE(shadows.lightIsDirectional[2]);
    EXPECT_NEAR(shadows.cascadeSplits[1], 0.1f + 0.08f * 50.f, 1e-4f);
    EXPECT_NEAR(shadows.cascadeSplits[2], 0.1f + 0.25f * 50.f, 1e-4f);
    EXPECT_NEAR(shadows.cascadeSplits[3], 50.1f, 1e-4f);

    // Spot frusta: 2 x cone_outer + 10 degrees; point lights 90.
    SceneLight spot = light(SceneLight::Spot);
    spot.dir = {0.f, 0.f, -1.f};
    spot.cone_outer = 40.f;
    EXPECT_NEAR(ShadowPass::lightViewProjection(spot)[5], 1.f, 1e-4f);
    spot.cone_outer = 20.f;
    EXPECT_NEAR(ShadowPass::lightViewProjection(spot)[5], 1.f / std::tan(radians(25.f)), 1e-4f);

    // A light straight down still gets a usable cascade; every corner of the
    // slice lands inside the light's clip box.
    const Matrix4 c = ShadowPass::fitShadowCascade({0.f, -1.f, 0.f}, s.camera, 0.f, 0.08f, 4.f / 3.f);
    Matrix4 inv;
    EXPECT_TRUE(invertMatrix(c, inv));
    const auto p = transform(c, {0.f, 0.f, 0.f}, 1.f);
    EXPECT_LE(std::fabs(p[0] / p[3]), 1.f);
    SceneCamera degenerate;
    EXPECT_EQ(ShadowPass::fitShadowCascade({0.f, -1.f, 0.f}, degenerate, 0.f, 1.f, 1.f), identityMatrix());
}

TEST(RenderSteps, MirrorsAndPortals)
{
    // A floor mirror maps (1, 2, 3) to (1, -2, 3).
    const Matrix4 r = MirrorPortalPass::reflectionMatrix({0.f, 1.f, 0.f}, 0.f);
    const auto p = transform(r, {1.f, 2.f, 3.f}, 1.f);
    expectNear({p[0], p[1], p[2]}, {1.f, -2.f, 3.f});
    const auto q = transform(MirrorPortalPass::reflectionMatrix({1.f, 0.f, 0.f}, 2.f), {0.f, 0.f, 0.f}, 1.f);
    expectNear({q[0], q[1], q[2]}, {4.f, 0.f, 0.f});

    EXPECT_FLOAT_EQ(MirrorPortalPass::mirrorSurfaceAlpha(0.75f), 0.25f);
    EXPECT_FLOAT_EQ(MirrorPortalPass::mirrorSurfaceAlpha(0.f), 1.f);
    EXPECT_GT(MirrorPortalPass::mirrorSurfaceAlpha(1.f), 0.f);   // a perfect mirror stays a mirror
    EXPECT_NE(MirrorPortalPass::portalStencilValue(0), MirrorPortalPass::portalStencilValue(1));
    EXPECT_NE(MirrorPortalPass::portalStencilValue(254), 0);
    EXPECT_NE(MirrorPortalPass::portalStencilValue(255), 0);

    SceneData::Portal portal;
    portal.entry_pos = {1.f, 0.f, 0.f};
    portal.exit_pos = {10.f, 0.f, 0.f};
    portal.entry_dir = portal.exit_dir = {0.f, 0.f, 1.f};
    portal.entry_up = portal.exit_up = {0.f, 1.f, 0.f};
    expectNear(MirrorPortalPass::carryPoint(portal, {1.f, 0.f, 3.f}), {10.f, 0.f, -3.f});
    expectNear(normalized(sub(MirrorPortalPass::carryPoint(portal, {1.f, 0.f, 0.f}),
                              MirrorPortalPass::carryPoint(portal, {1.f, 0.f, 3.f}))),
               {0.f, 0.f, 1.f});
}

TEST(RenderSteps, CameraMovedByItsGroupTransform)
{
    SceneData s;
    s.camera.name = "cam";
    s.camera.pos = {0.f, 1.f, 5.f};
    s.group_transforms["cam"] = identityMatrix();
    s.group_transforms["cam"][12] = 1.f;
    expectNear(MainPass::computeViewMatrix(s).eye, {-1.f, 1.f, 5.f});
    s.group_transforms["cam"] = Matrix4{};
    expectNear(MainPass::computeViewMatrix(s).eye, {0.f, 1.f, 5.f});

    SceneData::SkyboxVolume vol;
    vol.gl_texture = 7;
    vol.box_min = {0.f, 0.f, 0.f};
    vol.box_max = {1.f, 1.f, 1.f};
    s.skybox_volumes.push_back(vol);
    s.skybox_texture = 3;
    EXPECT_EQ(MainPass::skyCubeAt(s, {1.f, 1.f, 1.f}), 7u);   // on box_max counts as inside
    EXPECT_EQ(MainPass::skyCubeAt(s, {1.f, 1.1f, 1.f}), 3u);
}

TEST(RenderSteps, ReadBackRowsAndPixels)
{
    const std::uint8_t gl[] = {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4};   // bottom row first, 1 x 2
    std::vector<std::uint32_t> frame;
    BloomResolve::convertRows(gl, 1, 2, frame);
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[1], 0xff302010u);
    EXPECT_EQ(frame[0], 0xff030201u);
    EXPECT_EQ(BloomResolve::bloomSide(1), 1);
    EXPECT_EQ(BloomResolve::bloomSide(481), 240);
}

TEST(DrawBatchLayout, RunsBatchesAndColours)
{
    SceneData s;
    addFace(s, "wall", 3);
    addFace(s, "wall", 1);
    s.faces.back().color = {0.5f, 0.f, 0.f};
    addFace(s);                                          // ungrouped
    addFace(s, "", -1, true);                            // transparent, no group: dropped
    addFace(s, "glass");
    addFace(s, "glass", -1, true);                       // makes the whole group transparent
    addFace(s, "my_atmosphere_shell");
    addFace(s, "mirror");
    s.mirrors.resize(2);
    s.mirrors[0].group = s.mirrors[1].group = "mirror";

    DrawBatches b;
    b.layout(s);
    ASSERT_EQ(b.mirrorRanges.size(), 2u);
    EXPECT_EQ(b.mirrorRanges[0], (DrawBatches::FaceRange{0, 1}));
    EXPECT_EQ(b.mirrorRanges[1], (DrawBatches::FaceRange{1, 1}));
    EXPECT_EQ(b.groupRanges["mirror"], b.mirrorRanges[1]);
    EXPECT_EQ(b.mainFirst, 2);
    EXPECT_EQ(b.mainCount, 3);   // two wall faces and the ungrouped one
    ASSERT_EQ(b.alphaRanges.size(), 1u);
    EXPECT_EQ(b.alphaRanges[0].count, 2);
    ASSERT_EQ(b.atmosphereRanges.size(), 1u);
    EXPECT_EQ(b.triangleCount, 8);
    // The wall's texture 1 face comes first and is painted by its face colour.
    EXPECT_EQ(b.groupRanges["wall"], (DrawBatches::FaceRange{2, 2}));
    const float* v = &b.vertices[static_cast<std::size_t>(2 * 3 * DrawBatches::kFloatsPerVertex)];
    EXPECT_FLOAT_EQ(v[6], 0.5f);
    EXPECT_FLOAT_EQ(v[7], 0.f);
    const float* u = &b.vertices[static_cast<std::size_t>(4 * 3 * DrawBatches::kFloatsPerVertex)];
    EXPECT_FLOAT_EQ(u[7], 0.2f);   // face colour -1 keeps the vertex colour
    bool sawTexture1 = false, sawTexture3 = false;
    for (const auto& batch : b.batches) {
        sawTexture1 |= batch.texture == 1 && batch.first == 2;
        sawTexture3 |= batch.texture == 3 && batch.first == 3;
    }
    EXPECT_TRUE(sawTexture1 && sawTexture3);

    SceneData none;
    b.layout(none);
    EXPECT_EQ(b.triangleCount, 0);
    EXPECT_TRUE(b.vertices.empty());
}

TEST(DrawBatchLayout, HiddenAndTransformedGroups)
{
    SceneData s;
    addFace(s, "a");
    addFace(s, "b");
    addFace(s, "c");
    addFace(s);
    s.faces[2].v[1] = 99;   // outside the vertex list: left out
    s.hidden_groups = {"a"};
    s.group_transforms["a"] = identityMatrix();
    s.group_transforms["b"] = identityMatrix();
    DrawBatches b;
    b.layout(s);
    EXPECT_EQ(b.triangleCount, 3);

    const auto draws = b.planGroupDraws(s, 0, b.triangleCount);
    ASSERT_EQ(draws.size(), 2u);   // b with its matrix, then the ungrouped face
    EXPECT_EQ(draws[0].first, b.groupRanges["b"].first);
    EXPECT_NE(draws[0].model, nullptr);
    EXPECT_EQ(draws[1].model, nullptr);
    EXPECT_EQ(draws[1].first, 2);

    const auto casters = b.planShadowCasters(s, true);
    int drawn = 0;
    for (const auto& d : casters) drawn += d.count;
    EXPECT_EQ(drawn, 2);   // the hidden group casts no shadow

    // Probes see hidden groups but not their excluded ones.
    int seen = 0;
    for (const auto& d : b.planProbeDraws(s, {"b"})) seen += d.count;
    EXPECT_EQ(seen, 2);
}
