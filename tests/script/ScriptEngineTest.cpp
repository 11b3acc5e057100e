#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "state/MailStore.h"
#include "wren_vm.h"

using scripttest::ScriptTest;

namespace {

int liveHandles(WrenVM* vm)
{
    int n = 0;
    for (WrenHandle* h = vm->handles; h; h = h->next) ++n;
    return n;
}

int countLines(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

} // namespace

TEST(ScriptEngineModules, ModuleNamesFromPaths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"assets/scripts/days/day12.wren", "days/day12"},
        {"assets/scripts/x.wren", "x"},
        {"scripts/x.wren", "scripts/x"},
        {"assets/scripts/readme", "readme"},
        {"assets/scripts/.wren", ".wren"}, // not longer than the extension
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(ScriptEngine::moduleNameFor(path), name) << path;
}

TEST_F(ScriptTest, MissingFileKeepsThePreviousErrorText)
{
    EXPECT_FALSE(engine->runSource("Fiber.abort(\"first\")"));
    const std::string before = engine->errorText;
    ASSERT_NE(before.find("[runtime error] first\n"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->runFile("assets/scripts/nothing_here.wren"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ScriptEngine: cannot open 'assets/scripts/nothing_here.wren'\n");
    EXPECT_EQ(engine->errorText, before);
}

TEST_F(ScriptTest, CompileErrorNamesModuleAndLine)
{
    // The compiler complains twice about line 3; the text keeps the first
    // complaint only.
    const std::string first = "[compile error] broken:3: Error at '*': Expected expression.\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->runFile("assets/scripts/broken.wren"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine->errorText, first);
    // A file that imports it fails with it: one compile line for the
    // imported file, then the runtime error of the import.
    engine->resetVM();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->runSource("import \"broken\"\n"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine->errorText.rfind(first, 0), 0u) << engine->errorText;
    EXPECT_EQ(engine->errorText.find("[compile error]", first.size()), std::string::npos) << engine->errorText;
}

TEST_F(ScriptTest, RuntimeErrorLineThenStackLines)
{
    EXPECT_FALSE(engine->runSource("class A {\n  static f() { Fiber.abort(\"deep\") }\n}\nA.f()\n"));
    EXPECT_EQ(engine->errorText, "[runtime error] deep\n  at main:2 in static A.f()\n  at main:4 in (script)\n");

    // A success empties the text of the failed run.
    EXPECT_TRUE(engine->runSource("var ok = 1"));
    EXPECT_EQ(engine->errorText, "");
}

TEST_F(ScriptTest, OverlongErrorIsCutAt511Bytes)
{
    EXPECT_FALSE(engine->runSource("Fiber.abort(\"x\" * 1000)"));
    EXPECT_EQ(engine->errorText.find("  at "), 511u);
    EXPECT_EQ(engine->errorText.rfind("[runtime error] xxx", 0), 0u);
}

TEST_F(ScriptTest, ImportsResolveBelowTheScriptsFolderOnly)
{
    newGame();
    EXPECT_TRUE(engine->runFile("assets/scripts/uses_util.wren")) << engine->errorText;
    EXPECT_EQ(reg("Test", "twice"), "42");

    EXPECT_FALSE(engine->runSource("import \"lib/missing\""));
    EXPECT_NE(engine->errorText.find("lib/missing"), std::string::npos) << engine->errorText;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->runSource("import \"../mail/welcome\""));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[script] Refused path \"../mail/welcome.wren\""),
              std::string::npos);
}

TEST_F(ScriptTest, ForeignMethodsBindOnlyInModuleGame)
{
    EXPECT_FALSE(engine->runSource("class Mail {\n  foreign static send(a, b, c, d)\n}\n"));
    EXPECT_NE(engine->errorText.find("[runtime error]"), std::string::npos);
    // Getters bind only as getters.
    EXPECT_FALSE(engine->runSource("import \"game\" for NightOwl\nNightOwl.enabled()\n"));
    EXPECT_TRUE(run("NightOwl.enabled"));
}

