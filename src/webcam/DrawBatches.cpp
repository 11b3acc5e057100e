#include "webcam/DrawBatches.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

#include "core/GLFunctions.h"
#include "webcam/SceneGLResources.h"
#include "webcam/SceneMath.h"
#include "webcam/SceneUniforms.h"

namespace {

bool isAtmosphereGroup(const std::string& name) { return name.find("atmosphere") != std::string::npos; }

auto textureKey(const SceneFace& f) { return std::tie(f.texture, f.texture2, f.texture_pbr, f.texture_emissive); }

// Draws of [f, e) minus the covered ranges, gap by gap in ascending order.
void appendGaps(std::vector<DrawBatches::Draw>& draws, std::int32_t f, std::int32_t e,
                std::vector<std::pair<std::int32_t, std::int32_t>> covered)
{
    std::sort(covered.begin(), covered.end());
    std::int32_t cursor = f;
    for (const auto& [start, end] : covered) {
        if (start > cursor) draws.push_back({cursor, std::min(start, e) - cursor, nullptr});
        cursor = std::max(cursor, end);
        if (cursor >= e) break;
    }
    if (cursor < e) draws.push_back({cursor, e - cursor, nullptr});
}

const Matrix4 kIdentity = identityMatrix();

}  // namespace

void DrawBatches::fillBatchVertices(const SceneData& scene, std::vector<std::int32_t> faces)
{
    const std::int64_t vertexCount = static_cast<std::int64_t>(scene.vertices.size());
    for (const std::int32_t index : faces) {
        const SceneFace& face = scene.faces[static_cast<std::size_t>(index)];
        // A face that names a vertex outside the list is left out.
        bool inside = true;
        for (const std::int32_t v : face.v) inside = inside && v >= 0 && v < vertexCount;
        if (!inside) continue;
        if (batches.empty() || std::tie(batches.back().texture, batches.back().texture2, batches.back().texture_pbr,
                                        batches.back().texture_emissive) != textureKey(face))
            batches.push_back({triangleCount, 0, face.texture, face.texture2, face.texture_pbr, face.texture_emissive});
        for (const std::int32_t v : face.v) {
            const SceneVertex& sv = scene.vertices[static_cast<std::size_t>(v)];
            const Float3& color = face.color[0] >= 0.f ? face.color : sv.color;
            const float record[kFloatsPerVertex] = {
                sv.pos[0], sv.pos[1], sv.pos[2], sv.normal[0], sv.normal[1], sv.normal[2],
                color[0], color[1], color[2], sv.emissive[0], sv.emissive[1], sv.emissive[2],
                sv.uv[0], sv.uv[1], sv.uv2[0], sv.uv2[1], sv.refractive_index, sv.metallic, sv.roughness};
            vertices.insert(vertices.end(), record, record + kFloatsPerVertex);
        }
        ++triangleCount;
        ++batches.back().count;
    }
}

DrawBatches::FaceRange DrawBatches::placeRun(const SceneData& scene, std::vector<std::int32_t> faces)
{
    std::sort(faces.begin(), faces.end(), [&](std::int32_t a, std::int32_t b) {
        return textureKey(scene.faces[static_cast<std::size_t>(a)]) <
               textureKey(scene.faces[static_cast<std::size_t>(b)]);
    });
    const std::int32_t start = triangleCount;
    fillBatchVertices(scene, std::move(faces));
    return {start, triangleCount - start};
}

