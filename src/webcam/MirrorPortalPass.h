#pragma once

#include <cstdint>

#include "webcam/MainPass.h"
#include "webcam/SceneData.h"

class DrawBatches;
class SceneGLResources;

// Planar mirrors and portals, drawn with the stencil buffer of the colour
// target before the main pass: each surface's pixels are marked, the main
// geometry is drawn into them from a second camera (reflected across the
// mirror plane, or carried through the portal), and the surface is blended
// over that view.
class MirrorPortalPass {
public:
    MirrorPortalPass(SceneGLResources& gl, DrawBatches& batches, MainPass& main)
        : gl(gl), batches(batches), main(main)
    {
    }

    // Reflection across the plane dot(n, x) = d.
    static Matrix4 reflectionMatrix(const Float3& normal, float distance);
    // A point or a direction carried from the portal's entry to its exit.
    static Float3 carryPoint(const SceneData::Portal& portal, const Float3& x);
    static Float3 carryDirection(const SceneData::Portal& portal, const Float3& v);
    // Alpha of a mirror surface over its reflection. A perfect mirror keeps
    // a tiny alpha above 0, since 0 would make the surface opaque.
    static float mirrorSurfaceAlpha(float reflectivity);
    // Stencil value that marks portal i (1..255).
    static int portalStencilValue(int portal);

    // Clears the colour target, draws the sky and every mirror.
    void renderMirrors(const SceneData& scene, int ssaaFactor);
    // Clears the target when the scene has no mirrors, draws every portal and
    // leaves the stencil test set so that the main pass stays out of every
    // portal's area.
    void renderPortals(const SceneData& scene, int ssaaFactor);

private:
    struct Camera {
        MainPass::View view;
        Matrix4 projection;
        Matrix4 viewProjection;
    };
    // The ordinary camera of the scene, with the colour target bound.
    Camera beginPass(const SceneData& scene, int ssaaFactor);
    void clearWithSky(const SceneData& scene, bool sky);
    // The main run seen from a second camera, into the marked pixels.
    void drawSecondView(const SceneData& scene, const Matrix4& viewProjection, const Float3& eye);
    void markSurface(const Matrix4& viewProjection, std::int32_t first, std::int32_t count, int value);
    void drawSurface(const SceneData& scene, const Matrix4& viewProjection, const Float3& eye, float alpha,
                     std::int32_t first, std::int32_t count);

    SceneGLResources& gl;
    DrawBatches& batches;
    MainPass& main;
};
