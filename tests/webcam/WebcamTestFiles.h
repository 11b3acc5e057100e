#pragma once

// Helpers of the webcam tests: a scratch folder that a SceneLoader is rooted
// at, and builders of WCS2, KTX2 and LZ4 bytes.

#include <lz4frame.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "webcam/SceneLoader.h"

namespace webcamtest {

namespace fs = std::filesystem;

// A fresh folder per test, with a loader rooted at it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("vh-webcam-" + std::to_string(getpid()) + "-" + (info ? std::string(info->name()) : "x"));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ScratchFolder() { fs::remove_all(dir); }

    void write(const std::string& rel, const std::string& bytes) const
    {
        const fs::path p = dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    SceneLoader loader() const { return SceneLoader(ConfinedRoot(dir.string(), "webcam")); }

    fs::path dir;
};

// Little-endian byte writer.
struct ByteWriter {
    std::string b;
    ByteWriter& u8(unsigned v)
    {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    ByteWriter& u16(unsigned v) { return u8(v & 0xff).u8(v >> 8 & 0xff); }
    ByteWriter& u32(std::uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    ByteWriter& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
    ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteWriter& f32(float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    ByteWriter& floats(std::initializer_list<float> fs)
    {
        for (float f : fs) f32(f);
        return *this;
    }
    ByteWriter& zeros(std::size_t n)
    {
        b.append(n, '\0');
        return *this;
    }
    ByteWriter& bytes(const std::string& s)
    {
        b += s;
        return *this;
    }
};

// A WCS2 file from its sections; counts are given explicitly so that tests
// can make them disagree with the bytes.
struct Wcs2 {
    std::uint32_t version = 2;
    std::string strings;
    std::uint32_t counts[10] = {}; // V F L C P M N T K (index 0..8); index 9 unused
    std::string settings = std::string(68, '\0');
    std::string records;           // every section after the settings, back to back

    enum { V, F, L, C, P, M, N, T, K };

    std::string bytes() const
    {
        ByteWriter w;
        w.bytes("WCS2").u32(version).u32(static_cast<std::uint32_t>(strings.size()));
        for (int i = 0; i < 9; ++i) w.u32(counts[i]);
        return w.bytes(strings).bytes(settings).bytes(records).b;
    }
};

// A KTX2 file with `levels` index entries whose data follow the index.
struct Ktx2 {
    std::uint32_t vkFormat = 131;
    std::uint32_t width = 8;
    std::uint32_t height = 8;
    std::uint32_t faceCount = 1;
    std::uint32_t levelCount = 1;
    std::vector<std::string> levelData;

    std::string bytes() const
    {
        ByteWriter w;
        const unsigned char id[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
        for (unsigned char c : id) w.u8(c);
        w.u32(vkFormat).u32(1).u32(width).u32(height).u32(0).u32(0).u32(faceCount).u32(levelCount).u32(0);
        w.zeros(16).zeros(16);
        std::uint64_t offset = 80 + 24 * levelData.size();
        for (const std::string& d : levelData) {
            w.u64(offset).u64(d.size()).u64(d.size());
            offset += d.size();
        }
        for (const std::string& d : levelData) w.bytes(d);
        return w.b;
    }

    // BC1 blocks for every level of a w x h mip chain (levelCount levels,
    // 0 counting as 1), times `faces`.
    static std::vector<std::string> bc1Chain(std::uint32_t w, std::uint32_t h, std::uint32_t levelCount,
                                             std::uint32_t faces = 1)
    {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < (levelCount ? levelCount : 1); ++i) {
            out.push_back(std::string(std::size_t((w + 3) / 4) * ((h + 3) / 4) * 8 * faces, '\x55'));
            w = w <= 3 ? 1 : w / 2;
            h = h <= 3 ? 1 : h / 2;
        }
        return out;
    }
};

// An LZ4 frame of `data`, with or without the content size in its header.
inline std::string lz4Frame(const std::string& data, bool declareSize)
{
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.contentSize = declareSize ? data.size() : 0;
    std::string out(LZ4F_compressFrameBound(data.size(), &prefs), '\0');
    const std::size_t n = LZ4F_compressFrame(out.data(), out.size(), data.data(), data.size(), &prefs);
    EXPECT_FALSE(LZ4F_isError(n));
    out.resize(n);
    return out;
}

} // namespace webcamtest
