// The game's own scene files under assets/webcam/ (the portal test written as
// JSON, the earth generated as WCS2 with its LZ4 companion) load whole, with
// their textures and skybox uploaded through GL.

#include <fstream>
#include <sstream>

#include "WebcamTestFiles.h"
#include "core/GLTestContext.h"

namespace {

class WebcamAssets : public GLTestContext {
protected:
    SceneData load(const std::string& path, std::string& log)
    {
        SceneData s;
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(loader.load(path, s)) << path;
        log = ::testing::internal::GetCapturedStderr();
        return s;
    }
    GLint level(GLenum bind, GLuint tex, GLenum target, GLint lvl, GLenum what) const
    {
        glBindTexture(bind, tex);
        GLint v = -1;
        glGetTexLevelParameteriv(target, lvl, what, &v);
        return v;
    }
    SceneLoader loader;   // rooted at "assets", as in the game
};

} // namespace

TEST_F(WebcamAssets, PortalTestScene)
{
    std::string log;
    SceneData s = load("assets/webcam/portal_test.wcscene", log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(s.name, "portal_test");
    EXPECT_EQ(s.vertices.size(), 96u);
    EXPECT_EQ(s.faces.size(), 48u);
    ASSERT_EQ(s.portals.size(), 2u);
    EXPECT_EQ(s.portals[0].group, "portal_a");
    EXPECT_EQ(s.portals[1].exit_pos, (Float3{-1.5f, 1.1f, -3.98f}));
    ASSERT_EQ(s.mirrors.size(), 1u);
    EXPECT_EQ(s.group_faces.at("mirror").size(), 2u);
    EXPECT_EQ(s.group_faces.at("portal_a").size(), 2u);
    EXPECT_EQ(s.cameras.size(), 2u);
    EXPECT_EQ(s.textures, (std::vector<std::string>{"assets/webcam/portal_test/tiles.ktx2"}));

    loader.loadTextures(s);
    ASSERT_NE(s.gl_textures.at(0), 0u);
    EXPECT_EQ(level(GL_TEXTURE_2D, s.gl_textures[0], GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x83F0);
    EXPECT_EQ(level(GL_TEXTURE_2D, s.gl_textures[0], GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH), 1);
}

TEST_F(WebcamAssets, EarthSceneFromItsCompanion)
{
    std::string log;
    SceneData s = load("assets/webcam/earth.wcscene", log);
    EXPECT_NE(log.find("SceneLoader: decompressed 'assets/webcam/earth.wcscene.lz4'"), std::string::npos) << log;
    EXPECT_NE(log.find("SceneLoader: loaded WCS2 binary (2706 verts, 5120 faces)\n"), std::string::npos) << log;
    EXPECT_EQ(s.name, "earth");
    EXPECT_EQ(s.source_path, "assets/webcam/earth.wcscene");
    EXPECT_EQ(s.group_faces.at("globe").size(), 4096u);
    EXPECT_EQ(s.group_faces.at("atmosphere").size(), 1024u);
    EXPECT_EQ(s.camera.name, "orbit");
    EXPECT_EQ(s.textures, (std::vector<std::string>{"assets/webcam/earth/earth.png"}));
    EXPECT_EQ(s.skybox, "assets/webcam/earth/stars.ktx2");
    for (const SceneVertex& v : s.vertices) {
        ASSERT_GE(v.uv[0], 0.f);
        ASSERT_LE(v.uv[0], 1.f);
    }

    // The plain file beside the companion holds the same scene.
    std::ifstream in("assets/webcam/earth.wcscene", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    SceneData plain;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(SceneLoader::parseContent(bytes.str(), "earth.wcscene", "assets/webcam", plain));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(plain.vertices.size(), s.vertices.size());
    EXPECT_EQ(plain.faces.back().v, s.faces.back().v);

    ::testing::internal::CaptureStderr();
    loader.loadTextures(s);
    loader.loadSkybox(s);
    log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(s.gl_textures.at(0), 0u) << log;
    EXPECT_EQ(level(GL_TEXTURE_2D, s.gl_textures[0], GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(level(GL_TEXTURE_2D, s.gl_textures[0], GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 512);
    ASSERT_NE(s.skybox_texture, 0u) << log;
    EXPECT_EQ(log, "SceneLoader: loaded KTX2 cubemap skybox 'assets/webcam/earth/stars.ktx2' (256x256)\n");
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        EXPECT_EQ(level(GL_TEXTURE_CUBE_MAP, s.skybox_texture, face, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x83F0);
        EXPECT_EQ(level(GL_TEXTURE_CUBE_MAP, s.skybox_texture, face, 8, GL_TEXTURE_WIDTH), 1);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