// ---- timers ------------------------------------------------------------------

TEST_F(ScriptTest, TimersFireWhenTheirSecondsRunOut)
{
    newGame();
    // Each case: the script that sets up its timers, the frame length, and
    // the frame (1-based) in which the log first holds the expected text.
    struct Case {
        const char* setup;
        float dt;
        int frame;
        const char* log;
    };
    const Case cases[] = {
        {"Game.after(0) { log.call(\"a\") }", 0.016f, 1, "a"},
        {"Game.after(-5) { log.call(\"a\") }", 0.016f, 1, "a"},
        {"Game.after(2) { log.call(\"a\") }", 0.5f, 4, "a"},
        {"Game.after(1) { log.call(\"a\") }\nGame.after(1) { log.call(\"b\") }", 0.5f, 2, "ab"},
        {"Game.after(0) {\n  log.call(\"a\")\n  Game.after(0) { log.call(\"b\") }\n}\nGame.after(0) { log.call(\"c\") }",
         0.016f, 1, "acb"},
    };
    for (const Case& c : cases) {
        engine->resetVM();
        shell->registry.set("Test", "log", "");
        ASSERT_TRUE(run("var log = Fn.new {|s| Registry.set(\"Test\", \"log\", Registry.get(\"Test\", \"log\") + s) }\n" +
                        std::string(c.setup)))
            << engine->errorText;
        for (int f = 1; f < c.frame; ++f) {
            frame(c.dt);
            EXPECT_EQ(reg("Test", "log"), "") << c.setup << " fired early, frame " << f;
        }
        frame(c.dt);
        EXPECT_EQ(reg("Test", "log"), c.log) << c.setup;
        EXPECT_TRUE(engine->timers.empty());
    }
    // A function that sets itself again runs once a frame, however long the
    // frame was: its new timer starts with the next one.
    engine->resetVM();
    shell->registry.set("Test", "log", "");
    ASSERT_TRUE(run("var Log = Fn.new {|s| Registry.set(\"Test\", \"log\", Registry.get(\"Test\", \"log\") + s) }\n"
                    "class Tick {\n  static go() {\n    Game.after(1) {\n      Log.call(\"t\")\n      go()\n    }\n  }\n}\n"
                    "Tick.go()\n"))
        << engine->errorText;
    frame(30.f);
    EXPECT_EQ(reg("Test", "log"), "t");
    frame(30.f);
    EXPECT_EQ(reg("Test", "log"), "tt");
}

TEST_F(ScriptTest, AtElapsedCountsFromThePlayTime)
{
    newGame();
    clock.elapsedSeconds = 130.0;
    ASSERT_TRUE(run("Game.atElapsed(100) { Registry.set(\"T\", \"past\", \"y\") }\n"
                    "Game.atElapsed(140) { Registry.set(\"T\", \"future\", \"y\") }"));
    frame(0.016f);
    EXPECT_EQ(reg("T", "past"), "y");
    EXPECT_EQ(reg("T", "future"), "");
    for (int i = 0; i < 10; ++i) frame(1.0f);
    EXPECT_EQ(reg("T", "future"), "y");
}

TEST_F(ScriptTest, FailingTimerIsDroppedAndTheWalkGoesOn)
{
    newGame();
    ASSERT_TRUE(run("Game.after(0) { Fiber.abort(\"bad timer\") }\nGame.after(0) { Registry.set(\"T\", \"k\", \"ran\") }"));
    frame(0.016f);
    EXPECT_EQ(reg("T", "k"), "ran");
    EXPECT_NE(engine->errorText.find("[runtime error] bad timer\n"), std::string::npos);
    EXPECT_TRUE(engine->timers.empty());
}

// ---- after-flag --------------------------------------------------------------

