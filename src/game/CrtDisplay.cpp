#include "game/CrtDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "core/Framebuffer.h"
#include "core/GLFunctions.h"

namespace {

const char* const kPassthroughVertex = R"(#version 150
in vec2 a_pos;
in vec2 a_texcoord;
out vec2 v_texcoord;
void main()
{
    v_texcoord = a_texcoord;
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

const char* const kPassthroughFragment = R"(#version 150
in vec2 v_texcoord;
uniform sampler2D u_texture;
out vec4 fragColor;
void main()
{
    fragColor = texture(u_texture, v_texcoord);
}
)";

const char* const kCrtVertex = R"(#version 150
in vec2 a_pos;
in vec2 a_texcoord;
out vec4 TEX0;
void main()
{
    TEX0 = vec4(a_texcoord, 0.0, 0.0);
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

// Scanlines with a gaussian beam, soft horizontal pixels and a small bloom,
// worked out in linear light.
const char* const kCrtFragment = R"(#version 150
in vec4 TEX0;
out vec4 fragColor;

uniform sampler2D Texture;
uniform vec2 TextureSize;
uniform vec2 InputSize;
uniform vec2 OutputSize;
uniform float hardScan;
uniform float hardPix;
uniform float bloomAmount;

const vec2 warp = vec2(0.0, 0.0);
const float shape = 2.0;
const float brightBoost = 1.0;
const float hardBloomPix = -1.5;
const float hardBloomScan = -2.0;

float toLinear1(float c)
{
    return (c <= 0.04045) ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

vec3 toLinear(vec3 c)
{
    return vec3(toLinear1(c.r), toLinear1(c.g), toLinear1(c.b));
}

float toSrgb1(float c)
{
    return (c < 0.0031308) ? c * 12.92 : 1.055 * pow(c, 0.41666) - 0.055;
}

vec3 toSrgb(vec3 c)
{
    return vec3(toSrgb1(c.r), toSrgb1(c.g), toSrgb1(c.b));
}

vec2 Warp(vec2 pos)
{
    pos = pos * 2.0 - 1.0;
    pos *= vec2(1.0 + (pos.y * pos.y) * warp.x, 1.0 + (pos.x * pos.x) * warp.y);
    return pos * 0.5 + 0.5;
}

vec3 Fetch(vec2 pos, vec2 off)
{
    pos = (floor(pos * TextureSize + off) + vec2(0.5, 0.5)) / TextureSize;
    return toLinear(brightBoost * texture(Texture, pos).rgb);
}

vec2 Dist(vec2 pos)
{
    pos = pos * TextureSize;
    return -((pos - floor(pos)) - vec2(0.5));
}

float Gaus(float pos, float scale)
{
    return exp2(scale * pow(abs(pos), shape));
}

vec3 Horz3(vec2 pos, float off)
{
    vec3 b = Fetch(pos, vec2(-1.0, off));
    vec3 c = Fetch(pos, vec2(0.0, off));
    vec3 d = Fetch(pos, vec2(1.0, off));
    float dst = Dist(pos).x;
    float wb = Gaus(dst - 1.0, hardPix);
    float wc = Gaus(dst + 0.0, hardPix);
    float wd = Gaus(dst + 1.0, hardPix);
    return (b * wb + c * wc + d * wd) / (wb + wc + wd);
}

vec3 Horz5(vec2 pos, float off)
{
    vec3 a = Fetch(pos, vec2(-2.0, off));
    vec3 b = Fetch(pos, vec2(-1.0, off));
    vec3 c = Fetch(pos, vec2(0.0, off));
    vec3 d = Fetch(pos, vec2(1.0, off));
    vec3 e = Fetch(pos, vec2(2.0, off));
    float dst = Dist(pos).x;
    float wa = Gaus(dst - 2.0, hardPix);
    float wb = Gaus(dst - 1.0, hardPix);
    float wc = Gaus(dst + 0.0, hardPix);
    float wd = Gaus(dst + 1.0, hardPix);
    float we = Gaus(dst + 2.0, hardPix);
    return (a * wa + b * wb + c * wc + d * wd + e * we) / (wa + wb + wc + wd + we);
}

vec3 Horz7(vec2 pos, float off)
{
    vec3 a = Fetch(pos, vec2(-3.0, off));
    vec3 b = Fetch(pos, vec2(-2.0, off));
    vec3 c = Fetch(pos, vec2(-1.0, off));
    vec3 d = Fetch(pos, vec2(0.0, off));
    vec3 e = Fetch(pos, vec2(1.0, off));
    vec3 f = Fetch(pos, vec2(2.0, off));
    vec3 g = Fetch(pos, vec2(3.0, off));
    float dst = Dist(pos).x;
    float wa = Gaus(dst - 3.0, hardBloomPix);
    float wb = Gaus(dst - 2.0, hardBloomPix);
    float wc = Gaus(dst - 1.0, hardBloomPix);
    float wd = Gaus(dst + 0.0, hardBloomPix);
    float we = Gaus(dst + 1.0, hardBloomPix);
    float wf = Gaus(dst + 2.0, hardBloomPix);
    float wg = Gaus(dst + 3.0, hardBloomPix);
    return (a * wa + b * wb + c * wc + d * wd + e * we + f * wf + g * wg) /
           (wa + wb + wc + wd + we + wf + wg);
}

float Scan(vec2 pos, float off)
{
    return Gaus(Dist(pos).y + off, hardScan);
}

float BloomScan(vec2 pos, float off)
{
    return Gaus(Dist(pos).y + off, hardBloomScan);
}

vec3 Tri(vec2 pos)
{
    return Horz3(pos, -1.0) * Scan(pos, -1.0) + Horz5(pos, 0.0) * Scan(pos, 0.0) +
           Horz3(pos, 1.0) * Scan(pos, 1.0);
}

vec3 Bloom(vec2 pos)
{
    return Horz5(pos, -2.0) * BloomScan(pos, -2.0) + Horz7(pos, -1.0) * BloomScan(pos, -1.0) +
           Horz7(pos, 0.0) * BloomScan(pos, 0.0) + Horz7(pos, 1.0) * BloomScan(pos, 1.0) +
           Horz5(pos, 2.0) * BloomScan(pos, 2.0);
}

void main()
{
    vec2 pos = TEX0.xy * (TextureSize / InputSize);
    pos = Warp(pos);
    pos = pos * (InputSize / TextureSize);

    float mask = smoothstep(0.0, 1.5 / TextureSize.x, pos.x) *
                 smoothstep(0.0, 1.5 / TextureSize.x, 1.0 - pos.x) *
                 smoothstep(0.0, 1.5 / TextureSize.y, pos.y) *
                 smoothstep(0.0, 1.5 / TextureSize.y, 1.0 - pos.y);

    vec3 colour = Tri(pos) * mask + Bloom(pos) * bloomAmount * mask;
    fragColor = vec4(toSrgb(colour), 1.0);
}
)";

// Position x, y then texture coordinate u, v; framebuffer row 0 (v = 0) is
// shown at the top.
const float kQuad[16] = {
    -1.0f, -1.0f, 0.0f, 1.0f,
    1.0f, -1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
    -1.0f, 1.0f, 0.0f, 0.0f,
};

} // namespace

Rect letterboxViewport(int windowWidth, int windowHeight)
{
    const int ww = std::max(windowWidth, 0);
    const int wh = std::max(windowHeight, 0);
    const float scale = std::min(static_cast<float>(ww) / 800.0f, static_cast<float>(wh) / 600.0f);
    const int pw = static_cast<int>(800.0f * scale);
    const int ph = static_cast<int>(600.0f * scale);
    return Rect{(ww - pw) / 2, (wh - ph) / 2, pw, ph};
}

CrtShaderParams crtShaderParams(float outputHeight)
{
    if (outputHeight >= 1080.0f) return {-8.0f, -3.0f, 0.12f};
    const float r = outputHeight / 1080.0f;
    const float g = r * r;
    return {-2.0f - 8.0f * g, -1.0f - 2.0f * g, 0.3f - 0.18f * g};
}

bool CrtDisplay::init()
{
    passthroughProgram = createShaderProgram(kPassthroughVertex, kPassthroughFragment);
    if (passthroughProgram == 0) {
        std::fprintf(stderr, "Failed to compile passthrough shader\n");
        return false;
    }
    crtProgram = createShaderProgram(kCrtVertex, kCrtFragment);
    if (crtProgram == 0) {
        std::fprintf(stderr, "Warning: CRT shader failed to compile, CRT mode disabled\n");
        crtEnabled = false;
    }

    GLuint name = 0;
    glGenVertexArrays(1, &name);
    vao = name;
    glBindVertexArray(vao);
    glGenBuffers(1, &name);
    vbo = name;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);

