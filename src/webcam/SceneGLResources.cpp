#include "webcam/SceneGLResources.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/GLFunctions.h"
#include "webcam/SceneShaders.h"

namespace {

GLuint makeTexture2D(int size, GLint internalFormat, GLenum format, GLenum type, GLint filter, bool clamp)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size, size, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (clamp) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return tex;
}

GLuint makeCubeMap(int size, GLint minFilter, GLint magFilter)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, size, size, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    return tex;
}

// A framebuffer with one colour texture attached.
GLuint makeColorFbo(GLuint tex)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    return fbo;
}

void setSampler(GLuint program, const char* name, int unit)
{
    const GLint loc = glGetUniformLocation(program, name);
    if (loc >= 0) glUniform1i(loc, unit);
}

void deleteProgram(std::uint32_t& name)
{
    deleteShaderProgram(name);
    name = 0;
}

}  // namespace

void SceneGLResources::makeBackgroundContext(SDL_Window* mainWindow)
{
    SDL_GLContext mainContext = SDL_GL_GetCurrentContext();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    loaderWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!loaderWindow) {
        std::fprintf(stderr, "[webcam] Failed to create background window: %s\n", SDL_GetError());
    } else {
        loaderContext = SDL_GL_CreateContext(loaderWindow);
        if (!loaderContext) {
            std::fprintf(stderr, "[webcam] Failed to create shared GL context: %s\n", SDL_GetError());
            SDL_DestroyWindow(loaderWindow);
            loaderWindow = nullptr;
        } else {
            SDL_GL_MakeCurrent(loaderWindow, nullptr);
            SDL_GL_MakeCurrent(mainWindow, mainContext);
            sharedContextReady = true;
            std::fprintf(stderr, "[webcam] Created background GL context\n");
        }
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

void SceneGLResources::bindSamplerUnits()
{
    glUseProgram(sceneProgram);
    char name[32];
    for (int k = 0; k < kShadowMaps; ++k) {
        std::snprintf(name, sizeof name, "u_shadowMap[%d]", k);
        setSampler(sceneProgram, name, k);
        std::snprintf(name, sizeof name, "u_shadowCube[%d]", k);
        setSampler(sceneProgram, name, kUnitShadowCube + k);
        std::snprintf(name, sizeof name, "u_envMap[%d]", k);
        setSampler(sceneProgram, name, kUnitEnvMap + k);
    }
    setSampler(sceneProgram, "u_texture0", kUnitTexture0);
    setSampler(sceneProgram, "u_texture1", kUnitTexture1);
    setSampler(sceneProgram, "u_texturePBR", kUnitTexturePBR);
    setSampler(sceneProgram, "u_textureEmissive", kUnitTextureEmissive);
    const GLint taps = glGetUniformLocation(sceneProgram, "u_shadowTaps");
    if (taps >= 0) glUniform1i(taps, 9);
    if (skyboxProgram) {
        glUseProgram(skyboxProgram);
        setSampler(skyboxProgram, "u_skybox", 0);
    }
    if (brightProgram) {
        glUseProgram(brightProgram);
        setSampler(brightProgram, "u_hdrTex", 0);
    }
    if (blurProgram) {
        glUseProgram(blurProgram);
        setSampler(blurProgram, "u_tex", 0);
    }
    if (compositeProgram) {
        glUseProgram(compositeProgram);
        setSampler(compositeProgram, "u_hdrTex", 0);
        setSampler(compositeProgram, "u_bloomTex", 1);
    }
    glUseProgram(0);
}

bool SceneGLResources::init(SDL_Window* mainWindow)
{
    if (!SDL_GL_GetCurrentContext() || !glCreateProgram) {
        std::fprintf(stderr, "SceneRenderer: no GL context is current\n");
        return false;
    }
    if (mainWindow) makeBackgroundContext(mainWindow);

    shadowProgram = createShaderProgram(SceneShaders::shadowVertex, SceneShaders::shadowFragment);
    if (shadowProgram == 0) {
        std::fprintf(stderr, "SceneRenderer: failed to compile shadow shader\n");
        return false;
    }
    sceneProgram = createShaderProgram(SceneShaders::sceneVertex, SceneShaders::sceneFragment);
    if (sceneProgram == 0) {
        std::fprintf(stderr, "SceneRenderer: failed to compile scene shader\n");
        return false;
    }

    for (int k = 0; k < kShadowMaps; ++k) {
        shadowTex[k] = makeTexture2D(kShadowMapSize, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT,
                                     GL_NEAREST, true);
        glGenFramebuffers(1, &shadowFbo[k]);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo[k]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex[k], 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "SceneRenderer: shadow FBO %d incomplete\n", k);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }

    colorTex = makeTexture2D(kColorSize, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR, false);
    glGenRenderbuffers(1, &colorDepthStencilRbo);
    glBindRenderbuffer(GL_RENDERBUFFER, colorDepthStencilRbo);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kColorSize, kColorSize);
    colorFbo = makeColorFbo(colorTex);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, colorDepthStencilRbo);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "SceneRenderer: color FBO incomplete\n");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }

    for (int i = 0; i < 2; ++i) {
        resolveTex[i] = makeTexture2D(i == 0 ? 1024 : 512, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, false);
        resolveFbo[i] = makeColorFbo(resolveTex[i]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            std::fprintf(stderr, "SceneRenderer: resolve FBO %d incomplete\n", i);
    }

    for (int i = 0; i < kShadowMaps; ++i) {
        cubeShadowTex[i] = makeCubeMap(kCubeShadowSize, GL_NEAREST, GL_NEAREST);
        glGenFramebuffers(1, &cubeShadowFbo[i]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    for (int j = 0; j < kProbes; ++j) {
        envCubeTex[j] = makeCubeMap(kEnvFaceSize, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    }
    glGenRenderbuffers(1, &envDepthRbo);
    glBindRenderbuffer(GL_RENDERBUFFER, envDepthRbo);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kEnvFaceSize, kEnvFaceSize);
    glGenFramebuffers(1, &envFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, envFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, envDepthRbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    cubeShadowProgram = createShaderProgram(SceneShaders::cubeShadowVertex, SceneShaders::cubeShadowFragment);
    if (cubeShadowProgram == 0) std::fprintf(stderr, "SceneRenderer: failed to compile cube shadow shader\n");
    skyboxProgram = createShaderProgram(SceneShaders::skyboxVertex, SceneShaders::skyboxFragment);
    if (skyboxProgram == 0) std::fprintf(stderr, "SceneRenderer: failed to compile skybox shader\n");

    glGenVertexArrays(1, &sceneVao);
    glGenBuffers(1, &sceneVbo);

    brightProgram = createShaderProgram(SceneShaders::fullscreenVertex, SceneShaders::brightFragment);
    blurProgram = createShaderProgram(SceneShaders::fullscreenVertex, SceneShaders::blurFragment);
    compositeProgram = createShaderProgram(SceneShaders::fullscreenVertex, SceneShaders::compositeFragment);
    if (brightProgram == 0 || blurProgram == 0 || compositeProgram == 0)
        std::fprintf(stderr, "SceneRenderer: failed to compile bloom shaders\n");

    for (int i = 0; i < 2; ++i) {
        bloomTex[i] = makeTexture2D(kBloomSize, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_LINEAR, true);
        bloomFbo[i] = makeColorFbo(bloomTex[i]);
    }
    outputTex = makeTexture2D(kColorSize, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, false);
    outputFbo = makeColorFbo(outputTex);

    static const float kTriangle[9] = {-1.f, -1.f, 0.f, 3.f, -1.f, 0.f, -1.f, 3.f, 0.f};
    glGenVertexArrays(1, &fullscreenVao);
    glGenBuffers(1, &fullscreenVbo);
    glBindVertexArray(fullscreenVao);
    glBindBuffer(GL_ARRAY_BUFFER, fullscreenVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const bool extension = SDL_GL_ExtensionSupported("GL_ARB_timer_query") == SDL_TRUE ||
                           SDL_GL_ExtensionSupported("GL_EXT_timer_query") == SDL_TRUE;
    if (timerQueriesAvailable(major, minor, extension))
        glGenQueries(2, timerQueries.data());
    else
        std::fprintf(stderr, "[webcam] GL %d.%d has no timer queries: render steps are timed on the CPU\n", major,
                     minor);

    bindSamplerUnits();
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = rendererName ? rendererName : "";
    softwareRasterizer = name.find("llvmpipe") != std::string::npos ||
                         name.find("softpipe") != std::string::npos || name.find("Software") != std::string::npos;

    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    textureUnits = units;
    std::fprintf(stderr, "[webcam] GL texture units: %d (need 28)\n", units);
    if (units < kUnitsNeeded)
        std::fprintf(stderr, "[webcam] WARNING: not enough texture units for full feature set!\n");

    initialised = true;
    return true;
}

bool SceneGLResources::timerQueriesAvailable(int major, int minor, bool timerQueryExtension)
{
    return major > 3 || (major == 3 && minor >= 3) || timerQueryExtension;
}

void SceneGLResources::drawFullscreenTriangle(std::uint32_t program) const
{
    glBindVertexArray(fullscreenVao);
    glBindBuffer(GL_ARRAY_BUFFER, fullscreenVbo);
    const GLint pos = glGetAttribLocation(program, "a_position");
    if (pos >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(pos));
        glVertexAttribPointer(static_cast<GLuint>(pos), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (pos >= 0) glDisableVertexAttribArray(static_cast<GLuint>(pos));
}

void SceneGLResources::deleteObjects()
{
    if (sceneVao) glDeleteVertexArrays(1, &sceneVao);
    if (sceneVbo) glDeleteBuffers(1, &sceneVbo);
    sceneVao = sceneVbo = 0;
    for (auto& q : timerQueries) {
        if (q) glDeleteQueries(1, &q);
        q = 0;
    }
    deleteTexture(colorTex);
    if (colorDepthStencilRbo) glDeleteRenderbuffers(1, &colorDepthStencilRbo);
    colorDepthStencilRbo = 0;
    deleteFramebuffer(colorFbo);
    for (int i = 0; i < 2; ++i) {
        deleteFramebuffer(resolveFbo[i]);
        deleteTexture(resolveTex[i]);
        deleteFramebuffer(bloomFbo[i]);
        deleteTexture(bloomTex[i]);
    }
    for (int k = 0; k < kShadowMaps; ++k) {
        deleteFramebuffer(shadowFbo[k]);
        deleteTexture(shadowTex[k]);
        deleteFramebuffer(cubeShadowFbo[k]);
        deleteTexture(cubeShadowTex[k]);
    }
    for (std::uint32_t* p : {&shadowProgram, &sceneProgram, &cubeShadowProgram, &skyboxProgram, &brightProgram,
                             &blurProgram, &compositeProgram})
        deleteProgram(*p);
    deleteTexture(outputTex);
    deleteFramebuffer(outputFbo);
    if (fullscreenVao) glDeleteVertexArrays(1, &fullscreenVao);
    if (fullscreenVbo) glDeleteBuffers(1, &fullscreenVbo);
    fullscreenVao = fullscreenVbo = 0;
}

void SceneGLResources::shutdown()
{
    if (loaderContext) SDL_GL_DeleteContext(loaderContext);
    loaderContext = nullptr;
    if (loaderWindow) SDL_DestroyWindow(loaderWindow);
    loaderWindow = nullptr;
    sharedContextReady = false;
    if (initialised && SDL_GL_GetCurrentContext()) deleteObjects();
    initialised = false;
}
