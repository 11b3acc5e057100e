#include "game/CrtDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/Framebuffer.h"
#include "core/GLFunctions.h"

namespace {

// The quad's vertex shader, for every program.
const char* const kQuadVertex = R"(#version 150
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

// The CRT imitation: scanlines with a gaussian beam, soft horizontal pixels
// and a small bloom, worked out in linear light. Every output pixel weighs
// the picture's texels around it with weights that depend on its column
// alone horizontally and on its row alone vertically, so the work is done in
// two passes. The first, one fragment per output column and picture row,
// filters each picture row horizontally three ways: over 3 and 5 texels with
// the pixel hardness and over 7 with the bloom's. The second, one fragment
// per output pixel, weighs five of those rows vertically with the scanline
// and bloom beams and encodes the sum to sRGB.
//
// The picture is read in linear light: the texture is sRGB (decoded as it is
// read), or, on a GL that cannot switch that decoding off for the plain quad,
// decoded here (DECODE_SRGB).
const char* const kCrtRowsFragment = R"(
in vec2 v_texcoord;
out vec4 rows3;
out vec4 rows5;
out vec4 rows7;

uniform sampler2D Texture;
uniform float hardPix;

const float hardBloomPix = -1.5;

vec3 toLinear(vec3 c)
{
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(high, low, vec3(lessThanEqual(c, vec3(0.04045))));
}

// Texel x of picture row `row`; black outside the picture.
vec3 tap(int x, int row)
{
    vec3 c = texelFetch(Texture, ivec2(clamp(x, 0, 799), row), 0).rgb;
#ifdef DECODE_SRGB
    c = toLinear(c);
#endif
    return (x >= 0 && x < 800) ? c : vec3(0.0);
}

void main()
{
    float x = v_texcoord.x * 800.0;
    float fx = floor(x);
    float d = 0.5 - (x - fx);
    int ix = int(fx);
    int row = int(gl_FragCoord.y);

    vec3 t[7];
    float wp[7];
    float wb[7];
    for (int o = -3; o <= 3; ++o) {
        float e = d + float(o);
        t[o + 3] = tap(ix + o, row);
        wp[o + 3] = exp2(hardPix * e * e);
        wb[o + 3] = exp2(hardBloomPix * e * e);
    }
    vec3 s3 = t[2] * wp[2] + t[3] * wp[3] + t[4] * wp[4];
    float n3 = wp[2] + wp[3] + wp[4];
    vec3 s5 = s3 + t[1] * wp[1] + t[5] * wp[5];
    float n5 = n3 + wp[1] + wp[5];
    vec3 s7 = vec3(0.0);
    float n7 = 0.0;
    for (int i = 0; i < 7; ++i) {
        s7 += t[i] * wb[i];
        n7 += wb[i];
    }
    float edge = 1.5 / 800.0;
    float mask = smoothstep(0.0, edge, v_texcoord.x) * smoothstep(0.0, edge, 1.0 - v_texcoord.x);
    rows3 = vec4(s3 * (mask / n3), 1.0);
    rows5 = vec4(s5 * (mask / n5), 1.0);
    rows7 = vec4(s7 * (mask / n7), 1.0);
}
)";

const char* const kCrtFragment = R"(#version 150
in vec2 v_texcoord;
out vec4 fragColor;

uniform sampler2D Rows3;
uniform sampler2D Rows5;
uniform sampler2D Rows7;
uniform int originX;
uniform float hardScan;
uniform float bloomAmount;

const float hardBloomScan = -2.0;

float toSrgb1(float c)
{
    return (c < 0.0031308) ? c * 12.92 : 1.055 * pow(c, 0.41666) - 0.055;
}

vec3 toSrgb(vec3 c)
{
    return vec3(toSrgb1(c.r), toSrgb1(c.g), toSrgb1(c.b));
}

// Row `row` of a filtered picture at this pixel's column; black outside.
vec3 fetchRow(sampler2D rows, int column, int row)
{
    vec3 c = texelFetch(rows, ivec2(column, clamp(row, 0, 599)), 0).rgb;
    return (row >= 0 && row < 600) ? c : vec3(0.0);
}

