#include "game/GameFlow.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <SDL.h>

#include "apps/CalculatorApp.h"
#include "apps/MailApp.h"
#include "apps/NotepadApp.h"
#include "apps/TerminalApp.h"
#include "game/LaunchOptions.h"
#include "core/ResourceManager.h"
#include "gui/AppManager.h"
#include "gui/MessageBox.h"
#include "gui/Window.h"
#include "gui/WindowLayer.h"
#include "gui/WindowManager.h"
#include "script/ScriptEngine.h"
#include "shell/BootScreen.h"
#include "shell/ScriptErrorScreen.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "state/SaveDatabase.h"
#include "apps/BrowserApp.h"

GameFlow::GameFlow(Shell& shell, ScriptEngine& scripts, ContentScheduler& scheduler, ResourceManager& resources,
                   const LaunchOptions& options)
    : shell_(shell), apps_(shell.appManager()), scripts_(scripts), scheduler_(scheduler), resources_(resources),
      options_(options)
{
}

void GameFlow::install()
{
    shell_.shutdownHandler =
        weakCallback(anchor_.weak(), [](GameFlow& f, Shell::ShutdownChoice c) { f.onShutdownChoice(c); });
}

int GameFlow::parseCurrentDay(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX) return 1;
    return static_cast<int>(value);
}

void GameFlow::runScript(const std::string& path, const std::string& name, std::string& errors)
{
    if (scripts_.runFile(path)) return;
    errors += "--- " + name + " ---\n";
    // A file that could not be opened leaves the last run's error text.
    errors += (scripts_.fileOpened ? scripts_.errorText : "[file error] cannot open '" + path + "'\n") + "\n";
}

std::string GameFlow::runDayScripts(bool continuing)
{
    SaveDatabase* db = shell_.database.get();
    const bool shutDown = db && shell_.dayShutDown;
    // Cleared in the save with the day's clock, once its scripts have run.
    shell_.dayShutDown = false;
    shell_.dayResumed = continuing && db && !shutDown;
    const std::string fired = db ? db->getGameState("nightowl_fired", "") : "";
    // A night shut down before its work was done starts from where it first
    // started: what the story did in the abandoned try (mail, marks, event
    // log, posts) is taken back and comes again at its own time. What the
    // player made (files, desktop settings) stays. A night whose work was
    // done (the story says so) is not replayed.
    const int night = db ? parseCurrentDay(db->getGameState("current_day", "1")) : 1;
    // Only from a start put back in the save: a new try on what the save
    // holds of the first would mix the two. When the save refuses, the
    // night goes on where it was, and the player is told.
    bool goesOn = false;
    if (shutDown && !shell_.windingDown && !db->nightDone() && db->nightStartDay() == night) {
        if (db->restoreNightStart()) {
            shell_.mailStore.loadFromDatabase();
            std::fprintf(stderr, "[save] Night %d starts again from its start\n", night);
        } else {
            goesOn = true;
            shell_.dayResumed = true;
            std::fprintf(stderr, "[save] Night %d could not start again from its start; it goes on where it was\n",
                         night);
        }
    }
    shell_.nightOwl.reset();
    shell_.windingDown = false;
    // The night's start goes into the save whole or not at all: the
    // scripts' writes, the night's copy and its clock and marks, in one
    // commit. A kill before it leaves the save as it was, and the next
    // start runs it again.
    if (db) db->beginTogether();
    std::string errors;
    runScript("assets/scripts/common.wren", "common.wren", errors);
    const std::string path = "assets/scripts/days/day" + std::to_string(night) + ".wren";
    runScript(path, path, errors);
    // The night as it first starts is kept, for a start after an early shut down.
    if (db && !shell_.dayResumed && db->nightStartDay() != night) db->keepNightStart(night);
    // The scripts have set the reminders again; those shown before the
    // player left stay shown.
    if (shell_.dayResumed) shell_.nightOwl.loadFired(fired);
    // The day's clock, date and marks go in together now: a night killed
    // from here on goes on from this clock, one killed before starts again.
    const std::string nightStart = shell_.dayStarted();
    // A day that starts again sets the clock back: what it had delivered
    // later is dated now. Never before the night's start: a night continued
    // past midnight before its date turned moves nothing.
    const GameClock& clock = *shell_.clock;
    const std::string now = clock.date + " " + clock.timeText();
    if (!clock.date.empty() && !nightStart.empty() && now >= nightStart) shell_.mailStore.dateNoLaterThan(now);
    if (db) db->endTogether();
    if (goesOn)
        tellOverScreens("Save", "The night could not be started again: the save refused it. It goes on where it was.");
    return errors;
}

