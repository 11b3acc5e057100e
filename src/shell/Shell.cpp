#include "shell/Shell.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "apps/CalculatorApp.h"
#include "apps/MailApp.h"
#include "apps/MediaPlayerApp.h"
#include "apps/NotepadApp.h"
#include "apps/TerminalApp.h"
#include "core/Font.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/UserPaths.h"
#include "gui/AppManager.h"
#include "gui/Application.h"
#include "gui/ButtonWidget.h"
#include "gui/MenuItem.h"
#include "gui/MessageBox.h"
#include "gui/StaticTextWidget.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowLayer.h"
#include "gui/WindowManager.h"
#include "shell/StoryHooks.h"
#include "shell/DecimalText.h"
#include "apps/BrowserApp.h"
#include "shell/Desktop.h"
#include "shell/KorvelStatusBar.h"
#include "shell/StartMenu.h"
#include "shell/SystemTray.h"
#include "shell/Taskbar.h"
#include "state/GameClock.h"
#include "state/GateContext.h"
#include "state/SaveFileCheck.h"

namespace {

constexpr float ClockSaveInterval = 5.0f;
constexpr std::uint32_t GateInterval = 999;  // a check runs once more than this has passed
constexpr std::int32_t ReminderBalloonMs = 10000;

// Held as "false" by a new game's save until every write of the new game
// went in, then "true". Saves from before it was written have none.
constexpr const char* NewGameWholeKey = SaveFileCheck::kNewGameWholeKey;

// The date and time at which the current night started ("YYYY-MM-DD
// HH:MM"), or started again; empty when not known.
constexpr const char* NightStartKey = "night_start";

// The save holds a new game cut short (the program ended while it was
// made): it has no day yet, or its new game was never marked whole. A save
// that cannot be read is not taken for one, nor is a played game that has
// lost its day (the save refuses to open it).
bool newGameCutShort(const SaveDatabase& db)
{
    std::string value;
    const SaveDatabase::Lookup day = db.findGameState("current_day", value);
    if (day != SaveDatabase::Lookup::Found) return day == SaveDatabase::Lookup::Missing;
    return db.findGameState(NewGameWholeKey, value) == SaveDatabase::Lookup::Found && value == "false";
}

// The start menu's entries.
std::vector<MenuItem> buildStartMenuItems(Shell& shell, AppManager& apps, ResourceManager& resources,
                                          VirtualFS& fs)
{
    std::vector<MenuItem> items;
    items.emplace_back("MAIL", [&apps, &resources] { MailApp::launch(apps, resources); });
    items.emplace_back("DAVAZED", [&apps, &resources] { BrowserApp::launch(apps, resources, ""); });
    // The engine is read when the entry is chosen: it is stored after the
    // list is built.
    items.emplace_back("TERMINAL", [&shell, &apps, &resources] {
        TerminalApp::launch(apps, resources, shell.scriptEngine);
    });
    items.emplace_back("EDIT", [&apps, &resources, &fs] { NotepadApp::launch(apps, resources, fs, ""); });
    items.emplace_back("CALC", [&apps, &resources] { CalculatorApp::launch(apps, resources); });
    items.emplace_back("VIRADO", [&apps, &resources] { MediaPlayerApp::launch(apps, resources, -1, -1); });
    MenuItem separator;
    separator.separator = true;
    items.push_back(std::move(separator));
    items.emplace_back("SHUT DOWN", [&shell] { shell.requestShutdown(); });
    return items;
}

// A stored counter (session, current_day); `fallback` when it holds none.
int readCounter(const SaveDatabase& db, const char* key, int fallback)
{
    int value = 0;
    return parseStoredInt(db.getGameState(key, "1"), value) ? value : fallback;
}

// The clock rate as stored: a decimal number at the start of the text,
// read the same whatever the process locale. Nothing readable, a value
// out of float range or one that is not finite gives 10.
float parseClockRate(const std::string& text)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p < end && *p == '+') ++p;
    float rate = 0.f;
    const auto [last, ec] = std::from_chars(p, end, rate, std::chars_format::general);
    if (ec != std::errc() || last == p || !std::isfinite(rate)) return 10.f;
    return rate;
}

// "%f" of the rate, independent of the process locale.
std::string formatClockRate(float rate)
{
    char buffer[64];
    const auto [last, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(rate),
                                          std::chars_format::fixed, 6);
    if (ec != std::errc()) return "10.000000";
    return std::string(buffer, last);
}

}  // namespace

