// Webcam feeds as page images: registration at the feed's size or as the
// loading placeholder, pixels fetched from the renderer at every paint, the
// new-frame check, and feeds whose size differs from their record, read in
// the painter and the page-image save with the feed's own size. The renderer
// is a real SceneRenderer without GL: scenes are added and handed over by
// hand.

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "core/Framebuffer.h"
#include "state/GameClock.h"
#include "web/BrowserImageCache.h"
#include "web/DisplayListPainter.h"
#include "webcam/SceneRenderer.h"

namespace {

SceneData scene(const std::string& name, int w, int h)
{
    SceneData s;
    s.name = name;
    s.width = w;
    s.height = h;
    return s;
}

// The test picture's pixel (x, y): red x, green y (modulo 256).
std::uint32_t pattern(int x, int y)
{
    return 0xff000000u | std::uint32_t(y & 0xff) << 8 | std::uint32_t(x & 0xff);
}

// Scene n's frame filled with the test picture.
void paintPattern(SceneRenderer& r, int n)
{
    const SceneData& s = r.scenes[std::size_t(n)];
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            r.frames[std::size_t(n)][std::size_t(y) * std::size_t(s.width) + std::size_t(x)] = pattern(x, y);
}

// A renderer with the live scene "cam" and the scene file "late" whose load
// is running, so nothing starts a loader thread; the feed statics start and
// end clean.
struct Feeds {
    Feeds(GameClock& clock, int camWidth, int camHeight)
    {
        SceneRenderer::watchedFeeds.clear();
        SceneRenderer::frameGeneration = 0;
        renderer = std::make_unique<SceneRenderer>(clock);
        renderer->addScene(scene("cam", camWidth, camHeight));
        paintPattern(*renderer, 0);
        renderer->deferredScenes.emplace_back("assets/webcam/late.wcscene", "late");
        renderer->loaderBusy = true;
    }
    ~Feeds()
    {
        renderer->loaderBusy = false;
        renderer.reset();
        SceneRenderer::watchedFeeds.clear();
        SceneRenderer::frameGeneration = 0;
    }

    // What the loader would hand over: the scene added, its entry gone.
    int handOver(int w, int h)
    {
        renderer->loaderBusy = false;
        renderer->deferredScenes.clear();
        const int n = renderer->addScene(scene("late", w, h));
        paintPattern(*renderer, n);
        ++SceneRenderer::frameGeneration;
        return n;
    }

    std::unique_ptr<SceneRenderer> renderer;
};

class FeedTest : public ::testing::Test {
protected:
    int handOver(int w, int h) { return feeds.handOver(w, h); }

    GameClock clock;
    Feeds feeds{clock, 4, 3};
    std::unique_ptr<SceneRenderer>& renderer = feeds.renderer;
    BrowserImageCache cache;
};

TEST(WebcamFeedWithoutRenderer, NothingIsCachedOrWatched)
{
    SceneRenderer::watchedFeeds.clear();
    ASSERT_EQ(SceneRenderer::instance, nullptr);
    BrowserImageCache cache;
    EXPECT_EQ(cache.load("::dynamic::cam"), -1);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(cache.hasDynamic);
    EXPECT_TRUE(SceneRenderer::watchedFeeds.empty());
    ++SceneRenderer::frameGeneration;
    EXPECT_FALSE(cache.hasNewFrames());
    SceneRenderer::frameGeneration = 0;
}

TEST_F(FeedTest, LiveFeedIsRegisteredAtItsSizeAndPaintedStraightFromTheRenderer)
{
    const int idx = cache.load("::dynamic::cam");
    ASSERT_EQ(idx, 0);
    EXPECT_EQ(cache.load("::dynamic::cam"), 0);
    const BrowserImage* img = cache.image(idx);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 4);
    EXPECT_EQ(img->height, 3);
    EXPECT_EQ(img->frameCount, 1);
    EXPECT_EQ(img->frameDelays, std::vector<int>{0});
    EXPECT_EQ(img->feedName, "cam");
    EXPECT_TRUE(cache.hasDynamic);
    EXPECT_EQ(SceneRenderer::watchedFeeds.count("cam"), 1u);