void GameFlow::attachScheduler()
{
    scheduler_.setDatabase(shell_.database.get());
}

bool GameFlow::newGame(std::string& errors, int skipToDay)
{
    if (!shell_.initNewGame(0)) return false;
    attachScheduler();
    if (options_.demo) shell_.registry.set("Game", "Demo", "true");
    runScript("assets/scripts/seed.wren", "seed.wren", errors);
    scheduler_.loadSiteIds();
    if (skipToDay > 1 && shell_.database) {
        const std::string day = std::to_string(skipToDay);
        shell_.database->setGameState("current_day", day);
        shell_.database->setGameState("session", day);
        const std::string path = "assets/scripts/days/skip_to_day" + day + ".wren";
        runScript(path, path, errors);
    }
    // The first day starts on a seed written whole. The new game is a game
    // only once that day's start and its first save are in too; otherwise
    // it leaves no save behind.
    if (shell_.database && shell_.database->failedWrites() == 0) errors += runDayScripts();
    if (!shell_.keepNewGame()) {
        apps_.closeAll();
        shell_.hideBalloon();
        attachScheduler();
        return false;
    }
    return true;
}

void GameFlow::stopDay()
{
    apps_.closeAll();
    shell_.hideBalloon();
    shell_.closeShutdownQuestions();
    shell_.sessionEnded = false;
    scripts_.destroyVM();
    scheduler_.setDatabase(nullptr);
    shell_.closeSave();
}

void GameFlow::tellOverScreens(const char* caption, const char* text)
{
    WindowManager* wm = apps_.windowManager;
    if (!wm || !wm->font) return;
    showErrorOverScreens(*wm, *wm->font, caption, text);
}

namespace {

// Continue or New Game on a save that another running copy holds.
constexpr const char* SaveInUseText = "The save is in use by another running copy of the game. Nothing was changed.";

} // namespace

void GameFlow::tellSaveNotLoaded()
{
    tellOverScreens("Continue", shell_.saveInUse ? SaveInUseText : "The save could not be loaded. Nothing was changed.");
}

void GameFlow::tellNewGameNotSaved()
{
    tellOverScreens("New Game",
                    shell_.saveInUse ? SaveInUseText : "The new game could not be saved. Nothing was started.");
}

void GameFlow::developerStart()
{
    std::string errors;
    const bool saved = Shell::saveExists(0) && !options_.fresh;
    const bool loaded = saved && shell_.loadSave(0);
    // A new game cut short is made again.
    const bool resume = saved && !shell_.saveUnfinished;
    // A save that could not be opened or made has said why on standard
    // error; the player is told on the screen, as at the title.
    if (loaded) {
        attachScheduler();
        scheduler_.loadSiteIds();
        errors = runDayScripts(true);
    } else if (resume) {
        tellSaveNotLoaded();
    } else if (!newGame(errors, options_.day)) {
        tellNewGameNotSaved();
    }
    shell_.applyWallpaper();
    openStartApp();
    std::fprintf(stderr, "[dev] Skipped title/boot. save=%s day=%d app=%s url=%s\n", resume ? "continue" : "new",
                 options_.day, options_.app.c_str(), options_.url.c_str());
    if (!errors.empty()) showScriptErrors(errors);
}

