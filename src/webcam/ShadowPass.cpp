#include "webcam/ShadowPass.h"

#include <algorithm>
#include <cmath>

#include "core/GLFunctions.h"
#include "webcam/DrawBatches.h"
#include "webcam/SceneGLResources.h"
#include "webcam/SceneMath.h"
#include "webcam/SceneUniforms.h"

void ShadowPass::prepareLights(const SceneData& scene)
{
    lightCount = static_cast<int>(std::min<std::size_t>(scene.lights.size(), kMaxLights));
    lightMatrixBase.fill(0);
    lightIsDirectional.fill(false);
    int total = 0;
    for (int i = 0; i < lightCount; ++i) {
        lightIsDirectional[i] = scene.lights[i].type == SceneLight::Directional;
        lightMatrixBase[i] = total;
        total += lightIsDirectional[i] ? 3 : 1;
    }
    lightMatrices.assign(static_cast<std::size_t>(total), identityMatrix());
    const SceneCamera& camera = activeCamera(scene);
    const float aspect = static_cast<float>(scene.width) / static_cast<float>(scene.height);
    for (int i = 0; i < lightCount; ++i) {
        const SceneLight& light = scene.lights[i];
        if (lightIsDirectional[i]) {
            for (int c = 0; c < 3; ++c)
                lightMatrices[lightMatrixBase[i] + c] = fitShadowCascade(
                    light.dir, camera, kCascadeFractions[c], kCascadeFractions[c + 1], aspect);
        } else {
            lightMatrices[lightMatrixBase[i]] = lightViewProjection(light);
        }
    }
    for (int j = 0; j < 4; ++j) cascadeSplits[j] = camera.near + kCascadeFractions[j] * (camera.far - camera.near);
}

int ShadowPass::shadowSlot(int light) const
{
    if (light < 0 || light >= lightCount) return -1;
    const int slot = lightMatrixBase[light];
    return slot < SceneGLResources::kShadowMaps ? slot : -1;
}

namespace {

std::array<float, 4> divideW(const std::array<float, 4>& p)
{
    const float f = std::fabs(p[3]) > 1e-10f ? 1.0f / p[3] : 0.0f;
    return {p[0] * f, p[1] * f, p[2] * f, 1.0f};
}

}  // namespace

Matrix4 ShadowPass::fitShadowCascade(const Float3& direction, const SceneCamera& camera, float f0, float f1,
                                     float aspect)
{
    const Float3 L = normalized(direction);
    const Float3 up = std::fabs(L[1]) > 0.99f ? Float3{0.f, 0.f, 1.f} : Float3{0.f, 1.f, 0.f};
    const Matrix4 lightView = lookAt(scale(L, -20.f), {0.f, 0.f, 0.f}, up);
    const Matrix4 camView = lookAt(camera.pos, camera.target, camera.up);
    const float n = camera.near + f0 * (camera.far - camera.near);
    const float f = camera.near + f1 * (camera.far - camera.near);
    Matrix4 inv;
    // A degenerate camera has no slice to fit: the identity keeps the shadow
    // lookups harmless (everything outside the map counts as lit).
    if (!invertMatrix(multiply(perspective(camera.fov, aspect, n, f), camView), inv)) return identityMatrix();

    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 8; ++corner) {
        const Float3 c{corner & 1 ? 1.f : -1.f, corner & 2 ? 1.f : -1.f, corner & 4 ? 1.f : -1.f};
        const auto p = divideW(transform(inv, c, 1.f));
        const auto q = divideW(transform(lightView, {p[0], p[1], p[2]}, p[3]));
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], q[a]);
            hi[a] = std::max(hi[a], q[a]);
        }
    }
    const float pad = 0.05f * (hi[0] - lo[0]);
    const Matrix4 ortho = orthographic(lo[0] - pad, hi[0] + pad, lo[1] - pad, hi[1] + pad,
                                       std::max(-hi[2] - 5.f, 0.1f), -lo[2] + 5.f);
    return multiply(ortho, lightView);
}

Matrix4 ShadowPass::lightViewProjection(const SceneLight& light)
{
    const Float3 up = std::fabs(light.dir[1]) > 0.99f ? Float3{0.f, 0.f, 1.f} : Float3{0.f, 1.f, 0.f};
    const Matrix4 view = lookAt(light.pos, add(light.pos, light.dir), up);
    const float fov = light.type == SceneLight::Spot ? 2.f * light.cone_outer + 10.f : 90.f;
    return multiply(perspective(fov, 1.f, 0.1f, 50.f), view);
}

void ShadowPass::renderShadowStrip(const SceneData&scene, const SceneGLResources& gl, const DrawBatches& batches,
                                   int light, int strip, int cascade, int strips) const
{
    glUseProgram(gl.shadowProgram);
    const GLint mvpLoc = glGetUniformLocation(gl.shadowProgram, "u_lightMVP");
    const GLint posLoc = glGetAttribLocation(gl.shadowProgram, "a_position");
    if (light < 0 || light >= lightCount) return;
    const int slot = std::max(cascade, 0) + lightMatrixBase[light];
    if (slot > SceneGLResources::kShadowMaps - 1 || static_cast<std::size_t>(slot) >= lightMatrices.size()) return;

    glBindFramebuffer(GL_FRAMEBUFFER, gl.shadowFbo[slot]);
    glViewport(0, 0, SceneGLResources::kShadowMapSize, SceneGLResources::kShadowMapSize);
    if (strip == 0) glClear(GL_DEPTH_BUFFER_BIT);
    const int rows = SceneGLResources::kShadowMapSize / std::max(strips, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, rows * strip, SceneGLResources::kShadowMapSize, rows);
    if (mvpLoc >= 0) glUniformMatrix4fv(mvpLoc, 1, GL_FALSE, lightMatrices[slot].data());
    glBindVertexArray(gl.sceneVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.sceneVbo);
    if (posLoc >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(posLoc));
        glVertexAttribPointer(static_cast<GLuint>(posLoc), 3, GL_FLOAT, GL_FALSE, DrawBatches::kVertexStride, nullptr);
    }
    drawShadowCasters(scene, batches, gl.shadowProgram);
    if (posLoc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(posLoc));
    glDisable(GL_SCISSOR_TEST);
}

void ShadowPass::drawShadowCasters(const SceneData& scene, const DrawBatches& batches, std::uint32_t program) const
{
    const bool hasModel = glGetUniformLocation(program, "u_model") >= 0;
    const Matrix4 identity = identityMatrix();
    for (const DrawBatches::Draw& d : batches.planShadowCasters(scene, hasModel)) {
        if (hasModel) SceneUniforms::setMat4(program, "u_model", d.model ? *d.model : identity);
        glDrawArrays(GL_TRIANGLES, d.first * 3, d.count * 3);
    }
    if (hasModel) SceneUniforms::setMat4(program, "u_model", identity);
}
