#include "web/BrowserImageCache.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "webcam/SceneRenderer.h"

namespace {

int frameDelay(int ms) { return ms > 0 ? ms : 100; }

std::uint32_t pixelOf(const unsigned char* rgba)
{
    return std::uint32_t(rgba[0]) | std::uint32_t(rgba[1]) << 8 | std::uint32_t(rgba[2]) << 16 |
           std::uint32_t(rgba[3]) << 24;
}

std::uint32_t u16le(const std::string& b, std::size_t at)
{
    return std::uint32_t(static_cast<unsigned char>(b[at])) |
           std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8;
}

std::uint32_t u32be(const std::string& b, std::size_t at)
{
    return std::uint32_t(static_cast<unsigned char>(b[at])) << 24 |
           std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16 |
           std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8 | std::uint32_t(static_cast<unsigned char>(b[at + 3]));
}

// Skips a chain of GIF data sub-blocks; false when it runs past the end.
bool skipSubBlocks(const std::string& b, std::size_t& p)
{
    for (;;) {
        if (p >= b.size()) return false;
        const std::size_t len = static_cast<unsigned char>(b[p++]);
        if (len == 0) return true;
        p += len;
    }
}

// The number of frames a GIF holds, read from its block structure without
// decoding anything, so the decoded size can be bounded first. -1 when the
// structure is broken before the first frame.
std::int64_t countGifFrames(const std::string& b)
{
    if (b.size() < 13) return -1;
    std::size_t p = 13;
    const unsigned char packed = static_cast<unsigned char>(b[10]);
    if (packed & 0x80) p += 3u << ((packed & 7) + 1);
    std::int64_t frames = 0;
    while (p < b.size()) {
        const unsigned char kind = static_cast<unsigned char>(b[p++]);
        if (kind == 0x21) {
            ++p; // label
            if (!skipSubBlocks(b, p)) break;
        } else if (kind == 0x2C) {
            if (p + 9 > b.size()) break;
            const unsigned char local = static_cast<unsigned char>(b[p + 8]);
            p += 9;
            if (local & 0x80) p += 3u << ((local & 7) + 1);
            ++p; // LZW minimum code size
            ++frames;
            if (!skipSubBlocks(b, p)) break;
        } else {
            break; // trailer or garbage
        }
    }
    return frames > 0 ? frames : -1;
}

bool sizeAllowed(std::int64_t w, std::int64_t h, std::int64_t frames)
{
    return w > 0 && h > 0 && w <= BrowserImageCache::MaxSide && h <= BrowserImageCache::MaxSide &&
           frames > 0 && static_cast<std::uint64_t>(w * h * frames) <= BrowserImageCache::MaxPixels;
}

// What a refusal for size says about the image: "W x H pixels", with the
// frames when there is more than one.
std::string sizeText(std::int64_t w, std::int64_t h, std::int64_t frames)
{
    std::string text = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (frames > 1) text += " in " + std::to_string(frames) + " frames";
    return text;
}

} // namespace

BrowserImageCache::BrowserImageCache(const std::string& webRoot) : webRoot_(webRoot), root_(webRoot, "web")
{
}

int BrowserImageCache::append(const std::string& key, BrowserImage image)
{
    const int idx = static_cast<int>(images.size());
    if (image.frameCount > 1 && image.frameDelays.size() > 1) {
        // The others are brought to now first: the new one starts now.
        followClock();
        hasAnimated = true;
        std::int64_t round = 0;
        for (const int delay : image.frameDelays) round += frameDelay(delay);
        animated_.push_back(Animated{idx, round});
    }
    images.push_back(std::move(image));
    animationStates.push_back(AnimState{});
    index[key] = idx;
    return idx;
}

int BrowserImageCache::load(const std::string& key)
{
    auto found = index.find(key);
    if (found != index.end()) return found->second;
    // An image refused for its size stays refused: every relayout asks for
    // it again, and reading it each time would be wasted work.
    if (refusedForSize_.count(key) != 0) return -1;
    const std::size_t prefixLength = std::strlen(DynamicPrefix);
    if (key.compare(0, prefixLength, DynamicPrefix) == 0) return loadFeed(key.substr(prefixLength));
    const std::string prefix = webRoot_ + "/";
    if (key.compare(0, prefix.size(), prefix) != 0) {
        std::fprintf(stderr, "[web] Refused image \"%.200s\": not below the web root\n", key.c_str());
        return -1;
    }
    const std::string relative = key.substr(prefix.size());
    std::string bytes;
    if (!root_.isFile(relative) || !root_.readFile(relative, MaxFileBytes, bytes) || bytes.empty()) return -1;
    BrowserImage image;
    std::string tooLarge;
    if (!decodeFile(bytes, image, tooLarge)) {
        if (!tooLarge.empty()) {
            refusedForSize_.insert(key);
            std::fprintf(stderr, "[web] Refused image \"%.200s\": too large (%s)\n", key.c_str(), tooLarge.c_str());
        }
        return -1;
    }
    return append(key, std::move(image));
}