void GameFlow::openStartApp()
{
    const std::string& app = options_.app;
    if (app.empty()) return;
    if (app == "calc")
        CalculatorApp::launch(apps_, resources_);
    else if (app == "edit")
        NotepadApp::launch(apps_, resources_, shell_.vfs, "");
    else if (app == "mail")
        MailApp::launch(apps_, resources_);
    else if (app == "terminal")
        TerminalApp::launch(apps_, resources_, &scripts_);
    else if (app == "browser")
        BrowserApp::launch(apps_, resources_, options_.url);
    else
        std::fprintf(stderr, "[dev] Unknown app: %s\n", app.c_str());
}

void GameFlow::showTitleScreen()
{
    stopDay();
    TitleScreen::launch(apps_, Shell::saveExists(0),
                        weakCallback(anchor_.weak(), [](GameFlow& f, TitleScreen::Choice c) { f.onTitleChoice(c); }));
}

void GameFlow::showScriptErrors(const std::string& text)
{
    stopDay();
    ScriptErrorScreen::launch(apps_, text, weakCallback(anchor_.weak(), [](GameFlow& f) { f.showTitleScreen(); }));
}

void GameFlow::onTitleChoice(TitleScreen::Choice choice)
{
    std::string errors;
    switch (choice) {
    case TitleScreen::NewGame:
        scripts_.resetVM();
        if (!newGame(errors, 0)) {
            // No day starts that could not be saved: back to the title.
            showTitleScreen();
            tellNewGameNotSaved();
            return;
        }
        shell_.applyWallpaper();
        break;
    case TitleScreen::Continue:
        scripts_.resetVM();
        if (!shell_.loadSave(0)) {
            // A new game cut short holds nothing to continue: it is made again.
            if (shell_.saveUnfinished) {
                onTitleChoice(TitleScreen::NewGame);
                return;
            }
            showTitleScreen();
            tellSaveNotLoaded();
            return;
        }
        attachScheduler();
        scheduler_.loadSiteIds();
        errors = runDayScripts(true);
        shell_.applyWallpaper();
        break;
    case TitleScreen::Quit: {
        keepRunning = false;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return;
    }
    default:
        return;
    }
    BootScreen::launch(apps_);
    if (!errors.empty()) showScriptErrors(errors);
}

void GameFlow::onShutdownChoice(Shell::ShutdownChoice choice)
{
    // A leftover question or a script call while the day has already ended.
    if (choice == Shell::Cancel || shell_.sessionEnded) return;
    // The story may keep the machine on a little, to say its last words.
    if (scripts_.holdShutdown()) return;
    // A day that has come to its end leads to the next one from here, and
    // whatever comes next (Power On, or Continue in a later run) starts the
    // day the save holds rather than going on with it. The mark goes in
    // with the next day, and with the save: a save that fails here and goes
    // in at the exit holds it.
    shell_.enterNextSession();
    // The box that tells of a failed save ends up under the shutdown
    // screen, which says it instead. A save that can only be read was never
    // to be written, and said so when it was opened.
    const SaveDatabase* db = shell_.database.get();
    const bool writable = db && db->isOpen() && !db->readOnly();
    const bool dayNotSaved = !shell_.saveGame() && writable;
    apps_.closeAll();
    shell_.closeShutdownQuestions();
    shell_.sessionEnded = true;
    std::fprintf(stderr, "[shutdown] windingDown=%d\n", shell_.windingDown ? 1 : 0);
    ShutdownScreen::launch(
        apps_, shell_.windingDown, dayNotSaved,
        weakCallback(anchor_.weak(), [](GameFlow& f, ShutdownScreen::Choice c) { f.onShutdownScreenChoice(c); }));
}

void GameFlow::onShutdownScreenChoice(ShutdownScreen::Choice choice)
{
    shell_.sessionEnded = false;
    if (choice != ShutdownScreen::PowerOn) {
        showTitleScreen();
        return;
    }
    apps_.closeAll();
    shell_.hideBalloon();
    scripts_.resetVM();
    attachScheduler();
    scheduler_.loadSiteIds();
    const std::string errors = runDayScripts();
    shell_.applyWallpaper();
    BootScreen::launch(apps_);
    if (!errors.empty()) showScriptErrors(errors);
}