float beam(float e, float hardness)
{
    return exp2(hardness * e * e);
}

void main()
{
    float y = v_texcoord.y * 600.0;
    float fy = floor(y);
    float d = 0.5 - (y - fy);
    int iy = int(fy);
    int column = int(gl_FragCoord.x) - originX;

    vec3 tri = fetchRow(Rows3, column, iy - 1) * beam(d - 1.0, hardScan) +
               fetchRow(Rows5, column, iy) * beam(d, hardScan) +
               fetchRow(Rows3, column, iy + 1) * beam(d + 1.0, hardScan);
    vec3 bloom = fetchRow(Rows5, column, iy - 2) * beam(d - 2.0, hardBloomScan) +
                 fetchRow(Rows7, column, iy - 1) * beam(d - 1.0, hardBloomScan) +
                 fetchRow(Rows7, column, iy) * beam(d, hardBloomScan) +
                 fetchRow(Rows7, column, iy + 1) * beam(d + 1.0, hardBloomScan) +
                 fetchRow(Rows5, column, iy + 2) * beam(d + 2.0, hardBloomScan);
    float edge = 1.5 / 600.0;
    float mask = smoothstep(0.0, edge, v_texcoord.y) * smoothstep(0.0, edge, 1.0 - v_texcoord.y);
    fragColor = vec4(toSrgb((tri + bloom * bloomAmount) * mask), 1.0);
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

namespace {

GLuint makeRowTexture(int width)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, Framebuffer::Height, 0, GL_RGBA, GL_FLOAT, nullptr);
    return name;
}

// Draws the quad with `program`, its a_pos and a_texcoord fed from the bound
// buffer.
void drawQuad(GLuint program)
{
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
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (posLoc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(posLoc));
    if (texLoc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(texLoc));
}

}  // namespace

