#include "webcam/ScenePrimitives.h"

#include <cmath>

namespace {

void addVertex(SceneData& scene, const Float3& pos, const Float3& normal)
{
    SceneVertex v;
    v.pos = pos;
    v.normal = normal;
    scene.vertices.push_back(v);
}

void addFace(SceneData& scene, std::int32_t a, std::int32_t b, std::int32_t c, const Float3& linear)
{
    SceneFace f;
    f.v = {a, b, c};
    f.color = linear;
    scene.faces.push_back(f);
}

Float3 shade(const Float3& c, float s)
{
    return {c[0] * s, c[1] * s, c[2] * s};
}

} // namespace

float srgbToLinear(float c)
{
    if (c <= 0.04045f) return c / 12.92f;
    const float base = (c + 0.055f) / 1.055f;
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(2.4f)));
}

Float3 srgbToLinear(const Float3& c)
{
    return {srgbToLinear(c[0]), srgbToLinear(c[1]), srgbToLinear(c[2])};
}

void addQuad(SceneData& scene, const Float3& p0, const Float3& p1, const Float3& p2, const Float3& p3,
             const Float3& normal, const Float3& srgb)
{
    const auto n = static_cast<std::int32_t>(scene.vertices.size());
    for (const Float3* p : {&p0, &p1, &p2, &p3}) addVertex(scene, *p, normal);
    const Float3 linear = srgbToLinear(srgb);
    addFace(scene, n, n + 1, n + 2, linear);
    addFace(scene, n, n + 2, n + 3, linear);
}

void addTriangle(SceneData& scene, const Float3& p0, const Float3& p1, const Float3& p2, const Float3& normal,
                 const Float3& srgb)
{
    const auto n = static_cast<std::int32_t>(scene.vertices.size());
    for (const Float3* p : {&p0, &p1, &p2}) addVertex(scene, *p, normal);
    addFace(scene, n, n + 1, n + 2, srgbToLinear(srgb));
}

void addBox(SceneData& scene, float cx, float y0, float cz, float hx, float hy, float hz, const Float3& c)
{
    const float x0 = cx - hx, x1 = cx + hx, z0 = cz - hz, z1 = cz + hz, yT = y0 + 2 * hy;
    addQuad(scene, {x0, y0, z0}, {x1, y0, z0}, {x1, yT, z0}, {x0, yT, z0}, {0, 0, -1}, c);
    addQuad(scene, {x1, y0, z1}, {x0, y0, z1}, {x0, yT, z1}, {x1, yT, z1}, {0, 0, 1}, shade(c, 0.9f));
    addQuad(scene, {x1, y0, z0}, {x1, y0, z1}, {x1, yT, z1}, {x1, yT, z0}, {1, 0, 0}, shade(c, 0.85f));
    addQuad(scene, {x0, y0, z1}, {x0, y0, z0}, {x0, yT, z0}, {x0, yT, z1}, {-1, 0, 0}, shade(c, 0.75f));
    addQuad(scene, {x0, yT, z0}, {x1, yT, z0}, {x1, yT, z1}, {x0, yT, z1}, {0, 1, 0}, c);
}

void addBoxSpan(SceneData& scene, float x0, float x1, float y0, float y1, float z0, float z1, const Float3& srgb)
{
    addBox(scene, (x0 + x1) / 2, y0, (z0 + z1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2, srgb);
}

void tagFaces(SceneData& scene, std::size_t firstFace, const std::string& group, bool record, bool hide)
{
    for (std::size_t i = firstFace; i < scene.faces.size(); ++i) {
        scene.faces[i].group = group;
        if (record) scene.group_faces[group].push_back(static_cast<std::int32_t>(i));
    }
    if (hide) scene.hidden_groups.insert(group);
}

void glowVertices(SceneData& scene, std::size_t firstVertex, const Float3& emissive)
{
    for (std::size_t i = firstVertex; i < scene.vertices.size(); ++i) scene.vertices[i].emissive = emissive;
}

void applyFloorMaterial(SceneData& scene, float roughness, bool clearMetallic)
{
    for (SceneVertex& v : scene.vertices) {
        if (v.pos[1] < 0.01f && v.normal[1] > 0.9f) {
            v.roughness = roughness;
            if (clearMetallic) v.metallic = 0.f;
        }
    }
}
