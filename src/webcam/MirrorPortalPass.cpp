#include "webcam/MirrorPortalPass.h"

#include <algorithm>

#include "core/GLFunctions.h"
#include "webcam/DrawBatches.h"
#include "webcam/MainPass.h"
#include "webcam/SceneGLResources.h"
#include "webcam/SceneMath.h"
#include "webcam/SceneUniforms.h"

using namespace SceneUniforms;

namespace {

struct Frame {
    Float3 right, up, forward;
};

Frame entryFrame(const SceneData::Portal& p)
{
    const Float3 f = normalized(scale(p.entry_dir, -1.f));
    const Float3 r = normalized(cross(f, p.entry_up));
    return {r, cross(r, f), f};
}

Frame exitFrame(const SceneData::Portal& p)
{
    const Float3 f = normalized(p.exit_dir);
    const Float3 r = normalized(cross(f, p.exit_up));
    return {r, cross(r, f), f};
}

constexpr float kMinimumMirrorAlpha = 1.0f / 1024.0f;

}  // namespace

Matrix4 MirrorPortalPass::reflectionMatrix(const Float3& n, float d)
{
    Matrix4 m = identityMatrix();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[c * 4 + r] -= 2.f * n[r] * n[c];
    for (int r = 0; r < 3; ++r) m[12 + r] = 2.f * d * n[r];
    return m;
}

Float3 MirrorPortalPass::carryDirection(const SceneData::Portal& portal, const Float3& v)
{
    const Frame in = entryFrame(portal);
    const Frame out = exitFrame(portal);
    return add(add(scale(out.right, dot(v, in.right)), scale(out.up, dot(v, in.up))),
               scale(out.forward, dot(v, in.forward)));
}

Float3 MirrorPortalPass::carryPoint(const SceneData::Portal& portal, const Float3& x)
{
    return add(portal.exit_pos, carryDirection(portal, sub(x, portal.entry_pos)));
}

float MirrorPortalPass::mirrorSurfaceAlpha(float reflectivity)
{
    return std::max(1.f - reflectivity, kMinimumMirrorAlpha);
}

int MirrorPortalPass::portalStencilValue(int portal) { return 1 + portal % 255; }

void MirrorPortalPass::markSurface(const Matrix4& vp, std::int32_t first, std::int32_t count, int value)
{
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, value, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilMask(0xFF);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glUseProgram(gl.shadowProgram);
    setMat4(gl.shadowProgram, "u_lightMVP", vp);
    setMat4(gl.shadowProgram, "u_model", identityMatrix());
    glBindVertexArray(gl.sceneVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.sceneVbo);
    const GLint pos = glGetAttribLocation(gl.shadowProgram, "a_position");
    if (pos >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(pos));
        glVertexAttribPointer(static_cast<GLuint>(pos), 3, GL_FLOAT, GL_FALSE, DrawBatches::kVertexStride, nullptr);
    }
    glDrawArrays(GL_TRIANGLES, first * 3, count * 3);
    if (pos >= 0) glDisableVertexAttribArray(static_cast<GLuint>(pos));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilFunc(GL_EQUAL, value, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0);
}

void MirrorPortalPass::drawSurface(const SceneData& scene, const Matrix4& vp, const Float3& eye, float alpha,
                                   std::int32_t first, std::int32_t count)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_ALWAYS);
    main.setSceneUniforms(scene, vp, identityMatrix(), eye);
    setFloat(gl.sceneProgram, "u_clipY", 99999.f);
    setFloat(gl.sceneProgram, "u_reflAlpha", alpha);
    batches.enableSceneVertexLayout(gl);
    batches.drawMaterialBatch(gl, scene.gl_textures, first, count);
    batches.disableSceneVertexLayout(gl);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
}

MirrorPortalPass::Camera MirrorPortalPass::beginPass(const SceneData& scene, int ssaa)
{
    Camera c;
    c.view = MainPass::computeViewMatrix(scene);
    c.projection = MainPass::cameraProjection(scene);
    c.viewProjection = multiply(c.projection, lookAt(c.view.eye, c.view.target, c.view.up));
    glBindFramebuffer(GL_FRAMEBUFFER, gl.colorFbo);
    glViewport(0, 0, ssaa * scene.width, ssaa * scene.height);
    return c;
}

void MirrorPortalPass::clearWithSky(const SceneData& scene, bool sky)
{
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(scene.ambient[0], scene.ambient[1], scene.ambient[2], 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (sky) main.drawSkybox(scene);
}

void MirrorPortalPass::drawSecondView(const SceneData& scene, const Matrix4& viewProjection, const Float3& eye)
{
    main.setSceneUniforms(scene, viewProjection, identityMatrix(), eye);
    setFloat(gl.sceneProgram, "u_clipY", 99999.f);
    setFloat(gl.sceneProgram, "u_reflAlpha", 0.f);
    batches.enableSceneVertexLayout(gl);
    batches.drawBatches(scene, gl, gl.sceneProgram, batches.mainFirst, batches.mainCount);
    batches.disableSceneVertexLayout(gl);
}

void MirrorPortalPass::renderMirrors(const SceneData& scene, int ssaa)
{
    const Camera cam = beginPass(scene, ssaa);
    clearWithSky(scene, scene.skybox_texture != 0 || !scene.skybox_volumes.empty());

    for (std::size_t i = 0; i < scene.mirrors.size() && i < batches.mirrorRanges.size(); ++i) {
        const auto range = batches.mirrorRanges[i];
        if (range.count <= 0) continue;
        const SceneData::Mirror& mirror = scene.mirrors[i];
        markSurface(cam.viewProjection, range.first, range.count, 1);
        glFrontFace(GL_CW);   // the reflection reverses the winding
        drawSecondView(scene, multiply(cam.viewProjection, reflectionMatrix(mirror.normal, mirror.distance)),
                       cam.view.eye);
        glFrontFace(GL_CCW);
        drawSurface(scene, cam.viewProjection, cam.view.eye, mirrorSurfaceAlpha(mirror.reflectivity), range.first,
                    range.count);
        glDisable(GL_STENCIL_TEST);
    }
}

void MirrorPortalPass::renderPortals(const SceneData& scene, int ssaa)
{
    const Camera cam = beginPass(scene, ssaa);
    const MainPass::View& v = cam.view;
    if (scene.mirrors.empty()) {
        clearWithSky(scene, scene.skybox_texture != 0);
    } else {
        // The mirrors marked their areas with 1; portals use their own values.
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
    }

    // Each portal marks its own stencil value and nothing clears the earlier
    // marks, so the main pass afterwards can stay out of all of them.
    for (std::size_t i = 0; i < scene.portals.size() && i < batches.portalRanges.size(); ++i) {
        const auto range = batches.portalRanges[i];
        if (range.count <= 0) continue;
        const SceneData::Portal& portal = scene.portals[i];
        const int value = portalStencilValue(static_cast<int>(i));
        markSurface(cam.viewProjection, range.first, range.count, value);

        const Float3 eye2 = carryPoint(portal, v.eye);
        const Float3 forward2 = normalized(sub(carryPoint(portal, v.target), eye2));
        const Float3 up2 = carryDirection(portal, activeCamera(scene).up);
        drawSecondView(scene, multiply(cam.projection, lookAt(eye2, add(eye2, forward2), up2)), eye2);
        if (portal.opacity > 0.001f)
            drawSurface(scene, cam.viewProjection, v.eye, portal.opacity, range.first, range.count);
        glDisable(GL_STENCIL_TEST);
    }

    // Every portal's pixels hold a non-zero value: the main pass draws only
    // where the stencil is still 0.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0);
}
