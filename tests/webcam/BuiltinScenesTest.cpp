// The construction primitives and the six scenes built in code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "webcam/BuiltinScenes.h"
#include "webcam/ScenePrimitives.h"

namespace {

void expectNear3(const Float3& got, const Float3& want, float tolerance = 1e-6f)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

std::vector<std::int32_t> range(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> out(std::size_t(last - first + 1));
    std::iota(out.begin(), out.end(), first);
    return out;
}

} // namespace

TEST(ScenePrimitives, SrgbDecoding)
{
    struct Case {
        float srgb, linear;
    } cases[] = {{0.04045f, 0.0031308f}, {0.05f, 0.0039359f}, {0.f, 0.f}, {1.f, 1.f}, {3.f, 12.829837f}};
    for (const Case& c : cases) EXPECT_NEAR(srgbToLinear(c.srgb), c.linear, 2e-6f * std::max(1.f, c.linear)) << c.srgb;
    EXPECT_EQ(srgbToLinear(0.04045f), 0.04045f / 12.92f);   // equality takes the linear branch
}

TEST(ScenePrimitives, QuadsTrianglesAndBoxes)
{
    SceneData s;
    s.vertices.resize(5);   // indices are absolute
    addQuad(s, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0.5f, -0.6f}, {1, 0.5f, 0});
    ASSERT_EQ(s.vertices.size(), 9u);
    ASSERT_EQ(s.faces.size(), 2u);
    EXPECT_EQ(s.faces[0].v, (std::array<std::int32_t, 3>{5, 6, 7}));
    EXPECT_EQ(s.faces[1].v, (std::array<std::int32_t, 3>{5, 7, 8}));
    expectNear3(s.faces[1].color, {1, srgbToLinear(0.5f), 0});
    const SceneVertex& v = s.vertices[7];
    EXPECT_EQ(v.pos, (Float3{1, 1, 0}));
    EXPECT_EQ(v.normal, (Float3{0, 0.5f, -0.6f}));   // stored as given
    EXPECT_EQ(v.color, (Float3{1, 1, 1}));
    EXPECT_FLOAT_EQ(v.roughness, 1.f);
    EXPECT_EQ(s.faces[0].texture, -1);
    EXPECT_EQ(s.faces[0].texture_emissive, -1);
    EXPECT_TRUE(s.faces[0].group.empty());

    addTriangle(s, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0.17f, 0.16f, 0.15f});
    EXPECT_EQ(s.faces.back().v, (std::array<std::int32_t, 3>{9, 10, 11}));

    SceneData b;
    addBox(b, 1, 0, 2, 0.5f, 1.4f, 0.25f, {0.2f, 0.2f, 0.2f});
    ASSERT_EQ(b.vertices.size(), 20u);
    ASSERT_EQ(b.faces.size(), 10u);
    float lo = 1e9f, hi = -1e9f;
    for (const SceneVertex& x : b.vertices) {
        lo = std::min(lo, x.pos[1]);
        hi = std::max(hi, x.pos[1]);
    }
    EXPECT_FLOAT_EQ(lo, 0.f);
    EXPECT_FLOAT_EQ(hi, 2.8f);
    // Front face corners in the given order (clockwise from outside).
    EXPECT_EQ(b.vertices[0].pos, (Float3{0.5f, 0, 1.75f}));
    EXPECT_EQ(b.vertices[1].pos, (Float3{1.5f, 0, 1.75f}));
    EXPECT_EQ(b.vertices[2].pos, (Float3{1.5f, 2.8f, 1.75f}));
    // Shading multiplies the sRGB value before decoding: front, back, right, left, top.
    const float shades[] = {1.f, 0.9f, 0.85f, 0.75f, 1.f};
    const Float3 normals[] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
    for (int q = 0; q < 5; ++q) {
        EXPECT_NEAR(b.faces[2 * q].color[0], srgbToLinear(0.2f * shades[q]), 1e-7f) << q;
        EXPECT_EQ(b.vertices[4 * q].normal, normals[q]) << q;
    }

    tagFaces(b, 8, "lid", false, false);
    EXPECT_EQ(b.faces[9].group, "lid");
    EXPECT_TRUE(b.group_faces.empty());
    EXPECT_TRUE(b.hidden_groups.empty());
    tagFaces(b, 8, "lid", true, true);
    EXPECT_EQ(b.group_faces.at("lid"), (std::vector<std::int32_t>{8, 9}));
    EXPECT_EQ(b.hidden_groups.count("lid"), 1u);
}