bool CrtDisplay::init()
{
    passthroughProgram = createShaderProgram(kQuadVertex, kPassthroughFragment);
    if (passthroughProgram == 0) {
        std::fprintf(stderr, "Failed to compile passthrough shader\n");
        return false;
    }
    // The picture is kept as an sRGB texture, read in linear light by the CRT
    // passes and as stored by the plain quad; without the switch between the
    // two it is a plain texture and the CRT passes decode it themselves.
    srgbTexture = SDL_GL_ExtensionSupported("GL_EXT_texture_sRGB_decode") == SDL_TRUE;
    const std::string rows = std::string("#version 150\n") + (srgbTexture ? "" : "#define DECODE_SRGB\n") +
                             kCrtRowsFragment;
    crtRowsProgram = createShaderProgram(kQuadVertex, rows.c_str());
    crtProgram = crtRowsProgram != 0 ? createShaderProgram(kQuadVertex, kCrtFragment) : 0;
    if (crtProgram == 0) {
        std::fprintf(stderr, "Warning: CRT shader failed to compile, CRT mode disabled\n");
        deleteShaderProgram(crtRowsProgram);
        crtRowsProgram = 0;
        crtEnabled = false;
    } else {
        glUseProgram(crtRowsProgram);
        glUniform1i(glGetUniformLocation(crtRowsProgram, "Texture"), 0);
        glUseProgram(crtProgram);
        const char* const samplers[3] = {"Rows3", "Rows5", "Rows7"};
        for (int i = 0; i < 3; ++i) glUniform1i(glGetUniformLocation(crtProgram, samplers[i]), i);
        glUseProgram(0);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        rowsFbo = fbo;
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
    glTexImage2D(GL_TEXTURE_2D, 0, srgbTexture ? GL_SRGB8_ALPHA8 : GL_RGBA, Framebuffer::Width,
                 Framebuffer::Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return true;
}

void CrtDisplay::destroy()
{
    deleteShaderProgram(passthroughProgram);
    deleteShaderProgram(crtRowsProgram);
    deleteShaderProgram(crtProgram);
    passthroughProgram = 0;
    crtRowsProgram = 0;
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
    deleteTexture(texture);
    uploaded.clear();
    pictureShown = false;
    for (std::uint32_t& t : rowsTextures) deleteTexture(t);
    rowsWidth = 0;
    deleteFramebuffer(rowsFbo);
}

void CrtDisplay::upload(const Pixel* pixels)
{
    const std::size_t count = std::size_t(Framebuffer::Width) * Framebuffer::Height;
    if (uploaded.size() == count && std::equal(pixels, pixels + count, uploaded.begin())) return;
    uploaded.assign(pixels, pixels + count);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Framebuffer::Width, Framebuffer::Height, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
    pictureShown = false;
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

bool CrtDisplay::drawCrtRows()
{
    if (rowsWidth != viewport.w) {
        for (std::uint32_t& t : rowsTextures) deleteTexture(t);
        for (std::uint32_t& t : rowsTextures) t = makeRowTexture(viewport.w);
        glBindFramebuffer(GL_FRAMEBUFFER, rowsFbo);
        for (int i = 0; i < 3; ++i)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                   rowsTextures[static_cast<std::size_t>(i)], 0);
        // Each output goes to the target of its name wherever the linker put it.
        GLenum buffers[3] = {GL_NONE, GL_NONE, GL_NONE};
        const char* const outputs[3] = {"rows3", "rows5", "rows7"};
        for (int i = 0; i < 3; ++i) {
            const GLint location = glGetFragDataLocation(crtRowsProgram, outputs[i]);
            if (location >= 0 && location < 3) buffers[location] = GL_COLOR_ATTACHMENT0 + i;
        }
        glDrawBuffers(3, buffers);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "Warning: CRT targets incomplete, CRT mode disabled\n");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            crtEnabled = false;
            return false;
        }
        rowsWidth = viewport.w;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, rowsFbo);
    glViewport(0, 0, viewport.w, Framebuffer::Height);
    glUseProgram(crtRowsProgram);
    glUniform1f(glGetUniformLocation(crtRowsProgram, "hardPix"), crtShaderParams(static_cast<float>(viewport.h)).hardPix);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    drawQuad(crtRowsProgram);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool CrtDisplay::present(SDL_Window* window, const std::function<void()>& beforeSwap)
{
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    const Rect vp = letterboxViewport(ww, wh);
    // A still picture costs nothing: the window keeps what was swapped in
    // last, so neither the CRT passes nor the swap run again for it.
    const bool wantCrt = crtEnabled && crtProgram != 0 && !vp.isEmpty();
    if (pictureShown && vp == viewport && wantCrt == shownCrt && !beforeSwap) return false;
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
    for (const GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_CULL_FACE})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    bool useCrt = wantCrt;
    if (srgbTexture)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, useCrt ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
    if (useCrt && !drawCrtRows()) {
        useCrt = false;
        if (srgbTexture) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, ww, wh);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const GLuint program = useCrt ? crtProgram : passthroughProgram;
    glUseProgram(program);
    if (useCrt) {
        const CrtShaderParams p = crtShaderParams(static_cast<float>(viewport.h));
        glUniform1f(glGetUniformLocation(program, "hardScan"), p.hardScan);
        glUniform1f(glGetUniformLocation(program, "bloomAmount"), p.bloomAmount);
        glUniform1i(glGetUniformLocation(program, "originX"), viewport.x);
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, rowsTextures[static_cast<std::size_t>(i)]);
        }
        glActiveTexture(GL_TEXTURE0);
    } else {
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    }

    glViewport(viewport.x, wh - viewport.y - viewport.h, viewport.w, viewport.h);
    drawQuad(program);
    glUseProgram(0);

    if (beforeSwap) beforeSwap();
    SDL_GL_SwapWindow(window);
    pictureShown = true;
    shownCrt = useCrt;
    return true;
}

void CrtDisplay::uploadAndPresent(const Pixel* pixels, SDL_Window* window)
{
    upload(pixels);
    present(window);
}
