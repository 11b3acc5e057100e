/*
 * Saves screenshots as PNG files under the per-user data folder, named by the local time to the
 * second. takeScreenshot always writes the software framebuffer with its alpha forced opaque. When
 * the given area is non-empty, it also reads that area back from GL and flips it to top-down row
 * order. Both images go through writePng, which encodes the whole file in memory, writes it with
 * checked writes and logs the result to stderr. Only a GL image that was written successfully is
 * passed on to steamScreenshot.
 */
#include "game/Screenshot.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/CheckedWrite.h"
#include "core/Framebuffer.h"
#include "core/GLFunctions.h"
#include "core/PngEncode.h"
#include "core/SteamHooks.h"
#include "core/UserPaths.h"

namespace {

// Encodes in memory, then writes the file with every write checked: a full
// disk leaves no file behind and is reported as a failure.
bool writePng(const std::string& path, int w, int h, const unsigned char* rgba)
{
    // An empty result means encoding failed. `reason` already holds that text, and it is also
    // passed to the write so that a write failure can be reported.
    const std::vector<std::uint8_t> png = encodePngRgba(rgba, w, h);
    std::string reason = "cannot be encoded";
    if (!png.empty() &&
        writeFileChecked(path, {std::string_view(reinterpret_cast<const char*>(png.data()), png.size())}, 0644,
                         false, reason)) {
        std::fprintf(stderr, "Screenshot saved: %s\n", path.c_str());
        return true;
    }
    std::fprintf(stderr, "Screenshot failed: %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

} // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the offsets. Fields in their normal ranges
// give 15 characters, well inside the 64-byte buffer.
std::string screenshotBaseName(const std::tm& t)
{
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

void takeScreenshot(const Framebuffer& fb, int x, int y, int width, int height)
{
    const std::string folder = getUserDataDir() + "/screenshots";
    std::error_code ec;
    // The error code is ignored here; a folder that cannot be made shows up as a failed write
    // below.
    std::filesystem::create_directories(folder, ec);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form, filling `local` rather than a shared static struct.
    localtime_r(&now, &local);
    const std::string base = folder + "/" + screenshotBaseName(local);

    // The framebuffer as drawn, every pixel made opaque.
    const std::size_t count = static_cast<std::size_t>(Framebuffer::Width) * Framebuffer::Height;
    // The pixels are copied so that the caller's framebuffer keeps its own alpha values.
    std::vector<Pixel> raw(fb.pixels(), fb.pixels() + count);
    for (Pixel& p : raw) p |= 0xff000000u;
    writePng(base + "_raw.png", Framebuffer::Width, Framebuffer::Height,
             reinterpret_cast<const unsigned char*>(raw.data()));

    // The raw image has already been written at this point, so an empty GL area still leaves one
    // file.
    if (width <= 0 || height <= 0) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> shown(rowBytes * static_cast<std::size_t>(height));
    // Each RGBA row is a whole number of 4-byte pixels, so alignment 4 adds no row padding and the
    // rows are exactly rowBytes apart.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    // GL gives the bottom row first.
    std::vector<unsigned char> row(rowBytes);
    // Rows are swapped from the outside in. With height 5, rows 0↔4 and 1↔3 swap and row 2 stays
    // where it is.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = shown.data() + static_cast<std::size_t>(top) * rowBytes;
        unsigned char* b = shown.data() + static_cast<std::size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    const std::string glPath = base + "_gl.png";
    // Only a successfully saved GL image is handed on.
    if (writePng(glPath, width, height, shown.data())) steamScreenshot(glPath, width, height);
}
