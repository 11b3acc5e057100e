#include "webcam/MainPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GLFunctions.h"
#include "webcam/DrawBatches.h"
#include "webcam/SceneGLResources.h"
#include "webcam/SceneMath.h"
#include "webcam/SceneUniforms.h"
#include "webcam/ShadowPass.h"

using namespace SceneUniforms;

namespace {

constexpr float kNoClip = 99999.f;

// Forward and up of each probe face, in GL cube-map face order.
const Float3 kFaceForward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const Float3 kFaceUp[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
const Float3 kFaceRight[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};

Matrix4 probeFaceView(int face, const Float3& p)
{
    return viewFromBasis(kFaceRight[face], kFaceUp[face], kFaceForward[face], p);
}

bool inside(const Float3& p, const Float3& lo, const Float3& hi)
{
    for (int a = 0; a < 3; ++a)
        if (p[a] < lo[a] || p[a] > hi[a]) return false;
    return true;
}

}  // namespace

MainPass::View MainPass::computeViewMatrix(const SceneData& scene)
{
    const SceneCamera& cam = activeCamera(scene);
    View v{cam.pos, cam.target, cam.up};
    auto it = scene.group_transforms.find(cam.name);
    Matrix4 inv;
    if (it != scene.group_transforms.end() && invertMatrix(it->second, inv)) {
        const auto e = transform(inv, cam.pos, 1.f);
        const auto t = transform(inv, cam.target, 1.f);
        v.eye = {e[0], e[1], e[2]};
        v.target = {t[0], t[1], t[2]};
        v.up = transformDirection(inv, cam.up);
    }
    return v;
}

Matrix4 MainPass::cameraProjection(const SceneData& scene)
{
    const SceneCamera& cam = activeCamera(scene);
    return perspective(cam.fov, static_cast<float>(scene.width) / static_cast<float>(scene.height), cam.near, cam.far);
}

std::uint32_t MainPass::skyCubeAt(const SceneData& scene, const Float3& point)
{
    for (const auto& volume : scene.skybox_volumes)
        if (volume.gl_texture != 0 && inside(point, volume.box_min, volume.box_max)) return volume.gl_texture;
    return scene.skybox_texture;
}

void MainPass::setLightUniforms(const SceneData& scene)
{
    const std::uint32_t prog = gl.sceneProgram;
    const int n = shadows.lightCount;
    Float3 pos[8]{}, color[8]{}, dir[8]{};
    float params[32]{};
    float farPlane[8]{};
    int slots[8];
    Matrix4 mvp[8];
    // Every shadow unit holds its map whether a light uses it or not (and
    // every probe unit its cube map, below): a GL that builds its shader
    // variants from what is bound then builds the same ones for every scene,
    // and those of the warm-up serve every later render.
    for (int i = 0; i < 8; ++i) {
        mvp[i] = identityMatrix();
        slots[i] = -1;
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, gl.shadowTex[i]);
        glActiveTexture(GL_TEXTURE0 + SceneGLResources::kUnitShadowCube + i);
        glBindTexture(GL_TEXTURE_CUBE_MAP, gl.cubeShadowTex[i]);
    }
    for (int i = 0; i < n; ++i) {
        const SceneLight& l = scene.lights[i];
        pos[i] = l.pos;
        color[i] = l.color;
        dir[i] = normalized(l.dir);
        params[i * 4 + 0] = static_cast<float>(l.type);
        params[i * 4 + 1] = l.intensity;
        params[i * 4 + 2] = std::cos(radians(l.cone_inner));
        params[i * 4 + 3] = std::cos(radians(l.cone_outer));
        const int base = shadows.lightMatrixBase[i];
        if (static_cast<std::size_t>(base) < shadows.lightMatrices.size()) mvp[i] = shadows.lightMatrices[base];
        farPlane[i] = 50.f;
        slots[i] = shadows.shadowSlot(i);
    }
    glActiveTexture(GL_TEXTURE0);
    setInt(prog, "u_numLights", n);
    setVec3Array(prog, "u_lightPos", pos, 8);
    setVec3Array(prog, "u_lightColor", color, 8);
    setVec3Array(prog, "u_lightDir", dir, 8);
    setVec4Array(prog, "u_lightParams", params, 8);
    setMat4Array(prog, "u_lightMVP", mvp, 8);
    setFloatArray(prog, "u_lightFarPlane", farPlane, 8);
    setIntArray(prog, "u_lightShadowSlot", slots, 8);
    // The sampler units were set once after linking (the fixed unit layout).
}

