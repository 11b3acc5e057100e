#include "game/CrtDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Font.h"
#include "core/GLTestContext.h"
#include "core/Framebuffer.h"
#include "core/GLFunctions.h"

TEST(CrtDisplay, LetterboxIsTheLargestCentred4To3Area)
{
    struct Case {
        int w, h;
        Rect want;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
        {1000, 600, {100, 0, 800, 600}}, {800, 1000, {0, 200, 800, 600}},
        {801, 601, {0, 0, 801, 600}},   {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(letterboxViewport(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(CrtDisplay, ShaderParamsFollowOutputHeight)
{
    const CrtShaderParams big = crtShaderParams(1080.0f);
    EXPECT_FLOAT_EQ(big.hardScan, -8.0f);
    EXPECT_FLOAT_EQ(big.hardPix, -3.0f);
    EXPECT_FLOAT_EQ(big.bloomAmount, 0.12f);
    const CrtShaderParams small = crtShaderParams(600.0f); // g = (600 / 1080)^2
    EXPECT_NEAR(small.hardScan, -4.469f, 0.001f);
    EXPECT_NEAR(small.hardPix, -1.617f, 0.001f);
    EXPECT_NEAR(small.bloomAmount, 0.2444f, 0.0001f);
}

TEST(CrtDisplay, WindowPointsMapToFramebufferPixels)
{
    CrtDisplay d;
    int x = -1, y = -1;
    EXPECT_FALSE(d.windowToFramebuffer(10, 10, x, y)); // no viewport yet
    EXPECT_EQ(x, -1);
    d.viewport = letterboxViewport(1920, 1080); // (240, 0, 1440, 1080)
    EXPECT_TRUE(d.windowToFramebuffer(240 - 5, 0, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(d.windowToFramebuffer(1919, 1079, x, y));
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
    EXPECT_TRUE(d.windowToFramebuffer(240 + 720, 540, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    EXPECT_TRUE(d.windowToFramebuffer(240 + 1, 1, x, y)); // 1 * 800 / 1440 truncates to 0
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(CrtDisplay, ToggleNeedsTheCrtProgram)
{
    CrtDisplay d;
    testing::internal::CaptureStderr();
    d.crtProgram = 0;
    d.toggleCrt(); // no program: nothing, no message
    EXPECT_TRUE(d.crtEnabled);
    d.crtProgram = 7;
    d.toggleCrt();
    d.toggleCrt();
    EXPECT_TRUE(d.crtEnabled);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CRT mode: OFF\nCRT mode: ON\n");
}

using CrtDisplayGL = GLTestContext;

TEST_F(CrtDisplayGL, PresentsTheFramebufferLetterboxed)
{
    CrtDisplay d;
    ASSERT_TRUE(d.init());
    EXPECT_NE(d.crtProgram, 0u);
    EXPECT_TRUE(d.crtEnabled);

    Framebuffer fb;
    fb.clear(0xff0000ff);                  // red
    fb.fillRect(0, 0, 399, 599, 0xffff0000); // left half blue
    d.upload(fb.pixels());

    std::vector<unsigned char> shown(static_cast<size_t>(width) * height * 4);
    auto readBack = [&] { glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data()); };
    auto at = [&](int x, int yFromTop) {
        const unsigned char* p = shown.data() + (static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };

    d.crtEnabled = false; // passthrough: an exact copy scaled 1:1 into (100, 0, 800, 600)
    d.present(window, readBack);
    EXPECT_EQ(d.viewport, (Rect{100, 0, 800, 600}));
    EXPECT_EQ(at(50, 300), (std::vector<int>{0, 0, 0}));     // left bar
    EXPECT_EQ(at(950, 300), (std::vector<int>{0, 0, 0}));    // right bar
    EXPECT_EQ(at(100, 300), (std::vector<int>{0, 0, 255}));  // blue
    EXPECT_EQ(at(499, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(500, 599), (std::vector<int>{255, 0, 0}));  // red
    EXPECT_EQ(at(899, 300), (std::vector<int>{255, 0, 0}));

    // State left behind by another GL user changes nothing.
    GLuint fbo = 0, tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    for (const GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_CULL_FACE}) glEnable(cap);
    glStencilFunc(GL_NEVER, 1, 0xff);
    glScissor(0, 0, 1, 1);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    glActiveTexture(GL_TEXTURE5);
    d.upload(fb.pixels());
    d.present(window, readBack);
    EXPECT_EQ(at(100, 300), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(899, 300), (std::vector<int>{255, 0, 0}));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);

    d.crtEnabled = true; // CRT: scanlines darken, the edge is soft, bars stay black
    d.present(window, readBack);
    EXPECT_EQ(at(50, 300), (std::vector<int>{0, 0, 0}));
    const std::vector<int> mid = at(700, 300);
    EXPECT_GT(mid[0], 100);
    EXPECT_LT(mid[2], 60);
    const std::vector<int> edge = at(499, 300); // blue meets red: both present
    EXPECT_GT(edge[0], 20);
    EXPECT_GT(edge[2], 20);

    d.destroy();
    EXPECT_EQ(d.vao, 0u);
    EXPECT_EQ(d.texture, 0u);
    d.destroy(); // twice is harmless
}

// A picture that did not change is not drawn again: nothing new uploaded,
// the same viewport and mode leave the window's buffers alone.
TEST_F(CrtDisplayGL, AStillPictureIsNotDrawnAgain)
{
    CrtDisplay d;
    ASSERT_TRUE(d.init());
    Framebuffer fb;
    fb.clear(0xff0000ff);
    unsigned char centre[4] = {};
    const auto drawnSince = [&](auto&& step) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.f, 1.f, 0.f, 1.f);   // a green back buffer shows whether anything drew over it
        glClear(GL_COLOR_BUFFER_BIT);
        const bool presented = step();
        glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        return presented;
    };
    bool called = false;
    const auto readBack = [&] { called = true; };

    for (const bool crt : {false, true}) {
        SCOPED_TRACE(crt ? "crt" : "plain");
        d.crtEnabled = crt;
        d.upload(fb.pixels());
        EXPECT_TRUE(drawnSince([&] { return d.present(window); }));
        EXPECT_FALSE(drawnSince([&] { return d.present(window); }));
        EXPECT_EQ(centre[1], 255) << "drawn again";
        EXPECT_EQ(centre[0], 0);
        // A screenshot needs the picture in the back buffer.
        EXPECT_TRUE(drawnSince([&] { return d.present(window, readBack); }));
        EXPECT_TRUE(called);
        called = false;
        EXPECT_GT(centre[0], 100) << "not drawn for the screenshot";
        // The window lost its picture.
        d.invalidatePicture();
        EXPECT_TRUE(d.present(window));
        EXPECT_FALSE(d.present(window));
    }
    d.toggleCrt();   // another mode
    EXPECT_TRUE(d.present(window));
    EXPECT_FALSE(d.present(window));
    SDL_SetWindowSize(window, 800, 600);   // another viewport
    EXPECT_TRUE(d.present(window));
    EXPECT_EQ(d.viewport, (Rect{0, 0, 800, 600}));
    EXPECT_FALSE(d.present(window));
    SDL_SetWindowSize(window, width, height);
    d.destroy();
}

TEST_F(CrtDisplayGL, DestroyDeletesTheVertexArray)
{
    CrtDisplay d;
    ASSERT_TRUE(d.init());
    const GLuint vao = d.vao;
    auto isVertexArray = reinterpret_cast<GLboolean (*)(GLuint)>(SDL_GL_GetProcAddress("glIsVertexArray"));
    ASSERT_NE(isVertexArray, nullptr);
    EXPECT_TRUE(isVertexArray(vao));
    d.destroy();
    EXPECT_FALSE(isVertexArray(vao));
}

TEST_F(CrtDisplayGL, ShaderErrorsAreReportedAndGiveZero)
{
    const char* vs = "#version 150\nin vec2 a_pos;\nout vec2 v;\nvoid main(){ v = a_pos; gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
    const char* fsBad = "#version 150\nout vec4 c;\nvoid main(){ c = vec4(1.0) }\n";
    const char* fsMismatch = "#version 150\nin vec3 v;\nout vec4 c;\nvoid main(){ c = vec4(v, 1.0); }\n";
    const char* fsGood = "#version 150\nin vec2 v;\nout vec4 c;\nvoid main(){ c = vec4(v, 0.0, 1.0); }\n";

    testing::internal::CaptureStderr();
    EXPECT_EQ(createShaderProgram(vs, fsBad), 0u);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("Shader compile error:\n", 0), 0u) << log;
    EXPECT_EQ(log.find("Shader compile error:", 1), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(createShaderProgram(vs, fsMismatch), 0u);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("Shader link error:\n", 0), 0u) << log;

    testing::internal::CaptureStderr();
    const GLuint program = createShaderProgram(vs, fsGood);
    EXPECT_NE(program, 0u);
    deleteShaderProgram(program);
    deleteShaderProgram(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// The CRT imitation as first written, in one pass: 42 taps per output pixel,
// each decoded to linear light. The presenter's output is held to it.
const char* const kReferenceCrtVertex = R"(#version 150
in vec2 a_pos;
in vec2 a_texcoord;
out vec4 TEX0;
void main()
{
    TEX0 = vec4(a_texcoord, 0.0, 0.0);
    gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

const char* const kReferenceCrtFragment = R"(#version 150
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

// Edges, text and gradients: grey and colour ramps, a vertical ramp, one-
// and two-pixel checks and stripes, hard-edged blocks, text in light and
// dark, and a white frame on the picture's own edge.
void drawTestPicture(Framebuffer& fb, Font& font)
{
    fb.clear(0xff000000u);
    for (int x = 0; x < 800; ++x) {
        const Pixel v = static_cast<Pixel>(x * 255 / 799);
        fb.fillRect(x, 0, x, 59, 0xff000000u | v << 16 | v << 8 | v);
        fb.fillRect(x, 60, x, 89, 0xff000000u | v);
        fb.fillRect(x, 90, x, 119, 0xff000000u | v << 8);
        fb.fillRect(x, 120, x, 149, 0xff000000u | (255 - v) << 16 | v / 2);
    }
    for (int y = 150; y < 600; ++y) {
        const Pixel v = static_cast<Pixel>((y - 150) * 255 / 449);
        fb.fillRect(0, y, 99, y, 0xff000000u | v << 16 | (255 - v) << 8 | v);
    }
    for (int y = 150; y < 300; ++y)
        for (int x = 100; x < 300; ++x) {
            const bool one = ((x + y) & 1) != 0;
            const bool two = (((x >> 1) + (y >> 1)) & 1) != 0;
            fb.setPixel(x, y, x < 200 ? (one ? 0xffffffffu : 0xff000000u) : (two ? 0xff20e0ffu : 0xff400010u));
        }
    for (int x = 300; x < 500; x += 3) fb.fillRect(x, 150, x, 299, 0xffffffffu);
    fb.fillRect(500, 150, 649, 299, 0xff0000ffu);
    fb.fillRect(650, 150, 799, 299, 0xffff0000u);
    fb.fillRect(560, 200, 740, 250, 0xff00ff00u);
    fb.fillRect(100, 300, 799, 449, 0xffe0e0e0u);
    fb.fillRect(100, 450, 799, 599, 0xff101010u);
    const char* const line = "KORVEL/OS v2.3.1  The quick brown fox jumps over 13 lazy dogs.";
    for (int i = 0; i < 9; ++i) {
        font.drawText(fb, 110, 305 + i * 16, line, i % 2 ? 0xff000000u : 0xff800000u);
        font.drawText(fb, 110, 455 + i * 16, line, i % 2 ? 0xffffffffu : 0xff40ff40u);
    }
    fb.drawHLine(0, 799, 0, 0xffffffffu);
    fb.drawHLine(0, 799, 599, 0xffffffffu);
    fb.drawVLine(0, 0, 599, 0xffffffffu);
    fb.drawVLine(799, 0, 599, 0xffffffffu);
}

// The viewport's pixels of the back buffer, RGBA rows from the bottom.
std::vector<unsigned char> readViewport(const Rect& vp, int windowHeight)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(vp.w) * static_cast<std::size_t>(vp.h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(vp.x, windowHeight - vp.y - vp.h, vp.w, vp.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The reference program's picture of `pixels` in the viewport of a window.
std::vector<unsigned char> referenceCrt(const Pixel* pixels, const Rect& vp, int windowHeight)
{
    const GLuint program = createShaderProgram(kReferenceCrtVertex, kReferenceCrtFragment);
    EXPECT_NE(program, 0u);
    GLuint texture = 0, vao = 0, vbo = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 800, 600, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const float quad[16] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glUseProgram(program);
    const CrtShaderParams p = crtShaderParams(static_cast<float>(vp.h));
    glUniform1i(glGetUniformLocation(program, "Texture"), 0);
    glUniform2f(glGetUniformLocation(program, "TextureSize"), 800.0f, 600.0f);
    glUniform2f(glGetUniformLocation(program, "InputSize"), 800.0f, 600.0f);
    glUniform2f(glGetUniformLocation(program, "OutputSize"), static_cast<float>(vp.w), static_cast<float>(vp.h));
    glUniform1f(glGetUniformLocation(program, "hardScan"), p.hardScan);
    glUniform1f(glGetUniformLocation(program, "hardPix"), p.hardPix);
    glUniform1f(glGetUniformLocation(program, "bloomAmount"), p.bloomAmount);
    const GLint pos = glGetAttribLocation(program, "a_pos");
    const GLint tex = glGetAttribLocation(program, "a_texcoord");
    glEnableVertexAttribArray(static_cast<GLuint>(pos));
    glVertexAttribPointer(static_cast<GLuint>(pos), 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(tex));
    glVertexAttribPointer(static_cast<GLuint>(tex), 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(vp.x, windowHeight - vp.y - vp.h, vp.w, vp.h);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    std::vector<unsigned char> shown = readViewport(vp, windowHeight);
    glDisableVertexAttribArray(static_cast<GLuint>(pos));
    glDisableVertexAttribArray(static_cast<GLuint>(tex));
    glUseProgram(0);
    deleteShaderProgram(program);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &texture);
    return shown;
}

}  // namespace

// The two-pass presenter shows what the one-pass program showed, within one
// step of 255 per channel, at the sizes the game is played at (the scanlines
// and bloom change with the height).
TEST_F(CrtDisplayGL, CrtMatchesTheOnePassReference)
{
    Font font;
    ASSERT_TRUE(font.loadBDF("assets/fonts/Tamzen7x14r.bdf"));
    Framebuffer fb;
    drawTestPicture(fb, font);

    for (const auto& [w, h] : {std::pair{1000, 600}, std::pair{1280, 960}, std::pair{1440, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_Window* win = SDL_CreateWindow("crt", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(win, nullptr);
        ASSERT_EQ(SDL_GL_MakeCurrent(win, context), 0);
        CrtDisplay d;
        ASSERT_TRUE(d.init());
        d.upload(fb.pixels());
        std::vector<unsigned char> shown;
        d.present(win, [&] { shown = readViewport(d.viewport, h); });
        const std::vector<unsigned char> expected = referenceCrt(fb.pixels(), d.viewport, h);
        ASSERT_EQ(shown.size(), expected.size());
        int worst = 0;
        std::size_t worstAt = 0, off = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i % 4 == 3) continue;
            const int diff = std::abs(int(shown[i]) - int(expected[i]));
            if (diff > 1) ++off;
            if (diff > worst) {
                worst = diff;
                worstAt = i;
            }
        }
        const std::size_t px = worstAt / 4;
        EXPECT_LE(worst, 1) << off << " channels differ by more than 1; the worst at x " << px % d.viewport.w
                            << ", y from the bottom " << px / d.viewport.w << ": " << int(shown[worstAt])
                            << " for " << int(expected[worstAt]);
        d.destroy();
        SDL_GL_MakeCurrent(window, context);
        SDL_DestroyWindow(win);
    }
}
