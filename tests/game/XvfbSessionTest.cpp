// The whole program in a real X window under Xvfb: start with --dev, F10 for a
// screenshot through the CRT shader, F9 and F10 for one without it, SIGTERM.
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "e2e/SessionSupport.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return rgba.data() + (std::size_t(y) * w + x) * 4; }
};

Image load(const fs::path& p)
{
    Image img;
    int n = 0;
    unsigned char* data = stbi_load(p.c_str(), &img.w, &img.h, &n, 4);
    if (data) {
        img.rgba.assign(data, data + std::size_t(img.w) * img.h * 4);
        stbi_image_free(data);
    }
    return img;
}


// Pixels of the shown picture that differ from the raw framebuffer scaled by
// nearest-neighbour sampling (texel centres, as the plain program samples).
long differingPixels(const Image& shown, const Image& raw)
{
    long n = 0;
    for (int y = 0; y < shown.h; ++y) {
        const int sy = int((y + 0.5) * raw.h / shown.h);
        for (int x = 0; x < shown.w; ++x) {
            const int sx = int((x + 0.5) * raw.w / shown.w);
            const unsigned char* a = shown.at(x, y);
            const unsigned char* b = raw.at(sx, sy);
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++n;
        }
    }
    return n;
}

} // namespace

TEST(XvfbSession, ScreenshotsCrtSwitchAndCleanExit)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const fs::path game = e2e::gamePath();
    ASSERT_TRUE(fs::exists(game)) << game;

    const fs::path data = e2e::freshDataFolder("vh-xvfb");
    const int status = e2e::runXvfbSession("game/xvfb_session.sh", game.string(), data, data / "game.log", 120);
    const std::string log = e2e::readFile(data / "game.log");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;

    EXPECT_NE(log.find("GL version: "), std::string::npos) << log;
    EXPECT_NE(log.find("GLSL version: "), std::string::npos) << log;
    EXPECT_NE(log.find("CRT mode: OFF\n"), std::string::npos) << log;

    std::vector<fs::path> raws, shown;
    for (const auto& e : fs::directory_iterator(data / "Vornhaven" / "screenshots")) {
        const std::string name = e.path().filename();
        if (name.ends_with("_raw.png")) raws.push_back(e.path());
        if (name.ends_with("_gl.png")) shown.push_back(e.path());
    }
    std::sort(raws.begin(), raws.end());
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(raws.size(), 2u) << log;
    ASSERT_EQ(shown.size(), 2u) << log;

    const Image raw1 = load(raws[0]), raw2 = load(raws[1]);
    const Image crt = load(shown[0]), plain = load(shown[1]);
    for (const Image* r : {&raw1, &raw2}) {
        ASSERT_EQ(r->w, 800);
        ASSERT_EQ(r->h, 600);
        for (std::size_t i = 3; i < r->rgba.size(); i += 4) ASSERT_EQ(r->rgba[i], 255);
    }
    ASSERT_EQ(crt.w, 1280);
    ASSERT_EQ(crt.h, 960);
    ASSERT_EQ(plain.w, 1280);
    ASSERT_EQ(plain.h, 960);

    // The picture is not blank (the cursor at least is drawn) ...
    long lit = 0;
    for (std::size_t i = 0; i < raw2.rgba.size(); i += 4) lit += raw2.rgba[i] > 128;
    EXPECT_GT(lit, 20);
    // ... without the CRT shader it is the framebuffer exactly, scaled up ...
    EXPECT_EQ(differingPixels(plain, raw2), 0);
    // ... and through the CRT shader it is not.
    EXPECT_GT(differingPixels(crt, raw1), 100);

    fs::remove_all(data);
}
