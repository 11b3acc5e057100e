#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/WeakRef.h"
#include "shell/StoryHooks.h"

struct WrenVM;
struct WrenHandle;
class AnsiTextWidget;
class ContentScheduler;
class Shell;
class TerminalApp;

// Runs the story scripts in one Wren VM at a time and holds every hook
// through which the rest of the game reaches them: script timers, registry
// watchers and mail-read callbacks, the built-in module "game" and the error
// text of the last run.
//
// The VM is replaced before every script sequence (resetVM); everything a
// script registers (timers, routes, watchers, handles) belongs to the VM it
// was made in and is dropped with it. Callbacks handed to the registry reach
// the engine through a weak reference that dies with the VM, so a change
// queued for an old VM never reaches a new one.
//
// Timers are counted down and fired by update() once per frame. A timer
// function may add timers; those start counting down with the next frame,
// except that a 0-second one fires in the same walk.
//
// A script call that runs longer than timeLimit (a loop that never ends)
// is stopped with the runtime error "Script took too long."; one that runs
// while quitRequested() says the game is to end is stopped at once. The
// timer walk as a whole has the same limit (functions that keep re-arming
// each other with Game.after(0, ...) would never let it end): past it, the
// walk ends with the same error and the timers it armed to fire by the next
// frame are dropped (0 seconds, or no more than the next step, which is at
// least as long as the walk took); the due timers it did not reach fire in
// the next frame, and what they arm that soon is dropped too. A request to
// quit ends the walk at once. A
// watchdog thread interrupts the VM ten times a second; the script notices
// at its next backward jump or call and the engine decides there, on the
// main thread. The VM's heap is limited to kMaxHeapBytes, so runaway
// allocation ends in "Out of memory.".
//
// Each call into the scripts from the running game (a timer, a registry
// watcher, a command, a page, a full-screen key or tick, the shutdown
// question) is one step in the save: its writes go in one commit (see
// ScriptStep), so a kill leaves the step either done with all it made or
// not done, to run again.
//
// Main thread only (but for the watchdog); script code runs inside runFile,
// runSource and update.
class ScriptEngine : public StoryHooks {
public:
    struct Timer {
        float seconds = 0.f;       // left until it fires
        WrenHandle* fn = nullptr;  // owned; released right after the call
        // Due but not reached when a walk ran out of time: the timers its
        // function arms to fire within this many seconds are dropped (-1: none).
        float heldOverWithin = -1.f;
    };
    struct PageRoute {
        std::string prefix;
        WrenHandle* fn = nullptr;
    };
    struct CommandRoute {
        std::string name;
        WrenHandle* fn = nullptr;
        std::string description; // help's line for it; may be empty
    };
    struct ContextEntry {
        std::string prompt;
        WrenHandle* fn = nullptr;
        std::vector<std::string> history;
    };
    struct MailReadWatch {
        std::string mailId;
        WrenHandle* fn = nullptr;  // handed to a 0-second timer when the mail is read
    };
    // A Game.afterFlag watcher that waits for its flag. It owns its handle
    // until the flag becomes "true", then hands it to a timer (fn null).
    struct FlagWatch {
        int key = -1;              // tells the watcher's callback which entry is its own
        float delay = 0.f;
        WrenHandle* fn = nullptr;
    };

    static constexpr std::size_t kMaxHeapBytes = std::size_t(256) << 20;
    static constexpr std::chrono::milliseconds kWatchdogTick{100};
    static constexpr std::size_t kMaxErrorBytes = 64 * 1024;

    explicit ScriptEngine(Shell& shell);
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;
    ~ScriptEngine();

    void createVM();
    // Tears the VM down with everything registered in it; every handle still
    // owned is released once. The error and status texts survive.
    void destroyVM();
    void resetVM();

    // Runs one script file as a module named after its path (without a
    // leading "assets/scripts/" and a trailing ".wren"). True when it
    // compiled and ran to the end. A file that cannot be opened leaves the
    // error text of the previous run in place.
    bool runFile(const std::string& path);
    // Interprets the text as module "main".
    bool runSource(const std::string& source);

    // Per frame: a shutdown requested by a script, the registry's queued
    // watcher calls, then the timers that are due.
    void update(float dt);
    // The mail with that id was marked read: its Mail.onRead functions run
    // at the next timer walk.
    void onMailRead(const std::string& mailId) override;

    // "assets/scripts/days/day3.wren" -> "days/day3".
    static std::string moduleNameFor(const std::string& path);

    // For the foreign methods of module "game".
    void addTimer(float seconds, WrenHandle* fn);
    void watchRegistry(const std::string& section, const std::string& key, WrenHandle* fn);
    void watchFlag(const std::string& flag, float delaySeconds, WrenHandle* fn);
    void watchMailRead(const std::string& mailId, WrenHandle* fn);
    // Releases a handle of the current VM (a registration that is refused).
    void releaseHandle(WrenHandle* fn);
    // Game.shutdown(): the shell's shutdown handler runs at the start of the
    // next update, so a script running inside an application's callback
    // never closes that application under itself.
    void requestShutdown() { shutdownRequested = true; }
    // Game.onShutdown(fn): the one function asked before the machine shuts
    // down; holdShutdown() calls it and is true when it answered true.
    void watchShutdown(WrenHandle* fn);
    bool holdShutdown();

    // Appends one error line to errorText (and nothing else) while the text
    // is shorter than kMaxErrorBytes.
    void appendError(const char* text);
    // The same for a compile error of `module`: only the first of a file
    // is kept, the compiler's later complaints mostly follow from it.
    void appendCompileError(const std::string& module, const char* text);