Shell::Shell(WindowManager& windowManager, ResourceManager& resources_, GameClock& clock_)
    : resources(&resources_), clock(&clock_)
{
    apps_ = std::make_unique<AppManager>(&windowManager);
    desktop_ = std::make_unique<Desktop>(windowManager, resources_, *apps_, vfs);
    statusBar_ = std::make_unique<KorvelStatusBar>(windowManager, resources_);
    startMenu_ = std::make_unique<StartMenu>(windowManager, resources_,
                                             buildStartMenuItems(*this, *apps_, resources_, vfs));
    launcher = startMenu_.get();
    taskbar_ = std::make_unique<Taskbar>(windowManager, resources_, *startMenu_, registry);
    panel = taskbar_.get();
    systemTray = &taskbar_->tray;

    apps_->tray = systemTray;
    apps_->shell = this;
    statusBar_->shell = this;
    desktop_->activationHook = weakCallback(anchor_.weak(), [](Shell& s) {
        if (s.panel) s.panel->markStartOpened();
    });
    mailStore.onRead = weakCallback(anchor_.weak(), [](Shell& s, const std::string& id) {
        if (s.scriptEngine) s.scriptEngine->onMailRead(id);
    });
    nightOwl.registerTrayIcon(*systemTray, resources_);
    applyWallpaper();
}

Shell::~Shell()
{
    // The taskbar and its tray go first; applications released after it
    // must not reach back into the tray.
    for (const auto& app : apps_->apps) app->tray = nullptr;
    apps_->tray = nullptr;
}

float Shell::elapsedSeconds() const
{
    return static_cast<float>(clock->elapsedSeconds);
}

bool Shell::saveOpen() const
{
    return database && database->isOpen();
}

void Shell::update(float dt)
{
    if (panel) panel->update(dt);
    if (statusBar_) statusBar_->update(dt);
    if (!gameTimeRuns()) return;

    clockSaveTimer += dt;
    if (clockSaveTimer >= ClockSaveInterval) {
        saveClock();
        clockSaveTimer = 0.f;
        // Gone in with nothing left out: a later failure is a new one.
        if (database->allSaved()) failuresTold_.clear();
    }

    const std::uint32_t now = TickSource::now();
    if (!windingDown && static_cast<std::uint32_t>(now - lastGateTick) > GateInterval) {
        lastGateTick = now;
        checkMailGates();
    }

    const bool fired = nightOwl.check(clock->hour, clock->minute);
    if (nightOwl.pendingMessage.empty() || !panel) return;
    std::fprintf(stderr, "[nightowl] Balloon: %s\n", nightOwl.pendingMessage.c_str());
    panel->showBalloon("NightOwl", nightOwl.pendingMessage, fired ? ReminderBalloonMs : 0);
    balloonText_ = std::move(nightOwl.pendingMessage);
    nightOwl.pendingMessage.clear();
}

void Shell::toggleStartMenu()
{
    if (launcher) launcher->toggle();
    if (panel) panel->markStartOpened();
}

void Shell::flashStart()
{
    if (panel) panel->flashStart();
}

void Shell::stopFlashStart()
{
    if (panel) panel->stopFlashStart();
}

void Shell::hideBalloon()
{
    balloonText_.clear();
    if (panel) panel->hideBalloon();
}

void Shell::hideBalloon(const std::string& message)
{
    if (nightOwl.pendingMessage == message) nightOwl.pendingMessage.clear();
    if (!message.empty() && balloonText_ == message) hideBalloon();
}

void Shell::applyWallpaper()
{
    const int colour = registry.getInt("Desktop", "BgColor", -1);
    if (colour >= 0) desktop_->setBackgroundColor(static_cast<Pixel>(colour));
    const std::string path = registry.get("Desktop", "Wallpaper", DefaultWallpaper);
    if (path.empty()) return;
    if (!desktop_->loadWallpaper(path) && path != DefaultWallpaper) desktop_->loadWallpaper(DefaultWallpaper);
}

// ---- saves ----

std::string Shell::savePath(int slot)
{
    return getSavesDir() + "/save_" + std::to_string(slot) + ".db";
}

bool Shell::saveExists(int slot)
{
    return SaveDatabase::fileExists(savePath(slot));
}

void Shell::attachStores()
{
    SaveDatabase* db = database.get();
    registry.database = db;
    registry.timeStampSource = weakCallback(anchor_.weak(), [](Shell& s) {
        return std::to_string(static_cast<long long>(std::trunc(s.clock->elapsedSeconds)));
    });
    vfs.setDatabase(db);
    mailStore.setDatabase(db);
}