TEST_F(ScriptTest, AfterFlagCountsFromTheMomentTheFlagWasSet)
{
    newGame();
    // Flag set at elapsed 100, registered at 130 with a delay of 60: 30 s left.
    clock.elapsedSeconds = 100.0;
    shell->registry.set("PlayerActions", "late", "true");
    clock.elapsedSeconds = 10.0;
    shell->registry.set("PlayerActions", "early", "true");
    clock.elapsedSeconds = 130.0;
    ASSERT_EQ(reg("PlayerActions", "late_at"), "100");

    ASSERT_TRUE(run("Game.afterFlag(\"late\", 60) { Registry.set(\"T\", \"late\", \"y\") }\n"
                    "Game.afterFlag(\"early\", 60) { Registry.set(\"T\", \"early\", \"y\") }"));
    frame(0.016f);
    EXPECT_EQ(reg("T", "early"), "y");
    EXPECT_EQ(reg("T", "late"), "");
    for (int i = 0; i < 29; ++i) frame(1.0f);
    EXPECT_EQ(reg("T", "late"), "");
    frame(1.0f);
    EXPECT_EQ(reg("T", "late"), "y");
}

TEST_F(ScriptTest, AfterFlagWatcherFiresOnceOnTrue)
{
    newGame();
    ASSERT_TRUE(run("Game.afterFlag(\"door\", 60) {\n"
                    "  Registry.setInt(\"T\", \"n\", Registry.getInt(\"T\", \"n\") + 1)\n"
                    "}"));
    shell->registry.set("PlayerActions", "door", "false");
    for (int i = 0; i < 70; ++i) frame(1.0f);
    EXPECT_EQ(reg("T", "n"), "");

    shell->registry.set("PlayerActions", "door", "true");
    frame(0.f); // delivers the change; the timer starts now
    for (int i = 0; i < 59; ++i) frame(1.0f);
    EXPECT_EQ(reg("T", "n"), "");
    frame(1.0f);
    EXPECT_EQ(reg("T", "n"), "1");

    shell->registry.set("PlayerActions", "door", "false");
    frame(0.f);
    shell->registry.set("PlayerActions", "door", "true");
    for (int i = 0; i < 130; ++i) frame(1.0f);
    EXPECT_EQ(reg("T", "n"), "1");
}

// ---- registry watchers -------------------------------------------------------

TEST_F(ScriptTest, OnChangeRunsOncePerChangeOnTheNextFrame)
{
    newGame();
    ASSERT_TRUE(run("Registry.onChange(\"S\", \"k\") {|v|\n"
                    "  Registry.set(\"T\", \"seen\", Registry.get(\"T\", \"seen\") + v + \";\")\n"
                    "}\n"
                    "Registry.set(\"S\", \"k\", \"one\")\n"
                    "Registry.set(\"S\", \"k\", \"one\")\n"
                    "Registry.set(\"T\", \"inside\", Registry.get(\"T\", \"seen\"))"));
    EXPECT_EQ(reg("T", "inside"), ""); // never called from inside set
    frame(0.016f);
    EXPECT_EQ(reg("T", "seen"), "one;");
    shell->registry.set("S", "k", "two");
    frame(0.016f);
    frame(0.016f);
    EXPECT_EQ(reg("T", "seen"), "one;two;");
}

// ---- mail-read watches -------------------------------------------------------

TEST_F(ScriptTest, OnReadFiresAfterTheMailIsRead)
{
    newGame();
    Email read;
    read.id = "old";
    read.subject = "s";
    shell->mailStore.addMessage(read, "Inbox");
    shell->mailStore.markRead("old", -1.f);
    Email unread;
    unread.id = "new";
    unread.subject = "s";
    shell->mailStore.addMessage(unread, "Inbox");

    ASSERT_TRUE(run("var log = Fn.new {|s| Registry.set(\"T\", \"log\", Registry.get(\"T\", \"log\") + s) }\n"
                    "Mail.onRead(\"old\") { log.call(\"o\") }\n"
                    "Mail.onRead(\"new\") { log.call(\"1\") }\n"
                    "Mail.onRead(\"new\") { log.call(\"2\") }\n"
                    "Mail.onRead(\"gated\") { log.call(\"g\") }\n"
                    "Mail.add(\"gated\", \"Inbox\", \"a\", \"b\", \"later\", \"\", \"\", \"day>=5\")"));
    frame(0.016f);
    EXPECT_EQ(reg("T", "log"), "o");
    frame(0.016f);
    EXPECT_EQ(reg("T", "log"), "o");

    shell->mailStore.markRead("new", 12.f); // the player opens it
    frame(0.016f);
    EXPECT_EQ(reg("T", "log"), "o12");
    EXPECT_EQ(engine->mailReadWatches.size(), 1u); // the gated mail still waits

    ASSERT_TRUE(run("Mail.deliver(\"gated\")\nMail.markRead(\"gated\")"));
    frame(0.016f);
    EXPECT_EQ(reg("T", "log"), "o12g");
}

