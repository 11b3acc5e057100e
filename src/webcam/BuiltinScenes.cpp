#include "webcam/BuiltinScenes.h"

#include <string>

#include "webcam/ScenePrimitives.h"

namespace BuiltinScenes {

namespace {

constexpr Float3 kUp{0, 1, 0};
constexpr Float3 kDown{0, -1, 0};

// Every built-in scene: the frame settings that differ from the defaults, and
// its own camera (the view always uses it: `cameras` stays empty).
SceneData start(const char* name, const char* label, float refresh, bool allEffects, const Float3& ambientSrgb,
                const Float3& eye, const Float3& target, float fov)
{
    SceneData s;
    s.name = name;
    s.label = label;
    s.refresh_interval = refresh;
    s.color_quantize = s.jpeg_blocks = s.scanlines = s.noise = allEffects;
    s.timestamp = true;
    s.ambient = srgbToLinear(ambientSrgb);
    s.camera.pos = eye;
    s.camera.target = target;
    s.camera.fov = fov;
    return s;
}

SceneLight spot(const Float3& pos, const Float3& color, float intensity, float inner, float outer)
{
    SceneLight l;
    l.type = SceneLight::Spot;
    l.pos = pos;
    l.dir = kDown;
    l.color = color;
    l.intensity = intensity;
    l.cone_inner = inner;
    l.cone_outer = outer;
    return l;
}

SceneData::Probe probe(const Float3& pos, const Float3& boxMin, const Float3& boxMax,
                       std::vector<std::string> exclude = {})
{
    SceneData::Probe p;
    p.pos = pos;
    p.box_min = boxMin;
    p.box_max = boxMax;
    p.exclude_groups = std::move(exclude);
    return p;
}

SceneData::Mirror floorMirror(float reflectivity)
{
    SceneData::Mirror m;
    m.group = "floor";
    m.normal = kUp;
    m.distance = 0;
    m.reflectivity = reflectivity;
    return m;
}

// A box with a glow: the emissive value goes on its 20 vertices.
void glowingBox(SceneData& s, float x0, float x1, float y0, float y1, float z0, float z1, const Float3& srgb,
                const Float3& emissive)
{
    const std::size_t first = s.vertices.size();
    addBoxSpan(s, x0, x1, y0, y1, z0, z1, srgb);
    glowVertices(s, first, emissive);
}

Float3 scaled(const Float3& c, float k)
{
    return {c[0] * k, c[1] * k, c[2] * k};
}

} // namespace

void addCar(SceneData& s, float x, const Float3& c)
{
    const Float3 glass{0.15f, 0.18f, 0.22f};
    addBoxSpan(s, x - 0.9f, x + 0.9f, 0.15f, 0.69f, -4.4f, -0.6f, c);
    addBoxSpan(s, x - 0.85f, x + 0.85f, 0.7f, 0.8f, -4.35f, -3.05f, scaled(c, 0.95f));
    addBoxSpan(s, x - 0.85f, x + 0.85f, 0.7f, 0.8f, -1.75f, -0.65f, scaled(c, 0.95f));
    addQuad(s, {x - 0.8f, 1.3f, -3.4f}, {x + 0.8f, 1.3f, -3.4f}, {x + 0.8f, 1.3f, -1.6f}, {x - 0.8f, 1.3f, -1.6f}, kUp,
            scaled(c, 0.85f));
    addQuad(s, {x - 0.8f, 0.7f, -3.9f}, {x - 0.8f, 0.7f, -1.1f}, {x - 0.8f, 1.3f, -1.6f}, {x - 0.8f, 1.3f, -3.4f},
            {-1, 0, 0}, scaled(c, 0.7f));
    addQuad(s, {x + 0.8f, 0.7f, -1.1f}, {x + 0.8f, 0.7f, -3.9f}, {x + 0.8f, 1.3f, -3.4f}, {x + 0.8f, 1.3f, -1.6f},
            {1, 0, 0}, scaled(c, 0.8f));
    addQuad(s, {x - 0.8f, 0.7f, -3.9f}, {x - 0.8f, 1.3f, -3.4f}, {x + 0.8f, 1.3f, -3.4f}, {x + 0.8f, 0.7f, -3.9f},
            {0, 0.5f, -0.6f}, glass);
    addQuad(s, {x + 0.8f, 0.7f, -1.1f}, {x + 0.8f, 1.3f, -1.6f}, {x - 0.8f, 1.3f, -1.6f}, {x - 0.8f, 0.7f, -1.1f},
            {0, 0.5f, 0.6f}, glass);
    const Float3 tyre{0.05f, 0.05f, 0.05f};
    addBoxSpan(s, x - 0.92f, x - 0.68f, 0, 0.4f, -4, -3.6f, tyre);
    addBoxSpan(s, x + 0.68f, x + 0.92f, 0, 0.4f, -4, -3.6f, tyre);
    addBoxSpan(s, x - 0.92f, x - 0.68f, 0, 0.4f, -1.4f, -1.0f, tyre);
    addBoxSpan(s, x + 0.68f, x + 0.92f, 0, 0.4f, -1.4f, -1.0f, tyre);
}

void addServerRack(SceneData& s, int& rack, float x, float z, bool panelOnPlusX)
{
    addBoxSpan(s, x - 0.45f, x + 0.45f, 0, 2.8f, z - 0.55f, z + 0.55f, {0.08f, 0.08f, 0.10f});
    const float xp = panelOnPlusX ? x + 0.46f : x - 0.46f;
    const Float3 normal{panelOnPlusX ? 1.f : -1.f, 0, 0};
    addQuad(s, {xp, 0.2f, z - 0.5f}, {xp, 0.2f, z + 0.5f}, {xp, 2.7f, z + 0.5f}, {xp, 2.7f, z - 0.5f}, normal,
            {0.12f, 0.12f, 0.14f});
    struct Lamp {
        const char* name;
        Float3 color;
    };
    const Lamp lamps[] = {{"green", {0.0f, 1.0f, 0.0f}}, {"amber", {0.1f, 0.6f, 0.0f}}, {"red", {1.0f, 0.0f, 0.0f}}};
    for (int i = 0; i < 5; ++i) {
        const float y0 = 0.5f + 0.45f * i;
        for (const Lamp& lamp : lamps) {
            const std::size_t firstFace = s.faces.size();
            glowingBox(s, xp - 0.02f, xp + 0.02f, y0, y0 + 0.06f, z - 0.04f, z + 0.04f, lamp.color,
                       scaled(lamp.color, 2.5f));
            const std::string group =
                "rack_" + std::to_string(rack) + "_led_" + std::to_string(i) + "_" + lamp.name;
            tagFaces(s, firstFace, group, true, std::string(lamp.name) != "green");
        }
    }
    ++rack;
}

SceneData parkingLot()
{
    SceneData s = start("parking_lot", "CAM01 GARAGE B1  %YYYY-%MM-%DD %HH:%mm", 60, true, {0.65f, 0.65f, 0.70f},
                        {-10, 2.2f, 2}, {3, 0.8f, -3}, 75);
    addQuad(s, {-12, 0, -12}, {12, 0, -12}, {12, 0, 12}, {-12, 0, 12}, kUp, {0.22f, 0.22f, 0.22f});
    addQuad(s, {-12, 2.8f, 12}, {12, 2.8f, 12}, {12, 2.8f, -12}, {-12, 2.8f, -12}, kDown, {0.28f, 0.28f, 0.28f});
    addQuad(s, {12, 0, -12}, {-12, 0, -12}, {-12, 2.8f, -12}, {12, 2.8f, -12}, {0, 0, 1}, {0.28f, 0.27f, 0.26f});
    addQuad(s, {-12, 0, 12}, {12, 0, 12}, {12, 2.8f, 12}, {-12, 2.8f, 12}, {0, 0, -1}, {0.28f, 0.27f, 0.26f});
    addQuad(s, {-12, 0, 12}, {-12, 0, -12}, {-12, 2.8f, -12}, {-12, 2.8f, 12}, {1, 0, 0}, {0.26f, 0.25f, 0.24f});
    addQuad(s, {12, 0, -12}, {12, 0, 12}, {12, 2.8f, 12}, {12, 2.8f, -12}, {-1, 0, 0}, {0.26f, 0.25f, 0.24f});
    for (int j = -1; j <= 1; ++j)
        for (int k = -1; k <= 1; ++k)
            addBoxSpan(s, 5.f * k - 0.25f, 5.f * k + 0.25f, 0, 2.8f, 5.f * j - 0.25f, 5.f * j + 0.25f,
                       {0.35f, 0.33f, 0.30f});
    for (float rowStart : {-8.f, 2.f}) {
        for (int i = 0; i < 5; ++i) {
            const float x = rowStart + 2.7f * i;
            addQuad(s, {x - 0.05f, 0.005f, -4.5f}, {x + 0.05f, 0.005f, -4.5f}, {x + 0.05f, 0.005f, -0.5f},
                    {x - 0.05f, 0.005f, -0.5f}, kUp, {0.7f, 0.7f, 0.6f});
        }
    }
    const std::size_t firstCarFace = s.faces.size();
    addCar(s, -6.65f, {0.35f, 0.08f, 0.08f});
    addCar(s, -1.25f, {0.55f, 0.55f, 0.50f});
    addCar(s, 3.35f, {0.10f, 0.10f, 0.28f});
    addCar(s, 8.75f, {0.20f, 0.22f, 0.20f});
    tagFaces(s, firstCarFace, "cars", false, false);
    glowingBox(s, -3.15f, -2.85f, 2.7f, 2.8f, -4, -1, {0.80f, 0.80f, 0.75f}, {3.0f, 2.8f, 2.2f});
    glowingBox(s, 2.85f, 3.15f, 2.7f, 2.8f, -4, -1, {0.80f, 0.80f, 0.75f}, {3.0f, 2.8f, 2.2f});
    s.lights.push_back(spot({-3, 2.7f, -2.5f}, {1.0f, 0.95f, 0.8f}, 1571, 60, 80));
    s.lights.push_back(spot({3, 2.7f, -2.5f}, {0.9f, 0.85f, 0.7f}, 1257, 60, 80));
    s.probes.push_back(probe({0, 1.5f, 0}, {-12, 0, -12}, {12, 2.8f, 12}));
    applyFloorMaterial(s, 0.7f, true);
    return s;
}

SceneData serverRoom()
{
    SceneData s = start("server_room", "CAM02 SRV RM  %YYYY-%MM-%DD %HH:%mm", 60, true, {0.35f, 0.40f, 0.38f},
                        {0, 2.5f, 1.5f}, {0, 1, -5}, 60);
    addQuad(s, {-5, 0, -8}, {5, 0, -8}, {5, 0, 2}, {-5, 0, 2}, kUp, {0.2f, 0.2f, 0.2f});
    tagFaces(s, 0, "floor", true, false);
    const Float3 strip{0.12f, 0.12f, 0.13f};
    float z = -8;
    for (int i = 0; i < 17; ++i, z += 0.6f)
        addQuad(s, {-5, 0.005f, z - 0.02f}, {5, 0.005f, z - 0.02f}, {5, 0.005f, z + 0.02f}, {-5, 0.005f, z + 0.02f}, kUp,
                strip);
    float x = -5;
    for (int i = 0; i < 17; ++i, x += 0.6f)
        addQuad(s, {x - 0.02f, 0.005f, -8}, {x + 0.02f, 0.005f, -8}, {x + 0.02f, 0.005f, 2}, {x - 0.02f, 0.005f, 2}, kUp,
                strip);
    addQuad(s, {-5, 3.5f, 2}, {5, 3.5f, 2}, {5, 3.5f, -8}, {-5, 3.5f, -8}, kDown, {0.25f, 0.25f, 0.25f});
    int rack = 0;
    addServerRack(s, rack, -3, -6, true);
    addServerRack(s, rack, 3, -6, false);
    addServerRack(s, rack, -3, -3.5f, true);
    addServerRack(s, rack, 3, -3.5f, false);
    glowingBox(s, -1.5f, 1.5f, 3.35f, 3.43f, -6.95f, -6.65f, {0.8f, 0.8f, 0.8f}, {3, 3, 3});
    glowingBox(s, -1.5f, 1.5f, 3.35f, 3.43f, -4.55f, -4.25f, {0.8f, 0.8f, 0.8f}, {3, 3, 3});
    s.lights.push_back(spot({0, 3.4f, -3}, {0.8f, 0.9f, 1.0f}, 1257, 50, 70));
    s.probes.push_back(probe({0, 1.5f, -3}, {-5, 0, -8}, {5, 3.5f, 2}));
    applyFloorMaterial(s, 0.4f, false);
    s.mirrors.push_back(floorMirror(0.15f));
    return s;
}

SceneData hallway()
{
    SceneData s = start("hallway", "CAM03 HALL B  %YYYY-%MM-%DD %HH:%mm", 60, true, {0.85f, 0.80f, 0.72f},
                        {-0.5f, 2.5f, 0.5f}, {0.5f, 1.2f, -8}, 70);
    const Float3 floor{0.20f, 0.18f, 0.16f}, ceiling{0.25f, 0.25f, 0.25f}, wall{0.32f, 0.30f, 0.27f},
        end{0.28f, 0.26f, 0.24f}, door{0.14f, 0.10f, 0.08f};
    addQuad(s, {-2, 0, 0}, {2, 0, 0}, {2, 0, -10}, {-2, 0, -10}, kUp, floor);
    tagFaces(s, 0, "floor", true, false);
    addQuad(s, {-2, 3.5f, 0}, {2, 3.5f, 0}, {2, 3.5f, -10}, {-2, 3.5f, -10}, kDown, ceiling);
    addQuad(s, {-2, 0, -10}, {-2, 0, 0}, {-2, 3.5f, 0}, {-2, 3.5f, -10}, {1, 0, 0}, wall);
    addQuad(s, {2, 0, 0}, {2, 0, -8}, {2, 3.5f, -8}, {2, 3.5f, 0}, {-1, 0, 0}, wall);
    addQuad(s, {2, 0, -10}, {-2, 0, -10}, {-2, 3.5f, -10}, {2, 3.5f, -10}, {0, 0, 1}, end);
    const std::size_t sideFloor = s.faces.size();
    addQuad(s, {2, 0, -10}, {10, 0, -10}, {10, 0, -8}, {2, 0, -8}, kUp, floor);
    tagFaces(s, sideFloor, "floor", true, false);
    addQuad(s, {2, 3.5f, -10}, {10, 3.5f, -10}, {10, 3.5f, -8}, {2, 3.5f, -8}, kDown, ceiling);
    addQuad(s, {2, 0, -10}, {2, 3.5f, -10}, {10, 3.5f, -10}, {10, 0, -10}, {0, 0, 1}, wall);
    addQuad(s, {10, 0, -8}, {10, 3.5f, -8}, {2, 3.5f, -8}, {2, 0, -8}, {0, 0, -1}, wall);
    addQuad(s, {10, 0, -10}, {10, 3.5f, -10}, {10, 3.5f, -8}, {10, 0, -8}, {-1, 0, 0}, end);
    addQuad(s, {-1.99f, 0, -2.2f}, {-1.99f, 0, -3.8f}, {-1.99f, 2.4f, -3.8f}, {-1.99f, 2.4f, -2.2f}, {1, 0, 0}, door);
    addQuad(s, {-1.99f, 0, -6.2f}, {-1.99f, 0, -7.8f}, {-1.99f, 2.4f, -7.8f}, {-1.99f, 2.4f, -6.2f}, {1, 0, 0}, door);
    addQuad(s, {1.99f, 0, -3.8f}, {1.99f, 0, -2.2f}, {1.99f, 2.4f, -2.2f}, {1.99f, 2.4f, -3.8f}, {-1, 0, 0}, door);
    const Float3 lamp{0.80f, 0.80f, 0.75f};
    const Float3 glow = srgbToLinear(Float3{3.0f, 2.8f, 2.2f});
    glowingBox(s, -0.6f, 0.6f, 3.35f, 3.49f, -3.15f, -2.85f, lamp, glow);
    glowingBox(s, -0.6f, 0.6f, 3.35f, 3.49f, -7.15f, -6.85f, lamp, glow);
    glowingBox(s, 5.85f, 6.15f, 3.35f, 3.49f, -9.6f, -8.4f, lamp, glow);
    s.lights.push_back(spot({0, 3.4f, -3}, {1.0f, 0.92f, 0.75f}, 1571, 55, 75));
    s.lights.push_back(spot({0, 3.4f, -7}, {0.9f, 0.85f, 0.7f}, 1414, 55, 75));
    s.probes.push_back(probe({0, 1.5f, -5}, {-2, 0, -10}, {2, 3.5f, 0}));
    s.mirrors.push_back(floorMirror(0.1f));
    applyFloorMaterial(s, 0.3f, false);
    return s;
}

SceneData stairwell()
{
    SceneData s = start("stairwell", "CAM04 STAIRWELL  %YYYY-%MM-%DD %HH:%mm", 60, true, {0.85f, 0.82f, 0.75f},
                        {0, 3.35f, -2.4f}, {-0.85f, 3.8f, 2.0f}, 85);
    const float h = 0.21875f;   // the rise of one step: 1.75 / 8
    const Float3 tread{0.30f, 0.28f, 0.26f}, riser{0.22f, 0.20f, 0.18f}, under{0.15f, 0.14f, 0.13f},
        side{0.17f, 0.16f, 0.15f}, slabTop{0.28f, 0.26f, 0.24f}, slabBottom{0.16f, 0.15f, 0.14f},
        slabEdgeZ{0.20f, 0.18f, 0.16f}, slabEdgeX{0.18f, 0.17f, 0.15f}, rail{0.20f, 0.20f, 0.22f};

    // Shaft.
    addQuad(s, {-1.75f, 0, -3}, {-1.75f, 0, 3}, {-1.75f, 7, 3}, {-1.75f, 7, -3}, {1, 0, 0}, {0.35f, 0.33f, 0.30f});
    addQuad(s, {1.75f, 0, 3}, {1.75f, 0, -3}, {1.75f, 7, -3}, {1.75f, 7, 3}, {-1, 0, 0}, {0.35f, 0.33f, 0.30f});
    addQuad(s, {1.75f, 0, -3}, {-1.75f, 0, -3}, {-1.75f, 7, -3}, {1.75f, 7, -3}, {0, 0, 1}, {0.32f, 0.30f, 0.28f});
    addQuad(s, {-1.75f, 0, 3}, {1.75f, 0, 3}, {1.75f, 7, 3}, {-1.75f, 7, 3}, {0, 0, -1}, {0.32f, 0.30f, 0.28f});
    addQuad(s, {-1.75f, 0, -3}, {1.75f, 0, -3}, {1.75f, 0, 3}, {-1.75f, 0, 3}, kUp, {0.25f, 0.25f, 0.25f});
    addQuad(s, {-1.75f, 7, 3}, {1.75f, 7, 3}, {1.75f, 7, -3}, {-1.75f, 7, -3}, kDown, {0.28f, 0.28f, 0.28f});

    // First flight, climbing towards -z; each riser at its tread's near edge.
    for (int i = 0; i < 8; ++i) {
        const float za = 2.7f - 0.3f * i, zb = 2.4f - 0.3f * i, y = (i + 1) * h, yl = i * h;
        addQuad(s, {0.2f, y, za}, {1.5f, y, za}, {1.5f, y, zb}, {0.2f, y, zb}, kUp, tread);
        addQuad(s, {0.2f, yl, za}, {1.5f, yl, za}, {1.5f, y, za}, {0.2f, y, za}, {0, 0, 1}, riser);
    }
    addQuad(s, {0.2f, 0, 2.7f}, {1.5f, 0, 2.7f}, {1.5f, 1.75f, 0.3f}, {0.2f, 1.75f, 0.3f}, {0, -0.7f, -0.7f}, under);
    addTriangle(s, {0.2f, 0, 2.7f}, {0.2f, 0, 0.3f}, {0.2f, 1.75f, 0.3f}, {-1, 0, 0}, side);
    addTriangle(s, {1.5f, 0, 0.3f}, {1.5f, 0, 2.7f}, {1.5f, 1.75f, 0.3f}, {1, 0, 0}, side);

    // Middle landing.
    addQuad(s, {-1.55f, 1.75f, -2.8f}, {1.55f, 1.75f, -2.8f}, {1.55f, 1.75f, 0.7f}, {-1.55f, 1.75f, 0.7f}, kUp, slabTop);
    addQuad(s, {-1.55f, 1.5f, 0.7f}, {1.55f, 1.5f, 0.7f}, {1.55f, 1.5f, -2.8f}, {-1.55f, 1.5f, -2.8f}, kDown,
            slabBottom);
    addQuad(s, {-1.55f, 1.5f, 0.7f}, {1.55f, 1.5f, 0.7f}, {1.55f, 1.75f, 0.7f}, {-1.55f, 1.75f, 0.7f}, {0, 0, 1},
            slabEdgeZ);
    addQuad(s, {1.55f, 1.5f, -2.8f}, {-1.55f, 1.5f, -2.8f}, {-1.55f, 1.75f, -2.8f}, {1.55f, 1.75f, -2.8f}, {0, 0, -1},
            slabEdgeZ);
    addQuad(s, {-1.55f, 1.5f, -2.8f}, {-1.55f, 1.5f, 0.7f}, {-1.55f, 1.75f, 0.7f}, {-1.55f, 1.75f, -2.8f}, {-1, 0, 0},
            slabEdgeX);
    addQuad(s, {1.55f, 1.5f, 0.7f}, {1.55f, 1.5f, -2.8f}, {1.55f, 1.75f, -2.8f}, {1.55f, 1.75f, 0.7f}, {1, 0, 0},
            slabEdgeX);

    // Second flight, climbing towards +z; each riser under its tread's far edge.
    for (int i = 0; i < 8; ++i) {
        const float za = -1.5f + 0.3f * i, zb = -1.2f + 0.3f * i, y = 1.75f + (i + 1) * h, yl = 1.75f + i * h;
        addQuad(s, {-1.5f, y, zb}, {-0.2f, y, zb}, {-0.2f, y, za}, {-1.5f, y, za}, kUp, tread);
        addQuad(s, {-1.5f, yl, zb}, {-0.2f, yl, zb}, {-0.2f, y, zb}, {-1.5f, y, zb}, {0, 0, -1}, riser);
    }
    addQuad(s, {-0.2f, 1.75f, -1.5f}, {-1.5f, 1.75f, -1.5f}, {-1.5f, 3.5f, 0.9f}, {-0.2f, 3.5f, 0.9f}, {0, -0.7f, 0.7f},
            under);
    addTriangle(s, {-1.5f, 1.75f, 0.9f}, {-1.5f, 1.75f, -1.5f}, {-1.5f, 3.5f, 0.9f}, {-1, 0, 0}, side);
    addTriangle(s, {-0.2f, 1.75f, -1.5f}, {-0.2f, 1.75f, 0.9f}, {-0.2f, 3.5f, 0.9f}, {1, 0, 0}, side);

    // Upper landing.
    addQuad(s, {-1.55f, 3.5f, 1.5f}, {1.55f, 3.5f, 1.5f}, {1.55f, 3.5f, 2.8f}, {-1.55f, 3.5f, 2.8f}, kUp, slabTop);
    addQuad(s, {-1.55f, 3.25f, 2.8f}, {1.55f, 3.25f, 2.8f}, {1.55f, 3.25f, 1.5f}, {-1.55f, 3.25f, 1.5f}, kDown,
            slabBottom);
    addQuad(s, {-1.55f, 3.25f, 1.5f}, {1.55f, 3.25f, 1.5f}, {1.55f, 3.5f, 1.5f}, {-1.55f, 3.5f, 1.5f}, {0, 0, -1},
            slabEdgeZ);

    // Balustrades, one panel per step, and the two newel posts.
    for (int i = 0; i < 8; ++i) {
        const float y = (i + 1) * h;
        addBoxSpan(s, 0.22f, 0.28f, y, y + 0.9f, 2.4f - 0.3f * i, 2.7f - 0.3f * i, rail);
    }
    for (int i = 0; i < 8; ++i) {
        const float y = 1.75f + (i + 1) * h;
        addBoxSpan(s, -0.28f, -0.22f, y, y + 0.9f, -1.5f + 0.3f * i, -1.2f + 0.3f * i, rail);
    }
    addBoxSpan(s, 0.16f, 0.24f, 1.75f, 2.65f, -2.54f, -2.46f, {0.18f, 0.18f, 0.20f});
    addBoxSpan(s, -0.24f, -0.16f, 3.5f, 4.4f, 2.16f, 2.24f, {0.18f, 0.18f, 0.20f});

    // The door above the upper landing: leaf, posts and head.
    const Float3 facing{0, 0, -1}, frame{0.18f, 0.17f, 0.15f};
    addQuad(s, {-1.35f, 3.5f, 2.79f}, {-0.35f, 3.5f, 2.79f}, {-0.35f, 5.7f, 2.79f}, {-1.35f, 5.7f, 2.79f}, facing,
            {0.12f, 0.10f, 0.08f});
    addQuad(s, {-1.45f, 3.5f, 2.8f}, {-1.35f, 3.5f, 2.8f}, {-1.35f, 5.8f, 2.8f}, {-1.45f, 5.8f, 2.8f}, facing, frame);
    addQuad(s, {-0.35f, 3.5f, 2.8f}, {-0.25f, 3.5f, 2.8f}, {-0.25f, 5.8f, 2.8f}, {-0.35f, 5.8f, 2.8f}, facing, frame);
    addQuad(s, {-1.45f, 5.7f, 2.8f}, {-0.25f, 5.7f, 2.8f}, {-0.25f, 5.8f, 2.8f}, {-1.45f, 5.8f, 2.8f}, facing, frame);

    // Lamp boxes whose face colour itself lies above 1.
    addBoxSpan(s, -0.2f, 0.2f, 1.75f, 1.89f, -0.2f, 0.2f, {3.0f, 2.8f, 2.2f});
    addBoxSpan(s, -0.2f, 0.2f, 6.5f, 6.64f, -0.2f, 0.2f, {3.0f, 2.8f, 2.2f});
    s.lights.push_back(spot({0, 1.75f, 0}, {1.0f, 0.92f, 0.75f}, 1571, 45, 60));
    s.lights.push_back(spot({0, 6.5f, 0}, {0.95f, 0.9f, 0.7f}, 1571, 45, 60));
    return s;
}

SceneData glassTest()
{
    SceneData s = start("glass_test", "CAM05 GLASS TEST  %YYYY-%MM-%DD %HH:%mm", 0, false, {0.15f, 0.15f, 0.18f},
                        {3, 2, 3}, {0, 0.6f, 0}, 65);
    addQuad(s, {-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}, kUp, {0.15f, 0.15f, 0.15f});
    addQuad(s, {-4, 4, 4}, {4, 4, 4}, {4, 4, -4}, {-4, 4, -4}, kDown, {0.90f, 0.90f, 0.85f});
    addQuad(s, {4, 0, -4}, {-4, 0, -4}, {-4, 4, -4}, {4, 4, -4}, {0, 0, 1}, {0.9f, 0.2f, 0.2f});
    addQuad(s, {-4, 0, 4}, {4, 0, 4}, {4, 4, 4}, {-4, 4, 4}, {0, 0, -1}, {0.2f, 0.9f, 0.2f});
    addQuad(s, {-4, 0, 4}, {-4, 0, -4}, {-4, 4, -4}, {-4, 4, 4}, {1, 0, 0}, {0.2f, 0.2f, 0.9f});
    addQuad(s, {4, 0, -4}, {4, 0, 4}, {4, 4, 4}, {4, 4, -4}, {-1, 0, 0}, {0.9f, 0.9f, 0.2f});

    auto material = [&s](std::size_t firstVertex, auto set) {
        for (std::size_t i = firstVertex; i < s.vertices.size(); ++i) set(s.vertices[i]);
    };
    std::size_t v = s.vertices.size(), f = s.faces.size();
    addBoxSpan(s, -0.6f, 0.6f, 0, 1.2f, -0.6f, 0.6f, {0.85f, 0.90f, 0.95f});
    material(v, [](SceneVertex& x) { x.refractive_index = 1.5f; });
    tagFaces(s, f, "glass_box", true, false);
    v = s.vertices.size();
    f = s.faces.size();
    addBoxSpan(s, -2.05f, -1.95f, 0, 2.4f, 0.2f, 1.8f, {0.90f, 0.95f, 1.0f});
    material(v, [](SceneVertex& x) { x.refractive_index = 1.5f; });
    tagFaces(s, f, "glass_slab", true, false);
    v = s.vertices.size();
    addBoxSpan(s, 1.5f, 2.5f, 0, 1, -1.5f, -0.5f, {0.80f, 0.80f, 0.85f});
    material(v, [](SceneVertex& x) {
        x.metallic = 1.0f;
        x.roughness = 0.05f;
    });

    s.lights.push_back(spot({0, 3.8f, 0}, {1, 1, 1}, 1257, 60, 80));
    s.probes.push_back(probe({0, 2, 0}, {-4, 0, -4}, {4, 4, 4}));
    s.probes.push_back(probe({0, 0.6f, 0}, {-4, 0, -4}, {4, 4, 4}, {"glass_box"}));
    s.probes.push_back(probe({-2, 1.2f, 1}, {-4, 0, -4}, {4, 4, 4}, {"glass_slab"}));
    return s;
}

SceneData cityBlock()
{
    SceneData s = start("city_block", "CAM07 EXT BLOCK C  %YYYY-%MM-%DD %HH:%mm", 0, false, {0.25f, 0.28f, 0.35f},
                        {0, 1.6f, -8}, {0, 3, 20}, 75);
    s.camera.far = 80;
    addQuad(s, {-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}, kUp, {0.18f, 0.18f, 0.18f});
    addQuad(s, {-30, 0.05f, -30}, {-3, 0.05f, -30}, {-3, 0.05f, 30}, {-30, 0.05f, 30}, kUp, {0.40f, 0.38f, 0.35f});
    addQuad(s, {3, 0.05f, -30}, {30, 0.05f, -30}, {30, 0.05f, 30}, {3, 0.05f, 30}, kUp, {0.40f, 0.38f, 0.35f});
    addQuad(s, {-0.1f, 0.01f, -30}, {0.1f, 0.01f, -30}, {0.1f, 0.01f, 30}, {-0.1f, 0.01f, 30}, kUp,
            {0.85f, 0.85f, 0.80f});
    struct Building {
        float x, z, w, h;
    };
    const Building west[] = {{-10, -20, 4, 12}, {-15, -5, 5, 18}, {-12, 10, 3.5f, 8}, {-18, 22, 6, 15}};
    const Building east[] = {{12, -18, 5, 22}, {15, 0, 4, 10}, {10, 15, 3, 14}, {16, 25, 5, 20}};
    for (const Building& b : west)
        addBox(s, b.x, 0, b.z, b.w, b.h / 2, 0.8f * b.w, {0.5f + 0.01f * b.x, 0.45f + 0.005f * b.z, 0.4f});
    for (const Building& b : east)
        addBox(s, b.x, 0, b.z, b.w, b.h / 2, 0.8f * b.w, {0.55f + 0.005f * b.z, 0.5f, 0.45f + 0.01f * b.x});
    addBoxSpan(s, -2.15f, -1.85f, 0, 0.7f, 1.85f, 2.15f, {0.70f, 0.15f, 0.10f});
    addBoxSpan(s, 2.4f, 2.6f, 0, 1, -3.1f, -2.9f, {0.3f, 0.3f, 0.3f});
    addBoxSpan(s, 1, 3, 0, 1.2f, -0.5f, 0.5f, {0.15f, 0.20f, 0.35f});
    SceneLight sun;
    sun.type = SceneLight::Directional;
    sun.dir = {-0.5f, -0.7f, -0.3f};
    sun.color = {1.0f, 0.92f, 0.75f};
    sun.intensity = 7.85f;
    s.lights.push_back(sun);
    return s;
}

std::vector<SceneData> all()
{
    std::vector<SceneData> scenes;
    scenes.push_back(parkingLot());
    scenes.push_back(serverRoom());
    scenes.push_back(hallway());
    scenes.push_back(stairwell());
    scenes.push_back(glassTest());
    scenes.push_back(cityBlock());
    return scenes;
}

} // namespace BuiltinScenes
