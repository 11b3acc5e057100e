#pragma once

#include <cstdint>

#include "webcam/SceneData.h"

class DrawBatches;
class SceneGLResources;
class ShadowPass;

// The passes that put a scene's lit image into the HDR colour target: the
// main pass (opaque, then transparent, then atmosphere groups), the skybox
// behind everything, and the environment probes, captured one cube face at a
// time for the scene program's reflections and refraction.
class MainPass {
public:
    struct View {
        Float3 eye;
        Float3 target;
        Float3 up;
    };

    MainPass(SceneGLResources& gl, DrawBatches& batches, const ShadowPass& shadows)
        : gl(gl), batches(batches), shadows(shadows)
    {
    }

    // Eye, target and up of the active camera, moved by the inverse of the
    // group transform named after the camera when there is one.
    static View computeViewMatrix(const SceneData& scene);
    static Matrix4 cameraProjection(const SceneData& scene);
    // The cube map the sky is drawn from at `point`: the first loaded skybox
    // volume holding it, else the scene's skybox; 0 for none.
    static std::uint32_t skyCubeAt(const SceneData& scene, const Float3& point);

    // Draws the sky behind all geometry into the bound framebuffer.
    void drawSkybox(const SceneData& scene);
    void renderMainPass(const SceneData& scene, int ssaaFactor);
    void renderProbeFace(const SceneData& scene, int probe, int face);
    // The uniforms of the mirror and portal views.
    void setSceneUniforms(const SceneData& scene, const Matrix4& viewProjection, const Matrix4& model,
                          const Float3& eye);

private:
    void setLightUniforms(const SceneData& scene);
    // The uniforms every second view and probe face share.
    void setViewUniforms(const SceneData& scene, const Matrix4& viewProjection, const Matrix4& model,
                         const Float3& eye);
    bool drawSky(std::uint32_t cube, const Matrix4& viewProjection, const Float3& eye);
    // Every probe's environment map on its unit.
    void bindProbeMaps();

    SceneGLResources& gl;
    DrawBatches& batches;
    const ShadowPass& shadows;
};
