#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/WeakRef.h"
#include "gui/AppHost.h"
#include "shell/NightOwl.h"

class AppManager;
class Desktop;
class GameClock;
class KorvelStatusBar;
class Launcher;
class Panel;
class ResourceManager;
class StoryHooks;
class StartMenu;
class SystemTray;
class Taskbar;
class Window;
class WindowManager;

// The running game's owner: the open save and the stores kept in it, the
// NightOwl reminders, the application manager and the desktop chrome
// (desktop, status bar, start menu, taskbar). Built once, right after the
// window manager and the clock, and kept for the whole run; saves come and
// go inside it. The start-up code and the script engine read and write the
// public members directly.
class Shell : public AppHost {
public:
    enum ShutdownChoice : std::int32_t { ShutDown = 0, Cancel = 1 };

    Shell(WindowManager& windowManager, ResourceManager& resources, GameClock& clock);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    // Saves nothing: the start-up code saves before the program ends.
    ~Shell();

    // Once per frame, after the clock has advanced: the bars, then (while
    // game time runs) the 5-second clock save, the mail gates about once a
    // second and the NightOwl reminders.
    void update(float dt);
    // Game time (the clock, script timers, gates, reminders, webcam scene
    // time) runs while a day is open, that is a save, and neither the pause
    // screen nor the shutdown screen is up: a day shut down stands still,
    // and goes on from the clock of its Shut Down.
    bool gameTimeRuns() const { return saveOpen() && !paused && !sessionEnded; }

    AppManager& appManager() { return *apps_; }
    Desktop& desktop() { return *desktop_; }
    SystemTray* tray() { return systemTray; }
    float elapsedSeconds() const override;

    // The Windows key: toggles the start menu and tells the taskbar it was used.
    void toggleStartMenu();
    void flashStart();
    void stopFlashStart();
    void hideBalloon();
    // Takes the balloon down when it shows this text, and drops the text
    // when it is still waiting to be shown; any other balloon stays.
    void hideBalloon(const std::string& message);
    // Desktop colour and wallpaper from the registry (Desktop/BgColor,
    // Desktop/Wallpaper), falling back to the default wallpaper.
    void applyWallpaper();

    // ---- saves ----
    static constexpr const char* DefaultWallpaper = "assets/wallpapers/qbert.png";
    // getSavesDir() + "/save_" + slot + ".db"
    static std::string savePath(int slot);
    // The slot's file exists and is not empty.
    static bool saveExists(int slot);
    // Starts a new game in the slot: the old save and its companions are
    // deleted, a fresh one created, the stores emptied and attached, the
    // clock and the reminders reset. False (no save open, one diagnostic
    // line) when the old files cannot be deleted or the new one not created,
    // and when another running copy holds the save (then nothing is deleted).
    bool initNewGame(int slot);
    // Opens the slot's save and restores the stores, the clock, the
    // reminders and the winding-down flag. False (no save open, the save's
    // one "[save] Failed to open ..." line) on failure, and for a save that
    // holds no whole game (saveUnfinished: one line; a new game is to be
    // made in its place).
    bool loadSave(int slot);
    // Ends the making of a new game once its seed and its first day's start
    // have run: its first save is taken, and only when that and every write
    // before it went in is the save marked whole (the mark last) and true
    // returned. Otherwise the new save is removed (no save is open) and
    // false comes back.
    bool keepNewGame();
    // Writes the file tree and the clock state (see saveClock) in one
    // commit, after everything held out of the save, and copies the log
    // into the save file; "[save] Game saved" and true only when
    // all of that was written and no write refused earlier in this game is
    // still out of the save ("[save] Not saved: ..." names what is).
    // Nothing (false) without an open save or with a read-only one.
    bool saveGame();
    // The day is left for the title screen: the save is closed without a
    // write and the stores let go of it, until a new game or a load opens one.
    void closeSave();

