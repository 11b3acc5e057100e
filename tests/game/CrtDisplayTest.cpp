#include "game/CrtDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
