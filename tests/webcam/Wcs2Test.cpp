// The WCS2 binary scene form.

#include "WebcamTestFiles.h"

using namespace webcamtest;

namespace {

struct Result {
    bool ok = false;
    SceneData scene;
    std::string log;
};

Result read(const std::string& bytes, const std::string& folder = "assets/webcam")
{
    Result r;
    ::testing::internal::CaptureStderr();
    r.ok = SceneLoader::loadWCS2(bytes, folder, r.scene);
    r.log = ::testing::internal::GetCapturedStderr();
    return r;
}

std::string settings(unsigned nameRef, unsigned labelRef, unsigned skyRef = 0xFFFF)
{
    ByteWriter w;
    w.u16(nameRef).u16(labelRef).u32(640).u32(200).floats({2.5f, 0.7f, 1.5f, 0.1f, 0.2f, 0.3f, 2.f, 4.f, 0.4f, 0.5f, 0.6f});
    w.u8(1).u8(0).u8(7).u8(0).u8(1).zeros(3).u16(skyRef).u16(0xFFFF);
    return w.b;
}

} // namespace

TEST(Wcs2, SmallestFileCarriesItsSettings)
{
    Wcs2 f;
    f.settings = settings(0xFFFF, 0xFFFF);
    const std::string bytes = f.bytes();
    ASSERT_EQ(bytes.size(), 48u + 68u);
    const Result r = read(bytes);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.log, "SceneLoader: loaded WCS2 binary (0 verts, 0 faces)\n");
    const SceneData& s = r.scene;
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 200);
    EXPECT_FLOAT_EQ(s.refresh_interval, 2.5f);
    EXPECT_FLOAT_EQ(s.bloom_strength, 0.7f);
    EXPECT_FLOAT_EQ(s.exposure, 1.5f);
    EXPECT_EQ(s.atmos_color, (Float3{0.1f, 0.2f, 0.3f}));
    EXPECT_FLOAT_EQ(s.atmos_power, 4.f);
    EXPECT_EQ(s.ambient, (Float3{0.4f, 0.5f, 0.6f}));
    EXPECT_TRUE(s.color_quantize);
    EXPECT_FALSE(s.jpeg_blocks);
    EXPECT_TRUE(s.scanlines);
    EXPECT_TRUE(s.timestamp);
    EXPECT_EQ(s.skybox, "");
    EXPECT_EQ(s.camera.name, "");
    EXPECT_FLOAT_EQ(s.camera.fov, 60.f);
}

TEST(Wcs2, VersionAndTruncation)
{
    for (unsigned version : {1u, 3u}) {
        Wcs2 f;
        f.version = version;
        const Result r = read(f.bytes());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.log, "SceneLoader: unsupported WCS2 version " + std::to_string(version) + "\n");
    }

    Wcs2 f;
    f.counts[Wcs2::V] = 1;
    f.counts[Wcs2::T] = 2;
    f.records = std::string(80, '\0') + ByteWriter().u16(0xFFFF).u16(0xFFFF).b;
    const std::string whole = f.bytes();
    EXPECT_TRUE(read(whole).ok);
    EXPECT_TRUE(read(whole + "trailing bytes").ok);
    for (std::size_t cut : {std::size_t(1), std::size_t(4), std::size_t(84), whole.size() - 48}) {
        const Result r = read(whole.substr(0, whole.size() - cut));
        EXPECT_FALSE(r.ok) << cut;
        EXPECT_EQ(r.log, "") << cut;
    }

    // Counts far beyond the content fail before anything is allocated.
    Wcs2 huge;
    for (int i : {Wcs2::V, Wcs2::F, Wcs2::N})
        huge.counts[i] = 0xFFFFFFFFu;
    EXPECT_FALSE(read(huge.bytes()).ok);
    Wcs2 hugeTable;
    std::string bytes = hugeTable.bytes();
    bytes[8] = bytes[9] = bytes[10] = bytes[11] = '\xff';
    EXPECT_FALSE(read(bytes).ok);
}