    // From the VM, on the main thread, while a script call runs: the error
    // that stops it, or null to let it go on. `ticks` counts the watchdog's
    // interrupts seen since the call began.
    const char* checkRunningScript(int ticks);

    // --- the web's side ---
    // The HTML of the first script route whose prefix matches the address
    // (scheme and trailing '/' ignored); empty when none answers.
    std::string servePage(const std::string& address);

    // --- the terminal's side of the bridge ---
    // The grid that script drawing goes to (null: none).
    void attachTerminal(AnsiTextWidget* widget);
    // The text a script command prints for a line, or nothing when no script
    // handles it; `tokens` holds the whole line, the command first. Inside a
    // pushed context every line goes to the context's function.
    std::optional<std::string> runCommand(const std::string& command,
                                          const std::vector<std::string>& tokens) override;
    // The top context's prompt; empty without one.
    const std::string& currentPrompt() const override;
    // Calls a command function with the line's tokens and performs a
    // requested context pop; a failed call answers the empty text.
    std::optional<std::string> callCommandHandler(WrenHandle* fn, const std::vector<std::string>& tokens);
    // Terminal.pushContext and Terminal.enterTUI; the engine owns the handles.
    void pushContext(const std::string& prompt, WrenHandle* fn);
    void enterTUI(WrenHandle* onKey, WrenHandle* onTick);
    // Names of the script commands in registration order.
    std::vector<std::string> commandNames() const;
    // The same with the line help shows beside each.
    std::vector<CommandHelp> commandHelp() const override;
    // The full-screen text mode's tick and key handlers.
    void tickTUI(float dt) override;
    void handleTUIKey(const std::string& key, const std::string& modifiers) override;
    bool fullScreenOpen() const override { return tuiActive; }
    bool contextOpen() const override { return !contexts.empty(); }
    std::weak_ptr<TerminalCommands> weakCommands() const override { return anchor.weak(); }
    void connectTerminal(TerminalApp* app, AnsiTextWidget* widget) override;
    void disconnectTerminal(const TerminalApp* app, const AnsiTextWidget* widget, bool always) override;

    Shell* shell = nullptr;
    WrenVM* vm = nullptr;
    WrenHandle* call0 = nullptr;   // "call()"
    WrenHandle* call1 = nullptr;   // "call(_)"
    WrenHandle* call2 = nullptr;   // "call(_,_)"
    std::vector<Timer> timers;
    std::vector<PageRoute> pageRoutes;
    std::vector<CommandRoute> commandRoutes;
    std::vector<ContextEntry> contexts;
    AnsiTextWidget* terminal = nullptr;
    TerminalApp* terminalApp = nullptr;
    std::string statusText;
    bool popRequested = false;
    bool tuiActive = false;
    bool tuiExitRequested = false;
    WrenHandle* tuiOnKey = nullptr;
    WrenHandle* tuiOnTick = nullptr;
    std::vector<int> watchIds;                 // every registry watcher a script registered
    std::vector<WrenHandle*> changeHandles;    // Registry.onChange functions
    std::vector<FlagWatch> flagWatches;        // Game.afterFlag watchers
    std::vector<MailReadWatch> mailReadWatches;
    std::string errorText;                     // read by the start-up code after a failed run
    bool fileOpened = false;                   // the last runFile could open its file
    std::set<std::string> compileFailed;       // modules with a compile error in errorText
    ContentScheduler* contentScheduler = nullptr;
    bool shutdownRequested = false;
    WrenHandle* shutdownWatch = nullptr;       // Game.onShutdown's function
    // How long one script call may run.
    std::chrono::milliseconds timeLimit{5000};
    // Set by the game: whether the game has been asked to end (checked while
    // a script call runs long, so that it can be stopped).
    std::function<bool()> quitRequested;
    // The errors that stop a script call.
    static constexpr const char* kTooLongStop = "Script took too long.";
    static constexpr const char* kQuitStop = "Script stopped: the game is closing.";

    // Terminals hold the engine through this: they may outlive it.
    LifetimeAnchor<ScriptEngine> anchor{this};

private:
    bool interpret(const std::string& module, const std::string& source);
    bool callHandle(WrenHandle* fn);
    void endTUI();

    // Lives exactly as long as the current VM; registry callbacks hold it weakly.
    std::unique_ptr<LifetimeAnchor<ScriptEngine>> vmLife_;
    // Changes whenever a VM is made or freed.
    std::uint64_t vmGeneration_ = 0;

    // The watchdog interrupts watchedVm_ every kWatchdogTick until stopped.
    void watch();
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    WrenVM* watchedVm_ = nullptr;
    bool watchStop_ = false;
    std::thread watchdog_;
    // When the running call was first seen by the watchdog.
    std::chrono::steady_clock::time_point callSeenAt_;

    // The timer walk of update(): when it began and why it must end.
    enum class WalkStop { None, TooLong, Quit };
    bool walking_ = false;
    WalkStop walkStop_ = WalkStop::None;
    std::chrono::steady_clock::time_point walkStartedAt_;
    // After each timer call: true when the walk is out of time or the game
    // is to end (said on standard error and in errorText, as a stopped call
    // says it); quitRequested is asked once per kWatchdogTick at most.
    bool walkMustEnd(std::chrono::steady_clock::time_point& nextQuitCheck);
    // Drops, with their handles, the timers from position `from` on that
    // fire within `seconds`; the others keep their order.
    void dropArmedWithin(std::size_t from, float seconds);
    // The lines of a runtime error without a script frame.
    void reportRuntimeError(const char* message);
};
