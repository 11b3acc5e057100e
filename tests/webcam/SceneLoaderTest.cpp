// Scene files: the JSON description, the LZ4 companion, path resolution and
// the data model's defaults.

#include <climits>
#include <functional>

#include "WebcamTestFiles.h"
#include "webcam/JsonValue.h"

using namespace webcamtest;

namespace {

// Loads `json` as the scene file "s.wcscene" of a scratch folder.
struct Loaded {
    bool ok = false;
    SceneData scene;
    std::string log;
};

Loaded loadJson(const std::string& json, const std::string& path = "s.wcscene")
{
    ScratchFolder folder;
    folder.write(path, json);
    Loaded out;
    ::testing::internal::CaptureStderr();
    out.ok = folder.loader().load(path, out.scene);
    out.log = ::testing::internal::GetCapturedStderr();
    return out;
}

bool parses(const std::string& text)
{
    JsonValue v;
    JsonCursor c{text.data(), text.data() + text.size(), 0};
    return parseJsonValue(c, v);
}

} // namespace

TEST(SceneData, DefaultsAndMove)
{
    SceneData s;
    EXPECT_EQ(s.width, 480);
    EXPECT_EQ(s.height, 360);
    EXPECT_FLOAT_EQ(s.bloom_strength, 0.3f);
    EXPECT_FLOAT_EQ(s.exposure, 1.f);
    EXPECT_EQ(s.atmos_color, (Float3{0.4f, 0.6f, 1.f}));
    EXPECT_FLOAT_EQ(s.atmos_strength, 1.f);
    EXPECT_FLOAT_EQ(s.atmos_power, 3.f);
    EXPECT_EQ(s.ambient, (Float3{0.05f, 0.05f, 0.07f}));
    EXPECT_TRUE(s.cameras.empty());
    EXPECT_EQ(s.camera.up, (Float3{0.f, 1.f, 0.f}));
    EXPECT_FLOAT_EQ(s.camera.fov, 60.f);
    EXPECT_FLOAT_EQ(s.camera.near, 0.1f);
    EXPECT_FLOAT_EQ(s.camera.far, 50.f);
    EXPECT_EQ(SceneFace().color, (Float3{-1.f, -1.f, -1.f}));
    EXPECT_FLOAT_EQ(SceneVertex().roughness, 1.f);

    s.name = "a scene name too long for the small-string buffer";
    s.vertices.resize(3);
    s.group_faces["g"] = {0};
    SceneData moved(std::move(s));
    EXPECT_EQ(moved.vertices.size(), 3u);
    EXPECT_TRUE(s.name.empty());
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_TRUE(s.group_faces.empty());
}

TEST(JsonReader, Syntax)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"{}", true},           {"[]", true},           {"[1,2]", true},       {"{\"a\":[1,]}", false},
        {"{\"a\":1,}", false},  {"[1 2]", false},        {"tru", false},        {"true", true},
        {"nul", false},         {"\"abc", false},        {"\"ab\\", false},     {"\"\\u12\"", false},
        {"+.5e1", true},        {"-", false},            {"x", false},          {"{\"a\" 1}", false},
        {"{1:2}", false},       {"\v7", true},           {"", false},           {" \t\r\n[ ]", true},
    };
    for (const Case& c : cases) EXPECT_EQ(parses(c.text), c.ok) << c.text;

    // Nesting is bounded: the bound itself parses, one more level fails.
    const std::string deepOk = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    const std::string tooDeep = std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']');
    EXPECT_TRUE(parses(deepOk));
    EXPECT_FALSE(parses(tooDeep));
    EXPECT_FALSE(parses(std::string(100000, '[')));
    // So is the number of values (the array counts as one).
    for (auto [text, ok] : {std::pair{"[0,0,0,0]", true}, {"[0,0,0,0,0]", false}, {"{\"a\":[0,{}]}", true}}) {
        JsonValue v;
        JsonCursor c{text, text + std::strlen(text)};
        c.maxValues = 5;
        EXPECT_EQ(parseJsonValue(c, v), ok) << text;
    }

    JsonValue v;
    const std::string text = "{\"s\":\"a\\u00e9b\\qc\\/\\\"\\t\",\"n\":.5,\"d\":1,\"d\":2}";
    JsonCursor c{text.data(), text.data() + text.size(), 0};
    ASSERT_TRUE(parseJsonValue(c, v));
    EXPECT_EQ(v.find("s")->string, "a?bqc/\"\t");
    EXPECT_DOUBLE_EQ(v.find("n")->number, 0.5);
    EXPECT_DOUBLE_EQ(v.find("d")->number, 1.0);
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(v.find("n")->find("x"), nullptr);
    EXPECT_EQ(&v.find("n")->asString(), &JsonValue::emptyString());
}

