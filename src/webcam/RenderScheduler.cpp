#include "webcam/RenderScheduler.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "core/GLFunctions.h"
#include "webcam/FramePostProcess.h"
#include "webcam/SceneRenderer.h"

namespace {

double nowMs()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

RenderScheduler::RenderScheduler(SceneRenderer& renderer_) : renderer(renderer_) {}

RenderScheduler::StepPlan RenderScheduler::planSteps(const SceneData& scene, int ssaa, bool split)
{
    StepPlan plan;
    plan.split = split;
    plan.lights = static_cast<int>(std::min<std::size_t>(scene.lights.size(), ShadowPass::kMaxLights));
    for (int i = 0; i < plan.lights; ++i) plan.shadowMaps += scene.lights[i].type == SceneLight::Directional ? 3 : 1;
    plan.strips = split ? ShadowPass::kSplitStrips : ShadowPass::kStrips;
    plan.shadowSteps = plan.strips * plan.shadowMaps;
    plan.probes = static_cast<int>(std::min<std::size_t>(scene.probes.size(), SceneGLResources::kProbes));
    plan.mainStep = plan.shadowSteps + 6 * plan.probes;
    if (!split) {
        plan.bloomStep = plan.compositeStep = plan.mainStep;
        plan.readBackStep = plan.mainStep + 1;
        return plan;
    }
    const std::int64_t rows = std::int64_t(std::max(ssaa, 1)) * std::max(scene.height, 0);
    plan.bands = static_cast<int>(std::max<std::int64_t>(1, (rows + kBandRows - 1) / kBandRows));
    plan.bloomStep = plan.mainStep + plan.bands;
    plan.compositeStep = plan.bloomStep + 1;
    plan.readBackStep = plan.compositeStep + plan.bands;
    return plan;
}

RenderScheduler::StepPlan RenderScheduler::planFor(const SceneData& scene) const
{
    return planSteps(scene, supersample(scene), splitSteps);
}

RenderScheduler::Band RenderScheduler::bandRows(int band, int bands, int height)
{
    if (bands < 1) return {};
    const std::int64_t first = std::int64_t(height) * band / bands;
    const std::int64_t next = std::int64_t(height) * (band + 1) / bands;
    return {static_cast<int>(first), static_cast<int>(next - first)};
}

std::vector<int> RenderScheduler::warmUpSteps(const StepPlan& plan)
{
    std::vector<int> steps;
    if (plan.shadowSteps > 0) steps.push_back(0);
    if (plan.probes > 0) steps.push_back(plan.shadowSteps + 5);   // the last face also builds the mipmaps
    for (const int k : {plan.mainStep, plan.bloomStep, plan.compositeStep})
        if (steps.empty() || steps.back() != k) steps.push_back(k);
    return steps;
}

RenderScheduler::MapOwner RenderScheduler::mapOwner(const SceneData& scene, int map)
{
    const int lights = static_cast<int>(std::min<std::size_t>(scene.lights.size(), ShadowPass::kMaxLights));
    int first = 0;
    for (int i = 0; i < lights; ++i) {
        const bool directional = scene.lights[i].type == SceneLight::Directional;
        const int maps = directional ? 3 : 1;
        if (map < first + maps) return {i, directional ? map - first : -1};
        first += maps;
    }
    return {};
}

int RenderScheduler::adaptedStepCount(int current, float budgetMs, double ms, int steps)
{
    if (steps <= 0 || !(ms > 0.01)) return current;
    const double perStep = ms / steps;
    const double count = static_cast<double>(budgetMs) / perStep;
    return static_cast<int>(std::clamp(count, 1.0, 64.0));
}

RenderScheduler::SavedGLState RenderScheduler::saveGLState() const
{
    SavedGLState s;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.blend = glIsEnabled(GL_BLEND);
    s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    return s;
}

void RenderScheduler::restoreGLState(const SavedGLState& s) const
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(s.framebuffer));
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    // Every capability goes back to how it was, on or off, so that whatever
    // draws next (the CRT presenter) finds what it left.
    const std::pair<GLenum, bool> caps[] = {{GL_DEPTH_TEST, s.depthTest}, {GL_CULL_FACE, s.cullFace},
                                            {GL_BLEND, s.blend}, {GL_STENCIL_TEST, s.stencilTest},
                                            {GL_SCISSOR_TEST, s.scissorTest}};
    for (const auto& [cap, on] : caps) on ? glEnable(cap) : glDisable(cap);
    // Masks and functions the passes change go back to GL's defaults.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(static_cast<GLuint>(s.program));
    glBindVertexArray(0);
}