bool MainPass::drawSky(std::uint32_t cube, const Matrix4& viewProjection, const Float3& eye)
{
    if (gl.skyboxProgram == 0 || cube == 0) return false;
    Matrix4 inv;
    if (!invertMatrix(viewProjection, inv)) return false;
    glUseProgram(gl.skyboxProgram);
    setMat4(gl.skyboxProgram, "u_invViewProj", inv);
    setVec3(gl.skyboxProgram, "u_cameraPos", eye);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    // The fullscreen triangle the bloom passes draw; the scene's own buffer
    // keeps its vertices.
    gl.drawFullscreenTriangle(gl.skyboxProgram);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void MainPass::drawSkybox(const SceneData& scene)
{
    const View v = computeViewMatrix(scene);
    drawSky(skyCubeAt(scene, v.eye), multiply(cameraProjection(scene), lookAt(v.eye, v.target, v.up)), v.eye);
}

void MainPass::renderMainPass(const SceneData& scene, int ssaa)
{
    const View v = computeViewMatrix(scene);
    const Matrix4 V = lookAt(v.eye, v.target, v.up);
    const Matrix4 P = cameraProjection(scene);
    const std::uint32_t prog = gl.sceneProgram;

    glBindFramebuffer(GL_FRAMEBUFFER, gl.colorFbo);
    glViewport(0, 0, ssaa * scene.width, ssaa * scene.height);
    glClearColor(scene.ambient[0], scene.ambient[1], scene.ambient[2], 1.f);
    const bool viewsDrawn = !scene.mirrors.empty() || !scene.portals.empty();
    if (!viewsDrawn) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (scene.skybox_texture != 0) drawSkybox(scene);
    }

    glUseProgram(prog);
    setMat4(prog, "u_mvp", multiply(P, V));
    setMat4(prog, "u_model", identityMatrix());
    setVec3(prog, "u_ambient", scene.ambient);
    setFloat(prog, "u_clipY", kNoClip);
    setFloat(prog, "u_reflAlpha", 0.f);
    setLightUniforms(scene);

    int cascadeLight = -1;
    for (int i = 0; i < shadows.lightCount; ++i)
        if (shadows.lightIsDirectional[i]) {
            cascadeLight = i;
            break;
        }
    if (cascadeLight >= 0) {
        Matrix4 cascades[3];
        for (int c = 0; c < 3; ++c) cascades[c] = shadows.lightMatrices[shadows.lightMatrixBase[cascadeLight] + c];
        setMat4Array(prog, "u_cascadeMVP", cascades, 3);
    }
    setInt(prog, "u_cascadeLightIdx", cascadeLight);
    setVec3(prog, "u_cascadeSplits", {shadows.cascadeSplits[1], shadows.cascadeSplits[2], shadows.cascadeSplits[3]});
    setMat4(prog, "u_viewMat", V);

    const int m = static_cast<int>(std::min<std::size_t>(scene.probes.size(), SceneGLResources::kProbes));
    setInt(prog, "u_numProbes", m);
    setVec3(prog, "u_cameraPos", v.eye);
    Float3 probePos[8]{}, boxMin[8]{}, boxMax[8]{};
    for (int j = 0; j < m; ++j) {
        probePos[j] = scene.probes[j].pos;
        boxMin[j] = scene.probes[j].box_min;
        boxMax[j] = scene.probes[j].box_max;
    }
    bindProbeMaps();
    setVec3Array(prog, "u_probePos", probePos, 8);
    setVec3Array(prog, "u_probeBoxMin", boxMin, 8);
    setVec3Array(prog, "u_probeBoxMax", boxMax, 8);

    batches.enableSceneVertexLayout(gl);
    setInt(prog, "u_atmosphere", 0);
    if (!viewsDrawn && batches.alphaRanges.empty() && batches.atmosphereRanges.empty())
        batches.drawBatches(scene, gl, prog, 0, batches.triangleCount);
    else
        batches.drawBatches(scene, gl, prog, batches.mainFirst, batches.mainCount);

    if (!batches.alphaRanges.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const auto& r : batches.alphaRanges) batches.drawBatches(scene, gl, prog, r.first, r.count);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    if (!batches.atmosphereRanges.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthMask(GL_FALSE);
        setInt(prog, "u_atmosphere", 1);
        setVec3(prog, "u_atmosColor", scale(scene.atmos_color, scene.atmos_strength));
        setFloat(prog, "u_atmosBase", 0.f);
        setFloat(prog, "u_atmosPower", scene.atmos_power);
        for (const auto& r : batches.atmosphereRanges) batches.drawBatches(scene, gl, prog, r.first, r.count);
        setInt(prog, "u_atmosphere", 0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    batches.disableSceneVertexLayout(gl);
    glActiveTexture(GL_TEXTURE0);
    if (!scene.portals.empty()) glDisable(GL_STENCIL_TEST);
}

void MainPass::renderProbeFace(const SceneData& scene, int j, int face)
{
    if (j < 0 || static_cast<std::size_t>(j) >= scene.probes.size() || j >= SceneGLResources::kProbes) return;
    if (face < 0 || face > 5) return;
    const Float3 p = scene.probes[j].pos;
    const Matrix4 mvp = multiply(perspective(90.f, 1.f, 0.1f, 50.f), probeFaceView(face, p));

    glBindFramebuffer(GL_FRAMEBUFFER, gl.envFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                           gl.envCubeTex[j], 0);
    glViewport(0, 0, SceneGLResources::kEnvFaceSize, SceneGLResources::kEnvFaceSize);
    for (int k = 0; k < SceneGLResources::kProbes; ++k) {
        glActiveTexture(GL_TEXTURE0 + SceneGLResources::kUnitEnvMap + k);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glClearColor(scene.ambient[0], scene.ambient[1], scene.ambient[2], 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    drawSky(skyCubeAt(scene, p), mvp, p);

    while (glGetError() != GL_NO_ERROR) {
    }
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &attachment);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "[webcam] env FBO incomplete for probe %d face %d: 0x%x\n", j, face, status);
        return;
    }

    const std::uint32_t prog = gl.sceneProgram;
    setViewUniforms(scene, mvp, identityMatrix(), p);
    setInt(prog, "u_useTexturePBR", 0);
    setInt(prog, "u_useTextureEmissive", 0);

    glBindVertexArray(gl.sceneVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.sceneVbo);
    static const char* const kNames[4] = {"a_position", "a_normal", "a_color", "a_emissive"};
    GLint locs[4];
    for (int i = 0; i < 4; ++i) {
        locs[i] = glGetAttribLocation(prog, kNames[i]);
        if (locs[i] < 0) continue;
        glEnableVertexAttribArray(static_cast<GLuint>(locs[i]));
        glVertexAttribPointer(static_cast<GLuint>(locs[i]), 3, GL_FLOAT, GL_FALSE, DrawBatches::kVertexStride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * 12)));
    }
    const Matrix4 identity = identityMatrix();
    for (const auto& d : batches.planProbeDraws(scene, scene.probes[j].exclude_groups)) {
        setMat4(prog, "u_model", d.model ? *d.model : identity);
        glDrawArrays(GL_TRIANGLES, d.first * 3, d.count * 3);
    }
    setMat4(prog, "u_model", identity);
    for (const GLint loc : locs)
        if (loc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(loc));
    glActiveTexture(GL_TEXTURE0);
}