TEST(SceneLoader, RootMustBeAnObject)
{
    for (const char* text : {"[1]", "42", "{\"a\":", "\"x\""}) {
        const Loaded l = loadJson(text);
        EXPECT_FALSE(l.ok) << text;
        EXPECT_EQ(l.log, "SceneLoader: failed to parse JSON in 's.wcscene'\n") << text;
    }
    for (const char* text : {"{}", "{} and then anything"}) {
        const Loaded l = loadJson(text);
        ASSERT_TRUE(l.ok) << text;
        EXPECT_EQ(l.scene.width, 480);
        EXPECT_EQ(l.scene.source_path, "s.wcscene");
        EXPECT_TRUE(l.scene.cameras.empty());
    }
}

TEST(SceneLoader, KeysDefaultsAndFallbacks)
{
    struct Case {
        const char* json;
        std::function<void(const SceneData&)> check;
    } cases[] = {
        {R"({"width": 640.9, "height": "tall"})",
         [](const SceneData& s) { EXPECT_EQ(s.width, 640); EXPECT_EQ(s.height, 360); }},
        {R"({"width": 1e30, "height": -1e30})",
         [](const SceneData& s) { EXPECT_EQ(s.width, INT_MAX); EXPECT_EQ(s.height, INT_MIN); }},
        {R"({"width": 100, "width": 200, "exposure": .5, "name": 3})",
         [](const SceneData& s) { EXPECT_EQ(s.width, 100); EXPECT_FLOAT_EQ(s.exposure, 0.5f); EXPECT_EQ(s.name, ""); }},
        {R"({"post_process": {"noise": 1, "scanlines": true, "timestamp": "true"}})",
         [](const SceneData& s) { EXPECT_FALSE(s.noise); EXPECT_TRUE(s.scanlines); EXPECT_FALSE(s.timestamp); }},
        {R"({"post_process": true, "atmos_color": [0.1, "x"], "ambient": 5})",
         [](const SceneData& s) {
             EXPECT_EQ(s.atmos_color, (Float3{0.1f, 0.6f, 1.f}));
             EXPECT_EQ(s.ambient, (Float3{0.05f, 0.05f, 0.07f}));
         }},
        {R"({"lights": [{"type": "Directional"}, {"type": "spot", "color": "red"}, {"type": "directional", "color": [0.5]}, 7]})",
         [](const SceneData& s) {
             ASSERT_EQ(s.lights.size(), 4u);
             EXPECT_EQ(s.lights[0].type, 0);
             EXPECT_EQ(s.lights[0].color, (Float3{0.f, 0.f, 0.f}));
             EXPECT_EQ(s.lights[1].type, 2);
             EXPECT_EQ(s.lights[1].color, (Float3{1.f, 1.f, 1.f}));
             EXPECT_EQ(s.lights[2].type, 1);
             EXPECT_EQ(s.lights[2].color, (Float3{0.5f, 1.f, 1.f}));
             EXPECT_FLOAT_EQ(s.lights[3].cone_outer, 40.f);
         }},
        {R"({"vertices": [{}, {}, {}], "faces": [{"v": [0, 1, 2]}, {"v": [2.9, 1, 0], "color": [0.5], "group": "g"},
              {"color": [0, 0, 0], "texture": "t", "group": "g", "alpha": true}]})",
         [](const SceneData& s) {
             ASSERT_EQ(s.faces.size(), 3u);
             EXPECT_EQ(s.faces[0].color, (Float3{-1.f, -1.f, -1.f}));
             EXPECT_EQ(s.faces[1].v, (std::array<std::int32_t, 3>{2, 1, 0}));
             EXPECT_EQ(s.faces[1].color, (Float3{0.5f, 1.f, 1.f}));
             EXPECT_EQ(s.faces[2].color, (Float3{0.f, 0.f, 0.f}));
             EXPECT_EQ(s.faces[2].v, (std::array<std::int32_t, 3>{0, 0, 0}));
             EXPECT_EQ(s.faces[2].texture, -1);
             EXPECT_TRUE(s.faces[2].alpha);
             EXPECT_EQ(s.group_faces.at("g"), (std::vector<std::int32_t>{1, 2}));
             EXPECT_EQ(s.vertices[0].color, (Float3{1.f, 1.f, 1.f}));
         }},
        {R"({"textures": ["a.png", 3, "b.png"]})",
         [](const SceneData& s) { EXPECT_EQ(s.textures, (std::vector<std::string>{"./a.png", "./b.png"})); }},
        {R"({"camera": {}})",
         [](const SceneData& s) {
             ASSERT_EQ(s.cameras.size(), 1u);
             EXPECT_EQ(s.cameras[0].name, "default");
             EXPECT_EQ(s.cameras[0].pos, (Float3{0.f, 0.f, 0.f}));
             EXPECT_EQ(s.cameras[0].target, (Float3{0.f, 0.f, 0.f}));
         }},
        {R"({"cameras": [{"name": "a", "fov": "wide", "up": [1]}], "camera": {"name": "b", "near": 2}})",
         [](const SceneData& s) {
             ASSERT_EQ(s.cameras.size(), 1u);
             EXPECT_EQ(s.cameras[0].name, "a");
             EXPECT_FLOAT_EQ(s.cameras[0].fov, 60.f);
             EXPECT_EQ(s.cameras[0].up, (Float3{1.f, 1.f, 0.f}));
             EXPECT_EQ(s.camera.name, "b");
             EXPECT_FLOAT_EQ(s.camera.near, 2.f);
         }},
        {R"({"mirrors": [{}, {"reflectivity": "shiny", "group": "m"}],
             "portals": [{"entry_up": "x", "opacity": "y"}],
             "probes": [{"exclude_groups": ["a", 1, "b"]}]})",
         [](const SceneData& s) {
             EXPECT_FLOAT_EQ(s.mirrors[0].reflectivity, 0.f);
             EXPECT_FLOAT_EQ(s.mirrors[1].reflectivity, 0.5f);
             EXPECT_EQ(s.portals[0].entry_up, (Float3{0.f, 1.f, 0.f}));
             EXPECT_EQ(s.portals[0].exit_up, (Float3{0.f, 0.f, 0.f}));
             EXPECT_FLOAT_EQ(s.portals[0].opacity, 0.f);
             EXPECT_EQ(s.probes[0].exclude_groups, (std::vector<std::string>{"a", "b"}));
         }},
        {R"({"skybox": "sky.png", "skybox_faces": "/abs/faces", "skybox_volumes": [{"name": "v", "path": "", "faces_path": "f"}]})",
         [](const SceneData& s) {
             EXPECT_EQ(s.skybox, "./sky.png");
             EXPECT_EQ(s.skybox_faces, "/abs/faces");
             EXPECT_EQ(s.skybox_volumes[0].path, "");
             EXPECT_EQ(s.skybox_volumes[0].faces_path, "./f");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Loaded l = loadJson(c.json);
        ASSERT_TRUE(l.ok) << l.log;
        c.check(l.scene);
    }
}