TEST(Wcs2, StringTable)
{
    using V = std::vector<std::string_view>;
    EXPECT_EQ(SceneLoader::splitStringTable(std::string_view("a\0\0", 3)), (V{"a", ""}));
    EXPECT_EQ(SceneLoader::splitStringTable(std::string_view("a\0", 2)), (V{"a"}));
    EXPECT_EQ(SceneLoader::splitStringTable(std::string_view("a\0bc", 4)), (V{"a", "bc"}));
    EXPECT_EQ(SceneLoader::splitStringTable(""), V{});

    const V table{"s0", "s1", "s2", "s3", "/abs"};
    EXPECT_EQ(SceneLoader::tableString(table, 0xFFFF), "");
    EXPECT_EQ(SceneLoader::tableString(table, 5), "");
    EXPECT_EQ(SceneLoader::tableString(table, 1), "s1");
    EXPECT_EQ(SceneLoader::resolvePath(table, "f", 2), "f/s2");
    EXPECT_EQ(SceneLoader::resolvePath(table, "f", 4), "/abs");
    EXPECT_EQ(SceneLoader::resolvePath(table, "f", 9), "");

    Wcs2 f;
    f.strings = std::string("scene\0label\0cam\0", 16);
    f.settings = settings(0, 5, 2);
    const Result r = read(f.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.scene.name, "scene");
    EXPECT_EQ(r.scene.label, "");
    EXPECT_EQ(r.scene.skybox, "assets/webcam/cam");
}