bool RenderScheduler::requested(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < renderer.requestStamps.size() &&
           renderer.askedFor(static_cast<std::size_t>(index));
}

bool RenderScheduler::frameStale(int index) const
{
    const auto i = static_cast<std::size_t>(index);
    const double interval = renderer.scenes[i].refresh_interval;
    const double age = renderer.sceneTime - renderer.frameTimes[i];
    // A refreshing feed: its timer stands while sweeps run, so the age
    // decides too. A still one (no refresh period): once per showing.
    return interval > 0.0 ? age > interval : renderer.shownAgain[i] && age > 0.0;
}

void RenderScheduler::chooseScene(float dt)
{
    const int count = static_cast<int>(renderer.scenes.size());
    for (int i = 0; i < count; ++i) {
        const float interval = renderer.scenes[i].refresh_interval;
        if (interval > 0.f && requested(i)) {
            float& timer = renderer.refreshTimers[i];
            timer += dt;
            if (timer >= interval) {
                timer -= interval;
                currentScene = i;
                break;
            }
        }
        // A feed on screen whose frame is older than its refresh period (a
        // page shows it again after a while) gets a new one at once; the old
        // frame stays in view until then.
        if (requested(i) && renderer.renderedFlags[i] && frameStale(i)) {
            renderer.refreshTimers[i] = 0.f;
            currentScene = i;
            break;
        }
        if (!renderer.renderedFlags[i]) {
            currentScene = i;
            break;
        }
    }
    if (currentScene >= 0) {
        currentStep = 0;
        scenePrepared = false;
    }
}

void RenderScheduler::adaptStepCount()
{
    if (!queryIssued) return;
    double ms = lastStepsCpuMs;
    const GLuint query = gl.timerQueries[1 - queryIndex];
    if (query != 0) {
        GLint available = 0;
        glGetQueryObjectiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available) {
            GLuint ns = 0;
            glGetQueryObjectuiv(query, GL_QUERY_RESULT, &ns);
            ms = std::max(ms, static_cast<double>(ns) / 1e6);
        }
    }
    stepsPerFrame = adaptedStepCount(stepsPerFrame, stepBudgetMs, ms, lastStepCount);
}

void RenderScheduler::update(float dt)
{
    if (!renderer.initialised || !gl.initialised) return;
    renderer.sceneTime += std::max(dt, 0.f);
    renderer.takePendingScene();
    if (renderer.scenes.empty()) return;
    ++renderer.frameCounter;
    renderer.releaseStaleFrames();
    renderer.evictStaleScenes();
    if (currentScene >= static_cast<int>(renderer.scenes.size())) currentScene = -1;
    // Warm-ups (split plan only) come between sweeps, before any scene is
    // chosen.
    const bool warming = splitSteps && currentScene == -1 &&
                         std::find(renderer.warmedFlags.begin(), renderer.warmedFlags.end(), false) !=
                             renderer.warmedFlags.end();
    if (!warming && currentScene == -1) chooseScene(dt);
    if (!warming && currentScene == -1) return;
    adaptStepCount();

    const GLuint query = gl.timerQueries[queryIndex];
    if (query != 0) glBeginQuery(GL_TIME_ELAPSED, query);
    const double start = nowMs();
    int steps = 0;
    while (steps < stepsPerFrame) {
        if (warming ? !warmUpStep() : currentScene == -1) break;
        if (!warming) renderStep();
        ++steps;
    }
    lastStepsCpuMs = nowMs() - start;
    if (query != 0) glEndQuery(GL_TIME_ELAPSED);
    lastStepCount = steps;
    queryIssued = true;
    queryIndex = 1 - queryIndex;
}

void RenderScheduler::prepareScene(SceneData& scene)
{
    batches.buildBatches(scene, gl);
    shadows.prepareLights(scene);
    scenePrepared = true;
}