bool BrowserImageCache::decodeFile(const std::string& bytes, BrowserImage& out, std::string& tooLarge) const
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    // True (with the size said in `tooLarge`) when the image may not be shown.
    const auto refusedForSize = [&tooLarge](std::int64_t w, std::int64_t h, std::int64_t frames) {
        if (sizeAllowed(w, h, frames)) return false;
        tooLarge = sizeText(w, h, frames);
        return true;
    };
    if (bytes.size() > 5 && bytes.compare(0, 3, "GIF") == 0) {
        const std::int64_t frames = countGifFrames(bytes);
        const std::int64_t w = u16le(bytes, 6), h = bytes.size() >= 10 ? u16le(bytes, 8) : 0;
        // A GIF too large as a whole is refused, not shown by its first
        // frame alone.
        if (frames > 0 && refusedForSize(w, h, frames)) return false;
        if (frames > 0) {
            int* delays = nullptr;
            int gw = 0, gh = 0, count = 0, comp = 0;
            stbi_uc* pixels = stbi_load_gif_from_memory(data, len, &delays, &gw, &gh, &count, &comp, 4);
            if (pixels && count >= 1 && sizeAllowed(gw, gh, count)) {
                out.width = gw;
                out.height = gh;
                out.frameCount = count;
                const std::size_t framePixels = std::size_t(gw) * std::size_t(gh);
                for (int f = 0; f < count; ++f) {
                    std::vector<std::uint32_t> frame(framePixels);
                    const stbi_uc* src = pixels + std::size_t(f) * framePixels * 4;
                    for (std::size_t i = 0; i < framePixels; ++i) frame[i] = pixelOf(src + i * 4);
                    out.frames.push_back(std::move(frame));
                    out.frameDelays.push_back(frameDelay(delays ? delays[f] : 0));
                }
                stbi_image_free(pixels);
                stbi_image_free(delays);
                return true;
            }
            if (pixels) stbi_image_free(pixels);
            if (delays) stbi_image_free(delays);
        }
    }
    // The decoder's own header reading gives up on sizes far above ours
    // without saying why, so a PNG's size is read from its header here.
    if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0) {
        const std::int64_t pw = u32be(bytes, 16), ph = u32be(bytes, 20);
        if (refusedForSize(pw, ph, 1)) return false;
    }
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return false;
    if (refusedForSize(w, h, 1)) return false;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) return false;
    if (refusedForSize(w, h, 1)) {
        stbi_image_free(pixels);
        return false;
    }
    out.width = w;
    out.height = h;
    out.frameCount = 1;
    const std::size_t count = std::size_t(w) * std::size_t(h);
    std::vector<std::uint32_t> frame(count);
    for (std::size_t i = 0; i < count; ++i) frame[i] = pixelOf(pixels + i * 4);
    stbi_image_free(pixels);
    out.frames.push_back(std::move(frame));
    out.frameDelays.push_back(0);
    return true;
}

int BrowserImageCache::loadFeed(const std::string& scene)
{
    // The size stays 0 unless a scene of that name is loaded; findFeed sets
    // it even when the scene's frame is not available at the moment.
    int width = 0, height = 0;
    SceneRenderer::findFeed(scene, width, height);
    int idx = -1;
    if (width > 0 && height > 0)
        idx = addImage(scene, width, height);
    else if (SceneRenderer::isFeedLoading(scene))
        idx = addImage(scene, PlaceholderWidth, PlaceholderHeight);
    if (idx < 0) return -1;
    images[std::size_t(idx)].feedName = scene;
    hasDynamic = true;
    SceneRenderer::watchFeed(scene);
    return idx;
}