TEST(SceneLoader, FacesOutsideTheVertexListAreDropped)
{
    const Loaded l = loadJson(R"({"vertices": [{}, {}, {}], "faces": [{"v": [0, 1, 3], "group": "a"},
        {"v": [0, 1, 2], "group": "b"}, {"v": [-1, 0, 0]}, {"v": [2, 1, 0], "group": "b"}]})");
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.scene.faces.size(), 2u);
    EXPECT_EQ(l.scene.group_faces.count("a"), 0u);
    EXPECT_EQ(l.scene.group_faces.at("b"), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(l.log, "SceneLoader: dropped 2 faces of 's.wcscene' whose vertex indices lie outside its 3 vertices\n");
}

TEST(SceneLoader, PathsResolveAgainstTheSceneFolder)
{
    EXPECT_EQ(SceneLoader::sceneFolder("scene.wcscene"), ".");
    EXPECT_EQ(SceneLoader::sceneFolder("assets/webcam/x.wcscene"), "assets/webcam");
    EXPECT_EQ(SceneLoader::sceneFolder("a\\b.wcscene"), "a");
    EXPECT_EQ(SceneLoader::resolveScenePath(".", "tex/a.png"), "./tex/a.png");
    EXPECT_EQ(SceneLoader::resolveScenePath("assets/webcam", "tex/a.png"), "assets/webcam/tex/a.png");
    EXPECT_EQ(SceneLoader::resolveScenePath("assets/webcam", "/abs/a.png"), "/abs/a.png");
    EXPECT_EQ(SceneLoader::resolveScenePath("assets/webcam", "C:\\a.png"), "assets/webcam/C:\\a.png");

    const Loaded l = loadJson(R"({"textures": ["tex/a.png"]})", "assets/webcam/x.wcscene");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.scene.textures[0], "assets/webcam/tex/a.png");
}