    glGenTextures(1, &name);
    texture = name;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Framebuffer::Width, Framebuffer::Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    return true;
}

void CrtDisplay::destroy()
{
    deleteShaderProgram(passthroughProgram);
    deleteShaderProgram(crtProgram);
    passthroughProgram = 0;
    crtProgram = 0;
    if (vbo != 0) {
        const GLuint name = vbo;
        glDeleteBuffers(1, &name);
        vbo = 0;
    }
    if (vao != 0) {
        const GLuint name = vao;
        glDeleteVertexArrays(1, &name);
        vao = 0;
    }
    if (texture != 0) {
        const GLuint name = texture;
        glDeleteTextures(1, &name);
        texture = 0;
    }
}

void CrtDisplay::upload(const Pixel* pixels)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Framebuffer::Width, Framebuffer::Height, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
}

void CrtDisplay::toggleCrt()
{
    if (crtProgram == 0) return;
    crtEnabled = !crtEnabled;
    std::fprintf(stderr, "CRT mode: %s\n", crtEnabled ? "ON" : "OFF");
}

bool CrtDisplay::windowToFramebuffer(int windowX, int windowY, int& outX, int& outY) const
{
    if (viewport.w <= 0 || viewport.h <= 0) return false;
    const long long x = (static_cast<long long>(windowX) - viewport.x) * Framebuffer::Width / viewport.w;
    const long long y = (static_cast<long long>(windowY) - viewport.y) * Framebuffer::Height / viewport.h;
    outX = static_cast<int>(std::clamp<long long>(x, 0, Framebuffer::Width - 1));
    outY = static_cast<int>(std::clamp<long long>(y, 0, Framebuffer::Height - 1));
    return true;
}

