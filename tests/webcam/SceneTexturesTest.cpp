// Scene textures and skyboxes uploaded for real (offscreen GL): formats, sizes
// and levels are read back from GL.

#include <stb/stb_image_write.h>

#include "WebcamTestFiles.h"
#include "core/GLTestContext.h"

using namespace webcamtest;

namespace {

class SceneTextures : public GLTestContext {
protected:
    GLint level(GLenum target, GLint lvl, GLenum what) const
    {
        GLint v = -1;
        glGetTexLevelParameteriv(target, lvl, what, &v);
        return v;
    }
    GLint param(GLenum bindTarget, GLuint tex, GLenum what) const
    {
        glBindTexture(bindTarget, tex);
        GLint v = -1;
        glGetTexParameteriv(bindTarget, what, &v);
        return v;
    }
    // Internal format, width and height of one level of a 2-D texture.
    std::array<GLint, 3> describe(GLuint tex, GLint lvl = 0) const
    {
        glBindTexture(GL_TEXTURE_2D, tex);
        return {level(GL_TEXTURE_2D, lvl, GL_TEXTURE_INTERNAL_FORMAT), level(GL_TEXTURE_2D, lvl, GL_TEXTURE_WIDTH),
                level(GL_TEXTURE_2D, lvl, GL_TEXTURE_HEIGHT)};
    }
    // RGBA pixels of a w x h PNG written into the scratch folder.
    void png(const std::string& rel, int w, int h, const std::vector<std::uint32_t>& rgba) const
    {
        const fs::path p = folder.dir / rel;
        fs::create_directories(p.parent_path());
        ASSERT_TRUE(stbi_write_png(p.c_str(), w, h, 4, rgba.data(), w * 4));
    }
    // One texel of level 0 of the bound texture, w x h texels.
    std::uint32_t texel(GLenum target, int w, int h, int x, int y) const
    {
        std::vector<std::uint32_t> px(std::size_t(w) * h);
        glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px[std::size_t(y) * w + x];
    }

    ScratchFolder folder;
    SceneLoader loader = folder.loader();
};

std::string ktx2(std::uint32_t vkFormat, std::uint32_t w, std::uint32_t h, std::uint32_t levelCount,
                 std::uint32_t faces = 1)
{
    Ktx2 k;
    k.vkFormat = vkFormat;
    k.width = w;
    k.height = h;
    k.faceCount = faces;
    k.levelCount = levelCount;
    k.levelData = Ktx2::bc1Chain(w, h, levelCount, faces);
    if (vkFormat != 131)   // BC3 and BC5 take 16 bytes a block
        for (std::string& d : k.levelData) d += d;
    return k.bytes();
}

} // namespace

