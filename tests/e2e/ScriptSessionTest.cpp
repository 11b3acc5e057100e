// The story scripts in the running game: a test installation's day script
// runs at the developer start, its timer fires in the main loop, a registry
// watcher reacts to the player's click on the start button, arms a flag
// timer that writes a file and shuts the machine down from the script.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "SessionSupport.h"
#include "state/SaveDatabase.h"

namespace fs = std::filesystem;

namespace {

const char* kDayScript = R"wren(
import "game" for Game, Registry, FS

Game.log("day one begins")
Game.after(0) { Game.log("first frame") }
Registry.onChange("Taskbar", "StartEverOpened") {|v|
  Game.log("start menu seen %(v)")
  Game.afterFlag("saw_start", 0.5) {
    FS.writeFile("from the script.txt", "The start menu was opened.")
    Game.log("flag timer fired")
    Game.shutdown()
  }
  Registry.set("PlayerActions", "saw_start", "true")
}
)wren";

} // namespace

TEST(ScriptSession, DayScriptTimersWatchersAndShutdown)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    ASSERT_TRUE(fs::exists(e2e::gamePath()));
    const fs::path data = e2e::freshDataFolder("vh-script-session");
    const fs::path game = e2e::installWithScripts(
        data / "install", {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", kDayScript}});

    const fs::path log = data / "game-script.log";
    const int status = e2e::runXvfbSession("e2e/script_session.sh", game.string(), data, log, 150);
    const std::string text = e2e::readFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    ASSERT_EQ(WEXITSTATUS(status), 0) << text;

    // In this order: the day script, its timer, the watcher, the flag timer
    // and the shut-down it asked for.
    std::size_t at = 0;
    for (const char* line : {"[script] day one begins\n", "[script] first frame\n", "[script] start menu seen 1\n",
                             "[script] flag timer fired\n", "[shutdown] windingDown=0\n"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find("[wren"), std::string::npos) << text;

    // The session ran to its end: the shutdown screen was shot.
    EXPECT_EQ(e2e::load(data / "script-1.png").w, 800);

    // What the script wrote is in the save.
    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    bool found = false;
    for (const SaveDatabase::VfsRow& row : db.loadVfs())
        found = found || (row.path == "from the script.txt" && row.content == "The start menu was opened.");
    EXPECT_TRUE(found);
    db.close();
    if (!HasFailure()) fs::remove_all(data);
}
