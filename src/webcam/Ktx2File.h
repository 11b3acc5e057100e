#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The parts of a KTX2 container (Khronos KTX 2.0) that scene textures and
// skyboxes use: the 80-byte header and the level index behind it. Parsing
// works on the file's bytes and touches no GL; every level's byte range is
// checked against the file before anything is uploaded.
struct Ktx2File {
    static constexpr std::uint32_t kHeaderBytes = 80;
    static constexpr std::uint32_t kMaxLevels = 16;
    static constexpr std::uint32_t kMaxDimension = 16384;

    enum class Status {
        Ok,
        NotKtx2,       // shorter than the header or another identifier
        ShortIndex,    // the level index ends early
        TooLarge,      // more than kMaxLevels levels, or a side of 0 or above kMaxDimension
        ShortData,     // a level's bytes lie (partly) outside the file
    };

    struct Level {
        std::uint64_t offset = 0;   // from the start of the file
        std::uint64_t length = 0;
    };

    std::uint32_t vkFormat = 0;
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t levelCount = 0;   // as stored
    std::uint32_t levels = 0;       // levelCount, or 1 when it is 0
    std::vector<Level> levelIndex;  // `levels` entries, or only level 0

    // Reads the header and the level index of `bytes`. With `firstLevelOnly`
    // only level 0's index entry is read and checked.
    static Status parse(std::string_view bytes, Ktx2File& out, bool firstLevelOnly = false);

    // The GL internal format for a supported vkFormat (BC1, BC3, BC5), or 0.
    static std::uint32_t glFormatFor(std::uint32_t vkFormat);

    // The side of the next smaller mip level: halved, rounding down, never
    // below 1.
    static std::uint32_t nextLevelSide(std::uint32_t side);

    std::string_view levelBytes(std::string_view bytes, std::uint32_t level) const
    {
        const Level& l = levelIndex[level];
        return bytes.substr(static_cast<std::size_t>(l.offset), static_cast<std::size_t>(l.length));
    }
};