TEST(BuiltinScenes, CountsSettingsAndCameras)
{
    struct Expect {
        const char* name;
        const char* label;
        std::size_t vertices, faces;
        float refresh;
        bool allEffects;
        Float3 ambient;
        Float3 eye, target;
        float fov, far;
        std::size_t lights, probes, mirrors;
    } expected[] = {
        {"parking_lot", "CAM01 GARAGE B1  %YYYY-%MM-%DD %HH:%mm", 924, 462, 60, true, {0.380056f, 0.380056f, 0.447988f},
         {-10, 2.2f, 2}, {3, 0.8f, -3}, 75, 50, 2, 1, 0},
        {"server_room", "CAM02 SRV RM  %YYYY-%MM-%DD %HH:%mm", 1480, 740, 60, true, {0.100482f, 0.132868f, 0.119280f},
         {0, 2.5f, 1.5f}, {0, 1, -5}, 60, 50, 1, 1, 1},
        {"hallway", "CAM03 HALL B  %YYYY-%MM-%DD %HH:%mm", 112, 56, 60, true, {0.692071f, 0.603827f, 0.477000f},
         {-0.5f, 2.5f, 0.5f}, {0.5f, 1.2f, -8}, 70, 50, 2, 1, 1},
        {"stairwell", "CAM04 STAIRWELL  %YYYY-%MM-%DD %HH:%mm", 624, 310, 60, true, {0.692071f, 0.638283f, 0.522522f},
         {0, 3.35f, -2.4f}, {-0.85f, 3.8f, 2.0f}, 85, 50, 2, 0, 0},
        {"glass_test", "CAM05 GLASS TEST  %YYYY-%MM-%DD %HH:%mm", 84, 42, 0, false, {0.019607f, 0.019607f, 0.027212f},
         {3, 2, 3}, {0, 0.6f, 0}, 65, 50, 1, 3, 0},
        {"city_block", "CAM07 EXT BLOCK C  %YYYY-%MM-%DD %HH:%mm", 236, 118, 0, false, {0.050876f, 0.063724f, 0.100482f},
         {0, 1.6f, -8}, {0, 3, 20}, 75, 80, 1, 0, 0},
    };
    const std::vector<SceneData> scenes = BuiltinScenes::all();
    ASSERT_EQ(scenes.size(), 6u);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const SceneData& s = scenes[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.label, e.label);
        EXPECT_EQ(s.vertices.size(), e.vertices);
        EXPECT_EQ(s.faces.size(), e.faces);
        EXPECT_EQ(s.width, 480);
        EXPECT_EQ(s.height, 360);
        EXPECT_FLOAT_EQ(s.refresh_interval, e.refresh);
        EXPECT_EQ(s.color_quantize, e.allEffects);
        EXPECT_EQ(s.jpeg_blocks, e.allEffects);
        EXPECT_EQ(s.scanlines, e.allEffects);
        EXPECT_EQ(s.noise, e.allEffects);
        EXPECT_TRUE(s.timestamp);
        expectNear3(s.ambient, e.ambient);
        EXPECT_FLOAT_EQ(s.bloom_strength, 0.3f);
        EXPECT_FLOAT_EQ(s.exposure, 1.f);
        EXPECT_EQ(s.camera.name, "");
        EXPECT_EQ(s.camera.pos, e.eye);
        EXPECT_EQ(s.camera.target, e.target);
        EXPECT_EQ(s.camera.up, (Float3{0, 1, 0}));
        EXPECT_FLOAT_EQ(s.camera.fov, e.fov);
        EXPECT_FLOAT_EQ(s.camera.near, 0.1f);
        EXPECT_FLOAT_EQ(s.camera.far, e.far);
        EXPECT_TRUE(s.cameras.empty());
        EXPECT_EQ(s.lights.size(), e.lights);
        EXPECT_EQ(s.probes.size(), e.probes);
        EXPECT_EQ(s.mirrors.size(), e.mirrors);
        EXPECT_TRUE(s.source_path.empty());
        EXPECT_TRUE(s.textures.empty());
        EXPECT_TRUE(s.skybox.empty());
        EXPECT_TRUE(s.portals.empty());
        for (const SceneFace& f : s.faces) {
            for (std::int32_t v : f.v) ASSERT_LT(std::size_t(v), s.vertices.size());
            ASSERT_EQ(f.texture, -1);
            ASSERT_FALSE(f.alpha);
            ASSERT_GE(f.color[0], 0.f);
        }
    }
}

