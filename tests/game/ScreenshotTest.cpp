/*
 * Tests screenshot writing: the timestamp base name, the pair of files each shot writes, the
 * messages on stderr and the behaviour when nothing can be written. Each shot saves the
 * framebuffer as <name>_raw.png and, given a non-empty viewport, the presented GL picture as
 * <name>_gl.png. A saved GL file is also announced in a bracketed log line. The fixture points
 * XDG_DATA_HOME at a per-process temporary folder before the GL context starts and restores it
 * afterwards, so shots land under Vornhaven/screenshots there.
 */
#include "game/Screenshot.h"

#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/GLTestContext.h"
#include "game/CrtDisplay.h"
#include "core/Framebuffer.h"
#include "support/DiskFaults.h"

namespace fs = std::filesystem;

namespace {

// Points the per-user folder at a fresh temporary folder.
class ScreenshotTest : public GLTestContext {
protected:
    void SetUp() override
    {
        // The old value is kept so TearDown can restore it; an empty string means the variable was
        // unset.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldXdg = old;
        // The process id keeps the folder apart from other test processes, and remove_all clears
        // anything left from an earlier run.
        home = fs::temp_directory_path() / ("vh-shots-" + std::to_string(getpid()));
        fs::remove_all(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        GLTestContext::SetUp();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the GL context first, then the folder and the
        // environment.
        GLTestContext::TearDown();
        fs::remove_all(home);
        if (oldXdg.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    }
    fs::path shots() const { return home / "Vornhaven" / "screenshots"; }

    fs::path home;
    std::string oldXdg;
};

} // namespace

TEST(ScreenshotName, LocalTimeFormat)
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    // tm_mon counts from zero and tm_year from 1900, so the name shows the month one above the
    // field and the full year. The fields run from year to second with one underscore between date
    // and time.
    t.tm_mon = 3;
    t.tm_mday = 24;
    t.tm_hour = 21;
    t.tm_min = 30;
    t.tm_sec = 5;
    EXPECT_EQ(screenshotBaseName(t), "20260424_213005");
}

TEST_F(ScreenshotTest, WritesRawAndShownPictures)
{
    CrtDisplay d(false);
    ASSERT_TRUE(d.init());
    Framebuffer fb;
    fb.clear(0x00336699); // alpha 0 must come out opaque in the raw file
    fb.fillRect(0, 0, 0, 0, 0xff0000ff);
    d.upload(fb.pixels());

    testing::internal::CaptureStderr();
    // The screenshot runs inside present's callback, so the GL read happens while the presented
    // frame is in the buffer. The viewport's y is flipped with height - vp.y - vp.h because GL
    // counts rows from the bottom.
    d.present(window, [&] {
        const Rect vp = d.viewport;
        takeScreenshot(fb, vp.x, height - vp.y - vp.h, vp.w, vp.h);
    });
    const std::string log = testing::internal::GetCapturedStderr();
    d.destroy();

    std::string raw, shown;
    for (const auto& e : fs::directory_iterator(shots())) {
        const std::string name = e.path().filename();
        // The length checks require a base name in front of the suffix.
        if (name.size() > 8 && name.ends_with("_raw.png")) raw = e.path();
        if (name.size() > 7 && name.ends_with("_gl.png")) shown = e.path();
    }
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(raw.substr(0, raw.size() - 8), shown.substr(0, shown.size() - 7)); // same base name
    // The order is fixed: the raw file saved, the GL file saved, then the announcement of the GL
    // file with its pixel size.
    EXPECT_EQ(log, "Screenshot saved: " + raw + "\nScreenshot saved: " + shown + "\n[steam] screenshot: \"" +
                       shown + "\" (800x600)\n");

    int w = 0, h = 0, n = 0;
    unsigned char* p = stbi_load(raw.c_str(), &w, &h, &n, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(n, 4);
    // Bytes are reassembled as a little-endian pixel. The first pixel is the red corner, and the
    // second is the cleared colour with its alpha forced to ff.
    EXPECT_EQ((p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24), 0xff0000ffu);
    EXPECT_EQ((p[4] | p[5] << 8 | p[6] << 16 | unsigned(p[7]) << 24), 0xff336699u);
    stbi_image_free(p);

    p = stbi_load(shown.c_str(), &w, &h, &n, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 800); // the viewport of a 1000x600 window
    EXPECT_EQ(h, 600);
    // Top row first: the red corner pixel is at the start.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    // This is the last pixel of the bottom row; its bytes match those of the cleared colour in the
    // raw file.
    const unsigned char* last = p + (static_cast<size_t>(599) * 800 + 799) * 4;
    EXPECT_EQ(last[0], 0x99);
    EXPECT_EQ(last[1], 0x66);
    EXPECT_EQ(last[2], 0x33);
    stbi_image_free(p);
}

TEST_F(ScreenshotTest, FailedWritesAreReportedNotAnnounced)
{
    // A file where the screenshots folder should be: nothing can be written.
    fs::create_directories(shots().parent_path());
    // A plain file sits at the screenshots path, so the folder cannot be created and no file can
    // be opened in it.
    std::ofstream(shots()) << "x";
    Framebuffer fb;
    testing::internal::CaptureStderr();
    takeScreenshot(fb, 0, 0, 0, 0); // empty viewport: only the raw file is tried
    takeScreenshot(fb, 0, 0, 4, 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Screenshot saved"), std::string::npos) << log;
    EXPECT_EQ(log.find("[steam]"), std::string::npos) << log;
    size_t failures = 0;
    for (size_t at = log.find("Screenshot failed: "); at != std::string::npos;
         at = log.find("Screenshot failed: ", at + 1))
        ++failures;
    // Three failures are expected: the raw file of the empty-viewport shot, and both files of the
    // 4 x 4 shot.
    EXPECT_EQ(failures, 3u) << log;
}

TEST_F(ScreenshotTest, OnAFullDiskNoFileIsLeftAndNoneAnnounced)
{
    // The screenshots folder is backed by a 64 KiB filesystem that is then filled up; the test is
    // skipped where that cannot be set up.
    FullDisk disk(shots().string(), 64 << 10);
    GTEST_SKIP_WITHOUT_FULL_DISK(disk);
    disk.fill();
    Framebuffer fb;
    testing::internal::CaptureStderr();
    takeScreenshot(fb, 0, 0, 4, 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Screenshot saved"), std::string::npos) << log;
    EXPECT_EQ(log.find("[steam]"), std::string::npos) << log;
    EXPECT_NE(log.find("_raw.png: "), std::string::npos) << log;
    EXPECT_NE(log.find("_gl.png: "), std::string::npos) << log;
    // A failed write must remove its partial file, so no PNG may remain.
    for (const auto& entry : fs::directory_iterator(shots()))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path() << " was left behind";
}
