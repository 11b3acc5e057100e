// The frame cache on disk and the renderer's release and read-back of frames.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "state/GameClock.h"
#include "support/DiskFaults.h"
#include "webcam/FrameCache.h"
#include "webcam/SceneRenderer.h"

namespace fs = std::filesystem;

namespace {

struct FrameCacheTest : ::testing::Test {
    fs::path base = fs::temp_directory_path() / ("vh_framecache_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(base); }
    void TearDown() override { fs::remove_all(base); }

    // A renderer with one rendered 3x2 scene "cam" whose pixels count up,
    // caching under `parent` (default: the test's folder).
    std::unique_ptr<SceneRenderer> renderer(GameClock& clock, const std::string& parent = {})
    {
        auto r = std::make_unique<SceneRenderer>(clock);
        r->frameCache = FrameCache(parent.empty() ? base.string() : parent);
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
    EXPECT_EQ(FrameCache::parentFor(nullptr), "/tmp");
    EXPECT_EQ(FrameCache::parentFor(""), "/tmp");
    EXPECT_EQ(FrameCache::parentFor("/var/t"), "/var/t");
    EXPECT_EQ(FrameCache::fileNameFor("server_room-2"), "server_room-2.raw");
    EXPECT_EQ(FrameCache::fileNameFor("../x"), "=2e2e2f78.raw");
    EXPECT_EQ(FrameCache::fileNameFor(""), "=.raw");
    EXPECT_EQ(FrameCache::fileNameFor(std::string(300, 'a')), "");

    // The game's own folder is made at the first write, with mode 0700.
    FrameCache cache(base.string());
    EXPECT_EQ(cache.folder(), "");
    ASSERT_TRUE(cache.write("a", 1, 1, {0xff010203u}));
    const std::string folder = cache.folder();
    EXPECT_EQ(fs::path(folder).parent_path(), base);
    EXPECT_EQ(fs::path(folder).filename().string().rfind("vornhaven_scene_cache.", 0), 0u) << folder;
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A file that is a link is not followed.
    fs::create_symlink(base / "elsewhere", folder + "/b.raw");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.write("b", 1, 1, {0xff010203u}));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(base / "elsewhere"));
    fs::remove(folder + "/b.raw");
    EXPECT_TRUE(cache.write("b", 1, 1, {0xff010203u}));

    // A folder that became a link, or is open to others, is not used.
    const std::string moved = (base / "moved").string();
    fs::rename(folder, moved);
    fs::create_directory_symlink(moved, folder);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.write("a", 1, 1, {0xff010203u}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[scene] failed to write cache: " + folder + "/a.raw: folder not usable\n");
    std::vector<std::uint32_t> px;
    EXPECT_EQ(cache.read("a", 1, 1, px), FrameCache::ReadResult::Missing);
    fs::remove(folder);
    fs::rename(moved, folder);
    fs::permissions(folder, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.write("a", 1, 1, {0xff010203u}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "told once until a write succeeds";
    fs::permissions(folder, fs::perms::group_all, fs::perm_options::remove);
    EXPECT_TRUE(cache.write("a", 1, 1, {0xff010203u}));

    cache.removeAll();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(FrameCacheTest, TwoGamesKeepFoldersOfTheirOwn)
{
    // Two running games of one user under the same parent: neither reads the
    // other's frames, and one ending leaves the other's files alone.
    FrameCache first(base.string()), second(base.string());
    ASSERT_TRUE(first.write("cam", 1, 1, {0xff000001u}));
    ASSERT_TRUE(second.write("cam", 1, 1, {0xff000002u}));
    EXPECT_NE(first.folder(), second.folder());
    std::vector<std::uint32_t> px;
    ASSERT_EQ(first.read("cam", 1, 1, px), FrameCache::ReadResult::Ok);
    EXPECT_EQ(px[0], 0xff000001u);
    first.removeAll();
    ASSERT_EQ(second.read("cam", 1, 1, px), FrameCache::ReadResult::Ok);
    EXPECT_EQ(px[0], 0xff000002u);
    second.removeAll();
    EXPECT_TRUE(fs::is_empty(base));
}

TEST_F(FrameCacheTest, AFrameThatCannotBeWrittenStaysInMemory)
{
    // A disk with room for the folder but not for a 256x256 frame.
    FullDisk disk((base / "disk").string(), 64 * 1024);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    GameClock clock;
    auto r = renderer(clock, disk.folder());
    SceneData big;
    big.name = "big";
    big.width = 256;
    big.height = 256;
    ASSERT_EQ(r->addScene(big), 1);
    r->frames[1].assign(256 * 256, 0xff0000ffu);
    r->renderedFlags[1] = true;
    r->frameCounter = 400;
    ::testing::internal::CaptureStderr();
    r->releaseStaleFrames();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[scene] failed to write cache: " + r->frameCache.folder() + "/big.raw: "), std::string::npos)
        << log;
    EXPECT_TRUE(r->cachedFlags[0]) << "the small frame fits";
    EXPECT_TRUE(r->frames[0].empty());
    EXPECT_FALSE(r->cachedFlags[1]);
    ASSERT_EQ(r->frames[1].size(), 256u * 256u) << "kept in memory";
    EXPECT_FALSE(fs::exists(r->frameCache.folder() + "/big.raw")) << "no partial file is left";
    int w = 0, h = 0;
    const std::uint32_t* px = SceneRenderer::findFeed("big", w, h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[256 * 256 - 1], 0xff0000ffu);

    // Not tried again every frame, and quiet while it keeps failing.
    r->frameCounter = 401;
    ::testing::internal::CaptureStderr();
    r->releaseStaleFrames();
    r->frameCounter = 800;
    r->releaseStaleFrames();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(r->frames[1].empty());
    r.reset();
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
    const std::string folder = r->frameCache.folder();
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
    const std::string folder = r->frameCache.folder();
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

    // A folder that cannot be made: the frame stays.
    r->frameCache = FrameCache((base / "no" / "such" / "dir").string());
    r->frames[0].assign(6, 0xff000000u);
    r->cachedFlags[0] = false;
    r->frameCounter = 2000;
    ::testing::internal::CaptureStderr();
    r->releaseStaleFrames();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[scene] failed to write cache: cam: No such file or directory\n");
    EXPECT_EQ(r->frames[0].size(), 6u);
    EXPECT_FALSE(r->cachedFlags[0]);
}