TEST(BuiltinScenes, ParkingLotAndServerRoom)
{
    const SceneData lot = BuiltinScenes::parkingLot();
    EXPECT_EQ(std::count_if(lot.faces.begin(), lot.faces.end(), [](const SceneFace& f) { return f.group == "cars"; }),
              320);
    EXPECT_TRUE(lot.group_faces.empty());
    EXPECT_TRUE(lot.hidden_groups.empty());
    EXPECT_EQ(lot.lights[1].type, SceneLight::Spot);
    EXPECT_FLOAT_EQ(lot.lights[1].intensity, 1257);
    expectNear3(lot.vertices[lot.vertices.size() - 1].emissive, {3.0f, 2.8f, 2.2f});
    for (const SceneVertex& v : lot.vertices) {
        const bool floor = v.pos[1] < 0.01f && v.normal[1] > 0.9f;
        ASSERT_FLOAT_EQ(v.roughness, floor ? 0.7f : 1.f);
    }

    const SceneData room = BuiltinScenes::serverRoom();
    EXPECT_EQ(room.group_faces.size(), 61u);
    EXPECT_EQ(room.group_faces.at("floor"), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(room.group_faces.at("rack_0_led_0_green"), range(84, 93));
    EXPECT_EQ(room.group_faces.at("rack_3_led_4_red"), range(710, 719));
    EXPECT_EQ(room.hidden_groups.size(), 40u);
    for (const std::string& g : room.hidden_groups) ASSERT_EQ(g.find("green"), std::string::npos) << g;
    EXPECT_EQ(room.hidden_groups.count("rack_2_led_3_amber"), 1u);
    // The amber lamp's glow is 2.5 times its undecoded colour.
    const SceneFace& amber = room.faces[room.group_faces.at("rack_0_led_0_amber")[0]];
    expectNear3(room.vertices[amber.v[0]].emissive, {0.25f, 1.5f, 0.f});
    EXPECT_EQ(room.mirrors[0].group, "floor");
    EXPECT_FLOAT_EQ(room.mirrors[0].reflectivity, 0.15f);
    for (const SceneVertex& v : room.vertices) {
        const bool floor = v.pos[1] < 0.01f && v.normal[1] > 0.9f;
        ASSERT_FLOAT_EQ(v.roughness, floor ? 0.4f : 1.f);
        ASSERT_FLOAT_EQ(v.metallic, 0.f);
    }
}

TEST(BuiltinScenes, HallwayStairwellGlassTestAndCityBlock)
{
    const SceneData hall = BuiltinScenes::hallway();
    ASSERT_EQ(hall.group_faces.size(), 1u);
    EXPECT_EQ(hall.group_faces.at("floor"), (std::vector<std::int32_t>{0, 1, 10, 11}));
    EXPECT_TRUE(hall.hidden_groups.empty());
    expectNear3(hall.vertices.back().emissive, {12.829837f, 10.905582f, 6.190788f}, 2e-5f);

    const SceneData stairs = BuiltinScenes::stairwell();
    for (const SceneVertex& v : stairs.vertices) {
        ASSERT_FLOAT_EQ(v.roughness, 1.f);
        ASSERT_EQ(v.emissive, (Float3{0, 0, 0}));
    }
    // The top tread of each flight lies at the landing it reaches. A step is a
    // tread and a riser (4 faces); the first flight starts after the shaft's
    // 12 faces, the second after the first flight's 36 and the landing's 12.
    EXPECT_FLOAT_EQ(stairs.vertices[stairs.faces[12 + 4 * 7].v[0]].pos[1], 1.75f);
    EXPECT_FLOAT_EQ(stairs.vertices[stairs.faces[12 + 36 + 12 + 4 * 7].v[0]].pos[1], 3.5f);
    expectNear3(stairs.faces.back().color, {12.83f, 10.91f, 6.19f}, 0.01f);

    const SceneData glass = BuiltinScenes::glassTest();
    EXPECT_EQ(glass.group_faces.at("glass_box"), range(12, 21));
    EXPECT_EQ(glass.group_faces.at("glass_slab"), range(22, 31));
    EXPECT_TRUE(glass.probes[0].exclude_groups.empty());
    EXPECT_EQ(glass.probes[1].exclude_groups, (std::vector<std::string>{"glass_box"}));
    EXPECT_EQ(glass.probes[2].exclude_groups, (std::vector<std::string>{"glass_slab"}));
    EXPECT_FLOAT_EQ(glass.vertices[24].refractive_index, 1.5f);
    EXPECT_FLOAT_EQ(glass.vertices[83].metallic, 1.f);
    EXPECT_FLOAT_EQ(glass.vertices[83].roughness, 0.05f);
    EXPECT_FLOAT_EQ(glass.vertices[0].roughness, 1.f);

    const SceneData city = BuiltinScenes::cityBlock();
    for (const SceneVertex& v : city.vertices) {
        ASSERT_FLOAT_EQ(v.roughness, 1.f);
        ASSERT_FLOAT_EQ(v.metallic, 0.f);
        ASSERT_FLOAT_EQ(v.refractive_index, 0.f);
    }
    EXPECT_EQ(city.lights[0].type, SceneLight::Directional);
    EXPECT_EQ(city.lights[0].dir, (Float3{-0.5f, -0.7f, -0.3f}));
    // West building 2 follows the 4 ground quads and west building 1: its
    // front face colour is the sRGB (0.35, 0.425, 0.40) decoded.
    const SceneFace& west2 = city.faces[8 + 10];
    expectNear3(west2.color, srgbToLinear(Float3{0.5f + 0.01f * -15, 0.45f + 0.005f * -5, 0.4f}));
    EXPECT_NEAR(0.45f + 0.005f * -5, 0.425f, 1e-7f);
    EXPECT_EQ(city.vertices[16 + 20].pos, (Float3{-20, 0, -9}));
}
