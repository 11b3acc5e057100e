#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ConfinedRoot.h"

// One cached page image: a decoded file (all frames of an animated GIF) or a
// webcam feed registered under its scene name.
struct BrowserImage {
    int width = 0;
    int height = 0;
    int frameCount = 0;
    std::vector<std::vector<std::uint32_t>> frames; // width * height pixels each, 0xAABBGGRR
    std::vector<int> frameDelays;                   // milliseconds, one per frame
    std::string feedName;                           // scene of a webcam image; empty for files
};

// The images of one browser window by integer index. Keys are file paths
// below the web root (as WebResolver::resolveImageSource gives them) or
// "::dynamic::" + scene name for webcam feeds. Images are never removed or
// reloaded while the cache lives; a failed load caches nothing, so the next
// layout tries again. An image refused for its size (a side above MaxSide,
// or more than MaxPixels in all its frames) is reported with one line, the
// first time.
class BrowserImageCache {
public:
    struct AnimState {
        int currentFrame = 0;
        int elapsedMs = 0;
    };

    static constexpr const char* DynamicPrefix = "::dynamic::";
    // Bounds checked before anything is decoded.
    static constexpr std::uint64_t MaxFileBytes = 16u << 20;
    static constexpr int MaxSide = 4096;
    static constexpr std::uint64_t MaxPixels = 16u << 20; // all frames together
    // The longest frame that moves the animations; a longer gap freezes them.
    static constexpr std::int64_t MaxFrameMs = 999;

    // Files are read only below `webRoot` (keys name them as webRoot + "/" + ...).
    explicit BrowserImageCache(const std::string& webRoot = "assets/www");

    // Pixels with the size they really have.
    struct Frame {
        const std::uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
    };

    // Size of the black stand-in registered for a feed whose scene is still
    // loading.
    static constexpr int PlaceholderWidth = 480;
    static constexpr int PlaceholderHeight = 360;

    // The index of a key's image, loading it on first use; -1 when nothing
    // can be shown. A webcam key is registered at its feed's size, or at the
    // placeholder's size while its scene loads, and its feed is watched from
    // then on.
    int load(const std::string& key);
    // Registers a webcam image of that size for a scene: one opaque black
    // frame until the feed delivers pixels. The same scene gives the same index.
    int addImage(const std::string& scene, int width, int height);
    // Null for an index out of range.
    const BrowserImage* image(int index) const;
    // The pixels to paint now with their own size: the animation's current
    // frame, or for a webcam image the feed's latest frame (asked for, so the
    // renderer keeps it coming) at the feed's size, which need not be the
    // registered one; the stored frame while the feed gives nothing. The
    // pixels stay valid until the next call into the cache or the renderer.
    Frame currentFrame(int index) const;
    // The same pixels as exactly image(index)->width x height: a feed of
    // another size is copied into the stored frame, clipped to the smaller of
    // the two sizes. Null when there is nothing to show.
    const std::uint32_t* currentImage(int index);
    // Whether a feed may have a new picture since the last call: false
    // without webcam images or while the renderer's frame generation stands.
    bool hasNewFrames();
    // The same answer without taking it: a repaint is due.
    bool newFramesPending() const;
    // The images a paint showed are noted (currentFrame); a paint starts
    // with beginPaint. Feeds are asked for as they are painted, and the page
    // is not painted again until one has a new frame: between paints the
    // feeds of the last paint are asked for once a frame, so that they keep
    // coming while they are on screen.
    void beginPaint()
    {
        shown_.clear();
        showsAnimation_ = false;
    }
    void requestShownFeeds() const;
    // The last paint showed an animated image.
    bool showsAnimation() const { return showsAnimation_; }
    // Moves every animated image on by `elapsedMs`, as if frame by frame
    // (whole rounds of a long time are skipped: they end where they began).
    void advanceAnimations(std::int64_t elapsedMs);
    // The animation clock: the time the images' window has been shown,
    // counted frame by frame. A frame of 1 to 999 ms runs it by that time; a
    // longer gap (the game stalled) runs it not at all, so the images stand
    // still over it instead of jumping on. Only a counter moves: nothing is
    // repainted for it.
    void runClock(std::int64_t frameMs);
    std::int64_t clockMs() const { return clockMs_; }
    // Brings every animated image to the frame the animation clock says: the
    // clock's time since the last call is added, however long, so an image
    // that was not painted meanwhile (scrolled away, on another page) shows
    // what it would have shown had it been painted all along. Called by
    // every paint of the page, and before an animated image is added (which
    // starts at its first frame then); nothing else moves the animations, so
    // they cost nothing while none is painted.
    void followClock();

    const AnimState* animState(int index) const;
    std::size_t size() const { return images.size(); }

    std::vector<BrowserImage> images;
    std::map<std::string, int> index;
    bool hasAnimated = false;
    bool hasDynamic = false;
    int lastGeneration = 0;
    std::vector<AnimState> animationStates;

private:
    // Asks the renderer for the feed's latest frame (which keeps it
    // rendered, fetched and, for a scene not loaded yet, loading).
    static const std::uint32_t* requestFeed(const std::string& scene, int& width, int& height);
    int loadFeed(const std::string& scene);
    int append(const std::string& key, BrowserImage image);
    // False when the file is not shown; `tooLarge` then says the size of an
    // image refused for it (empty for any other failure).
    bool decodeFile(const std::string& bytes, BrowserImage& out, std::string& tooLarge) const;

    std::string webRoot_;
    ConfinedRoot root_;
    std::set<std::string> refusedForSize_; // reported already, never read again
    // Indexes of the images painted since the last beginPaint.
    mutable std::vector<int> shown_;
    mutable bool showsAnimation_ = false; // one of them has more than one frame
    // The images with more than one frame, with the length of one round.
    struct Animated {
        int index = 0;
        std::int64_t roundMs = 0;
    };
    std::vector<Animated> animated_;
    std::int64_t clockMs_ = 0;    // the animation clock
    std::int64_t followedMs_ = 0; // the clock at followClock's last run
};