bool Shell::initNewGame(int slot)
{
    const std::string path = savePath(slot);
    // The old game's connection is closed and its stores emptied before its
    // files are deleted, so nothing of it reaches the new save.
    database.reset();
    attachStores();
    auto fresh = std::make_unique<SaveDatabase>();
    const bool opened = fresh->openNew(path);
    saveInUse = fresh->heldByAnotherCopy();
    if (!opened) {
        std::fprintf(stderr, "[save] Failed to create new save at %s\n", path.c_str());
        return false;
    }
    database = std::move(fresh);
    attachStores();
    if (!database->setGameStates({{"session", "1"}, {"current_day", "1"}, {NewGameWholeKey, "false"}})) {
        discardNewSave();
        std::fprintf(stderr, "[save] Failed to create new save at %s\n", path.c_str());
        return false;
    }
    clock->setTime(0, 0);
    clock->setRate(0.f);
    clock->setDate("");
    clock->elapsedSeconds = 0.0;
    nightOwl.reset();
    windingDown = false;
    dayShutDown = false;
    nightStart_.clear();
    std::fprintf(stderr, "[save] New game created: %s\n", path.c_str());
    return true;
}

bool Shell::loadSave(int slot)
{
    const std::string path = savePath(slot);
    database.reset();
    attachStores();
    auto opened = std::make_unique<SaveDatabase>();
    // The save has said why, in one line.
    const bool ok = opened->open(path);
    saveInUse = opened->heldByAnotherCopy();
    saveUnfinished = false;
    if (!ok) return false;
    if (newGameCutShort(*opened)) {
        saveUnfinished = true;
        std::fprintf(stderr, "[save] The save holds a new game that was cut short before it was whole; "
                             "a new game is made in its place: %s\n", path.c_str());
        return false;
    }
    database = std::move(opened);
    attachStores();
    watchSaveWrites();
    if (database->readOnly())
        tellSaveProblem("The save is read-only. Nothing of this game will be saved.");
    vfs.load();
    mailStore.loadFromDatabase();
    clock->load(*database);
    clockSaveTimer = 0.f;
    clock->setRate(parseClockRate(database->getGameState("clock_rate", "0")));
    clock->setDate(database->getGameState("clock_date", "1999-11-08"));
    nightOwl.loadFired(database->getGameState("nightowl_fired", ""));
    nightOwl.enabled = database->getGameState("nightowl_enabled", "true") != "false";
    windingDown = database->getGameState("winding_down", "false") == "true";
    dayShutDown = database->getGameState("day_shut_down", "false") == "true";
    nightStart_ = database->getGameState(NightStartKey, "");
    std::fprintf(stderr, "[save] Loaded save: %s (elapsed: %.0fs)\n", path.c_str(), clock->elapsedSeconds);
    return true;
}

bool Shell::keepNewGame()
{
    // Everything a loaded game needs goes in first: every write of the new
    // game and its first save, the clock with its date among it. The mark
    // goes in last.
    if (database && database->failedWrites() == 0 && writeSave(true)) {
        watchSaveWrites();
        return true;
    }
    if (database) {
        std::fprintf(stderr, "[save] The new game could not be saved; its save was removed: %s\n",
                     database->path().c_str());
    }
    discardNewSave();
    return false;
}

void Shell::discardNewSave()
{
    if (database) database->discard();
    database.reset();
    attachStores();
}

bool Shell::saveGame()
{
    return writeSave(false);
}

bool Shell::writeSave(bool markNewGameWhole)
{
    if (!saveOpen() || database->readOnly()) return false;
    const int failedBefore = database->failedWrites();
    // One commit, after everything held out of the save: the file tree and
    // the clock.
    database->beginTogether();
    vfs.save();
    saveClock();
    bool wentIn = database->endTogether() && database->failedWrites() == failedBefore;
    if (wentIn && markNewGameWhole) wentIn = database->setGameState(NewGameWholeKey, "true");
    wentIn = database->checkpoint() && wentIn;
    flushPersistentStorage();
    // A refused write has said so already, with its reason; what refused
    // writes of this game, this save's or earlier ones, still keep out of
    // the save is said here, each time.
    const std::string missing = database->unsaved();
    if (!missing.empty()) std::fprintf(stderr, "[save] Not saved: %s\n", missing.c_str());
    const bool saved = wentIn && missing.empty();
    if (saved) {
        std::fprintf(stderr, "[save] Game saved\n");
        failuresTold_.clear();
    }
    return saved;
}