    // Every paint asks for the feed and gets the renderer's own buffer.
    renderer->frameCounter = 50;
    renderer->requestStamps[0] = -100;
    EXPECT_EQ(cache.currentImage(idx), renderer->frames[0].data());
    EXPECT_EQ(renderer->requestStamps[0], 50);
    const BrowserImageCache::Frame f = cache.currentFrame(idx);
    EXPECT_EQ(f.pixels, renderer->frames[0].data());
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 3);

    // A scene that is neither loaded nor loading caches nothing, and asks
    // again next time. (While any load runs every name counts as loading.)
    renderer->loaderBusy = false;
    EXPECT_EQ(cache.load("::dynamic::nowhere"), -1);
    EXPECT_EQ(cache.index.count("::dynamic::nowhere"), 0u);
    renderer->addScene(scene("nowhere", 2, 2));
    EXPECT_EQ(cache.load("::dynamic::nowhere"), 1);

    // A loaded scene whose frame is released and cannot be read back still
    // shows at its size, black until it is rendered again.
    renderer->addScene(scene("released", 5, 2));
    renderer->frames[2].clear();
    const int released = cache.load("::dynamic::released");
    ASSERT_EQ(released, 2);
    EXPECT_EQ(cache.image(released)->width, 5);
    EXPECT_EQ(cache.currentImage(released)[0], 0xff000000u);
}

TEST_F(FeedTest, LoadingSceneGetsThePlaceholderAndItsFramesAreReadWithTheirOwnSize)
{
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{4, 3}, Case{600, 400}, Case{480, 360}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        BrowserImageCache pageCache;
        renderer->loaderBusy = true;
        renderer->deferredScenes.assign(1, {"assets/webcam/late.wcscene", "late"});
        const int idx = pageCache.load("::dynamic::late");
        ASSERT_EQ(idx, 0);
        const BrowserImage* img = pageCache.image(idx);
        EXPECT_EQ(img->width, 480);
        EXPECT_EQ(img->height, 360);
        EXPECT_EQ(img->feedName, "late");
        EXPECT_EQ(SceneRenderer::watchedFeeds.count("late"), 1u);
        EXPECT_EQ(pageCache.currentImage(idx)[480 * 360 - 1], 0xff000000u);

        const int n = handOver(c.w, c.h);
        ASSERT_GE(n, 0);
        // The frame with its own size, straight from the renderer.
        const BrowserImageCache::Frame f = pageCache.currentFrame(idx);
        EXPECT_EQ(f.pixels, renderer->frames[std::size_t(n)].data());
        EXPECT_EQ(f.width, c.w);
        EXPECT_EQ(f.height, c.h);
        // The record's size: what fits of the frame, the rest stays black.
        const std::uint32_t* px = pageCache.currentImage(idx);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(pageCache.image(idx)->width, 480);
        EXPECT_EQ(px[0], 0xff000000u);
        EXPECT_EQ(px[480 + 1], pattern(1, 1));
        const int lastX = std::min(c.w, 480) - 1, lastY = std::min(c.h, 360) - 1;
        EXPECT_EQ(px[lastY * 480 + lastX], pattern(lastX, lastY));
        if (c.w < 480) {
            EXPECT_EQ(px[lastX + 1], 0xff000000u);
        }
        if (c.h < 360) {
            EXPECT_EQ(px[(lastY + 1) * 480], 0xff000000u);
        }

        // Painted into the 480 x 360 box it was laid out with: the whole
        // feed scaled, nothing read past its pixels.
        Framebuffer fb;
        DrawCommand cmd;
        cmd.kind = DrawCommand::Image;
        cmd.w = 480;
        cmd.h = 360;
        cmd.imageIndex = idx;
        cmd.imageWidth = 480;
        cmd.imageHeight = 360;
        DisplayListPainter::paint(fb, {cmd}, 0, 0, 800, 600, &pageCache, {});
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{241, 181}, std::pair{479, 359}}) {
            const int fx = x * c.w / 480, fy = y * c.h / 360;
            EXPECT_EQ(fb.pixelAt(x, y), pattern(fx, fy)) << x << "," << y;
        }

        // The next window of the same scene registers the feed's real size.
        BrowserImageCache later;
        EXPECT_EQ(later.image(later.load("::dynamic::late"))->width, c.w);

        renderer->loaderBusy = false;
        renderer = std::make_unique<SceneRenderer>(clock);
    }
}