void RenderScheduler::drawStep(int index, const StepPlan& plan, int k, int ssaa)
{
    SceneData& scene = renderer.scenes[static_cast<std::size_t>(index)];
    const double start = nowMs();
    const SavedGLState saved = saveGLState();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    if (!scenePrepared) prepareScene(scene);
    // The main pass and the composite draw one band of rows: every pass in
    // them stays inside the scissor, clears included.
    const auto bandScissor = [&](int band) {
        const Band rows = bandRows(band, plan.bands, ssaa * scene.height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, rows.first, ssaa * scene.width, rows.count);
    };
    char what[64];
    if (k < plan.shadowSteps) {
        const MapOwner owner = mapOwner(scene, k / plan.strips);
        const int strip = k % plan.strips;
        shadows.renderShadowStrip(scene, gl, batches, owner.light, strip, owner.cascade, plan.strips);
        std::snprintf(what, sizeof what, "shadow L%d c%d strip %d", owner.light, owner.cascade, strip);
    } else if (k < plan.mainStep) {
        const int probe = (k - plan.shadowSteps) / 6;
        const int face = (k - plan.shadowSteps) % 6;
        mainPass.renderProbeFace(scene, probe, face);
        if (face == 5) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, gl.envCubeTex[static_cast<std::size_t>(probe)]);
            glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        }
        std::snprintf(what, sizeof what, "env probe %d face %d", probe, face);
    } else if (!plan.split) {
        drawMainStep(scene, ssaa);
        std::snprintf(what, sizeof what, "main+sync");
    } else if (k < plan.bloomStep) {
        bandScissor(k - plan.mainStep);
        drawScenePasses(scene, ssaa);
        std::snprintf(what, sizeof what, "main band %d/%d", k - plan.mainStep + 1, plan.bands);
    } else if (k == plan.bloomStep) {
        bloom.brightAndBlur(scene, ssaa);
        std::snprintf(what, sizeof what, "bloom");
    } else {
        bandScissor(k - plan.compositeStep);
        bloom.composite(scene, ssaa);
        std::snprintf(what, sizeof what, "composite band %d/%d", k - plan.compositeStep + 1, plan.bands);
    }
    restoreGLState(saved);
    // A GL that draws on the CPU does a step's drawing when something needs
    // it (a later pass sampling the target, the read-back, the buffer swap),
    // so a few cheap-looking steps could add up to one long frame: finishing
    // each step here makes its time what the budget counts.
    if (splitSteps) glFinish();
    if (renderer.profiling)
        std::fprintf(stderr, "[webcam] f%d scene %d (%s) %s: %.3fms\n", renderer.frameCounter, index,
                     scene.name.c_str(), what, nowMs() - start);
}

void RenderScheduler::drawScenePasses(SceneData& scene, int ssaa)
{
    if (!scene.mirrors.empty()) mirrorPortalPass.renderMirrors(scene, ssaa);
    if (!scene.portals.empty()) mirrorPortalPass.renderPortals(scene, ssaa);
    mainPass.renderMainPass(scene, ssaa);
}

void RenderScheduler::drawMainStep(SceneData& scene, int ssaa)
{
    drawScenePasses(scene, ssaa);
    bloom.brightAndBlur(scene, ssaa);
    bloom.composite(scene, ssaa);
}

void RenderScheduler::renderStep()
{
    if (currentScene < 0 || static_cast<std::size_t>(currentScene) >= renderer.scenes.size()) {
        currentScene = -1;
        return;
    }
    const int index = currentScene;
    const SceneData& scene = renderer.scenes[static_cast<std::size_t>(index)];
    const int ssaa = supersample(scene);
    const StepPlan plan = planSteps(scene, ssaa, splitSteps);
    const int k = currentStep;
    if (k < plan.readBackStep) {
        drawStep(index, plan, k, ssaa);
        ++currentStep;
        return;
    }
    readBack(index, nowMs());
    ++currentStep;
    completeScene();
}

bool RenderScheduler::warmUpStep()
{
    const std::vector<bool>& warmed = renderer.warmedFlags;
    if (warmScene < 0 || static_cast<std::size_t>(warmScene) >= warmed.size() ||
        warmed[static_cast<std::size_t>(warmScene)]) {
        const auto next = std::find(warmed.begin(), warmed.end(), false);
        if (next == warmed.end()) {
            warmScene = -1;
            return false;
        }
        warmScene = static_cast<int>(next - warmed.begin());
        warmStep = 0;
        scenePrepared = false;
    }
    const SceneData& scene = renderer.scenes[static_cast<std::size_t>(warmScene)];
    const int ssaa = supersample(scene);
    const StepPlan plan = planSteps(scene, ssaa, splitSteps);
    const std::vector<int> steps = warmUpSteps(plan);
    if (warmStep < steps.size()) drawStep(warmScene, plan, steps[warmStep], ssaa);
    if (++warmStep >= steps.size()) {
        renderer.warmedFlags[static_cast<std::size_t>(warmScene)] = true;
        warmScene = -1;
        scenePrepared = false;   // the next render builds its own batches
        if (std::find(warmed.begin(), warmed.end(), false) == warmed.end())
            std::fprintf(stderr, "[webcam] Shaders warmed up for %zu scenes\n", warmed.size());
    }
    return true;
}