TEST_F(SceneTextures, Ktx2LevelsAndFormats)
{
    folder.write("one.ktx2", ktx2(131, 8, 8, 0));
    folder.write("chain.ktx2", ktx2(131, 256, 128, 9));
    folder.write("bc3.ktx2", ktx2(137, 16, 16, 1));
    folder.write("bc5.ktx2", ktx2(141, 16, 16, 1));
    ::testing::internal::CaptureStderr();

    const GLuint one = loader.loadKTX2Texture("one.ktx2");
    ASSERT_NE(one, 0u);
    EXPECT_EQ(describe(one), (std::array<GLint, 3>{0x83F0, 8, 8}));
    EXPECT_EQ(param(GL_TEXTURE_2D, one, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(param(GL_TEXTURE_2D, one, GL_TEXTURE_MAX_LEVEL), 1000);   // left alone
    EXPECT_EQ(param(GL_TEXTURE_2D, one, GL_TEXTURE_WRAP_S), GL_REPEAT);

    const GLuint chain = loader.loadKTX2Texture("chain.ktx2");
    ASSERT_NE(chain, 0u);
    EXPECT_EQ(param(GL_TEXTURE_2D, chain, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(param(GL_TEXTURE_2D, chain, GL_TEXTURE_MAX_LEVEL), 8);
    EXPECT_EQ(describe(chain, 1), (std::array<GLint, 3>{0x83F0, 128, 64}));
    EXPECT_EQ(describe(chain, 7), (std::array<GLint, 3>{0x83F0, 2, 1}));
    EXPECT_EQ(describe(chain, 8), (std::array<GLint, 3>{0x83F0, 1, 1}));

    EXPECT_EQ(describe(loader.loadKTX2Texture("bc3.ktx2"))[0], 0x83F3);
    EXPECT_EQ(describe(loader.loadKTX2Texture("bc5.ktx2"))[0], 0x8DBD);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("SceneLoader: loaded KTX2 texture 'one.ktx2' (8x8, 1 mips, 0 KB)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("SceneLoader: loaded KTX2 texture 'chain.ktx2' (256x128, 9 mips, 21 KB)\n"), std::string::npos)
        << log;
}

TEST_F(SceneTextures, Ktx2Refusals)
{
    Ktx2 bad;
    bad.levelData = Ktx2::bc1Chain(8, 8, 1);
    auto variant = [&](auto change) {
        Ktx2 k = bad;
        change(k);
        return k.bytes();
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;   // expected diagnostic, "" for none
    } cases[] = {
        {"format.ktx2", variant([](Ktx2& k) { k.vkFormat = 98; }),
         "SceneLoader: unsupported KTX2 format 98 in 'format.ktx2'\n"},
        {"levels.ktx2", variant([](Ktx2& k) { k.levelCount = 17; k.levelData.resize(17); }),
         "SceneLoader: KTX2 file 'levels.ktx2' is too large (8x8, 17 levels)\n"},
        {"wide.ktx2", variant([](Ktx2& k) { k.width = 16385; }),
         "SceneLoader: KTX2 file 'wide.ktx2' is too large (16385x8, 1 levels)\n"},
        {"short_index.ktx2", variant([](Ktx2& k) { k.levelCount = 3; }), ""},
        {"short_data.ktx2", variant([](Ktx2& k) { k.levelData[0] = "x"; }).substr(0, 80 + 24), ""},
        {"header.ktx2", variant([](Ktx2&) {}).substr(0, 79), ""},
        {"ident.ktx2", "not a ktx2 file at all, but long enough to hold a whole header of eighty bytes......", ""},
    };
    for (const Case& c : cases) {
        folder.write(c.name, c.bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(loader.loadKTX2Texture(c.name), 0u) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.name;
    }
    // A level whose range ends beyond the file.
    std::string bytes = bad.bytes();
    bytes[80 + 8] = '\x7f';   // byteLength of level 0
    folder.write("range.ktx2", bytes);
    EXPECT_EQ(loader.loadKTX2Texture("range.ktx2"), 0u);
}

TEST_F(SceneTextures, TextureFileChoice)
{
    // Top row red, bottom row blue.
    png("tex/wall.png", 1, 2, {0xff0000ff, 0xffff0000});
    png("tex/plain.png", 1, 2, {0xff0000ff, 0xffff0000});
    folder.write("tex/wall.ktx2", ktx2(131, 4, 4, 1));
    folder.write("TEX/WALL.KTX2", "corrupt");
    folder.write(".ktx2", ktx2(131, 4, 4, 1));
    folder.write("models/wall", "not an image");

    SceneData s;
    s.textures = {"tex/wall.png", "tex/plain.png", "TEX/WALL.KTX2", "./models/wall", "/etc/hostname", "tex/none.png"};
    ::testing::internal::CaptureStderr();
    loader.loadTextures(s);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(s.gl_textures.size(), 6u);
    EXPECT_EQ(describe(s.gl_textures[0])[0], 0x83F0);   // the compressed companion
    EXPECT_EQ(describe(s.gl_textures[1]), (std::array<GLint, 3>{GL_RGBA, 1, 2}));
    EXPECT_EQ(texel(GL_TEXTURE_2D, 1, 2, 0, 0), 0xffff0000u);   // bottom row first
    EXPECT_EQ(param(GL_TEXTURE_2D, s.gl_textures[1], GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(s.gl_textures[2], 0u);
    EXPECT_EQ(describe(s.gl_textures[3])[0], 0x83F0);   // "./models/wall" tries ".ktx2" first
    EXPECT_EQ(s.gl_textures[4], 0u);
    EXPECT_EQ(s.gl_textures[5], 0u);
    EXPECT_NE(log.find("SceneLoader: KTX2 load failed for 'TEX/WALL.KTX2', falling back\n"
                       "SceneLoader: failed to load texture 'TEX/WALL.KTX2'\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[webcam] Refused path \"/etc/hostname\": absolute\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed to load texture '/etc/hostname'"), std::string::npos) << log;
    EXPECT_NE(log.find("SceneLoader: failed to load texture 'tex/none.png'\n"), std::string::npos) << log;

    // One at a time: no fallback line, loaded entries stay, bad indices do nothing.
    SceneData t;
    t.textures = {"TEX/WALL.KTX2", "tex/plain.png"};
    ::testing::internal::CaptureStderr();
    loader.loadTexture(t, -1);
    loader.loadTexture(t, 2);
    EXPECT_TRUE(t.gl_textures.empty());
    loader.loadTexture(t, 0);
    loader.loadTexture(t, 1);
    const GLuint first = t.gl_textures[1];
    loader.loadTexture(t, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SceneLoader: failed to load texture 'TEX/WALL.KTX2'\n");
    EXPECT_EQ(t.gl_textures[0], 0u);
    EXPECT_EQ(t.gl_textures[1], first);
    EXPECT_NE(first, 0u);
}

TEST_F(SceneTextures, SkyboxFromCubeMapFile)
{
    folder.write("sky.ktx2", ktx2(131, 8, 8, 4, 6));
    SceneData s;
    s.skybox = "sky.ktx2";
    s.skybox_volumes.push_back({"inner", "sky.ktx2", "", 0, {}, {}});
    ::testing::internal::CaptureStderr();
    loader.loadSkybox(s);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SceneLoader: loaded KTX2 cubemap skybox 'sky.ktx2' (8x8)\n");
    ASSERT_NE(s.skybox_texture, 0u);
    EXPECT_EQ(s.skybox_volumes[0].gl_texture, 0u);   // not loaded with a cube map file
    glBindTexture(GL_TEXTURE_CUBE_MAP, s.skybox_texture);
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        EXPECT_EQ(level(face, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x83F0);
        EXPECT_EQ(level(face, 3, GL_TEXTURE_WIDTH), 1);
    }
    EXPECT_EQ(param(GL_TEXTURE_CUBE_MAP, s.skybox_texture, GL_TEXTURE_MAX_LEVEL), 3);
    EXPECT_EQ(param(GL_TEXTURE_CUBE_MAP, s.skybox_texture, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);

    // A cube map file that is not six faces is passed over; the panorama
    // step then fails on it.
    folder.write("flat.ktx2", ktx2(131, 8, 8, 1));
    SceneData t;
    t.skybox = "flat.ktx2";
    ::testing::internal::CaptureStderr();
    loader.loadSkybox(t);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SceneLoader: failed to load skybox 'flat.ktx2'\n");
    EXPECT_EQ(t.skybox_texture, 0u);
}

TEST_F(SceneTextures, SkyboxFromPanoramaAndVolumes)
{
    // 64 x 32: red encodes the column, green the row.
    const int W = 64, H = 32;
    std::vector<std::uint32_t> pano(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) pano[std::size_t(y) * W + x] = 0xff000000u | std::uint32_t(y) << 8 | std::uint32_t(x);
    png("sky.png", W, H, pano);
    SceneData s;
    s.skybox = "sky.png";
    s.skybox_volumes.push_back({"room", "sky.png", "", 0, {}, {}});
    s.skybox_volumes.push_back({"broken", "nothing.png", "", 0, {}, {}});
    ::testing::internal::CaptureStderr();
    loader.loadSkybox(s);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(s.skybox_texture, 0u);
    EXPECT_NE(s.skybox_volumes[0].gl_texture, 0u);
    EXPECT_EQ(s.skybox_volumes[1].gl_texture, 0u);
    EXPECT_NE(log.find("SceneLoader: loaded skybox volume 'room'"), std::string::npos) << log;
    EXPECT_NE(log.find("SceneLoader: failed to load skybox 'nothing.png'\n"), std::string::npos) << log;

    glBindTexture(GL_TEXTURE_CUBE_MAP, s.skybox_texture);
    EXPECT_EQ(level(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_TEXTURE_WIDTH), 256);
    // The centre of +Y looks straight up: row 0 of the panorama.
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 256, 256, 128, 128) >> 8 & 0xff, 0u);
    // The centre of +X looks along the equator at longitude 0: the middle row
    // near column W / 2.
    const std::uint32_t x = texel(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 256, 256, 128, 128);
    EXPECT_NEAR(double(x & 0xff), W / 2, 1);
    EXPECT_NEAR(double(x >> 8 & 0xff), H / 2, 1);
}

TEST_F(SceneTextures, SkyboxFromFaceImages)
{
    const char* faces[] = {"px", "nx", "py", "ny", "pz", "nz"};
    for (int i = 0; i < 6; ++i) png(std::string("faces/") + faces[i] + ".png", 2, 2, std::vector<std::uint32_t>(4, 0xff000000u + i));
    folder.write("faces/nz.ktx2", ktx2(131, 2, 2, 1));

    SceneData s;
    s.skybox_faces = "faces";
    ::testing::internal::CaptureStderr();
    loader.loadSkybox(s);
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(s.skybox_texture, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP, s.skybox_texture);
    EXPECT_EQ(level(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 2, 2, 0, 0), 0xff000003u);
    EXPECT_EQ(level(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x83F0);

    fs::remove(folder.dir / "faces/py.png");
    SceneData t;
    t.skybox_faces = "faces";
    t.skybox_volumes.push_back({"v", "", "faces", 0, {}, {}});
    ::testing::internal::CaptureStderr();
    loader.loadSkybox(t);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SceneLoader: failed to load skybox face 'faces/py.png'\n");
    EXPECT_EQ(t.skybox_texture, 0u);
    EXPECT_EQ(t.skybox_volumes[0].gl_texture, 0u);
}
