#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "WebTestSupport.h"
#include "web/BrowserImageCache.h"

namespace {

using webtest::makeGif;

class ImageCacheTest : public ::testing::Test {
protected:
    ImageCacheTest() : root(dir.str() + "/www"), cache(root) {}

    std::string writePng(const std::string& relative, int w, int h)
    {
        std::vector<unsigned char> rgba(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 10;
            rgba[i + 1] = 20;
            rgba[i + 2] = 30;
            rgba[i + 3] = 255;
        }
        const auto full = dir.path() / "www" / relative;
        std::filesystem::create_directories(full.parent_path());
        stbi_write_png(full.c_str(), w, h, 4, rgba.data(), w * 4);
        return root + "/" + relative;
    }

    webtest::ScratchFolder dir;
    std::string root;
    BrowserImageCache cache;
};

TEST_F(ImageCacheTest, LoadsPngOnceAndRetriesMissingFiles)
{
    const std::string key = writePng("site/a.png", 4, 3);
    const int index = cache.load(key);
    ASSERT_EQ(index, 0);
    std::filesystem::remove(dir.path() / "www/site/a.png");
    EXPECT_EQ(cache.load(key), 0); // cached: the file is not read again
    const BrowserImage* img = cache.image(0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 4);
    EXPECT_EQ(img->height, 3);
    EXPECT_EQ(img->frameCount, 1);
    EXPECT_EQ(img->frameDelays, std::vector<int>{0});
    EXPECT_EQ(cache.currentImage(0)[0], 0xff1e140au);
    EXPECT_FALSE(cache.hasAnimated);

    const std::string missing = root + "/site/b.png";
    EXPECT_EQ(cache.load(missing), -1);
    EXPECT_EQ(cache.index.count(missing), 0u);
    writePng("site/b.png", 2, 2);
    EXPECT_EQ(cache.load(missing), 1);

    for (int bad : {-1, 2}) {
        EXPECT_EQ(cache.image(bad), nullptr);
        EXPECT_EQ(cache.currentImage(bad), nullptr);
    }
}

TEST_F(ImageCacheTest, AnimatedGifFramesAndDelays)
{
    dir.write("www/site/anim.gif", makeGif(3, 2, {50, 0, 120}));
    dir.write("www/site/still.gif", makeGif(3, 2, {70}));
    const int anim = cache.load(root + "/site/anim.gif");
    ASSERT_GE(anim, 0);
    const BrowserImage* img = cache.image(anim);
    EXPECT_EQ(img->frameCount, 3);
    EXPECT_EQ(img->frameDelays, (std::vector<int>{50, 100, 120}));
    EXPECT_TRUE(cache.hasAnimated);
    const std::uint32_t first = cache.currentImage(anim)[0];
    cache.advanceAnimations(230);
    EXPECT_EQ(cache.animState(anim)->currentFrame, 2);
    EXPECT_EQ(cache.animState(anim)->elapsedMs, 80);
    EXPECT_EQ(cache.currentImage(anim), img->frames[2].data());
    EXPECT_NE(cache.currentImage(anim)[0], first);
    cache.advanceAnimations(40); // 120 ms into the last frame: back to the first
    EXPECT_EQ(cache.animState(anim)->currentFrame, 0);
    // Whole rounds (270 ms) of a long time end where they began.
    cache.advanceAnimations(270LL * 50000000 + 60);
    EXPECT_EQ(cache.animState(anim)->currentFrame, 1);
    EXPECT_EQ(cache.animState(anim)->elapsedMs, 10);

    BrowserImageCache other(root);
    const int still = other.load(root + "/site/still.gif");
    ASSERT_GE(still, 0);
    EXPECT_EQ(other.image(still)->frameCount, 1);
    EXPECT_EQ(other.image(still)->frameDelays, std::vector<int>{70});
    EXPECT_FALSE(other.hasAnimated);
}

// Only an animated image the last paint showed keeps the page repainting:
// one of a page shown before stays in the cache but costs nothing.
TEST_F(ImageCacheTest, AnimationCountsWhileItIsShown)
{
    dir.write("www/site/anim.gif", makeGif(3, 2, {50, 0, 120}));
    dir.write("www/site/still.gif", makeGif(3, 2, {70}));
    const int anim = cache.load(root + "/site/anim.gif");
    const int still = cache.load(root + "/site/still.gif");
    EXPECT_FALSE(cache.showsAnimation());   // nothing painted yet
    cache.beginPaint();
    cache.currentFrame(still);
    cache.currentFrame(anim);
    EXPECT_TRUE(cache.showsAnimation());
    cache.beginPaint();
    cache.currentFrame(still);
    EXPECT_FALSE(cache.showsAnimation());
    EXPECT_TRUE(cache.hasAnimated);
}

TEST_F(ImageCacheTest, RefusesUndecodableOversizedAndOutsideFiles)
{
    dir.write("www/site/junk.png", "not an image at all");
    dir.write("www/site/empty.png", "");
    // A GIF header announcing 60000 x 60000 pixels is refused before decoding.
    std::string huge = makeGif(2, 2, {10});
    huge[6] = char(0x60);
    huge[7] = char(0xEA);
    huge[8] = char(0x60);
    huge[9] = char(0xEA);
    dir.write("www/site/huge.gif", huge);
    dir.write("outside.png", "x");
    writePng("../outside2.png", 2, 2);
    for (const std::string& key :
         {root + "/site/junk.png", root + "/site/empty.png", root + "/site/huge.gif", root + "/../outside2.png",
          dir.str() + "/outside.png", std::string("::dynamic::cam"), std::string()}) {
        EXPECT_EQ(cache.load(key), -1) << key;
    }
    EXPECT_EQ(cache.size(), 0u);
}

// A GIF of `frames` frames of w x h pixels whose picture data is only a clear
// and an end code: small on disk, large decoded.
std::string manyFrameGif(int w, int h, int frames)
{
    std::string g = makeGif(w, h, {});
    g.pop_back(); // the trailer
    for (int f = 0; f < frames; ++f) {
        g += '\x2C';
        g += std::string(4, '\0');
        g += {char(w & 0xff), char(w >> 8), char(h & 0xff), char(h >> 8), '\0'};
        g += {char(8), char(3), char(0x00), char(0x03), char(0x02), '\0'}; // codes 256, 257
    }
    return g + ';';
}

// An image refused for its size is reported with one line, once per image
// however often the page is laid out; the other failures stay quiet.
TEST_F(ImageCacheTest, AnImageRefusedForItsSizeIsReportedOnce)
{
    std::string png;
    {
        std::ifstream in(writePng("site/big.png", 2, 2), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
        const char side[4] = {0, 1, char(0x86), char(0xA0)}; // 100000
        png.replace(16, 4, side, 4);
        png.replace(20, 4, side, 4);
        dir.write("www/site/big.png", png);
    }
    dir.write("www/site/frames.gif", manyFrameGif(100, 100, 10000));
    dir.write("www/site/junk.png", "not an image at all");
    testing::internal::CaptureStderr();
    for (int layout = 0; layout < 3; ++layout)
        for (const char* name : {"big.png", "frames.gif", "junk.png", "missing.png"})
            EXPECT_EQ(cache.load(root + "/site/" + name), -1) << name;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[web] Refused image \"" + root + "/site/big.png\": too large (100000 x 100000 pixels)\n"
                   "[web] Refused image \"" + root + "/site/frames.gif\": too large (100 x 100 pixels in 10000 frames)\n");
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(ImageCacheTest, WebcamPlaceholderIsOneBlackFrame)
{
    const int a = cache.addImage("lobby", 480, 360);
    ASSERT_EQ(a, 0);
    EXPECT_EQ(cache.addImage("lobby", 100, 100), a);
    const BrowserImage* img = cache.image(a);
    EXPECT_EQ(img->width, 480);
    EXPECT_EQ(img->height, 360);
    EXPECT_EQ(img->frameCount, 1);
    EXPECT_EQ(img->frames[0].size(), 480u * 360u);
    EXPECT_EQ(img->frames[0][1234], 0xff000000u);
    EXPECT_EQ(cache.index.at("::dynamic::lobby"), a);
    EXPECT_EQ(cache.addImage("bad", 0, 5), -1);
}

} // namespace