void MainPass::setSceneUniforms(const SceneData& scene, const Matrix4& viewProjection, const Matrix4& model,
                                const Float3& eye)
{
    setViewUniforms(scene, viewProjection, model, eye);
    bindProbeMaps();
}

void MainPass::bindProbeMaps()
{
    for (int k = 0; k < SceneGLResources::kProbes; ++k) {
        glActiveTexture(GL_TEXTURE0 + SceneGLResources::kUnitEnvMap + k);
        glBindTexture(GL_TEXTURE_CUBE_MAP, gl.envCubeTex[k]);
    }
    glActiveTexture(GL_TEXTURE0);
}

void MainPass::setViewUniforms(const SceneData& scene, const Matrix4& viewProjection, const Matrix4& model,
                               const Float3& eye)
{
    const std::uint32_t prog = gl.sceneProgram;
    glUseProgram(prog);
    setMat4(prog, "u_mvp", viewProjection);
    setVec3(prog, "u_cameraPos", eye);
    setMat4(prog, "u_model", model);
    setInt(prog, "u_atmosphere", 0);
    setVec3(prog, "u_ambient", scene.ambient);
    setFloat(prog, "u_clipY", kNoClip);
    setFloat(prog, "u_reflAlpha", 0.f);
    setInt(prog, "u_useTexture", 0);
    setInt(prog, "u_useTexture2", 0);
    setInt(prog, "u_numProbes", 0);
    setLightUniforms(scene);
    setInt(prog, "u_cascadeLightIdx", -1);
}
