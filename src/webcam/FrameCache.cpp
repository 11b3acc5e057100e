#include "webcam/FrameCache.h"

#include "core/CheckedWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

void putLe32(unsigned char* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t getLe32(const unsigned char* in)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(in[i]) << (8 * i);
    return v;
}

bool safeChar(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
}

}  // namespace

FrameCache::FrameCache(std::string parent) : parent_(std::move(parent))
{
}

std::string FrameCache::parentFor(const char* tmpdir)
{
    return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

std::string FrameCache::fileNameFor(const std::string& sceneName)
{
    bool plain = !sceneName.empty();
    for (char ch : sceneName) plain = plain && safeChar(ch);
    std::string out;
    if (plain) {
        out = sceneName;
    } else {
        static const char* hex = "0123456789abcdef";
        out = "=";
        for (unsigned char ch : sceneName) {
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    out += ".raw";
    return out.size() > kMaxFileName ? std::string() : out;
}

std::string FrameCache::pathFor(const std::string& sceneName) const
{
    const std::string file = fileNameFor(sceneName);
    return file.empty() ? std::string() : folder_ + "/" + file;
}

bool FrameCache::ensureFolder()
{
    if (folder_.empty()) {
        if (parent_.empty()) return false;
        // mkdtemp makes a new folder with mode 0700 and fails rather than
        // take one that exists, so no other game shares it.
        std::string name = parent_ + "/vornhaven_scene_cache.XXXXXX";
        if (!::mkdtemp(name.data())) return false;
        folder_ = name;
    }
    return folderUsable();
}

bool FrameCache::folderUsable() const
{
    struct stat st {};
    if (folder_.empty() || ::lstat(folder_.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool FrameCache::write(const std::string& sceneName, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const bool sized = width > 0 && height > 0 && std::int64_t(width) * height == std::int64_t(pixels.size());
    const std::string file = fileNameFor(sceneName);
    const bool named = !file.empty();
    errno = 0;
    const bool usable = sized && named && ensureFolder();
    const std::string path = folder_.empty() || !named ? std::string() : folder_ + "/" + file;
    std::string reason = !sized || !named ? "unusable frame or name" : errno ? std::strerror(errno) : "folder not usable";
    if (usable) {
        unsigned char header[8];
        putLe32(header, static_cast<std::uint32_t>(width));
        putLe32(header + 4, static_cast<std::uint32_t>(height));
        // Pixels are bytes R, G, B, A in memory already: written as they are.
        const std::string_view head(reinterpret_cast<const char*>(header), sizeof header);
        const std::string_view body(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(std::uint32_t));
        if (writeFileChecked(path, {head, body}, 0600, true, reason)) {
            written_.insert(path);
            failing_ = false;
            return true;
        }
        written_.erase(path);
    }
    if (!failing_)
        std::fprintf(stderr, "[scene] failed to write cache: %s: %s\n", path.empty() ? sceneName.c_str() : path.c_str(),
                     reason.c_str());
    failing_ = true;
    return false;
}

FrameCache::ReadResult FrameCache::read(const std::string& sceneName, int width, int height,
                                        std::vector<std::uint32_t>& pixels) const
{
    pixels.clear();
    const std::string path = pathFor(sceneName);
    const int fd = path.empty() || !folderUsable() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return ReadResult::Missing;
    }
    unsigned char header[8];
    const bool headerOk = std::fread(header, 1, sizeof header, f) == sizeof header &&
                          getLe32(header) == static_cast<std::uint32_t>(width) &&
                          getLe32(header + 4) == static_cast<std::uint32_t>(height) && width > 0 && height > 0;
    bool ok = false;
    if (headerOk) {
        const std::size_t count = std::size_t(std::int64_t(width) * std::int64_t(height));
        pixels.resize(count);
        ok = std::fread(pixels.data(), sizeof(std::uint32_t), count, f) == count;
    }
    std::fclose(f);
    if (!ok) {
        pixels.clear();
        pixels.shrink_to_fit();
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

void FrameCache::removeAll()
{
    for (const std::string& path : written_) ::unlink(path.c_str());
    written_.clear();
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    folder_.clear();
}
