// The game under Xvfb sets its webcam feeds up at start: the seven scene files
// are registered as deferred scenes, in order, and the renderer draws its
// scenes between the desktop's frames without disturbing the picture shown in
// the window (see webcam_session.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "e2e/SessionSupport.h"

namespace fs = std::filesystem;

TEST(WebcamSession, StartRegistersTheSceneFiles)
{
    const fs::path game = e2e::gamePath();
    ASSERT_TRUE(fs::exists(game)) << game;
    const fs::path data = e2e::freshDataFolder("vh-webcam-session");
    const int status = e2e::runXvfbSession("webcam/webcam_session.sh", game.string(), data, data / "game.log", 120);
    const std::string log = e2e::readFile(data / "game.log");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;

    std::size_t at = 0;
    for (const char* name : {"parking_lot", "server_room", "hallway", "stairwell", "portal_test", "earth", "landing"}) {
        const std::string line = std::string("[webcam] Registered deferred scene: ") + name +
                                 " (from assets/webcam/" + name + ".wcscene)\n";
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << log;
    }
    EXPECT_EQ(log.find("SceneRenderer: "), std::string::npos) << log;
    EXPECT_NE(log.find("[webcam] Created background GL context\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("env FBO incomplete"), std::string::npos) << log;

    // With the CRT shader off the window shows each framebuffer pixel as a
    // 1.6 x 1.6 block: the centre of every block matches the raw picture, so
    // the renderer left the presenter's GL state alone.
    fs::path raw, shown;
    for (const auto& e : fs::directory_iterator(data / "Vornhaven" / "screenshots")) {
        const std::string name = e.path().filename().string();
        if (name.ends_with("_raw.png")) raw = e.path();
        if (name.ends_with("_gl.png")) shown = e.path();
    }
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(shown.empty());
    const e2e::Image a = e2e::load(raw);
    const e2e::Image b = e2e::load(shown);
    ASSERT_EQ(b.w, 1280);
    ASSERT_EQ(b.h, 960);
    int differ = 0;
    for (int y = 5; y < 600; y += 10)
        for (int x = 5; x < 800; x += 10)
            differ += e2e::pixelAt(a, x, y) != e2e::pixelAt(b, x * 8 / 5 + 1, y * 8 / 5 + 1);
    EXPECT_EQ(differ, 0);
    fs::remove_all(data);
}