// ---- the VM's life -----------------------------------------------------------

TEST_F(ScriptTest, ResetDropsEverythingOfTheOldVM)
{
    newGame();
    ASSERT_TRUE(run("Registry.onChange(\"S\", \"k\") {|v| Registry.set(\"T\", \"old\", v) }\n"
                    "Game.afterFlag(\"never\", 1) { Registry.set(\"T\", \"flag\", \"old\") }\n"
                    "Game.afterFlag(\"soon\", 5) { Registry.set(\"T\", \"flag\", \"old\") }\n"
                    "Mail.onRead(\"m\") { Registry.set(\"T\", \"mail\", \"old\") }\n"
                    "Game.after(1) { Registry.set(\"T\", \"timer\", \"old\") }"));
    shell->registry.set("PlayerActions", "soon", "true");
    frame(0.f); // the soon watcher hands its handle to a timer
    ASSERT_EQ(engine->timers.size(), 2u);
    // 3 call handles, onChange, the unfired flag watcher, the flag's timer,
    // the mail watch and the plain timer.
    EXPECT_EQ(liveHandles(engine->vm), 8);

    shell->registry.set("S", "k", "queued before the reset");
    engine->resetVM();
    EXPECT_EQ(liveHandles(engine->vm), 3);
    EXPECT_TRUE(engine->watchIds.empty());

    ASSERT_TRUE(run("Registry.onChange(\"S\", \"k\") {|v| Registry.set(\"T\", \"new\", v) }"));
    shell->mailStore.addMessage(Email{"m", "a", "b", "s", "", "", false}, "Inbox");
    shell->mailStore.markRead("m", -1.f);
    for (int i = 0; i < 10; ++i) frame(1.0f);
    EXPECT_EQ(reg("T", "old"), "");
    EXPECT_EQ(reg("T", "new"), "");
    EXPECT_EQ(reg("T", "flag"), "");
    EXPECT_EQ(reg("T", "mail"), "");
    EXPECT_EQ(reg("T", "timer"), "");

    shell->registry.set("S", "k", "after");
    frame(0.016f);
    EXPECT_EQ(reg("T", "new"), "after");
    EXPECT_EQ(reg("T", "old"), "");
}

TEST_F(ScriptTest, ShutdownWaitsForTheNextFrame)
{
    int calls = 0;
    Shell::ShutdownChoice seen = Shell::Cancel;
    shell->shutdownHandler = [&](Shell::ShutdownChoice c) {
        ++calls;
        seen = c;
    };
    ASSERT_TRUE(run("Game.shutdown()"));
    EXPECT_EQ(calls, 0);
    frame(0.016f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, Shell::ShutDown);
    frame(0.016f);
    EXPECT_EQ(calls, 1);

    // A handler that starts the next day replaces the VM: the old day's
    // timers never run.
    newGame();
    shell->shutdownHandler = [this](Shell::ShutdownChoice) { engine->resetVM(); };
    ASSERT_TRUE(run("Game.after(0) { Registry.set(\"T\", \"k\", \"old\") }\nGame.shutdown()"));
    frame(0.016f);
    frame(0.016f);
    EXPECT_EQ(reg("T", "k"), "");
}

