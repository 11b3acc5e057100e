// A scene file registered as deferred, in the running game (see
// deferred_scene_session.sh): "earth" is loaded in the background on its
// first request from the terminal's image view and shows there when asked
// for again once it has been handed over and rendered; the game then ends
// while another scene's load runs, without a crash or a sanitizer report.

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/SessionSupport.h"

namespace fs = std::filesystem;

namespace {

const char* kDayScript = R"wren(
import "game" for Game, Webcam, Terminal

Webcam.setProfile(true)
Terminal.register("cam") {|args|
  Terminal.showImage(args[1])
  Game.log("shown %(args[1])")
  return "ok"
}
Game.log("cams ready")
)wren";

// Distinct colours in a rectangle with inclusive corners.
std::size_t colours(const e2e::Image& img, int x0, int y0, int x1, int y1)
{
    std::set<std::uint32_t> seen;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) seen.insert(e2e::pixelAt(img, x, y));
    return seen.size();
}

// In place of the installation's portal_test scene: 48 textures, each a
// file of its own holding one 512 x 512 picture (a file named again would
// be loaded once), so that loading it takes a while.
void writeHeavyScene(const fs::path& webcam)
{
    fs::remove(webcam / "portal_test.wcscene");
    fs::remove(webcam / "portal_test.wcscene.lz4");
    fs::create_directories(webcam / "heavy");
    std::vector<std::uint32_t> px(512 * 512);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | static_cast<std::uint32_t>(i * 40503u);
    ASSERT_TRUE(stbi_write_png((webcam / "heavy/t.png").c_str(), 512, 512, 4, px.data(), 512 * 4));
    std::string textures;
    for (int i = 0; i < 48; ++i) {
        const std::string name = "heavy/t" + std::to_string(i) + ".png";
        fs::copy_file(webcam / "heavy/t.png", webcam / name);
        textures += std::string(i ? ", " : "") + "\"" + name + "\"";
    }
    std::ofstream(webcam / "portal_test.wcscene") << R"({"name": "portal_test", "textures": [)" << textures << "]}";
}

}  // namespace

TEST(DeferredSceneSession, EarthLoadsOnFirstRequestAndTheGameEndsDuringALoad)
{
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-deferred-session");
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", kDayScript}});
    writeHeavyScene(data / "install/assets/webcam");

    const fs::path logPath = data / "game.log";
    const int status = e2e::runXvfbSession("webcam/deferred_scene_session.sh", game.string(), data, logPath, 170);
    const std::string log = e2e::readFile(logPath);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;

    const std::size_t complete = log.find("[webcam] Background load complete: earth\n");
    ASSERT_NE(complete, std::string::npos) << log;
    EXPECT_LT(complete, log.find("[webcam] Deferred scene ready: earth\n")) << log;
    EXPECT_EQ(log.find("Background load failed"), std::string::npos) << log;
    // The game ended while portal_test loaded (its load completed after the
    // game loop had ended and the game was saved): the load finished on its
    // thread, was never handed over, and nothing went wrong on the way out.
    const std::size_t heavy = log.find("[webcam] Background load complete: portal_test\n");
    ASSERT_NE(heavy, std::string::npos) << log;
    EXPECT_LT(log.rfind("[save] Game saved\n"), heavy) << log;
    EXPECT_EQ(log.find("Deferred scene ready: portal_test"), std::string::npos) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;

    const e2e::Image first = e2e::load(data / "deferred-1.png");
    const e2e::Image shown = e2e::load(data / "deferred-2.png");
    ASSERT_EQ(first.w, 800);
    ASSERT_EQ(shown.w, 800);
    // The middle of the viewer's view: the viewer stands over the terminal's
    // right side, below its last lines, while the terminal keeps the keys.
    // The first picture may already show the feed: the viewer fills in by
    // itself once earth has been rendered.
    EXPECT_GT(colours(shown, 300, 170, 660, 410), 300u);
    EXPECT_GT(e2e::pixelAt(shown, 480, 280) & 0xff, 0x60u) << "the globe";
    if (!::testing::Test::HasFailure() && !std::getenv("VH_KEEP")) fs::remove_all(data);
}