int BrowserImageCache::addImage(const std::string& scene, int width, int height)
{
    const std::string key = DynamicPrefix + scene;
    auto found = index.find(key);
    if (found != index.end()) return found->second;
    if (!sizeAllowed(width, height, 1)) return -1;
    BrowserImage image;
    image.width = width;
    image.height = height;
    image.frameCount = 1;
    image.frames.emplace_back(std::size_t(width) * std::size_t(height), 0xff000000u);
    image.frameDelays.push_back(0);
    return append(key, std::move(image));
}

const BrowserImage* BrowserImageCache::image(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= images.size()) return nullptr;
    return &images[static_cast<std::size_t>(i)];
}

const BrowserImageCache::AnimState* BrowserImageCache::animState(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= animationStates.size()) return nullptr;
    return &animationStates[static_cast<std::size_t>(i)];
}

BrowserImageCache::Frame BrowserImageCache::currentFrame(int i) const
{
    const BrowserImage* img = image(i);
    if (!img || img->frames.empty()) return {};
    if (std::find(shown_.begin(), shown_.end(), i) == shown_.end()) shown_.push_back(i);
    if (!img->feedName.empty()) {
        int width = 0, height = 0;
        const std::uint32_t* feed = requestFeed(img->feedName, width, height);
        if (feed && width > 0 && height > 0) return {feed, width, height};
        return {img->frames[0].data(), img->width, img->height};
    }
    std::size_t frame = 0;
    if (img->frames.size() > 1) {
        showsAnimation_ = true;
        frame = static_cast<std::size_t>(animationStates[std::size_t(i)].currentFrame) % img->frames.size();
    }
    return {img->frames[frame].data(), img->width, img->height};
}

const std::uint32_t* BrowserImageCache::currentImage(int i)
{
    const Frame f = currentFrame(i);
    if (!f.pixels) return nullptr;
    BrowserImage& img = images[std::size_t(i)];
    if (f.width == img.width && f.height == img.height) return f.pixels;
    // A feed whose size differs from its record: what fits of it goes into
    // the stored frame, so callers may read the record's size.
    std::vector<std::uint32_t>& stored = img.frames[0];
    const std::size_t w = std::size_t(std::min(f.width, img.width));
    const std::size_t h = std::size_t(std::min(f.height, img.height));
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(f.pixels + y * std::size_t(f.width), w, stored.begin() + std::ptrdiff_t(y * std::size_t(img.width)));
    return stored.data();
}

const std::uint32_t* BrowserImageCache::requestFeed(const std::string& scene, int& width, int& height)
{
    SceneRenderer::markFeedRequested(scene);
    return SceneRenderer::findFeed(scene, width, height);
}

void BrowserImageCache::requestShownFeeds() const
{
    for (const int i : shown_) {
        const BrowserImage* img = image(i);
        int width = 0, height = 0;
        if (img && !img->feedName.empty()) requestFeed(img->feedName, width, height);
    }
}

bool BrowserImageCache::newFramesPending() const
{
    return hasDynamic && SceneRenderer::frameGeneration != lastGeneration;
}

bool BrowserImageCache::hasNewFrames()
{
    if (!hasDynamic || SceneRenderer::frameGeneration == lastGeneration) return false;
    lastGeneration = SceneRenderer::frameGeneration;
    return true;
}

void BrowserImageCache::advanceAnimations(std::int64_t elapsedMs)
{
    if (elapsedMs <= 0) return;
    for (const Animated& a : animated_) {
        const BrowserImage& img = images[std::size_t(a.index)];
        AnimState& st = animationStates[std::size_t(a.index)];
        const int n = static_cast<int>(img.frameDelays.size());
        std::int64_t elapsed = std::int64_t(st.elapsedMs) + elapsedMs % a.roundMs;
        int delay = frameDelay(img.frameDelays[std::size_t(st.currentFrame % n)]);
        while (elapsed >= delay) {
            elapsed -= delay;
            st.currentFrame = (st.currentFrame + 1) % n;
            delay = frameDelay(img.frameDelays[std::size_t(st.currentFrame)]);
        }
        st.elapsedMs = static_cast<int>(elapsed);
    }
}

void BrowserImageCache::runClock(std::int64_t frameMs)
{
    if (frameMs >= 1 && frameMs <= MaxFrameMs) clockMs_ += frameMs;
}

void BrowserImageCache::followClock()
{
    advanceAnimations(clockMs_ - followedMs_);
    followedMs_ = clockMs_;
}
