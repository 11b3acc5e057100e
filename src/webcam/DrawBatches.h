#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "webcam/SceneData.h"

class SceneGLResources;

// A scene's faces as one non-indexed triangle list in the shared scene vertex
// buffer, ordered in runs: mirror surfaces, portal surfaces, the opaque main
// geometry, transparent groups and atmosphere groups. Inside each run faces
// are sorted by their four textures; faces with equal textures in a row form
// one batch. Counts and positions are in triangles (triangle t is vertices
// 3t..3t+2).
class DrawBatches {
public:
    struct MaterialBatch {
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::int32_t texture = -1;
        std::int32_t texture2 = -1;
        std::int32_t texture_pbr = -1;
        std::int32_t texture_emissive = -1;
    };
    struct FaceRange {
        std::int32_t first = 0;
        std::int32_t count = 0;
        bool operator==(const FaceRange&) const = default;
    };
    // One draw of a triangle range with a model matrix (null: identity).
    struct Draw {
        std::int32_t first = 0;
        std::int32_t count = 0;
        const Matrix4* model = nullptr;
    };
    static constexpr int kFloatsPerVertex = 19;
    static constexpr int kVertexStride = kFloatsPerVertex * 4;

    // Rebuilds every run and batch of `scene` in memory (no GL).
    void layout(const SceneData& scene);
    // layout, then uploads the vertices into the scene buffer.
    void buildBatches(const SceneData& scene, const SceneGLResources& gl);

    // What drawBatches draws for [first, first + count): transformed groups
    // with their matrix, hidden groups not at all, everything else with the
    // identity, each triangle at most once.
    std::vector<Draw> planGroupDraws(const SceneData& scene, std::int32_t first, std::int32_t count) const;
    // The shadow casters: every triangle but the transparent and atmosphere
    // runs and hidden groups; transformed groups with their matrix.
    std::vector<Draw> planShadowCasters(const SceneData& scene, bool modelUniform) const;
    // A probe face's draws: all triangles but the probe's excluded groups,
    // transformed groups with their matrix.
    std::vector<Draw> planProbeDraws(const SceneData& scene, const std::vector<std::string>& excluded) const;

    void enableSceneVertexLayout(const SceneGLResources& gl) const;
    void disableSceneVertexLayout(const SceneGLResources& gl) const;
    // Draws every batch part inside [first, first + count) with its textures;
    // the scene program must be current.
    void drawMaterialBatch(const SceneGLResources& gl, const std::vector<std::uint32_t>& textures,
                           std::int32_t first, std::int32_t count) const;
    // Draws a range with per-group model matrices; `program` is current.
    void drawBatches(const SceneData& scene, const SceneGLResources& gl, std::uint32_t program,
                     std::int32_t first, std::int32_t count) const;

    std::vector<MaterialBatch> batches;
    std::vector<FaceRange> mirrorRanges;
    std::vector<FaceRange> portalRanges;
    std::map<std::string, FaceRange> groupRanges;
    std::vector<FaceRange> alphaRanges;
    std::vector<FaceRange> atmosphereRanges;
    std::int32_t mainFirst = 0;
    std::int32_t mainCount = 0;
    std::int32_t triangleCount = 0;
    std::vector<float> vertices;

private:
    void fillBatchVertices(const SceneData& scene, std::vector<std::int32_t> faces);
    FaceRange placeRun(const SceneData& scene, std::vector<std::int32_t> faces);
};
