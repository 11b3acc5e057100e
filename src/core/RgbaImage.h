#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ConfinedRoot;

// A decoded picture: 8-bit R, G, B, A per pixel, rows from the top.
struct RgbaImage {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::vector<std::uint8_t> bytes; // w * h * 4

    // Decodes an image file held in memory (any format stb_image reads).
    // Pictures wider or taller than maxSide are refused before their pixels
    // are allocated. On failure `reason` says why and the image is empty.
    bool decode(std::string_view data, std::int32_t maxSide, std::string& reason);

    // Reads `relative` below the root (at most maxFileBytes) and decodes it.
    // A refused or unreadable path has already been reported by the root;
    // `reason` is then empty.
    bool load(const ConfinedRoot& root, std::string_view relative, std::uint64_t maxFileBytes,
              std::int32_t maxSide, std::string& reason);

    // Reads a picture named "assets/..." relative to the game's folder; the
    // part after "assets/" is confined to the assets folder (whose links are
    // followed). Any other path is refused with one line tagged `tag`.
    bool loadAsset(std::string_view path, const std::string& tag, std::uint64_t maxFileBytes,
                   std::int32_t maxSide, std::string& reason);
};
