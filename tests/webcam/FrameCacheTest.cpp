// The frame cache on disk and the renderer's release and read-back of frames.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "state/GameClock.h"
#include "webcam/FrameCache.h"
#include "webcam/SceneRenderer.h"

namespace fs = std::filesystem;

namespace {

struct FrameCacheTest : ::testing::Test {
    fs::path base = fs::temp_directory_path() / ("vh_framecache_" + std::to_string(::getpid()));
    std::string folder = (base / "cache").string();
    void SetUp() override { fs::create_directories(base); }
    void TearDown() override { fs::remove_all(base); }

    // A renderer with one rendered 3x2 scene "cam" whose pixels count up.
    std::unique_ptr<SceneRenderer> renderer(GameClock& clock)
    {
        auto r = std::make_unique<SceneRenderer>(clock);
        r->frameCache = FrameCache(folder);
        SceneData s;
        s.name = "cam";
        s.width = 3;
        s.height = 2;
        r->addScene(s);
        for (std::uint32_t i = 0; i < 6; ++i) r->frames[0][i] = 0xff000000u | i;
        r->renderedFlags[0] = true;
        return r;
    }
};

}  // namespace

TEST_F(FrameCacheTest, FolderAndFileNames)
{
    EXPECT_EQ(FrameCache::folderFor(nullptr), "/tmp/vornhaven_scene_cache");
    EXPECT_EQ(FrameCache::folderFor(""), "/tmp/vornhaven_scene_cache");
    EXPECT_EQ(FrameCache::folderFor("/var/t"), "/var/t/vornhaven_scene_cache");
    EXPECT_EQ(FrameCache::fileNameFor("server_room-2"), "server_room-2.raw");
    EXPECT_EQ(FrameCache::fileNameFor("../x"), "=2e2e2f78.raw");
    EXPECT_EQ(FrameCache::fileNameFor(""), "=.raw");
    EXPECT_EQ(FrameCache::fileNameFor(std::string(300, 'a')), "");

    // Written with mode 0700; a folder that is a link is not used.
    FrameCache cache(folder);
    ASSERT_TRUE(cache.write("a", 1, 1, {0xff010203u}));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string link = (base / "link").string();
    fs::create_directory_symlink(folder, link);
    FrameCache viaLink(link);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(viaLink.write("a", 1, 1, {0xff010203u}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[scene] failed to write cache: " + link + "/a.raw\n");
    std::vector<std::uint32_t> px;
    EXPECT_EQ(viaLink.read("a", 1, 1, px), FrameCache::ReadResult::Missing);
    // A file that is a link is not followed.
    fs::create_symlink(base / "elsewhere", folder + "/b.raw");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.write("b", 1, 1, {0xff010203u}));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(base / "elsewhere"));
    fs::remove(folder + "/b.raw");

    cache.removeAll();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FrameCacheTest, ReleaseAndReadBack)
{
    GameClock clock;
    auto r = renderer(clock);
    const std::vector<std::uint32_t> original = r->frames[0];
    int w = 0, h = 0;
    r->frameCounter = 10;
    ASSERT_NE(SceneRenderer::findFeed("cam", w, h), nullptr);

    r->frameCounter = 309;   // fetched 299 frames ago: kept
    r->releaseStaleFrames();
    EXPECT_FALSE(r->frames[0].empty());
    r->frameCounter = 310;   // 300 frames: released to disk
    r->releaseStaleFrames();
    EXPECT_TRUE(r->frames[0].empty());
    EXPECT_TRUE(r->cachedFlags[0]);
    ASSERT_TRUE(fs::exists(folder + "/cam.raw"));
    EXPECT_EQ(fs::file_size(folder + "/cam.raw"), 8u + 6u * 4u);

    const std::uint32_t* px = SceneRenderer::findFeed("cam", w, h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(px, px + 6), original);
    EXPECT_EQ(r->lastAccessFrame[0], 310);

    // A later render released again writes nothing new: the file keeps the
    // first picture.
    r->frames[0][0] = 0xffffffffu;
    r->frameCounter = 700;
    r->releaseStaleFrames();
    px = SceneRenderer::findFeed("cam", w, h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], original[0]);

    // After an invalidation the file is not read back.
    r->frameCounter = 1100;
    r->releaseStaleFrames();
    r->invalidateAllScenes();
    EXPECT_EQ(SceneRenderer::findFeed("cam", w, h), nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    r.reset();
    EXPECT_FALSE(fs::exists(folder)) << "the cache goes at exit";
}

TEST_F(FrameCacheTest, BadFilesAreRefused)
{
    GameClock clock;
    auto r = renderer(clock);
    r->frameCounter = 400;   // never fetched: -100 counts
    r->releaseStaleFrames();
    ASSERT_TRUE(r->cachedFlags[0]);
    int w = 0, h = 0;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"short header", {3, 0, 0}},
        {"other size", {2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"short pixels", {3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::ofstream(folder + "/cam.raw", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        EXPECT_EQ(SceneRenderer::findFeed("cam", w, h), nullptr) << c.what;
        EXPECT_TRUE(r->frames[0].empty()) << c.what;
        EXPECT_TRUE(r->cachedFlags[0]) << c.what;
    }
    fs::remove(folder + "/cam.raw");
    EXPECT_EQ(SceneRenderer::findFeed("cam", w, h), nullptr);
    EXPECT_FALSE(r->cachedFlags[0]) << "a missing file clears the flag";

    // A folder that cannot be made: the frame is still freed.
    r->frameCache = FrameCache((base / "no" / "such" / "dir").string());
    r->frames[0].assign(6, 0xff000000u);
    r->cachedFlags[0] = false;
    r->frameCounter = 2000;
    ::testing::internal::CaptureStderr();
    r->releaseStaleFrames();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[scene] failed to write cache: "), std::string::npos);
    EXPECT_TRUE(r->frames[0].empty());
    EXPECT_FALSE(r->cachedFlags[0]);
}