    // ---- the day ----
    // game_state "session"; 1 without a save or when unreadable.
    int session() const;
    // Delivers the waiting mail whose day window and gate hold.
    void checkMailGates();
    // Notes in the save that the next day follows this one, with its boot
    // date and time: "session" and "current_day" stay as they are until
    // the machine goes down (enterNextSession), so that nothing of the next
    // day is released while this one is still on the screen.
    void advanceSession(const std::string& nextDate, int bootHour, int bootMinute);
    // The machine goes down: the day is marked shut down (dayShutDown), and
    // a next day noted by advanceSession becomes the save's day, "session"
    // and "current_day" raised once in one statement with the mark.
    void enterNextSession();
    // The day's scripts have run: the night's start is noted when the night
    // starts (or starts again) rather than goes on (dayResumed), and the
    // clock state goes in at once. Returns the night's start ("YYYY-MM-DD
    // HH:MM"); empty when not known (a save from before it was kept).
    std::string dayStarted();
    // Opens the "Shut Down" question.
    void requestShutdown();
    // The day has ended: every open "Shut Down" question closes, and an
    // answer from one of them that still comes asks nothing.
    void closeShutdownQuestions();
    // Minimises every window the taskbar lists that can be minimised, so
    // that the desktop (and a balloon over the tray) is in full view.
    void showDesktop();

    ResourceManager* resources;
    GameClock* clock;
    // database, registry, vfs, mailStore and the clipboard: see AppHost.
    NightOwl nightOwl;
    bool windingDown = false;                 // set by the scripts; no gated mail meanwhile
    bool sessionEnded = false;                // set while the shutdown screen is up
    // The machine was shut down in the current day: set by the start-up
    // code's shutdown, cleared at the next day start; stored by saveGame
    // (game_state "day_shut_down") with the rest of the day's state, so that
    // a save that goes in holds it.
    bool dayShutDown = false;
    bool paused = false;                      // set by the main loop while the pause screen is up
    // The day goes on where the player left it (a Continue after a quit or
    // a closed window), rather than starting: set by the start-up code
    // before the day's scripts run.
    bool dayResumed = false;
    // The last initNewGame or loadSave was refused because another running
    // copy of the game holds the save (nothing of it was touched).
    bool saveInUse = false;
    // The last loadSave found a new game cut short before its save was
    // whole (the program ended while it was made): nothing in it was played.
    bool saveUnfinished = false;
    StoryHooks* scriptEngine = nullptr;
    std::function<void(ShutdownChoice)> shutdownHandler;
    std::uint32_t lastGateTick = 0;
    float clockSaveTimer = 0.f;

private:
    bool saveOpen() const;
    // Points the registry, the file tree and the mailbox at the current save.
    void attachStores();
    // A "Shut Down" question's button: closes its window, then reports the
    // choice unless the question belongs to a day that has ended.
    void answerShutdownQuestion(std::int32_t windowId, std::uint64_t day, ShutdownChoice choice,
                                const std::function<void(ShutdownChoice)>& handler);
    // Closes the visible windows with these ids.
    void closeWindows(const std::vector<std::int32_t>& ids);

    // Tells the player of a save that failed (one message at a time): false
    // when another one is still up.
    bool tellSaveProblem(const std::string& text);
    // Removes a new save that could not be made whole and closes it.
    void discardNewSave();
    // Refused writes of the open save are told to the player: each kind of
    // failure (its reason) once, until a save goes in whole again.
    void watchSaveWrites();
    // saveGame, and for a new game's first save the mark that it is whole,
    // written only when everything before it went in.
    bool writeSave(bool markNewGameWhole);
    // The clock with its date and rate, the reminders shown, and the
    // winding-down and shut-down marks and the night's start: everything a
    // load needs to go on with the same night, in one statement. Written
    // every 5 seconds of play and by every save, in one commit after
    // everything held out of the save, or held with it.
    void saveClock();
    std::string nightStart_;                  // see dayStarted

    std::int32_t saveMessageId_ = 0;
    std::string balloonText_;                 // the text of the balloon shown last
    std::vector<std::string> failuresTold_;  // reasons a message has named

    std::unique_ptr<AppManager> apps_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<KorvelStatusBar> statusBar_;
    std::unique_ptr<StartMenu> startMenu_;
    std::unique_ptr<Taskbar> taskbar_;
    std::vector<std::int32_t> questionIds_;   // windows of the open "Shut Down" questions
    std::uint64_t questionDay_ = 0;           // raised whenever the questions are closed

public:
    Launcher* launcher = nullptr;   // the start menu
    Panel* panel = nullptr;         // the taskbar
    SystemTray* systemTray = nullptr;

private:
    LifetimeAnchor<Shell> anchor_{this};
};