void Shell::saveClock()
{
    // One statement: a save never holds the clock of one night with the
    // date, the reminders or the marks of another. It goes in after
    // everything held out of the save before it, or is held with it.
    std::vector<std::pair<std::string, std::string>> state = clock->savedState();
    state.insert(state.end(), {{"clock_rate", formatClockRate(clock->rate)},
                               {"clock_date", clock->date},
                               {"nightowl_fired", nightOwl.firedList()},
                               {"nightowl_enabled", nightOwl.enabled ? "true" : "false"},
                               {"winding_down", windingDown ? "true" : "false"},
                               {"day_shut_down", dayShutDown ? "true" : "false"},
                               {NightStartKey, nightStart_}});
    database->beginTogether();
    database->setGameStates(state);
    database->endTogether();
}

std::string Shell::dayStarted()
{
    if (!dayResumed) nightStart_ = clock->date.empty() ? "" : clock->date + " " + clock->timeText();
    if (saveOpen()) {
        saveClock();
        clockSaveTimer = 0.f;
    }
    return nightStart_;
}

void Shell::watchSaveWrites()
{
    failuresTold_.clear();
    if (!database) return;
    database->onWriteFailed = weakCallback(anchor_.weak(), [](Shell& s, const std::string& reason) {
        // Every attempt has its line in the log; a box brought back at each
        // one of a failure that lasts would keep the player from the desktop.
        // A failure of another kind is news.
        std::vector<std::string>& told = s.failuresTold_;
        if (std::find(told.begin(), told.end(), reason) != told.end()) return;
        const std::string missing = s.database ? s.database->unsaved() : std::string();
        if (s.tellSaveProblem(missing.empty() ? "The game could not be saved: " + reason + "."
                                              : "The game could not be saved. Not saved: " + missing + "."))
            told.push_back(reason);
    });
}

bool Shell::tellSaveProblem(const std::string& text)
{
    WindowManager* wm = apps_->windowManager;
    if (!wm || !wm->font) return false;
    // One box at a time.
    for (const auto& window : wm->windows)
        if (saveMessageId_ != 0 && window->id == saveMessageId_) return false;
    Window* box = showErrorOverScreens(*wm, *wm->font, "Save", text);
    saveMessageId_ = box ? box->id : 0;
    return box != nullptr;
}

void Shell::closeSave()
{
    if (!database) return;
    database.reset();
    attachStores();
    clockSaveTimer = 0.f;
    std::fprintf(stderr, "[save] Save closed\n");
}

// ---- the day ----

int Shell::session() const
{
    if (!database) return 1;
    return readCounter(*database, "session", 1);
}

void Shell::checkMailGates()
{
    if (!database) return;
    const int day = readCounter(*database, "current_day", 1);
    GateContext context;
    context.registry = &registry;
    context.session = readCounter(*database, "session", 1);
    context.elapsedSeconds = static_cast<float>(clock->elapsedSeconds);
    context.hour = clock->hour;
    context.minute = clock->minute;
    context.database = database.get();

    bool delivered = false;
    for (const SaveDatabase::MailRow& row : database->getPendingMail(day)) {
        if (!row.gate.empty() && !evaluateGate(row.gate, context)) continue;
        mailStore.deliver(row.id);
        std::fprintf(stderr, "[mail] Gate passed [%s], delivered: %s (%s)\n", row.gate.c_str(),
                     row.id.c_str(), row.subject.c_str());
        delivered = true;
    }
    if (delivered) mailStore.notifyNewMail();
}

void Shell::advanceSession(const std::string& nextDate, int bootHour, int bootMinute)
{
    if (!saveOpen()) return;
    database->setGameStates({{"next_session", "pending"},
                             {"next_boot_date", nextDate},
                             {"next_boot_hour", std::to_string(bootHour)},
                             {"next_boot_minute", std::to_string(bootMinute)}});
    std::fprintf(stderr, "[session] Next session noted: date %s, clock %02d:%02d\n", nextDate.c_str(), bootHour,
                 bootMinute);
}

