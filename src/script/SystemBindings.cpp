// Foreign methods of the classes Registry, FS, Game, Webcam, NightOwl and
// Steam of module "game".

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/CalculatorApp.h"
#include "apps/ImageViewerApp.h"
#include "apps/MailApp.h"
#include "apps/MediaPlayerApp.h"
#include "apps/NotepadApp.h"
#include "apps/TerminalApp.h"
#include "gui/AppManager.h"
#include "core/SteamHooks.h"
#include "script/ForeignCall.h"
#include "script/ScriptBinder.h"
#include "script/ScriptEngine.h"
#include "script/ScriptFiles.h"
#include "shell/Shell.h"
#include "state/GameClock.h"
#include "state/SaveDatabase.h"
#include "state/VirtualFS.h"
#include "apps/BrowserApp.h"
#include "webcam/SceneRenderer.h"

namespace {

GameClock& clockOf(ForeignCall& c)
{
    return *c.shell().clock;
}

// ---- Registry --------------------------------------------------------------

void registryGet2(WrenVM* vm)
{
    ForeignCall c(vm, "Registry.get");
    std::string section = c.string(1), key = c.string(2);
    if (c.ok()) c.returnString(c.shell().registry.get(section, key, ""));
}

void registryGet3(WrenVM* vm)
{
    ForeignCall c(vm, "Registry.get");
    std::string section = c.string(1), key = c.string(2), def = c.string(3);
    if (c.ok()) c.returnString(c.shell().registry.get(section, key, def));
}

void registryGetInt2(WrenVM* vm)
{
    ForeignCall c(vm, "Registry.getInt");
    std::string section = c.string(1), key = c.string(2);
    if (c.ok()) c.returnNumber(c.shell().registry.getInt(section, key, 0));
}

void registryGetInt3(WrenVM* vm)
{
    ForeignCall c(vm, "Registry.getInt");
    std::string section = c.string(1), key = c.string(2);
    int def = c.integer(3);
    if (c.ok()) c.returnNumber(c.shell().registry.getInt(section, key, def));
}

void registrySet(WrenVM* vm)
{
    ForeignCall c(vm, "Registry.set");
    std::string section = c.string(1), key = c.string(2), value = c.string(3);
    if (c.ok()) c.shell().registry.set(section, key, value);
}

void registrySetInt(WrenVM* vm)
{
    ForeignCall c(vm, "Registry.setInt");
    std::string section = c.string(1), key = c.string(2);
    int value = c.integer(3);
    if (c.ok()) c.shell().registry.setInt(section, key, value);
}

void registrySave(WrenVM*)
{
    // Every set is already in the save.
}

void registryOnChange(WrenVM* vm)
{
    ForeignCall c(vm, "Registry.onChange");
    std::string section = c.string(1), key = c.string(2);
    WrenHandle* fn = c.function(3);
    if (c.ok()) c.engine().watchRegistry(section, key, fn);
}

// ---- FS --------------------------------------------------------------------

VirtualFS& fsOf(ForeignCall& c)
{
    return c.shell().vfs;
}

void fsReadFile(WrenVM* vm)
{
    ForeignCall c(vm, "FS.readFile");
    std::string path = c.string(1);
    if (c.ok()) c.returnString(fsOf(c).readFile(path));
}

void fsWriteFile(WrenVM* vm)
{
    ForeignCall c(vm, "FS.writeFile");
    std::string path = c.string(1), content = c.string(2);
    if (c.ok()) c.returnBool(fsOf(c).writeFile(path, content));
}

void fsCreate(ForeignCall& c, int type)
{
    std::string path = c.string(1);
    if (!c.ok()) return;
    fsOf(c).create(path, type);
    c.returnBool(fsOf(c).resolve(path) != nullptr);
}

void fsCreateFile(WrenVM* vm)
{
    ForeignCall c(vm, "FS.createFile");
    fsCreate(c, VirtualFS::File);
}

void fsCreateFolder(WrenVM* vm)
{
    ForeignCall c(vm, "FS.createFolder");
    fsCreate(c, VirtualFS::Folder);
}

void fsRemove(WrenVM* vm)
{
    ForeignCall c(vm, "FS.remove");
    std::string path = c.string(1);
    if (c.ok()) c.returnBool(fsOf(c).remove(path));
}

void fsRename(WrenVM* vm)
{
    ForeignCall c(vm, "FS.rename");
    std::string path = c.string(1), name = c.string(2);
    if (c.ok()) c.returnBool(fsOf(c).rename(path, name));
}

void fsMove(WrenVM* vm)
{
    ForeignCall c(vm, "FS.move");
    std::string path = c.string(1), destination = c.string(2);
    if (c.ok()) c.returnString(fsOf(c).move(path, destination));
}

void fsExists(WrenVM* vm)
{
    ForeignCall c(vm, "FS.exists");
    std::string folder = c.string(1), name = c.string(2);
    if (c.ok()) c.returnBool(fsOf(c).exists(folder, name));
}

void fsList(WrenVM* vm)
{
    ForeignCall c(vm, "FS.list");
    std::string path = c.string(1);
    if (!c.ok()) return;
    std::vector<std::string> names;
    for (const VirtualFS::Node* node : fsOf(c).list(path)) names.push_back(node->name);
    c.returnStrings(names);
}

void fsSetDate(WrenVM* vm)
{
    ForeignCall c(vm, "FS.setDate");
    std::string path = c.string(1), date = c.string(2);
    if (c.ok()) fsOf(c).setDate(path, date);
}

void fsProtect(WrenVM* vm)
{
    ForeignCall c(vm, "FS.protect");
    std::string path = c.string(1);
    bool on = c.boolean(2);
    if (c.ok()) fsOf(c).protect(path, on);
}

// ---- Game ------------------------------------------------------------------

void gameAfter(WrenVM* vm)
{
    ForeignCall c(vm, "Game.after");
    float seconds = c.real(1);
    WrenHandle* fn = c.function(2);
    if (c.ok()) c.engine().addTimer(seconds, fn);
}

void gameAtElapsed(WrenVM* vm)
{
    ForeignCall c(vm, "Game.atElapsed");
    double at = c.real(1);
    WrenHandle* fn = c.function(2);
    if (!c.ok()) return;
    const double left = at - clockOf(c).elapsedSeconds;
    c.engine().addTimer(left < 0 ? 0.f : ForeignCall::toFloat(left), fn);
}

void gameAfterFlag(WrenVM* vm)
{
    ForeignCall c(vm, "Game.afterFlag");
    std::string flag = c.string(1);
    float delay = c.real(2);
    WrenHandle* fn = c.function(3);
    if (!c.ok()) return;
    Registry& registry = c.shell().registry;
    if (registry.get("PlayerActions", flag, "") != "true") {
        c.engine().watchFlag(flag, delay, fn);
        return;
    }
    double left = delay;
    const std::string stamp = registry.get("PlayerActions", flag + "_at", "");
    if (!stamp.empty()) {
        char* end = nullptr;
        double setAt = std::strtod(stamp.c_str(), &end);
        if (end == stamp.c_str() || !std::isfinite(setAt)) setAt = 0.0;
        left -= clockOf(c).elapsedSeconds - setAt;
    }
    c.engine().addTimer(left < 0 ? 0.f : ForeignCall::toFloat(left), fn);
}

void gameLog(WrenVM* vm)
{
    ForeignCall c(vm, "Game.log");
    std::string message = c.string(1);
    if (c.ok()) std::fprintf(stderr, "[script] %s\n", message.c_str());
}

void gameLoadAsset(WrenVM* vm)
{
    ForeignCall c(vm, "Game.loadAsset");
    std::string path = c.string(1);
    if (!c.ok()) return;
    std::string text;
    ScriptFiles::readInstalled(path, ScriptFiles::kMaxAssetBytes, text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    c.returnString(out);
}

void gameLaunch(WrenVM* vm)
{
    ForeignCall c(vm, "Game.launch");
    std::string name = c.string(1);
    if (!c.ok()) return;
    Shell& shell = c.shell();
    AppManager& apps = shell.appManager();
    ResourceManager& resources = *shell.resources;
    if (name == "mail") MailApp::launch(apps, resources);
    else if (name == "calculator") CalculatorApp::launch(apps, resources);
    else if (name == "notepad") NotepadApp::launch(apps, resources, shell.vfs, "");
    else if (name == "terminal") TerminalApp::launch(apps, resources, &c.engine());
    else if (name == "imageviewer") ImageViewerApp::launch(apps, resources, shell.vfs, "");
    else if (name == "mediaplayer") MediaPlayerApp::launch(apps, resources, -1, -1);
    else if (name == "browser") BrowserApp::launch(apps, resources, "");
    else std::fprintf(stderr, "[script] Game.launch: unknown app '%s'\n", name.c_str());
}

void gameDate(WrenVM* vm)
{
    ForeignCall c(vm, "Game.date");
    c.returnString(clockOf(c).date);
}

void gameDateOffset(WrenVM* vm)
{
    ForeignCall c(vm, "Game.dateOffset");
    int days = c.integer(1);
    if (c.ok()) c.returnString(clockOf(c).dateAfterDays(days));
}

void gameTime(WrenVM* vm)
{
    ForeignCall c(vm, "Game.time");
    c.returnString(clockOf(c).timeText());
}

void gameDayOfWeek(WrenVM* vm)
{
    ForeignCall c(vm, "Game.dayOfWeek");
    c.returnString(clockOf(c).weekdayName());
}

void gameDayOfWeekFor(WrenVM* vm)
{
    ForeignCall c(vm, "Game.dayOfWeekFor");
    std::string date = c.string(1);
    if (c.ok()) c.returnString(GameClock::weekdayOf(date));
}

void gameHour(WrenVM* vm)
{
    ForeignCall c(vm, "Game.hour");
    c.returnNumber(clockOf(c).hour);
}

void gameMinute(WrenVM* vm)
{
    ForeignCall c(vm, "Game.minute");
    c.returnNumber(clockOf(c).minute);
}

// The webcam timestamps show the clock, so a new time or date renders every
// feed again.
void gameSetClock(WrenVM* vm)
{
    ForeignCall c(vm, "Game.setClock");
    int hour = c.integer(1), minute = c.integer(2);
    if (!c.ok()) return;
    clockOf(c).setTime(hour, minute);
    if (SceneRenderer::instance) SceneRenderer::instance->invalidateAllScenes();
}

void gameSetDate(WrenVM* vm)
{
    ForeignCall c(vm, "Game.setDate");
    std::string date = c.string(1);
    if (!c.ok()) return;
    clockOf(c).setDate(date);
    if (SceneRenderer::instance) SceneRenderer::instance->invalidateAllScenes();
}

void gameSetClockRate(WrenVM* vm)
{
    ForeignCall c(vm, "Game.setClockRate");
    float rate = c.real(1);
    if (c.ok()) clockOf(c).setRate(rate);
}

void gameClockRate(WrenVM* vm)
{
    ForeignCall c(vm, "Game.clockRate");
    c.returnNumber(clockOf(c).rate);
}

void gameSession(WrenVM* vm)
{
    ForeignCall c(vm, "Game.session");
    c.returnNumber(c.shell().session());
}

void gameAdvanceSession(WrenVM* vm)
{
    ForeignCall c(vm, "Game.advanceSession");
    std::string date = c.string(1);
    int hour = c.integer(2), minute = c.integer(3);
    if (c.ok()) c.shell().advanceSession(date, hour, minute);
}

void gameShutdown(WrenVM* vm)
{
    ForeignCall c(vm, "Game.shutdown");
    c.engine().requestShutdown();
}

// The night's work is done: a shut down from now on does not start it again.
void gameNightDone(WrenVM* vm)
{
    ForeignCall c(vm, "Game.nightDone");
    if (SaveDatabase* db = c.shell().database.get()) db->markNightDone();
}

void gameOnShutdown(WrenVM* vm)
{
    ForeignCall c(vm, "Game.onShutdown");
    WrenHandle* fn = c.function(1);
    if (c.ok()) c.engine().watchShutdown(fn);
}

void gameFlashStart(WrenVM* vm)
{
    ForeignCall c(vm, "Game.flashStart");
    c.shell().flashStart();
}

void gameStopFlashStart(WrenVM* vm)
{
    ForeignCall c(vm, "Game.stopFlashStart");
    c.shell().stopFlashStart();
}

void gameResumed(WrenVM* vm)
{
    ForeignCall c(vm, "Game.resumed");
    c.returnBool(c.shell().dayResumed);
}

void gameShowDesktop(WrenVM* vm)
{
    ForeignCall c(vm, "Game.showDesktop");
    c.shell().showDesktop();
}

// ---- Webcam ----------------------------------------------------------------

// The renderer's answers are dropped: a missing scene, group or camera
// changes nothing and raises no error.

void webcamShowGroup(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.showGroup");
    std::string scene = c.string(1), group = c.string(2);
    if (c.ok()) SceneRenderer::showGroup(scene, group);
}

void webcamHideGroup(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.hideGroup");
    std::string scene = c.string(1), group = c.string(2);
    if (c.ok()) SceneRenderer::hideGroup(scene, group);
}

void webcamRotateGroup(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.rotateGroup");
    std::string scene = c.string(1), group = c.string(2);
    float x = c.real(3), y = c.real(4), z = c.real(5), angle = c.real(6);
    if (c.ok()) SceneRenderer::rotateGroup(scene, group, x, y, z, angle);
}

void webcamTranslateGroup(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.translateGroup");
    std::string scene = c.string(1), group = c.string(2);
    float dx = c.real(3), dy = c.real(4), dz = c.real(5);
    if (c.ok()) SceneRenderer::translateGroup(scene, group, dx, dy, dz);
}

void webcamResetGroup(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.resetGroup");
    std::string scene = c.string(1), group = c.string(2);
    if (c.ok()) SceneRenderer::resetGroup(scene, group);
}

void webcamSetCamera(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.setCamera");
    std::string scene = c.string(1), name = c.string(2);
    if (c.ok()) SceneRenderer::setCamera(scene, name);
}

void webcamSetSSAA(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.setSSAA");
    int factor = c.integer(1);
    if (c.ok()) SceneRenderer::setSSAA(factor);
}

void webcamGetSSAA(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.getSSAA");
    c.returnNumber(SceneRenderer::getSSAA());
}

void webcamSetProfile(WrenVM* vm)
{
    ForeignCall c(vm, "Webcam.setProfile");
    bool on = c.boolean(1);
    if (c.ok()) SceneRenderer::setProfile(on);
}

// ---- NightOwl --------------------------------------------------------------

void nightOwlEnable(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.enable");
    c.shell().nightOwl.enabled = true;
}

void nightOwlDisable(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.disable");
    c.shell().nightOwl.enabled = false;
}

void nightOwlEnabled(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.enabled");
    c.returnBool(c.shell().nightOwl.enabled);
}

void nightOwlSetTimes(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.setTimes");
    std::vector<std::string> times = c.strings(1);
    if (c.ok()) c.shell().nightOwl.setTimes(times);
}

void nightOwlSetMessage(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.setMessage");
    std::string time = c.string(1), message = c.string(2);
    if (c.ok()) c.shell().nightOwl.setMessage(time, message);
}

void nightOwlFire(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.fire");
    std::string message = c.string(1);
    if (c.ok()) c.shell().nightOwl.fire(message);
}

void nightOwlHide(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.hide");
    std::string message = c.string(1);
    if (c.ok()) c.shell().hideBalloon(message);
}

void nightOwlReset(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.reset");
    c.shell().nightOwl.reset();
}

void nightOwlWindDown(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.windDown");
    c.returnBool(c.shell().windingDown);
}

void nightOwlSetWindDown(WrenVM* vm)
{
    ForeignCall c(vm, "NightOwl.windDown=");
    bool on = c.boolean(1);
    if (c.ok()) c.shell().windingDown = on;
}

// ---- Steam -----------------------------------------------------------------

void steamSetPresenceMethod(WrenVM* vm)
{
    ForeignCall c(vm, "Steam.setPresence");
    std::string task = c.string(1);
    if (!c.ok()) return;
    long day = 1;
    if (SaveDatabase* db = c.openSave()) {
        const std::string text = db->getGameState("current_day", "1");
        char* end = nullptr;
        const long parsed = std::strtol(text.c_str(), &end, 10);
        if (end != text.c_str() && *end == '\0') day = parsed;
    }
    steamSetPresence("status", "Day " + std::to_string(day) + " - " + task);
}

void steamClearPresenceMethod(WrenVM* vm)
{
    ForeignCall c(vm, "Steam.clearPresence");
    steamClearPresence();
}

void steamTimelineEventMethod(WrenVM* vm)
{
    ForeignCall c(vm, "Steam.timelineEvent");
    std::string title = c.string(1), description = c.string(2);
    if (c.ok()) steamTimelineEvent(title, description, 0.f);
}

const ForeignMethodRow kRows[] = {
    {"Registry", "get(_,_)", registryGet2},
    {"Registry", "get(_,_,_)", registryGet3},
    {"Registry", "getInt(_,_)", registryGetInt2},
    {"Registry", "getInt(_,_,_)", registryGetInt3},
    {"Registry", "set(_,_,_)", registrySet},
    {"Registry", "setInt(_,_,_)", registrySetInt},
    {"Registry", "save()", registrySave},
    {"Registry", "onChange(_,_,_)", registryOnChange},
    {"FS", "readFile(_)", fsReadFile},
    {"FS", "writeFile(_,_)", fsWriteFile},
    {"FS", "createFile(_)", fsCreateFile},
    {"FS", "createFolder(_)", fsCreateFolder},
    {"FS", "remove(_)", fsRemove},
    {"FS", "rename(_,_)", fsRename},
    {"FS", "move(_,_)", fsMove},
    {"FS", "exists(_,_)", fsExists},
    {"FS", "list(_)", fsList},
    {"FS", "setDate(_,_)", fsSetDate},
    {"FS", "protect(_,_)", fsProtect},
    {"Game", "after(_,_)", gameAfter},
    {"Game", "atElapsed(_,_)", gameAtElapsed},
    {"Game", "afterFlag(_,_,_)", gameAfterFlag},
    {"Game", "log(_)", gameLog},
    {"Game", "loadAsset(_)", gameLoadAsset},
    {"Game", "launch(_)", gameLaunch},
    {"Game", "date()", gameDate},
    {"Game", "dateOffset(_)", gameDateOffset},
    {"Game", "time()", gameTime},
    {"Game", "dayOfWeek()", gameDayOfWeek},
    {"Game", "dayOfWeekFor(_)", gameDayOfWeekFor},
    {"Game", "hour()", gameHour},
    {"Game", "minute()", gameMinute},
    {"Game", "setClock(_,_)", gameSetClock},
    {"Game", "setDate(_)", gameSetDate},
    {"Game", "setClockRate(_)", gameSetClockRate},
    {"Game", "clockRate()", gameClockRate},
    {"Game", "session()", gameSession},
    {"Game", "advanceSession(_,_,_)", gameAdvanceSession},
    {"Game", "shutdown()", gameShutdown},
    {"Game", "nightDone()", gameNightDone},
    {"Game", "onShutdown(_)", gameOnShutdown},
    {"Game", "flashStart()", gameFlashStart},
    {"Game", "stopFlashStart()", gameStopFlashStart},
    {"Game", "resumed", gameResumed},
    {"Game", "showDesktop()", gameShowDesktop},
    {"Webcam", "showGroup(_,_)", webcamShowGroup},
    {"Webcam", "hideGroup(_,_)", webcamHideGroup},
    {"Webcam", "rotateGroup(_,_,_,_,_,_)", webcamRotateGroup},
    {"Webcam", "translateGroup(_,_,_,_,_)", webcamTranslateGroup},
    {"Webcam", "resetGroup(_,_)", webcamResetGroup},
    {"Webcam", "setCamera(_,_)", webcamSetCamera},
    {"Webcam", "setSSAA(_)", webcamSetSSAA},
    {"Webcam", "getSSAA()", webcamGetSSAA},
    {"Webcam", "setProfile(_)", webcamSetProfile},
    {"NightOwl", "enable()", nightOwlEnable},
    {"NightOwl", "disable()", nightOwlDisable},
    {"NightOwl", "enabled", nightOwlEnabled},
    {"NightOwl", "setTimes(_)", nightOwlSetTimes},
    {"NightOwl", "setMessage(_,_)", nightOwlSetMessage},
    {"NightOwl", "fire(_)", nightOwlFire},
    {"NightOwl", "hide(_)", nightOwlHide},
    {"NightOwl", "reset()", nightOwlReset},
    {"NightOwl", "windDown", nightOwlWindDown},
    {"NightOwl", "windDown=(_)", nightOwlSetWindDown},
    {"Steam", "setPresence(_)", steamSetPresenceMethod},
    {"Steam", "clearPresence()", steamClearPresenceMethod},
    {"Steam", "timelineEvent(_,_)", steamTimelineEventMethod},
};


} // namespace

std::span<const ForeignMethodRow> systemForeignMethods()
{
    return kRows;
}
