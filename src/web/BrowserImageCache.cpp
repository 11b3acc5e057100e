#include "web/BrowserImageCache.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstring>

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

} // namespace

BrowserImageCache::BrowserImageCache(const std::string& webRoot) : webRoot_(webRoot), root_(webRoot, "web")
{
}

int BrowserImageCache::append(const std::string& key, BrowserImage image)
{
    if (image.frameCount > 1) hasAnimated = true;
    images.push_back(std::move(image));
    animationStates.push_back(AnimState{});
    const int idx = static_cast<int>(images.size()) - 1;
    index[key] = idx;
    return idx;
}

int BrowserImageCache::load(const std::string& key)
{
    auto found = index.find(key);
    if (found != index.end()) return found->second;
    if (key.compare(0, std::strlen(DynamicPrefix), DynamicPrefix) == 0) {
        // Webcam feeds come from the scene renderer; until it offers a feed
        // under that name the source shows as unloadable.
        return -1;
    }
    const std::string prefix = webRoot_ + "/";
    if (key.compare(0, prefix.size(), prefix) != 0) {
        std::fprintf(stderr, "[web] Refused image \"%.200s\": not below the web root\n", key.c_str());
        return -1;
    }
    const std::string relative = key.substr(prefix.size());
    std::string bytes;
    if (!root_.isFile(relative) || !root_.readFile(relative, MaxFileBytes, bytes) || bytes.empty()) return -1;
    BrowserImage image;
    if (!decodeFile(bytes, image)) return -1;
    return append(key, std::move(image));
}

bool BrowserImageCache::decodeFile(const std::string& bytes, BrowserImage& out) const
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    if (bytes.size() > 5 && bytes.compare(0, 3, "GIF") == 0) {
        const std::int64_t frames = countGifFrames(bytes);
        const std::int64_t w = u16le(bytes, 6), h = bytes.size() >= 10 ? u16le(bytes, 8) : 0;
        if (frames > 0 && sizeAllowed(w, h, frames)) {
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
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp) || !sizeAllowed(w, h, 1)) return false;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) return false;
    if (!sizeAllowed(w, h, 1)) {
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

const std::uint32_t* BrowserImageCache::currentImage(int i) const
{
    const BrowserImage* img = image(i);
    if (!img || img->frames.empty()) return nullptr;
    if (img->frames.size() > 1) {
        const std::size_t frame = static_cast<std::size_t>(animationStates[std::size_t(i)].currentFrame) %
                                  img->frames.size();
        return img->frames[frame].data();
    }
    return img->frames[0].data();
}

void BrowserImageCache::advanceAnimations(int elapsedMs)
{
    for (std::size_t i = 0; i < images.size(); ++i) {
        const BrowserImage& img = images[i];
        if (img.frameCount <= 1 || img.frameDelays.empty()) continue;
        AnimState& st = animationStates[i];
        const int n = static_cast<int>(img.frameDelays.size());
        std::int64_t elapsed = std::int64_t(st.elapsedMs) + elapsedMs;
        int delay = frameDelay(img.frameDelays[std::size_t(st.currentFrame % n)]);
        while (elapsed >= delay) {
            elapsed -= delay;
            st.currentFrame = (st.currentFrame + 1) % n;
            delay = frameDelay(img.frameDelays[std::size_t(st.currentFrame)]);
        }
        st.elapsedMs = static_cast<int>(elapsed);
    }
}