void RenderScheduler::warmUpScene(int index)
{
    if (!gl.initialised || index < 0 || static_cast<std::size_t>(index) >= renderer.scenes.size()) return;
    warmScene = -1;
    scenePrepared = false;
    const SceneData& scene = renderer.scenes[static_cast<std::size_t>(index)];
    const int ssaa = supersample(scene);
    const StepPlan plan = planSteps(scene, ssaa, splitSteps);
    for (const int k : warmUpSteps(plan)) drawStep(index, plan, k, ssaa);
    renderer.warmedFlags[static_cast<std::size_t>(index)] = true;
    scenePrepared = false;
}

int RenderScheduler::supersample(const SceneData& scene) const
{
    return SceneRenderer::cappedSupersample(scene.width, scene.height, renderer.ssaaFactor,
                                            SceneGLResources::kColorSize);
}

void RenderScheduler::readBack(int index, double start)
{
    SceneData& scene = renderer.scenes[static_cast<std::size_t>(index)];
    const int ssaa = supersample(scene);
    const BloomResolve::ReadTimes times = bloom.readBackFrame(scene, ssaa, renderer.frames[static_cast<std::size_t>(index)]);
    const double postStart = nowMs();
    auto& frame = renderer.frames[static_cast<std::size_t>(index)];
    postProcessFrame(renderer.clock, frame.data(), scene.width, scene.height, scene);
    renderer.frameTimes[static_cast<std::size_t>(index)] = renderer.sceneTime;
    renderer.shownAgain[static_cast<std::size_t>(index)] = false;
    const double end = nowMs();
    ++SceneRenderer::frameGeneration;
    if (renderer.profiling)
        std::fprintf(stderr, "[webcam] f%d scene %d (%s) read=%.3fms conv=%.3fms post=%.3fms total=%.3fms\n",
                     renderer.frameCounter, index, scene.name.c_str(), times.readMs, times.convMs, end - postStart,
                     end - start);
}

void RenderScheduler::completeScene()
{
    const int f = renderer.frameCounter;
    const int count = static_cast<int>(renderer.scenes.size());
    if (renderer.profiling)
        std::fprintf(stderr, "[webcam] f%d scene %d (%s) complete\n", f, currentScene,
                     renderer.scenes[static_cast<std::size_t>(currentScene)].name.c_str());
    renderer.renderedFlags[static_cast<std::size_t>(currentScene)] = true;
    ++currentScene;
    currentStep = 0;
    scenePrepared = false;
    while (currentScene < count) {
        if (requested(currentScene)) return;
        if (renderer.profiling)
            std::fprintf(stderr, "[webcam] f%d scene %d (%s) skipped (not visible)\n", f, currentScene,
                         renderer.scenes[static_cast<std::size_t>(currentScene)].name.c_str());
        ++currentScene;
    }
    if (renderer.profiling) std::fprintf(stderr, "[webcam] f%d all scenes rendered\n", f);
    currentScene = -1;
}

void RenderScheduler::sceneErased(int index)
{
    if (warmScene > index) {
        --warmScene;
    } else if (warmScene == index) {
        warmScene = -1;
        scenePrepared = false;
    }
    if (currentScene > index) {
        --currentScene;
    } else if (currentScene == index) {
        currentScene = -1;
        currentStep = 0;
        scenePrepared = false;
    }
}

void RenderScheduler::renderSceneNow(int index)
{
    if (!gl.initialised || index < 0 || static_cast<std::size_t>(index) >= renderer.scenes.size()) return;
    currentScene = index;
    currentStep = 0;
    scenePrepared = false;
    const int steps = planFor(renderer.scenes[static_cast<std::size_t>(index)]).readBackStep + 1;
    for (int i = 0; i < steps && currentScene == index; ++i) renderStep();
    currentScene = -1;
    currentStep = 0;
    scenePrepared = false;
}
