// The story scripts in the running game: a test installation's day script
// runs at the developer start, its timer fires in the main loop, a registry
// watcher reacts to the player's click on the start button, arms a flag
// timer that writes a file and shuts the machine down from the script.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// Hangs at the developer start.
const char* kHungDayScript = R"wren(
import "game" for Game
Game.log("hang begins")
while (true) {}
)wren";

// Hangs in a timer, in the main loop.
const char* kHungTimerScript = R"wren(
import "game" for Game
Game.after(0.5) {
  Game.log("hang begins")
  while (true) {}
}
)wren";

// Timers that keep setting each other again at once, in the main loop:
// every call is short, the walk of the timers would never end.
const char* kEndlessTimersScript = R"wren(
import "game" for Game
class T {
  static go() {
    Game.after(0) { T.go() }
  }
}
Game.after(0.5) {
  Game.log("hang begins")
  for (i in 1..1000) T.go()
}
)wren";

// Runs hung_script_session.sh in `mode` over an installation whose day
// script is `dayScript`; returns the game's log, the status and how many
// milliseconds after SIGTERM the game had saved and had ended. The end
// itself (GL, audio, the sanitizers) takes about as long as after a quit
// with no script running, and more on a busy machine in the sanitizer
// build: the limit for the whole end is looser than for the save.
struct HungRun {
    int status = -1;
    std::string log;
    long savedMs = -1;
    long endMs = -1;
};
constexpr long kSavedWithinMs = 2000;
constexpr long kEndedWithinMs = 15000;

HungRun runHung(const fs::path& data, const char* mode, const char* dayScript)
{
    const fs::path game =
        e2e::installWithScripts(data / "install", {{"seed.wren", ""}, {"common.wren", ""}, {"days/day1.wren", dayScript}});
    setenv("HUNG_SCRIPT_MODE", mode, 1);
    HungRun run;
    run.status = e2e::runXvfbSession("e2e/hung_script_session.sh", game.string(), data, data / "game-hung.log", 150);
    unsetenv("HUNG_SCRIPT_MODE");
    run.log = e2e::readFile(data / "game-hung.log");
    std::istringstream(e2e::readFile(data / "term-ms")) >> run.savedMs >> run.endMs;
    return run;
}

// The game ended normally and in time after SIGTERM; with a day still
// open (`dayOpen`), the end wrote the save in time.
void expectEndedAfterSigterm(const HungRun& run, bool dayOpen)
{
    ASSERT_TRUE(WIFEXITED(run.status)) << run.log;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.log;
    if (dayOpen) {
        EXPECT_GE(run.savedMs, 0) << run.log;
        EXPECT_LE(run.savedMs, kSavedWithinMs);
    }
    EXPECT_LE(run.endMs, kEndedWithinMs);
}

} // namespace

TEST(ScriptSession, HungDayScriptIsStoppedAndShownAsAScriptError)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const fs::path data = e2e::freshDataFolder("vh-hung-day-session");
    const HungRun run = runHung(data, "limit", kHungDayScript);
    // The error screen stopped the day and closed its save: the end has
    // nothing to write.
    expectEndedAfterSigterm(run, false);
    EXPECT_NE(run.log.find("[save] Save closed\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("[wren runtime error] Script took too long.\n"), std::string::npos) << run.log;
    EXPECT_NE(e2e::readFile(data / "Vornhaven/script_error.log").find("Script took too long."), std::string::npos);
    EXPECT_EQ(e2e::load(data / "hung-1.png").w, 800);
    if (!HasFailure()) fs::remove_all(data);
}

TEST(ScriptSession, SigtermEndsTheGameWhileAScriptHangs)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    const fs::path data = e2e::freshDataFolder("vh-hung-timer-session");
    const HungRun run = runHung(data, "term", kHungTimerScript);
    expectEndedAfterSigterm(run, true);
    EXPECT_NE(run.log.find("Script stopped: the game is closing."), std::string::npos) << run.log;

    // The save was written at the end and opens.
    SaveDatabase db;
    ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string()));
    EXPECT_EQ(db.getGameState("current_day", ""), "1");
    db.close();
    if (!HasFailure()) fs::remove_all(data);
}

TEST(ScriptSession, EndlessTimersAreStoppedAndSigtermEndsTheGame)
{
    ASSERT_NE(std::getenv("VH_SOURCE_DIR"), nullptr);
    // "limit": the walk runs out of time and the game goes on (the session
    // shoots a picture); "term": SIGTERM while the walk runs.
    for (const char* mode : {"limit", "term"}) {
        const fs::path data = e2e::freshDataFolder(std::string("vh-endless-timers-") + mode);
        const HungRun run = runHung(data, mode, kEndlessTimersScript);
        expectEndedAfterSigterm(run, true);
        if (std::string(mode) == "limit") {
            EXPECT_NE(run.log.find("[wren runtime error] Script took too long.\n"), std::string::npos) << run.log;
            EXPECT_EQ(e2e::load(data / "hung-1.png").w, 800);
        } else {
            EXPECT_NE(run.log.find("[wren runtime error] Script stopped: the game is closing.\n"), std::string::npos)
                << run.log;
        }
        SaveDatabase db;
        ASSERT_TRUE(db.open((data / "Vornhaven/saves/save_0.db").string())) << mode;
        EXPECT_EQ(db.getGameState("current_day", ""), "1");
        db.close();
        if (!HasFailure()) fs::remove_all(data);
    }
}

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