TEST(SceneLoader, FilesOutsideTheRootAreRefused)
{
    ScratchFolder folder;
    SceneData s;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(folder.loader().load("../escape.wcscene", s));
    EXPECT_FALSE(folder.loader().load("missing.wcscene", s));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[webcam] Refused path \"../escape.wcscene\": dot segment\n"
                   "SceneLoader: failed to open 'missing.wcscene'\n");
}

TEST(SceneLoader, PathsMayNameTheRootFolderFirst)
{
    // As in the game started from its build folder, where "assets" is a link
    // to the real folder: the root is that link, the paths begin with it.
    ScratchFolder folder;
    folder.write("real/webcam/s.wcscene", R"({"textures": ["t.png"]})");
    fs::create_directories(folder.dir / "game");
    fs::create_directory_symlink(folder.dir / "real", folder.dir / "game/assets");
    const std::string root = (folder.dir / "game/assets").string();
    const SceneLoader loader(ConfinedRoot(root, "webcam"));
    SceneData s;
    ASSERT_TRUE(loader.load(root + "/webcam/s.wcscene", s));
    EXPECT_EQ(s.textures[0], root + "/webcam/t.png");
    SceneData t;
    ASSERT_TRUE(loader.load("webcam/s.wcscene", t));
}

TEST(SceneLoader, Lz4Companion)
{
    ScratchFolder folder;
    const SceneLoader loader = folder.loader();
    folder.write("a.wcscene", R"({"name": "plain"})");
    folder.write("a.wcscene.lz4", lz4Frame(R"({"name": "packed"})", true));
    SceneData s;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(loader.load("a.wcscene", s));
    EXPECT_EQ(s.name, "packed");
    EXPECT_EQ(s.source_path, "a.wcscene");
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("SceneLoader: decompressed 'a.wcscene.lz4' (0.0 MB -> 0.0 MB)\n", 0), 0u);

    // Only the companion counts: a damaged one fails the load.
    const std::string good = lz4Frame(R"({"name": "packed"})", true);
    struct Case {
        const char* what;
        std::string bytes;
    } broken[] = {
        {"garbage", "not an lz4 frame"},
        {"cut short", good.substr(0, good.size() - 3)},
        {"header only", good.substr(0, 7)},
        {"empty", ""},
    };
    for (const Case& c : broken) {
        folder.write("a.wcscene.lz4", c.bytes);
        SceneData t;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(loader.load("a.wcscene", t)) << c.what;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SceneLoader: LZ4 decompression failed for 'a.wcscene.lz4'\n")
            << c.what;
    }
}

TEST(SceneLoader, Lz4OutputGrowsAndIsBounded)
{
    // No declared size and more than ten times the compressed size: the
    // output doubles until it holds everything; two frames decode in turn.
    std::string big = R"({"name": "big", "label": ")" + std::string(200000, 'x') + "\"}";
    const std::string packed = lz4Frame(big.substr(0, 1000), false) + lz4Frame(big.substr(1000), false);
    ASSERT_GT(big.size(), packed.size() * 10);
    std::string out;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(SceneLoader::decompressLz4(packed, "p", out));
    EXPECT_EQ(out, big);

    // Beyond the bound, declared or grown, it fails.
    EXPECT_FALSE(SceneLoader::decompressLz4(lz4Frame(big, true), "p", out, 100000));
    EXPECT_FALSE(SceneLoader::decompressLz4(lz4Frame(big, false), "p", out, 100000));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("SceneLoader: LZ4 decompression failed for 'p'\n"), std::string::npos);
    EXPECT_TRUE(out.empty());
}
