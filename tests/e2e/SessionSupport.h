#pragma once

// What the end-to-end tests share: raw screenshots as the framebuffer held
// them, reading a log, and running a session script on an X server of its own.

#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "gui/KorvelTheme.h"

namespace e2e {

// A raw screenshot holds the framebuffer's pixels as they lie in memory.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
};

inline Image load(const std::filesystem::path& p)
{
    Image img;
    int n = 0;
    unsigned char* data = stbi_load(p.c_str(), &img.w, &img.h, &n, 4);
    if (data) {
        img.pixels.resize(std::size_t(img.w) * img.h);
        std::memcpy(img.pixels.data(), data, img.pixels.size() * 4);
        stbi_image_free(data);
    }
    return img;
}

inline std::uint32_t pixelAt(const Image& img, int x, int y) { return img.pixels[std::size_t(y) * img.w + x]; }

// Pixels of one colour in the rectangle with inclusive corners.
inline int colourCount(const Image& img, int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += pixelAt(img, x, y) == colour;
    return n;
}

// The desktop's text fonts, as the status bar, the balloons and the
// windows draw with them; returns the regular one (the bold one is the
// resources' boldFont).
inline Font* uiFonts(ResourceManager& resources)
{
    KorvelTheme theme;
    const ThemeFonts& fonts = theme.fonts();
    resources.loadUiFonts(fonts.regularPath.c_str(), fonts.size, fonts.boldPath.c_str(), fonts.size);
    return resources.regularFont;
}

// Whether the shot shows the text as drawn in a bitmap font, anywhere: every
// pixel of its glyphs in one colour, and no other pixel of the text's box in
// that colour.
inline bool showsText(const Image& img, Font& font, const std::string& text)
{
    constexpr Pixel Ink = 0xff123456u;
    Framebuffer fb;
    font.drawText(fb, 0, 0, text.c_str(), Ink);
    const int w = font.measureText(text.c_str()), h = font.ascent - font.descent;
    std::vector<std::pair<int, int>> ink, blank;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) (fb.pixelAt(x, y) == Ink ? ink : blank).emplace_back(x, y);
    if (ink.empty() || img.w < w || img.h < h) return false;
    for (int y = 0; y + h <= img.h; ++y)
        for (int x = 0; x + w <= img.w; ++x) {
            const std::uint32_t c = pixelAt(img, x + ink[0].first, y + ink[0].second);
            bool found = true;
            for (const auto& [dx, dy] : ink)
                if (pixelAt(img, x + dx, y + dy) != c) {
                    found = false;
                    break;
                }
            for (std::size_t i = 0; found && i < blank.size(); ++i)
                found = pixelAt(img, x + blank[i].first, y + blank[i].second) != c;
            if (found) return true;
        }
    return false;
}

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An empty folder of the test's own under the temporary folder.
inline std::filesystem::path freshDataFolder(const std::string& name)
{
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    return data;
}

// The save file of a game whose per-user folder is `data`, with its
// folders made, for tests that write a save before the game starts.
inline std::string savePathIn(const std::filesystem::path& data)
{
    const std::filesystem::path saves = data / "Vornhaven" / "saves";
    std::filesystem::create_directories(saves);
    return (saves / "save_0.db").string();
}

// The game built beside the tests; empty without the build folder's name.
inline std::filesystem::path gamePath()
{
    const char* buildDir = std::getenv("VH_BUILD_DIR");
    return buildDir ? std::filesystem::path(buildDir) / "vornhaven" : std::filesystem::path();
}

// An installation of the game of its own in `dir`: the built program beside
// an assets folder with every folder of the real one except "scripts",
// which holds only the given scripts (path below assets/scripts -> text).
// Files are hard links where the file system allows, else copies: a link to
// a folder would lead out of the assets folder, which the game refuses. The game enters its
// executable's folder at start, so these are the scripts it runs. Returns
// the program's path there.
inline std::filesystem::path installWithScripts(
    const std::filesystem::path& dir, const std::vector<std::pair<std::string, std::string>>& scripts)
{
    namespace fs = std::filesystem;
    const fs::path program = gamePath();
    const fs::path assets = fs::path(std::getenv("VH_SOURCE_DIR")) / "assets";
    fs::create_directories(dir / "assets/scripts");
    auto place = [](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
        if (ec) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    };
    place(program, dir / "vornhaven");
    for (const auto& entry : fs::directory_iterator(assets))
        if (entry.path().filename() != "scripts") place(entry.path(), dir / "assets" / entry.path().filename());
    for (const auto& [name, text] : scripts) {
        fs::create_directories((dir / "assets/scripts" / name).parent_path());
        std::ofstream(dir / "assets/scripts" / name) << text;
    }
    return dir / "vornhaven";
}

// An installation of the shipped story scripts, each given to `edit` (its
// name below assets/scripts, its text) for the text to install.
inline std::filesystem::path installShippedScripts(
    const std::filesystem::path& dir, const std::function<std::string(const std::string&, std::string)>& edit)
{
    namespace fs = std::filesystem;
    const fs::path scripts = fs::path(std::getenv("VH_SOURCE_DIR")) / "assets/scripts";
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(scripts)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), scripts).string();
        files.emplace_back(name, edit(name, readFile(entry.path())));
    }
    return installWithScripts(dir, files);
}

// Runs tests/<script> with the program and the data folder on an X server
// of its own (tests/support/private_x.sh) with a 1280x960 screen (the
// window's size, so that the fullscreen window and the picture SDL reports
// agree without a window manager), within `seconds`; returns the status of
// std::system. When the session ends before it has started the program
// (`started`, a file the session writes first, is missing afterwards: no
// X server could be started), it tries once more.
inline int runXvfbSession(const std::string& script, const std::string& program,
                          const std::filesystem::path& data, const std::filesystem::path& started,
                          int seconds)
{
    const char* sourceDir = std::getenv("VH_SOURCE_DIR");
    const std::string tests = std::string(sourceDir ? sourceDir : ".") + "/tests/";
    const std::string cmd = "timeout -k 5 " + std::to_string(seconds) + " bash '" + tests +
                            "support/private_x.sh' 1280x960x24 bash '" + tests + script + "' '" + program + "' '" +
                            data.string() + "'";
    int status = std::system(cmd.c_str());
    if (!std::filesystem::exists(started)) status = std::system(cmd.c_str());
    return status;
}

}  // namespace e2e
