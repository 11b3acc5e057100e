#include "webcam/Ktx2File.h"

#include <cstring>

namespace {

const unsigned char kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t u32(std::string_view b, std::size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t u64(std::string_view b, std::size_t at)
{
    return std::uint64_t(u32(b, at)) | std::uint64_t(u32(b, at + 4)) << 32;
}

} // namespace

Ktx2File::Status Ktx2File::parse(std::string_view bytes, Ktx2File& out, bool firstLevelOnly)
{
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kIdentifier, sizeof kIdentifier) != 0)
        return Status::NotKtx2;
    out.vkFormat = u32(bytes, 12);
    out.pixelWidth = u32(bytes, 20);
    out.pixelHeight = u32(bytes, 24);
    out.faceCount = u32(bytes, 36);
    out.levelCount = u32(bytes, 40);
    out.levels = out.levelCount == 0 ? 1 : out.levelCount;
    out.levelIndex.clear();

    const std::uint32_t wanted = firstLevelOnly ? 1 : out.levels;
    const std::uint64_t size = bytes.size();
    if (std::uint64_t(kHeaderBytes) + std::uint64_t(wanted) * 24 > size) return Status::ShortIndex;
    if (out.levels > kMaxLevels || out.pixelWidth == 0 || out.pixelHeight == 0 ||
        out.pixelWidth > kMaxDimension || out.pixelHeight > kMaxDimension)
        return Status::TooLarge;
    out.levelIndex.resize(wanted);
    for (std::uint32_t i = 0; i < wanted; ++i) {
        Level& l = out.levelIndex[i];
        l.offset = u64(bytes, kHeaderBytes + std::size_t(i) * 24);
        l.length = u64(bytes, kHeaderBytes + std::size_t(i) * 24 + 8);
        if (l.offset > size || l.length > size - l.offset) return Status::ShortData;
    }
    return Status::Ok;
}

std::uint32_t Ktx2File::glFormatFor(std::uint32_t vkFormat)
{
    switch (vkFormat) {
    case 131: return 0x83F0;   // BC1 RGB -> GL_COMPRESSED_RGB_S3TC_DXT1_EXT
    case 137: return 0x83F3;   // BC3 -> GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
    case 141: return 0x8DBD;   // BC5 -> GL_COMPRESSED_RG_RGTC2
    default: return 0;
    }
}

std::uint32_t Ktx2File::nextLevelSide(std::uint32_t side)
{
    return side <= 3 ? 1 : side / 2;
}
