#include "core/RgbaImage.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include <stb/stb_image.h>

#include "core/ConfinedRoot.h"

bool RgbaImage::decode(std::string_view data, std::int32_t maxSide, std::string& reason)
{
    w = h = 0;
    bytes.clear();
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) {
        reason = data.empty() ? "empty file" : "file too large";
        return false;
    }
    const auto* raw = reinterpret_cast<const stbi_uc*>(data.data());
    const int length = static_cast<int>(data.size());
    int iw = 0, ih = 0, channels = 0;
    if (!stbi_info_from_memory(raw, length, &iw, &ih, &channels)) {
        const char* why = stbi_failure_reason();
        reason = why ? why : "unknown image format";
        return false;
    }
    if (iw <= 0 || ih <= 0 || iw > maxSide || ih > maxSide) {
        reason = "image too large";
        return false;
    }
    stbi_uc* pixels = stbi_load_from_memory(raw, length, &iw, &ih, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        reason = why ? why : "cannot decode";
        return false;
    }
    const std::size_t n = std::size_t(std::uint64_t(iw) * std::uint64_t(ih) * 4u);
    bytes.assign(pixels, pixels + n);
    stbi_image_free(pixels);
    w = iw;
    h = ih;
    return true;
}

bool RgbaImage::load(const ConfinedRoot& root, std::string_view relative, std::uint64_t maxFileBytes,
                     std::int32_t maxSide, std::string& reason)
{
    w = h = 0;
    bytes.clear();
    std::string data;
    if (!root.readFile(relative, maxFileBytes, data)) {
        reason.clear();
        return false;
    }
    return decode(data, maxSide, reason);
}

bool RgbaImage::loadAsset(std::string_view path, const std::string& tag, std::uint64_t maxFileBytes,
                          std::int32_t maxSide, std::string& reason)
{
    constexpr std::string_view prefix = "assets/";
    if (path.substr(0, prefix.size()) != prefix) {
        w = h = 0;
        bytes.clear();
        const std::string shown(path.substr(0, 200));
        std::fprintf(stderr, "[%s] Refused path \"%s\": not in the assets folder\n", tag.c_str(), shown.c_str());
        reason.clear();
        return false;
    }
    const ConfinedRoot assets("assets", tag);
    return load(assets, path.substr(prefix.size()), maxFileBytes, maxSide, reason);
}
