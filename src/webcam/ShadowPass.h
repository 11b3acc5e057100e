#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "webcam/SceneData.h"

class DrawBatches;
class SceneGLResources;

// Shadow maps of the scene being rendered. Each of the first eight lights
// takes shadow-map slots: a directional light three cascades fitted to slices
// of the camera's view, any other light one perspective map. Slot k is drawn
// into shadow framebuffer k in strips, one per render step: four of 512 rows,
// or sixteen of 128 rows on a GL that draws on the CPU. Slots 8 and above
// have matrices but no map.
class ShadowPass {
public:
    static constexpr int kMaxLights = 8;
    static constexpr int kStrips = 4;
    static constexpr int kSplitStrips = 16;
    static constexpr float kCascadeFractions[4] = {0.f, 0.08f, 0.25f, 1.f};

    // Fills the slot bases, directional flags, light matrices and cascade
    // splits for the scene's lights and active camera.
    void prepareLights(const SceneData& scene);

    static Matrix4 fitShadowCascade(const Float3& direction, const SceneCamera& camera, float f0, float f1,
                                    float aspect);
    static Matrix4 lightViewProjection(const SceneLight& light);

    // Strip `strip` of `strips` (kStrips or kSplitStrips) of the slot of
    // light `light` and cascade `cascade` (-1 for lights with one map).
    void renderShadowStrip(const SceneData& scene, const SceneGLResources& gl, const DrawBatches& batches,
                           int light, int strip, int cascade, int strips = kStrips) const;
    void drawShadowCasters(const SceneData& scene, const DrawBatches& batches, std::uint32_t program) const;

    // The slot that light i's first map uses, or -1 when it has no map.
    int shadowSlot(int light) const;

    std::vector<Matrix4> lightMatrices;
    std::array<std::int32_t, kMaxLights> lightMatrixBase{};
    std::array<bool, kMaxLights> lightIsDirectional{};
    std::array<float, 4> cascadeSplits{};
    int lightCount = 0;
};