// Only a function that answers true keeps the machine on; the latest one
// registered is asked, and a failing one lets the machine go down.
TEST_F(ScriptTest, OnShutdownHoldsTheMachineOnlyWhenItAnswersTrue)
{
    EXPECT_FALSE(engine->holdShutdown()); // none registered
    const struct {
        const char* body;
        bool holds;
    } cases[] = {
        {"Game.onShutdown { true }", true},
        {"Game.onShutdown { false }", false},
        {"Game.onShutdown { \"true\" }", false},
        {"Game.onShutdown { null }", false},
        {"Game.onShutdown { Fiber.abort(\"no\") }", false},
        {"Game.onShutdown { true }\nGame.onShutdown { Registry.set(\"T\", \"asked\", \"yes\") }", false},
    };
    for (const auto& c : cases) {
        newGame();
        ASSERT_TRUE(run(c.body)) << c.body;
        testing::internal::CaptureStderr();
        EXPECT_EQ(engine->holdShutdown(), c.holds) << c.body;
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(reg("T", "asked"), "yes");
    engine->resetVM();
    EXPECT_FALSE(engine->holdShutdown());
}

TEST_F(ScriptTest, TheErrorTextKeepsTheFirstErrorsOfFailingTimers)
{
    // Nothing empties the text between runs: timers that keep failing
    // would make it grow without end. All of them fail in one walk, however
    // slow the machine.
    engine->timeLimit = std::chrono::minutes(1);
    ASSERT_TRUE(run("for (i in 1..3000) Game.after(0) { Fiber.abort(\"fails %(i)\") }\n"));
    testing::internal::CaptureStderr();
    frame(0.f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[wren runtime error] fails 3000\n"), std::string::npos);
    EXPECT_EQ(engine->errorText.rfind("[runtime error] fails 1\n", 0), 0u) << engine->errorText.substr(0, 200);
    EXPECT_GE(engine->errorText.size(), ScriptEngine::kMaxErrorBytes);
    EXPECT_LT(engine->errorText.size(), ScriptEngine::kMaxErrorBytes + 512);
    EXPECT_EQ(engine->errorText.find("fails 3000"), std::string::npos);
}

TEST_F(ScriptTest, WithoutAVMEverythingIsInert)
{
    engine->destroyVM();
    EXPECT_FALSE(engine->runSource("var a = 1"));
    EXPECT_FALSE(engine->runFile("assets/scripts/uses_util.wren"));
    engine->update(1.f);
    engine->onMailRead("x");
    engine->createVM();
    EXPECT_TRUE(engine->runSource("var a = 1"));
}

TEST_F(ScriptTest, ScriptCallsThatRunTooLongAreStopped)
{
    engine->timeLimit = std::chrono::milliseconds(300);
    // The trace names the loop that was running.
    const std::pair<const char*, const char*> hung[] = {
        {"var a = 1\nwhile (true) {}", "  at main:2 in (script)\n"},
        // try() cannot hold the stop back.
        {"while (true) {\n  Fiber.new {\n    while (true) {}\n  }.try()\n}\n", "  at main:3 in new(_) block argument\n"},
    };
    for (const auto& [source, trace] : hung) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(engine->runSource(source)) << source;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine->errorText, std::string("[runtime error] Script took too long.\n") + trace);
    }

    // A timer function that hangs is stopped the same way. It has used up
    // the walk's time: the next timer runs in the next frame.
    ASSERT_TRUE(engine->runSource("import \"game\" for Game\n"
                                  "Game.after(0) {\n  while (true) {}\n}\n"
                                  "Game.after(0) { Game.log(\"next timer\") }\n"));
    testing::internal::CaptureStderr();
    engine->update(0.f);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[wren runtime error] Script took too long.\n  at main:3 in "), std::string::npos) << err;
    EXPECT_EQ(err.find("next timer"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    engine->update(0.f);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[script] next timer\n");

    // Ordinary calls are not disturbed by the watchdog's interrupts.
    engine->timeLimit = std::chrono::minutes(5);
    EXPECT_TRUE(engine->runSource("var n = 0\nfor (i in 1..200000) n = n + i\nif (n != 20000100000) Fiber.abort(n)\n"))
        << engine->errorText;
}

// Timer functions that keep setting each other again with 0 seconds: each
// call is short, the walk would never end.
const char* const kEndlessTimers = "class T {\n"
                                   "  static go() {\n"
                                   "    Game.after(0) { T.go() }\n"
                                   "  }\n"
                                   "}\n"
                                   "Game.after(0) {\n"
                                   "  for (i in 1..1000) T.go()\n"
                                   "}\n";

TEST_F(ScriptTest, TheTimerWalkAsAWholeHasTheTimeOfOneCall)
{
    newGame();
    engine->timeLimit = std::chrono::milliseconds(300);
    // Beside them: a timer due in this frame, one in the next, a later one,
    // and one that arms a timer with time to run.
    ASSERT_TRUE(run(std::string(kEndlessTimers) +
                    "Game.after(0) { Registry.set(\"T\", \"due\", \"ran\") }\n"
                    "Game.after(0.5) { Registry.set(\"T\", \"next\", \"ran\") }\n"
                    "Game.after(60) { Registry.set(\"T\", \"later\", \"ran\") }\n"
                    "Game.after(0) { Game.after(5) { Registry.set(\"T\", \"armed\", \"ran\") } }\n"))
        << engine->errorText;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    frame(0.25f);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(took, std::chrono::seconds(3));
    // One error, as for one call that ran too long.
    EXPECT_NE(err.find("[wren runtime error] Script took too long.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("[wren runtime error]"), err.rfind("[wren runtime error]")) << err;
    EXPECT_NE(engine->errorText.find("[runtime error] Script took too long.\n"), std::string::npos);
    EXPECT_EQ(reg("T", "due"), "ran");
    // What the endless functions armed is gone with its handles; the rest
    // is kept.
    EXPECT_EQ(engine->timers.size(), 3u);
    EXPECT_EQ(liveHandles(engine->vm), 3 + 3);

    // The next frames are ordinary ones, and the timers kept fire in time.
    testing::internal::CaptureStderr();
    frame(0.25f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reg("T", "next"), "ran");
    EXPECT_EQ(reg("T", "armed"), "");
    frame(5.f);
    EXPECT_EQ(reg("T", "armed"), "ran");
    EXPECT_EQ(reg("T", "later"), "");
    EXPECT_EQ(engine->timers.size(), 1u);
}

// Every call arms two more: the timers double with every walk, in one walk
// at 0 seconds, once a frame or every few frames at more. A ticker set
// before them runs first in every walk and arms a later timer each time,
// the last one in the walk that runs out.
std::string doublingTimers(const std::string& delay)
{
    return "class T {\n"
           "  static go() {\n"
           "    Game.after(" + delay + ") {\n"
           "      T.go()\n"
           "      T.go()\n"
           "    }\n"
           "  }\n"
           "}\n"
           "class K {\n"
           "  static tick(n) {\n"
           "    Game.after(" + delay + ") {\n"
           "      Registry.set(\"T\", \"ticks\", n.toString)\n"
           "      Game.after(5) { Registry.set(\"T\", \"armed\", n.toString) }\n"
           "      K.tick(n + 1)\n"
           "    }\n"
           "  }\n"
           "}\n"
           "Game.after(0.1) {\n"
           "  K.tick(1)\n"
           "  T.go()\n"
           "}\n"
           "Game.after(60) { Registry.set(\"T\", \"later\", \"ran\") }\n";
}

TEST_F(ScriptTest, TimersAWalkThatRanOutArmedForTheNextFrameAreDropped)
{
    newGame();
    constexpr float kStep = 1.f / 60.f;
    // 0 seconds: in the same walk; less than a frame: once a frame; 0.1 s:
    // every sixth frame, but within the time the walk that ran out took.
    for (const char* delay : {"0", "0.001", "0.1"}) {
        SCOPED_TRACE(delay);
        engine->resetVM();
        engine->timeLimit = std::chrono::milliseconds(200);
        for (const char* key : {"ticks", "armed", "later"}) shell->registry.set("T", key, "");
        ASSERT_TRUE(run(doublingTimers(delay))) << engine->errorText;

        testing::internal::CaptureStderr();
        int frames = 0;
        while (engine->errorText.find("Script took too long.") == std::string::npos && frames < 1000) {
            frame(kStep);
            ++frames;
        }
        testing::internal::GetCapturedStderr();
        ASSERT_NE(engine->errorText.find("[runtime error] Script took too long.\n"), std::string::npos);
        const std::string errors = engine->errorText;
        const std::string ticks = reg("T", "ticks");
        ASSERT_NE(ticks, "");

        // What the chain left fires in the next frame and sets nothing
        // again; then the frames are ordinary ones. The limit is lifted:
        // a busy machine may pause the leftovers past it, which would be
        // an honest error, and the chain going on shows in the count.
        engine->timeLimit = std::chrono::minutes(1);
        testing::internal::CaptureStderr();
        std::size_t pending = engine->timers.size();
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < 90; ++f) {
            frame(kStep);
            ASSERT_LE(engine->timers.size(), pending) << "frame " << f;
            pending = engine->timers.size();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("[wren"), std::string::npos) << err;
        EXPECT_EQ(engine->errorText, errors);
        EXPECT_LT(took, std::chrono::seconds(5));
        // The later timer armed by the walk that ran out fired; the one set
        // before the chain waits with its handle, nothing else is left.
        frame(5.f);
        EXPECT_EQ(reg("T", "armed"), ticks);
        EXPECT_EQ(reg("T", "later"), "");
        EXPECT_EQ(engine->timers.size(), 1u);
        EXPECT_EQ(liveHandles(engine->vm), 1 + 3);
    }
}

TEST_F(ScriptTest, ARequestToQuitEndsTheTimerWalkAtOnce)
{
    newGame();
    // Far longer than the test may take: only the request ends the walk.
    engine->timeLimit = std::chrono::minutes(5);
    const auto start = std::chrono::steady_clock::now();
    engine->quitRequested = [start] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
    ASSERT_TRUE(run(kEndlessTimers));
    testing::internal::CaptureStderr();
    frame(0.f);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_NE(err.find("[wren runtime error] Script stopped: the game is closing.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("took too long"), std::string::npos) << err;
}

TEST_F(ScriptTest, ARequestToQuitStopsARunningScript)
{
    int asked = 0;
    engine->quitRequested = [&asked] { return ++asked >= 2; };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->runSource("while (true) {}"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine->errorText.rfind("[runtime error] Script stopped: the game is closing.\n", 0), 0u)
        << engine->errorText;
    EXPECT_EQ(asked, 2);
}

TEST_F(ScriptTest, TheHeapIsLimitedForAGame)
{
    // 30 strings of 16 MB each: more than the game's scripts may hold
    // (however slowly a busy machine gets there).
    engine->timeLimit = std::chrono::minutes(5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->runSource("var s = \"x\"\nfor (i in 1..24) s = s + s\n"
                                   "var list = []\nfor (i in 1..30) list.add(s + i.toString)\n"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine->errorText.rfind("[runtime error] Out of memory.\n", 0), 0u) << engine->errorText;
}

TEST_F(ScriptTest, EndlessRecursionKeepsTheEndsOfItsTrace)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->runSource("var f\nf = Fn.new { f.call() }\nf.call()\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string& text = engine->errorText;
    // The error, 20 innermost frames, the count of those left out, 20
    // outermost frames (the last is the script itself).
    EXPECT_EQ(text.rfind("[runtime error] Stack overflow.\n  at main:2 in ", 0), 0u) << text.substr(0, 200);
    EXPECT_EQ(countLines(text), 42) << text;
    EXPECT_NE(text.find("\n  (65496 frames left out)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  at main:3 in (script)\n"), std::string::npos) << text;
    EXPECT_EQ(countLines(err), 42);
}