void Shell::enterNextSession()
{
    dayShutDown = true;
    if (!saveOpen() || database->getGameState("next_session", "") != "pending") return;
    // Counters at the top of the range wrap as unreadable ones do.
    auto next = [this](const char* key) {
        int value = 0;
        if (!parseStoredInt(database->getGameState(key, "1"), value) ||
            value == std::numeric_limits<int>::max())
            return 2;
        return value + 1;
    };
    const int session = next("session");
    // One statement, so one commit: a day is never raised without its
    // note cleared, which would raise it again at the next shutdown, nor
    // without the mark that the day before was shut down, without which
    // the next day would be taken for that day left running.
    database->setGameStates({{"session", std::to_string(session)},
                             {"current_day", std::to_string(next("current_day"))},
                             {"winding_down", "false"},
                             {"next_session", ""},
                             {"day_shut_down", "true"}});
    int hour = 0, minute = 0;
    parseStoredInt(database->getGameState("next_boot_hour", "0"), hour);
    parseStoredInt(database->getGameState("next_boot_minute", "0"), minute);
    std::fprintf(stderr, "[session] Advanced to session %d, date %s, clock %02d:%02d\n", session,
                 database->getGameState("next_boot_date", "").c_str(), hour, minute);
}

void Shell::requestShutdown()
{
    WindowManager* wm = apps_->windowManager;
    Font* font = resources->regularFont;
    if (!wm || !font) return;
    static const char* const Question = "Are you sure you want to shut down?";
    const int w = std::max(font->measureText(Question), 168);
    auto text = std::make_unique<StaticTextWidget>(font, Question, 0u);
    text->bounds = Rect{20, 20, w, 0};
    const int h = text->wrappedHeight();
    text->bounds = Rect{20, 20, w, h};

    WindowStyle style;
    style.title = "Shut Down";
    style.minimizeButton = false;
    style.resizable = false;
    style.closeButton = true;
    Rect outer{0, 0, w + 40, h + 79};
    if (wm->theme) outer = wm->theme->frameRectForClient(w + 40, h + 79, style, 0, 0);
    Window* dialog = wm->createWindow(nullptr, (800 - outer.w) / 2, (600 - outer.h) / 2, outer.w, outer.h);
    dialog->style = style;
    dialog->addWidget(std::move(text));

    const std::function<void(ShutdownChoice)> handler = shutdownHandler;
    const std::int32_t id = dialog->id;
    const std::uint64_t day = questionDay_;
    questionIds_.push_back(id);
    const struct {
        const char* label;
        int x;
        ShutdownChoice choice;
    } buttons[] = {{"Shut Down", (w - 128) / 2, ShutDown}, {"Cancel", (w - 128) / 2 + 88, Cancel}};
    for (const auto& b : buttons) {
        auto button = std::make_unique<ButtonWidget>(font, b.label);
        button->bounds = Rect{b.x, h + 36, 80, 23};
        const ShutdownChoice choice = b.choice;
        button->onClick = weakCallback(anchor_.weak(), [id, day, handler, choice](Shell& s) {
            s.answerShutdownQuestion(id, day, choice, handler);
        });
        dialog->addWidget(std::move(button));
    }
}

void Shell::answerShutdownQuestion(std::int32_t windowId, std::uint64_t day, ShutdownChoice choice,
                                   const std::function<void(ShutdownChoice)>& handler)
{
    closeWindows({windowId});
    questionIds_.erase(std::remove(questionIds_.begin(), questionIds_.end(), windowId), questionIds_.end());
    // A question left over from a day that has ended, or from before the
    // machine went down, asks nothing more.
    if (day != questionDay_ || (choice == ShutDown && sessionEnded)) return;
    if (handler) handler(choice);
}

void Shell::showDesktop()
{
    WindowManager* wm = apps_->windowManager;
    if (!wm) return;
    std::vector<Window*> shown;
    for (const auto& w : wm->windows)
        if (w->visible && !w->minimized && w->style.showInTaskbar && w->style.minimizeButton) shown.push_back(w.get());
    for (Window* w : shown) wm->minimizeWindow(w);
}

void Shell::closeShutdownQuestions()
{
    closeWindows(questionIds_);
    questionIds_.clear();
    ++questionDay_;
}

void Shell::closeWindows(const std::vector<std::int32_t>& ids)
{
    WindowManager* wm = apps_->windowManager;
    std::vector<Window*> closing;
    // Minimised ones too; not those already closed.
    for (const auto& window : wm->windows)
        if (std::find(ids.begin(), ids.end(), window->id) != ids.end() &&
            std::find(wm->closeQueue.begin(), wm->closeQueue.end(), window.get()) == wm->closeQueue.end())
            closing.push_back(window.get());
    for (Window* window : closing) wm->closeWindow(window);
}
