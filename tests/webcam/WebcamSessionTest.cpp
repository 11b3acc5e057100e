// The game under Xvfb sets its webcam feeds up at start: the six scene files
// are registered as deferred scenes, in order (see webcam_session.sh).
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
    for (const char* name : {"parking_lot", "server_room", "hallway", "stairwell", "portal_test", "earth"}) {
        const std::string line = std::string("[webcam] Registered deferred scene: ") + name +
                                 " (from assets/webcam/" + name + ".wcscene)\n";
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << log;
    }
    EXPECT_EQ(log.find("SceneRenderer: "), std::string::npos) << log;
    fs::remove_all(data);
}