void DrawBatches::layout(const SceneData& scene)
{
    vertices.clear();
    vertices.reserve(scene.faces.size() * 3 * kFloatsPerVertex);
    batches.clear();
    alphaRanges.clear();
    atmosphereRanges.clear();
    groupRanges.clear();
    triangleCount = 0;
    mirrorRanges.assign(scene.mirrors.size(), {});
    portalRanges.assign(scene.portals.size(), {});

    const std::int64_t faceCount = static_cast<std::int64_t>(scene.faces.size());
    std::set<std::string> atmosphere, transparent, mirrorGroups, portalGroups;
    for (const auto& [name, list] : scene.group_faces) {
        if (isAtmosphereGroup(name)) atmosphere.insert(name);
        for (const std::int32_t f : list)
            if (f >= 0 && f < faceCount && scene.faces[static_cast<std::size_t>(f)].alpha) {
                transparent.insert(name);
                break;
            }
    }
    for (const auto& m : scene.mirrors) mirrorGroups.insert(m.group);
    for (const auto& p : scene.portals) portalGroups.insert(p.group);

    auto facesOfGroup = [&](const std::string& group) {
        std::vector<std::int32_t> list;
        for (std::int32_t i = 0; i < faceCount; ++i)
            if (scene.faces[static_cast<std::size_t>(i)].group == group) list.push_back(i);
        return list;
    };
    auto groupList = [&](const std::string& group) {
        std::vector<std::int32_t> list;
        auto it = scene.group_faces.find(group);
        if (it != scene.group_faces.end())
            for (const std::int32_t f : it->second)
                if (f >= 0 && f < faceCount) list.push_back(f);
        return list;
    };

    for (std::size_t i = 0; i < scene.mirrors.size(); ++i) {
        mirrorRanges[i] = placeRun(scene, facesOfGroup(scene.mirrors[i].group));
        groupRanges[scene.mirrors[i].group] = mirrorRanges[i];
    }
    for (std::size_t i = 0; i < scene.portals.size(); ++i) {
        portalRanges[i] = placeRun(scene, facesOfGroup(scene.portals[i].group));
        groupRanges[scene.portals[i].group] = portalRanges[i];
    }

    mainFirst = triangleCount;
    std::map<std::string, std::vector<std::int32_t>> groups;
    std::vector<std::int32_t> ungrouped;
    for (std::int32_t i = 0; i < faceCount; ++i) {
        const SceneFace& face = scene.faces[static_cast<std::size_t>(i)];
        if (face.alpha) continue;
        if (face.group.empty()) {
            ungrouped.push_back(i);
        } else if (!mirrorGroups.count(face.group) && !portalGroups.count(face.group) &&
                   !atmosphere.count(face.group) && !transparent.count(face.group)) {
            groups[face.group].push_back(i);
        }
    }
    for (auto& [name, list] : groups) groupRanges[name] = placeRun(scene, std::move(list));
    placeRun(scene, std::move(ungrouped));
    mainCount = triangleCount - mainFirst;

    for (const std::string& name : transparent) {
        const FaceRange r = placeRun(scene, groupList(name));
        alphaRanges.push_back(r);
        groupRanges[name] = r;
    }
    for (const std::string& name : atmosphere) {
        const FaceRange r = placeRun(scene, groupList(name));
        atmosphereRanges.push_back(r);
        groupRanges[name] = r;
    }
}

void DrawBatches::buildBatches(const SceneData& scene, const SceneGLResources& gl)
{
    layout(scene);
    glBindVertexArray(gl.sceneVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.sceneVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.empty() ? nullptr : vertices.data(), GL_DYNAMIC_DRAW);
}

std::vector<DrawBatches::Draw> DrawBatches::planGroupDraws(const SceneData& scene, std::int32_t f,
                                                           std::int32_t n) const
{
    std::vector<Draw> draws;
    std::vector<std::pair<std::int32_t, std::int32_t>> covered;
    const std::int32_t e = f + n;
    for (const auto& [name, range] : groupRanges) {
        const std::int32_t start = std::max(range.first, f);
        const std::int32_t end = std::min(range.first + range.count, e);
        if (start >= end) continue;
        if (scene.hidden_groups.count(name)) {
            covered.emplace_back(start, end);
        } else if (auto it = scene.group_transforms.find(name); it != scene.group_transforms.end()) {
            draws.push_back({start, end - start, &it->second});
            covered.emplace_back(start, end);
        }
    }
    appendGaps(draws, f, e, std::move(covered));
    return draws;
}

std::vector<DrawBatches::Draw> DrawBatches::planShadowCasters(const SceneData& scene, bool modelUniform) const
{
    std::vector<Draw> draws;
    std::vector<std::pair<std::int32_t, std::int32_t>> excluded;
    for (const auto* runs : {&atmosphereRanges, &alphaRanges})
        for (const FaceRange& r : *runs)
            if (r.count > 0) excluded.emplace_back(r.first, r.first + r.count);
    for (const std::string& name : scene.hidden_groups)
        if (auto it = groupRanges.find(name); it != groupRanges.end() && it->second.count >= 1)
            excluded.emplace_back(it->second.first, it->second.first + it->second.count);

    if (modelUniform && !scene.group_transforms.empty()) {
        std::vector<std::pair<std::int32_t, std::int32_t>> covered;
        auto isRun = [](const std::vector<FaceRange>& runs, const FaceRange& r) {
            return std::find(runs.begin(), runs.end(), r) != runs.end();
        };
        for (const auto& [name, range] : groupRanges) {
            if (range.count <= 0) continue;
            const std::pair<std::int32_t, std::int32_t> span{range.first, range.first + range.count};
            if (isRun(atmosphereRanges, range) || isRun(alphaRanges, range) || scene.hidden_groups.count(name)) {
                covered.push_back(span);
            } else if (auto it = scene.group_transforms.find(name); it != scene.group_transforms.end()) {
                draws.push_back({range.first, range.count, &it->second});
                covered.push_back(span);
            }
        }
        appendGaps(draws, 0, triangleCount, std::move(covered));
    } else {
        appendGaps(draws, 0, triangleCount, std::move(excluded));
    }
    return draws;
}