void CrtDisplay::setCrtUniforms(std::uint32_t program, float outputWidth, float outputHeight)
{
    const CrtShaderParams p = crtShaderParams(outputHeight);
    glUniform1i(glGetUniformLocation(program, "Texture"), 0);
    glUniform2f(glGetUniformLocation(program, "TextureSize"), 800.0f, 600.0f);
    glUniform2f(glGetUniformLocation(program, "InputSize"), 800.0f, 600.0f);
    glUniform2f(glGetUniformLocation(program, "OutputSize"), outputWidth, outputHeight);
    glUniform1f(glGetUniformLocation(program, "hardScan"), p.hardScan);
    glUniform1f(glGetUniformLocation(program, "hardPix"), p.hardPix);
    glUniform1f(glGetUniformLocation(program, "bloomAmount"), p.bloomAmount);
}

void CrtDisplay::present(SDL_Window* window, const std::function<void()>& beforeSwap)
{
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    const Rect vp = letterboxViewport(ww, wh);
    if (!(vp == viewport)) {
        viewport = vp;
        if (vp.isEmpty()) {
            SDL_SetWindowMouseRect(window, nullptr);
        } else {
            const SDL_Rect r{vp.x, vp.y, vp.w, vp.h};
            SDL_SetWindowMouseRect(window, &r);
        }
    }

    // Other GL users (the webcam renderer) share the context: set every piece
    // of state the picture depends on instead of trusting what is left.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (const GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_CULL_FACE})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, ww, wh);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const bool useCrt = crtEnabled && crtProgram != 0;
    const GLuint program = useCrt ? crtProgram : passthroughProgram;
    glUseProgram(program);
    if (useCrt)
        setCrtUniforms(program, static_cast<float>(viewport.w), static_cast<float>(viewport.h));
    else
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLint posLoc = glGetAttribLocation(program, "a_pos");
    const GLint texLoc = glGetAttribLocation(program, "a_texcoord");
    if (posLoc >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(posLoc));
        glVertexAttribPointer(static_cast<GLuint>(posLoc), 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    }
    if (texLoc >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(texLoc));
        glVertexAttribPointer(static_cast<GLuint>(texLoc), 2, GL_FLOAT, GL_FALSE, 16,
                              reinterpret_cast<const void*>(8));
    }

    glViewport(viewport.x, wh - viewport.y - viewport.h, viewport.w, viewport.h);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (posLoc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(posLoc));
    if (texLoc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(texLoc));
    glUseProgram(0);

    if (beforeSwap) beforeSwap();
    SDL_GL_SwapWindow(window);
}

void CrtDisplay::uploadAndPresent(const Pixel* pixels, SDL_Window* window)
{
    upload(pixels);
    present(window);
}
