#pragma once

#include <string>

#include "core/WeakRef.h"
#include "shell/Shell.h"
#include "shell/ShutdownScreen.h"
#include "shell/TitleScreen.h"

class AppManager;
class ContentScheduler;
class ResourceManager;
class ScriptEngine;
struct LaunchOptions;

// The game's visible course: the title screen, a day's start (its scripts,
// then the boot screen over the desktop), the shutdown screen and the next
// day, and the script error screen whenever a day's scripts fail. The
// start-up code builds one and keeps it for the whole run; the screens reach
// it through weak callbacks.
class GameFlow {
public:
    GameFlow(Shell& shell, ScriptEngine& scripts, ContentScheduler& scheduler, ResourceManager& resources,
             const LaunchOptions& options);
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    // Installs the shell's shutdown handler.
    void install();
    // The start that skips the title and boot screens: continues the save or
    // makes a new one as the options say, opens the asked-for application.
    void developerStart();

    // Leaves the day (see stopDay) and shows the title screen.
    void showTitleScreen();
    // Leaves the day and shows the text; its OK leads to the title.
    void showScriptErrors(const std::string& text);
    void onTitleChoice(TitleScreen::Choice choice);
    void onShutdownChoice(Shell::ShutdownChoice choice);
    void onShutdownScreenChoice(ShutdownScreen::Choice choice);
    // common.wren, then the current day's script; the collected error text
    // ("--- name ---" blocks), empty when both ran. `continuing`: the save
    // was opened to go on with it (Continue, a developer start); its day
    // then goes on where it was left unless the machine was shut down in
    // it (`Shell::dayResumed`), and keeps the reminders already shown.
    // Afterwards the day's clock state is in the save, and no delivered
    // mail is dated after the clock, unless the clock is behind the night's
    // start (continued past midnight before the date turned): then no date
    // is moved. What the start writes goes in in one commit or not at
    // all: one write refused holds the rest out of the save with it. A
    // night shut down early starts again only once the save has gone back
    // to its start; when it refuses that, the night goes on as it was, with
    // a box that says so.
    std::string runDayScripts(bool continuing = false);

    // The current day from game_state "current_day" read like strtol (12abc
    // is 12); 1 without a save or a leading number, or outside 32 bits.
    static int parseCurrentDay(const std::string& text);

    // Cleared by the title screen's Quit.
    bool keepRunning = true;

private:
    // Makes a new game in slot 0: the seed (and, at a developer start, the
    // day skip), the first day's start (its errors appended) and the first
    // save; false (and no save) when the save could not be created or any
    // of that not written.
    bool newGame(std::string& errors, int skipToDay);
    // Runs one script, appending "--- name ---" + its error to `errors`
    // (with a line naming the file when it could not be opened).
    void runScript(const std::string& path, const std::string& name, std::string& errors);
    // The save was opened or created: the scheduler follows it.
    void attachScheduler();
    // Nothing of the day goes on: every application, "Shut Down" question
    // and balloon closes, the script VM is torn down and the save closed, so no clock,
    // timer, gate, reminder or write runs until a day starts again.
    void stopDay();
    // A message box over the full-screen screens (the title) and the desktop.
    void tellOverScreens(const char* caption, const char* text);
    // The save could not be opened: the Continue box.
    void tellSaveNotLoaded();
    // The new game's save could not be made: the New Game box.
    void tellNewGameNotSaved();
    void openStartApp();

    Shell& shell_;
    AppManager& apps_;
    ScriptEngine& scripts_;
    ContentScheduler& scheduler_;
    ResourceManager& resources_;
    const LaunchOptions& options_;
    LifetimeAnchor<GameFlow> anchor_{this};
};