std::vector<DrawBatches::Draw> DrawBatches::planProbeDraws(const SceneData& scene,
                                                           const std::vector<std::string>& excludedGroups) const
{
    std::vector<Draw> draws;
    std::vector<std::pair<std::int32_t, std::int32_t>> covered;
    auto isExcluded = [&](const std::string& name) {
        return std::find(excludedGroups.begin(), excludedGroups.end(), name) != excludedGroups.end();
    };
    for (const auto& [name, range] : groupRanges) {
        if (range.count <= 0 || isExcluded(name)) continue;
        if (auto it = scene.group_transforms.find(name); it != scene.group_transforms.end()) {
            draws.push_back({range.first, range.count, &it->second});
            covered.emplace_back(range.first, range.first + range.count);
        }
    }
    for (const std::string& name : excludedGroups)
        if (auto it = groupRanges.find(name); it != groupRanges.end())
            covered.emplace_back(it->second.first, it->second.first + it->second.count);
    appendGaps(draws, 0, triangleCount, std::move(covered));
    return draws;
}

void DrawBatches::enableSceneVertexLayout(const SceneGLResources& gl) const
{
    static const char* const kNames[9] = {"a_position", "a_normal", "a_color", "a_emissive", "a_uv",
                                          "a_uv2", "a_refractiveIndex", "a_metallic", "a_roughness"};
    static const int kSizes[9] = {3, 3, 3, 3, 2, 2, 1, 1, 1};
    static const int kOffsets[9] = {0, 12, 24, 36, 48, 56, 64, 68, 72};
    glBindVertexArray(gl.sceneVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.sceneVbo);
    for (int i = 0; i < 9; ++i) {
        const GLint loc = glGetAttribLocation(gl.sceneProgram, kNames[i]);
        if (loc < 0) continue;
        glEnableVertexAttribArray(static_cast<GLuint>(loc));
        glVertexAttribPointer(static_cast<GLuint>(loc), kSizes[i], GL_FLOAT, GL_FALSE, kVertexStride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(kOffsets[i])));
    }
}

void DrawBatches::disableSceneVertexLayout(const SceneGLResources& gl) const
{
    static const char* const kNames[9] = {"a_position", "a_normal", "a_color", "a_emissive", "a_uv",
                                          "a_uv2", "a_refractiveIndex", "a_metallic", "a_roughness"};
    for (const char* name : kNames) {
        const GLint loc = glGetAttribLocation(gl.sceneProgram, name);
        if (loc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(loc));
    }
}

void DrawBatches::drawMaterialBatch(const SceneGLResources& gl, const std::vector<std::uint32_t>& textures,
                                    std::int32_t f, std::int32_t n) const
{
    struct Slot {
        const char* flag;
        int unit;
    };
    static const Slot kSlots[4] = {{"u_useTexture", SceneGLResources::kUnitTexture0},
                                   {"u_useTexture2", SceneGLResources::kUnitTexture1},
                                   {"u_useTexturePBR", SceneGLResources::kUnitTexturePBR},
                                   {"u_useTextureEmissive", SceneGLResources::kUnitTextureEmissive}};
    GLint flags[4];
    for (int i = 0; i < 4; ++i) flags[i] = glGetUniformLocation(gl.sceneProgram, kSlots[i].flag);
    const std::int32_t e = f + n;
    for (const MaterialBatch& b : batches) {
        const std::int32_t start = std::max(b.first, f);
        const std::int32_t end = std::min(b.first + b.count, e);
        if (start >= end) continue;
        const std::int32_t indices[4] = {b.texture, b.texture2, b.texture_pbr, b.texture_emissive};
        for (int i = 0; i < 4; ++i) {
            const std::int32_t t = indices[i];
            const bool used = t >= 0 && static_cast<std::size_t>(t) < textures.size() && textures[t] != 0;
            if (flags[i] >= 0) glUniform1i(flags[i], used ? 1 : 0);
            // An unused slot is emptied rather than left with what the last
            // batch or scene bound, so the bound set depends on this batch alone.
            glActiveTexture(GL_TEXTURE0 + kSlots[i].unit);
            glBindTexture(GL_TEXTURE_2D, used ? textures[t] : 0);
        }
        glDrawArrays(GL_TRIANGLES, start * 3, (end - start) * 3);
    }
    glActiveTexture(GL_TEXTURE0);
}

void DrawBatches::drawBatches(const SceneData& scene, const SceneGLResources& gl, std::uint32_t program,
                              std::int32_t f, std::int32_t n) const
{
    for (const Draw& d : planGroupDraws(scene, f, n)) {
        SceneUniforms::setMat4(program, "u_model", d.model ? *d.model : kIdentity);
        drawMaterialBatch(gl, scene.gl_textures, d.first, d.count);
    }
    SceneUniforms::setMat4(program, "u_model", kIdentity);
}