TEST_F(FeedTest, NewFramesAreSeenOncePerGeneration)
{
    EXPECT_FALSE(cache.hasNewFrames());
    cache.load("img/none.gif"); // no webcam image: never new frames
    SceneRenderer::frameGeneration = 3;
    EXPECT_FALSE(cache.hasNewFrames());

    SceneRenderer::frameGeneration = 0;
    cache.load("::dynamic::cam");
    EXPECT_FALSE(cache.hasNewFrames()); // the counter is still 0
    SceneRenderer::frameGeneration = 7;
    EXPECT_TRUE(cache.hasNewFrames());
    EXPECT_EQ(cache.lastGeneration, 7);
    EXPECT_FALSE(cache.hasNewFrames());
    ++SceneRenderer::frameGeneration;
    EXPECT_TRUE(cache.hasNewFrames());
}

// A browser page with a live feed and one whose scene is still loading.
class FeedPageTest : public webtest::BrowserFixture {
protected:
    Feeds feeds{clock, 40, 30};
    std::unique_ptr<SceneRenderer>& renderer = feeds.renderer;
};

TEST_F(FeedPageTest, PagesRepaintWithNewFramesAndSaveTheFeedsOwnSize)
{
    pages["home.korvel/cams.html"] = page("Cams", "<img src=\"webcam:cam\"><img src=\"webcam:late\">");
    auto b = open("home.korvel/cams.html");
    BrowserPageWidget& pw = *b->pageWidget;
    ASSERT_EQ(pw.images.size(), 2u);
    const int cam = pw.images.index.at("::dynamic::cam"), late = pw.images.index.at("::dynamic::late");
    EXPECT_EQ(pw.images.image(late)->width, 480);

    // Painting asks for the feeds and takes in the frame generation.
    renderer->frameCounter = 20;
    SceneRenderer::frameGeneration = 5;
    EXPECT_TRUE(pw.isAnimating());
    wm.render(fb);
    EXPECT_EQ(renderer->requestStamps[0], 20);
    EXPECT_EQ(pw.images.lastGeneration, 5);

    // The loaded scene is smaller than its placeholder: painted and saved
    // with its own size.
    feeds.handOver(32, 24);
    pw.invalidate();
    wm.render(fb);
    EXPECT_EQ(pw.images.lastGeneration, 6);
    for (const auto& [index, w, h] : {std::tuple{late, 32, 24}, std::tuple{cam, 40, 30}}) {
        const std::vector<std::uint8_t> png = b->encodeImage(index);
        int pngW = 0, pngH = 0, comp = 0;
        stbi_uc* rgba = stbi_load_from_memory(png.data(), int(png.size()), &pngW, &pngH, &comp, 4);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(pngW, w);
        EXPECT_EQ(pngH, h);
        EXPECT_EQ(rgba[(std::size_t(h - 1) * std::size_t(w) + std::size_t(w - 1)) * 4], w - 1); // red = x
        stbi_image_free(rgba);
    }

    // Between new frames the page is not painted again, but the feeds it
    // showed are still asked for every frame the window manager looks at it,
    // and fetched (so not parked).
    renderer->frameCounter = 400;
    renderer->lastAccessFrame[0] = 20;
    EXPECT_FALSE(pw.isAnimating());
    EXPECT_EQ(renderer->requestStamps[0], 400);
    EXPECT_EQ(renderer->lastAccessFrame[0], 400);
    ++SceneRenderer::frameGeneration;
    EXPECT_TRUE(pw.isAnimating());
    wm.render(fb);
    EXPECT_FALSE(pw.isAnimating());

    // A page without the feeds no longer asks for them.
    pw.commands.clear();
    pw.invalidate();
    wm.render(fb);
    renderer->frameCounter = 500;
    EXPECT_FALSE(pw.isAnimating());
    EXPECT_EQ(renderer->requestStamps[0], 400);
}

} // namespace