TEST(Wcs2, EveryRecordType)
{
    Wcs2 f;
    f.strings = std::string("front\0back\0glass\0sky\0tex/a.png\0", 31);
    const unsigned front = 0, back = 1, glass = 2, sky = 3, tex = 4;
    ByteWriter r;
    // Two vertices.
    for (int i = 0; i < 2; ++i)
        r.floats({1.f + i, 2, 3, 0, 1, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0.25f, 0.75f, 0, 1, 1.5f, 0.2f, 0.3f}).zeros(4);
    // Three faces: texture fields come before the colour in the record.
    r.i32(0).i32(1).i32(1).i32(4).i32(-1).i32(2).i32(-1).floats({-1, 0, 0}).u16(glass).u8(1).u8(0);
    r.i32(1).i32(0).i32(0).i32(-1).i32(-1).i32(-1).i32(-1).floats({0.1f, 0.2f, 0.3f}).u16(0xFFFF).u8(0).u8(0);
    r.i32(0).i32(0).i32(1).i32(-1).i32(-1).i32(-1).i32(-1).floats({1, 1, 1}).u16(glass).u8(0).u8(0);
    // One light whose type byte is 7.
    r.u8(7).zeros(3).floats({1, 2, 3, 0, -1, 0, 1, 1, 1, 5, 10, 20});
    // Two cameras.
    r.u16(front).zeros(2).floats({0, 1, 2, 0, 0, 0, 0, 1, 0, 70, 0.5f, 90});
    r.u16(back).zeros(2).floats({0, 1, -2, 0, 0, 0, 0, 1, 0, 50, 0.1f, 20});
    // Two probes: count 12 uses all 8 references, count 0 none.
    r.floats({0, 1, 0, -1, -1, -1, 1, 1, 1});
    for (int i = 0; i < 8; ++i) r.u16(i == 0 ? glass : i == 1 ? 0xFFFF : front);
    r.u8(12).zeros(3);
    r.floats({0, 0, 0, 0, 0, 0, 0, 0, 0}).zeros(16).u8(0).zeros(3);
    // A mirror, a portal, a skybox volume.
    r.u16(glass).zeros(2).floats({0, 1, 0, 0.5f, 0.8f});
    r.u16(back).zeros(2).floats({1, 0, 0, 0, 0, 1, 0, 1, 0, 5, 0, 0, 0, 0, -1, 0, 1, 0, 0.25f});
    r.u16(front).u16(sky).u16(0xFFFF).zeros(2).floats({-1, -1, -1, 1, 1, 1});
    // Texture references 4, none, 4.
    r.u16(tex).u16(0xFFFF).u16(tex);
    f.counts[Wcs2::V] = 2;
    f.counts[Wcs2::F] = 3;
    f.counts[Wcs2::L] = 1;
    f.counts[Wcs2::C] = 2;
    f.counts[Wcs2::P] = 2;
    f.counts[Wcs2::M] = 1;
    f.counts[Wcs2::N] = 1;
    f.counts[Wcs2::K] = 1;
    f.counts[Wcs2::T] = 3;
    f.records = r.b;
    const Result res = read(f.bytes(), "scenes");
    ASSERT_TRUE(res.ok) << res.log;
    const SceneData& s = res.scene;

    ASSERT_EQ(s.vertices.size(), 2u);
    EXPECT_EQ(s.vertices[1].pos, (Float3{2, 2, 3}));
    EXPECT_EQ(s.vertices[1].uv, (Float2{0.25f, 0.75f}));
    EXPECT_EQ(s.vertices[1].uv2, (Float2{0, 1}));
    EXPECT_FLOAT_EQ(s.vertices[1].refractive_index, 1.5f);
    EXPECT_FLOAT_EQ(s.vertices[1].roughness, 0.3f);
    ASSERT_EQ(s.faces.size(), 3u);
    EXPECT_EQ(s.faces[0].texture, 4);
    EXPECT_EQ(s.faces[0].texture_pbr, 2);
    EXPECT_EQ(s.faces[0].group, "glass");
    EXPECT_TRUE(s.faces[0].alpha);
    EXPECT_EQ(s.faces[1].color, (Float3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(s.group_faces.at("glass"), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(s.group_faces.size(), 1u);
    ASSERT_EQ(s.lights.size(), 1u);
    EXPECT_EQ(s.lights[0].type, 7);
    EXPECT_FLOAT_EQ(s.lights[0].cone_outer, 20.f);
    ASSERT_EQ(s.cameras.size(), 2u);
    EXPECT_EQ(s.cameras[1].name, "back");
    EXPECT_EQ(s.camera.name, "front");
    EXPECT_FLOAT_EQ(s.camera.fov, 70.f);
    ASSERT_EQ(s.probes.size(), 2u);
    EXPECT_EQ(s.probes[0].exclude_groups.size(), 8u);
    EXPECT_EQ(s.probes[0].exclude_groups[0], "glass");
    EXPECT_EQ(s.probes[0].exclude_groups[1], "");
    EXPECT_TRUE(s.probes[1].exclude_groups.empty());
    EXPECT_FLOAT_EQ(s.mirrors.at(0).reflectivity, 0.8f);
    EXPECT_EQ(s.portals.at(0).exit_pos, (Float3{5, 0, 0}));
    EXPECT_FLOAT_EQ(s.portals.at(0).opacity, 0.25f);
    EXPECT_EQ(s.skybox_volumes.at(0).path, "scenes/sky");
    EXPECT_EQ(s.skybox_volumes.at(0).faces_path, "");
    EXPECT_EQ(s.skybox_volumes.at(0).gl_texture, 0u);
    EXPECT_EQ(s.textures, (std::vector<std::string>{"scenes/tex/a.png", "", "scenes/tex/a.png"}));
}

TEST(Wcs2, FileBeginningWcs2IsNeverJson)
{
    ScratchFolder folder;
    Wcs2 f;
    f.version = 9;
    folder.write("b.wcscene", f.bytes());
    folder.write("c.wcscene", "WCS2{}");
    SceneData s;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(folder.loader().load("b.wcscene", s));
    EXPECT_FALSE(folder.loader().load("c.wcscene", s));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SceneLoader: unsupported WCS2 version 9\n");
}
