#include "script/ScriptEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/AnsiTextWidget.h"
#include "web/WebResolver.h"
#include "script/ScriptBinder.h"
#include "script/ScriptFiles.h"
#include "script/ScriptStep.h"
#include "shell/Shell.h"
#include "state/Registry.h"
#include "wren.h"
extern "C" {
#include "wren_vm.h" // the interrupt and heap limit
}

namespace {

const char* const kScriptFolder = "assets/scripts/";

ScriptEngine* engineOf(WrenVM* vm)
{
    return static_cast<ScriptEngine*>(wrenGetUserData(vm));
}

void freeModuleSource(WrenVM*, const char*, WrenLoadModuleResult result)
{
    if (result.source) std::free(const_cast<char*>(result.source));
}

WrenLoadModuleResult loadScriptModule(WrenVM*, const char* name)
{
    WrenLoadModuleResult result{};
    if (std::strcmp(name, "game") == 0) {
        result.source = gameModuleSource();
        return result;
    }
    // Import names are used as written, confined to the scripts folder.
    std::string text;
    if (!ScriptFiles::read(ScriptFiles::scripts(), std::string(name) + ".wren", ScriptFiles::kMaxScriptBytes, text))
        return result;
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return result;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    result.source = copy;
    result.onComplete = freeModuleSource;
    return result;
}

void onScriptWrite(WrenVM*, const char* text)
{
    std::fprintf(stderr, "[wren] %s", text);
}

const char* onScriptInterrupt(WrenVM* vm, int ticks)
{
    ScriptEngine* engine = engineOf(vm);
    return engine ? engine->checkRunningScript(ticks) : nullptr;
}

// Writes a runtime error's line to standard error and its errorText line
// into `buffer`.
void runtimeErrorLine(char* buffer, std::size_t size, const char* message)
{
    std::snprintf(buffer, size, "[runtime error] %s\n", message);
    std::fprintf(stderr, "[wren runtime error] %s\n", message);
}

void onScriptError(WrenVM* vm, WrenErrorType type, const char* module, int line, const char* message)
{
    if (!message) message = "";
    char buffer[512];
    if (type == WREN_ERROR_STACK_TRACE && !module) {
        // How many frames of a long trace the VM left out.
        std::snprintf(buffer, sizeof buffer, "  %s\n", message);
        std::fprintf(stderr, "%s", buffer);
        if (ScriptEngine* engine = engineOf(vm)) engine->appendError(buffer);
        return;
    }
    if (!module) module = "";
    switch (type) {
    case WREN_ERROR_COMPILE:
        std::snprintf(buffer, sizeof buffer, "[compile error] %s:%d: %s\n", module, line, message);
        std::fprintf(stderr, "[wren compile error] %s:%d: %s\n", module, line, message);
        break;
    case WREN_ERROR_RUNTIME:
        runtimeErrorLine(buffer, sizeof buffer, message);
        break;
    case WREN_ERROR_STACK_TRACE:
    default:
        std::snprintf(buffer, sizeof buffer, "  at %s:%d in %s\n", module, line, message);
        std::fprintf(stderr, "%s", buffer);
        break;
    }
    ScriptEngine* engine = engineOf(vm);
    if (!engine) return;
    if (type == WREN_ERROR_COMPILE)
        engine->appendCompileError(module, buffer);
    else
        engine->appendError(buffer);
}

} // namespace

ScriptEngine::ScriptEngine(Shell& shell_) : shell(&shell_)
{
    createVM();
    watchdog_ = std::thread([this] { watch(); });
}

ScriptEngine::~ScriptEngine()
{
    destroyVM();
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchStop_ = true;
    }
    watchWake_.notify_all();
    watchdog_.join();
}

void ScriptEngine::watch()
{
    std::unique_lock<std::mutex> lock(watchMutex_);
    while (!watchStop_) {
        watchWake_.wait_for(lock, kWatchdogTick);
        // Without a script running, the VM forgets the request when the
        // next call begins.
        if (!watchStop_ && watchedVm_) wrenInterrupt(watchedVm_);
    }
}

const char* ScriptEngine::checkRunningScript(int ticks)
{
    const auto now = std::chrono::steady_clock::now();
    if (ticks == 1) callSeenAt_ = now;
    if (quitRequested && quitRequested()) {
        walkStop_ = WalkStop::Quit;
        return kQuitStop;
    }
    // Inside the timer walk the call has what is left of the walk's time.
    if (now - (walking_ ? walkStartedAt_ : callSeenAt_) >= timeLimit) {
        if (walking_) walkStop_ = WalkStop::TooLong;
        return kTooLongStop;
    }
    return nullptr;
}

void ScriptEngine::reportRuntimeError(const char* message)
{
    char buffer[512];
    runtimeErrorLine(buffer, sizeof buffer, message);
    appendError(buffer);
}

bool ScriptEngine::walkMustEnd(std::chrono::steady_clock::time_point& nextQuitCheck)
{
    if (walkStop_ != WalkStop::None) return true; // the last call was stopped, and said why
    const auto now = std::chrono::steady_clock::now();
    if (now - walkStartedAt_ >= timeLimit) {
        walkStop_ = WalkStop::TooLong;
        reportRuntimeError(kTooLongStop);
        return true;
    }
    // Asked as often as a running call is asked.
    if (now < nextQuitCheck) return false;
    nextQuitCheck = now + kWatchdogTick;
    if (!quitRequested || !quitRequested()) return false;
    walkStop_ = WalkStop::Quit;
    reportRuntimeError(kQuitStop);
    return true;
}

void ScriptEngine::createVM()
{
    WrenConfiguration config;
    wrenInitConfiguration(&config);
    config.loadModuleFn = loadScriptModule;
    config.bindForeignMethodFn = bindForeignMethod;
    config.writeFn = onScriptWrite;
    config.errorFn = onScriptError;
    config.userData = this;
    vm = wrenNewVM(&config);
    if (!vm) {
        std::fprintf(stderr, "ScriptEngine: failed to create Wren VM\n");
        return;
    }
    call0 = wrenMakeCallHandle(vm, "call()");
    call1 = wrenMakeCallHandle(vm, "call(_)");
    call2 = wrenMakeCallHandle(vm, "call(_,_)");
    wrenSetLimits(vm, kMaxHeapBytes, 0);
    wrenSetInterruptFn(vm, onScriptInterrupt);
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchedVm_ = vm;
    }
    vmLife_ = std::make_unique<LifetimeAnchor<ScriptEngine>>(this);
    ++vmGeneration_;
    // Pages are asked of this VM's routes for as long as it lives.
    WebResolver::instance().urlHandler = weakCallback(
        vmLife_->weak(), [](ScriptEngine& e, const std::string& url) { return e.servePage(url); });
}

void ScriptEngine::destroyVM()
{
    // Registry watchers go first, with whatever they queued: the callbacks
    // die with vmLife_ below as well, so nothing queued reaches a later VM.
    for (int id : watchIds) shell->registry.unwatch(id);
    shell->registry.dropPending(watchIds);
    watchIds.clear();
    vmLife_.reset();

    if (vm) {
        for (Timer& t : timers) wrenReleaseHandle(vm, t.fn);
        timers.clear();
        for (PageRoute& r : pageRoutes) wrenReleaseHandle(vm, r.fn);
        pageRoutes.clear();
        for (CommandRoute& r : commandRoutes) wrenReleaseHandle(vm, r.fn);
        commandRoutes.clear();
        for (ContextEntry& c : contexts) wrenReleaseHandle(vm, c.fn);
        contexts.clear();
        for (WrenHandle* h : changeHandles) wrenReleaseHandle(vm, h);
        changeHandles.clear();
        for (FlagWatch& w : flagWatches)
            if (w.fn) wrenReleaseHandle(vm, w.fn);
        flagWatches.clear();
        for (MailReadWatch& w : mailReadWatches) wrenReleaseHandle(vm, w.fn);
        mailReadWatches.clear();
        if (shutdownWatch) wrenReleaseHandle(vm, shutdownWatch);
        shutdownWatch = nullptr;
        if (tuiOnKey) wrenReleaseHandle(vm, tuiOnKey);
        if (tuiOnTick) wrenReleaseHandle(vm, tuiOnTick);
        tuiOnKey = tuiOnTick = nullptr;
        tuiActive = false;
        for (WrenHandle** h : {&call0, &call1, &call2}) {
            if (*h) wrenReleaseHandle(vm, *h);
            *h = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(watchMutex_);
            watchedVm_ = nullptr;
        }
        wrenFreeVM(vm);
        vm = nullptr;
        ++vmGeneration_;
    }
    popRequested = false;
    tuiExitRequested = false;
    shutdownRequested = false;
    terminal = nullptr;
    terminalApp = nullptr;
}

void ScriptEngine::resetVM()
{
    destroyVM();
    createVM();
}

std::string ScriptEngine::moduleNameFor(const std::string& path)
{
    std::string name = path;
    const std::size_t prefix = std::strlen(kScriptFolder);
    if (name.compare(0, prefix, kScriptFolder) == 0) name.erase(0, prefix);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".wren") == 0) name.resize(name.size() - 5);
    return name;
}

bool ScriptEngine::runFile(const std::string& path)
{
    std::string source;
    fileOpened = ScriptFiles::readInstalled(path, ScriptFiles::kMaxScriptBytes, source);
    if (!fileOpened) {
        std::fprintf(stderr, "ScriptEngine: cannot open '%s'\n", path.c_str());
        return false;
    }
    if (!vm) return false;
    return interpret(moduleNameFor(path), source);
}

bool ScriptEngine::runSource(const std::string& source)
{
    if (!vm) return false;
    return interpret("main", source);
}

bool ScriptEngine::interpret(const std::string& module, const std::string& source)
{
    errorText.clear();
    compileFailed.clear();
    return wrenInterpret(vm, module.c_str(), source.c_str()) == WREN_RESULT_SUCCESS;
}

void ScriptEngine::appendError(const char* text)
{
    // Nothing empties it between runs: a timer that fails in every frame
    // would make it grow for as long as the day lasts. The first errors
    // are the ones that say what went wrong; all of them are on stderr.
    if (errorText.size() < kMaxErrorBytes) errorText += text;
}

void ScriptEngine::appendCompileError(const std::string& module, const char* text)
{
    if (compileFailed.insert(module).second) appendError(text);
}

bool ScriptEngine::callHandle(WrenHandle* fn)
{
    wrenEnsureSlots(vm, 1);
    wrenSetSlotHandle(vm, 0, fn);
    return wrenCall(vm, call0) == WREN_RESULT_SUCCESS;
}

void ScriptEngine::update(float dt)
{
    if (shutdownRequested) {
        shutdownRequested = false;
        if (shell->shutdownHandler) {
            auto handler = shell->shutdownHandler; // the handler may replace itself
            handler(Shell::ShutDown);
        }
    }
    if (!vm || !call0) return;
    if (!std::isfinite(dt)) dt = 0.f;

    // A VM replaced by anything these calls start ends the frame's work:
    // its timers are gone and its handles belong to the old VM.
    const std::uint64_t generation = vmGeneration_;
    shell->registry.flushPending();
    if (vmGeneration_ != generation) return;

    // By position: a called function may append timers. Those start losing
    // time with the next frame (one of 0 seconds still fires in this walk),
    // so that a function that sets itself again cannot keep a long frame
    // walking for ever.
    //
    // The whole walk has the time of one call: functions that keep setting
    // each other again with 0 seconds never let it end by themselves. A
    // request to quit ends it at once.
    walking_ = true;
    walkStop_ = WalkStop::None;
    walkStartedAt_ = std::chrono::steady_clock::now();
    auto nextQuitCheck = walkStartedAt_ + kWatchdogTick;
    std::size_t older = timers.size();
    std::size_t i = 0;
    while (i < timers.size()) {
        if (i < older) timers[i].seconds -= dt;
        if (timers[i].seconds > 0.f) {
            ++i;
            continue;
        }
        const Timer fired = timers[i];
        timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < older) --older;
        const std::size_t before = timers.size();
        {
            // A timer's call is a step of its own in the save.
            ScriptStep step(shell);
            callHandle(fired.fn); // an error is already in errorText and on stderr
        }
        if (vmGeneration_ != generation) {
            walking_ = false;
            return;
        }
        wrenReleaseHandle(vm, fired.fn);
        // Left over by a walk that ran out: what it sets for the next frame
        // goes, as what that walk set did.
        if (fired.heldOverWithin >= 0.f)
            dropArmedWithin(before, std::max(fired.heldOverWithin, dt));
        if (walkMustEnd(nextQuitCheck)) break;
    }
    walking_ = false;
    if (walkStop_ != WalkStop::TooLong) return;
    // Out of time. What the walk itself armed to fire by the next frame is
    // dropped, or the next frame would hang the same way: 0-second timers,
    // and those of a delay no longer than the next frame's step. That step
    // is at least as long as this walk took (the game's steps are the time
    // between frames), and at least as long as this frame's.
    const float nextStep =
        std::max(dt, std::chrono::duration<float>(std::chrono::steady_clock::now() - walkStartedAt_).count());
    // What was due before the walk keeps its time and fires in the next
    // frame, but what it sets there for the frame after is dropped in the
    // same way, or a chain that doubles every frame would go on from there.
    // The rest counts down as usual.
    for (std::size_t k = i; k < older; ++k) {
        timers[k].seconds -= dt;
        if (timers[k].seconds <= 0.f) timers[k].heldOverWithin = nextStep;
    }
    dropArmedWithin(older, nextStep);
    // A long chain may have left a large list behind.
    if (timers.capacity() > 4 * timers.size() + 1024) timers.shrink_to_fit();
}

void ScriptEngine::dropArmedWithin(std::size_t from, float seconds)
{
    std::size_t kept = from;
    for (std::size_t k = from; k < timers.size(); ++k) {
        if (timers[k].seconds <= seconds)
            wrenReleaseHandle(vm, timers[k].fn);
        else
            timers[kept++] = timers[k];
    }
    timers.resize(kept);
}

void ScriptEngine::onMailRead(const std::string& mailId)
{
    if (!vm || !call0) return;
    for (std::size_t i = 0; i < mailReadWatches.size();) {
        if (mailReadWatches[i].mailId != mailId) {
            ++i;
            continue;
        }
        WrenHandle* fn = mailReadWatches[i].fn;
        mailReadWatches.erase(mailReadWatches.begin() + static_cast<std::ptrdiff_t>(i));
        addTimer(0.f, fn);
    }
}

void ScriptEngine::watchShutdown(WrenHandle* fn)
{
    releaseHandle(shutdownWatch);
    shutdownWatch = fn;
}

bool ScriptEngine::holdShutdown()
{
    if (!vm || !call0 || !shutdownWatch) return false;
    ScriptStep step(shell);
    // An error is already in errorText and on stderr; the machine shuts down.
    if (!callHandle(shutdownWatch)) return false;
    return wrenGetSlotType(vm, 0) == WREN_TYPE_BOOL && wrenGetSlotBool(vm, 0);
}

void ScriptEngine::addTimer(float seconds, WrenHandle* fn)
{
    timers.push_back(Timer{seconds, fn});
}

void ScriptEngine::releaseHandle(WrenHandle* fn)
{
    if (vm && fn) wrenReleaseHandle(vm, fn);
}

void ScriptEngine::watchRegistry(const std::string& section, const std::string& key, WrenHandle* fn)
{
    changeHandles.push_back(fn);
    auto call = [fn](ScriptEngine& e, const std::string& value) {
        if (!e.vm || !e.call1) return;
        ScriptStep step(e.shell);
        wrenEnsureSlots(e.vm, 2);
        wrenSetSlotHandle(e.vm, 0, fn);
        wrenSetSlotBytes(e.vm, 1, value.data(), value.size());
        wrenCall(e.vm, e.call1);
    };
    watchIds.push_back(shell->registry.watch(section, key, weakCallback(vmLife_->weak(), call)));
}

void ScriptEngine::watchFlag(const std::string& flag, float delaySeconds, WrenHandle* fn)
{
    static int nextKey = 0;
    const int key = nextKey++;
    flagWatches.push_back(FlagWatch{key, delaySeconds, fn});
    auto fire = [key](ScriptEngine& e, const std::string& value) {
        if (value != "true") return;
        for (FlagWatch& w : e.flagWatches) {
            if (w.key != key || !w.fn) continue;
            e.addTimer(w.delay, w.fn); // the timer owns the handle from here
            w.fn = nullptr;
        }
    };
    watchIds.push_back(shell->registry.watch("PlayerActions", flag, weakCallback(vmLife_->weak(), fire)));
}

void ScriptEngine::watchMailRead(const std::string& mailId, WrenHandle* fn)
{
    mailReadWatches.push_back(MailReadWatch{mailId, fn});
}

void ScriptEngine::connectTerminal(TerminalApp* app, AnsiTextWidget* widget)
{
    attachTerminal(widget);
    terminalApp = app;
}

void ScriptEngine::disconnectTerminal(const TerminalApp* app, const AnsiTextWidget* widget, bool always)
{
    if (always || (widget && terminal == widget))
        attachTerminal(nullptr);
    if (always || terminalApp == app)
        terminalApp = nullptr;
}

void ScriptEngine::attachTerminal(AnsiTextWidget* widget)
{
    terminal = widget;
    if (terminal && !statusText.empty())
        terminal->setStatus(statusText);
}

std::string ScriptEngine::servePage(const std::string& address)
{
    if (!vm || !call1) return {};
    std::string match = address;
    if (match.size() > 6 && match.compare(0, 7, "http://") == 0)
        match.erase(0, 7);
    else if (match.size() > 7 && match.compare(0, 8, "https://") == 0)
        match.erase(0, 8);
    while (!match.empty() && match.back() == '/') match.pop_back();
    // What a page writes (a visit, a reply posted) goes in together.
    ScriptStep step(shell);
    // By position: a page function may register further routes.
    for (std::size_t i = 0; i < pageRoutes.size(); ++i) {
        if (match.compare(0, pageRoutes[i].prefix.size(), pageRoutes[i].prefix) != 0) continue;
        wrenEnsureSlots(vm, 2);
        wrenSetSlotHandle(vm, 0, pageRoutes[i].fn);
        wrenSetSlotBytes(vm, 1, address.data(), address.size());
        if (wrenCall(vm, call1) != WREN_RESULT_SUCCESS) return {};
        if (wrenGetSlotType(vm, 0) == WREN_TYPE_STRING) {
            int length = 0;
            const char* bytes = wrenGetSlotBytes(vm, 0, &length);
            if (length > 0) return std::string(bytes, static_cast<std::size_t>(length));
        }
    }
    return {};
}

std::optional<std::string> ScriptEngine::runCommand(const std::string& command,
                                                    const std::vector<std::string>& tokens)
{
    if (!vm || !call1) return std::nullopt;
    if (!contexts.empty()) return callCommandHandler(contexts.back().fn, tokens);
    for (const CommandRoute& route : commandRoutes)
        if (route.name == command) return callCommandHandler(route.fn, tokens);
    return std::nullopt;
}

std::optional<std::string> ScriptEngine::callCommandHandler(WrenHandle* fn, const std::vector<std::string>& tokens)
{
    if (!vm || !call1 || !fn) return std::nullopt;
    ScriptStep step(shell);
    wrenEnsureSlots(vm, 3);
    wrenSetSlotHandle(vm, 0, fn);
    wrenSetSlotNewList(vm, 1);
    for (const std::string& token : tokens) {
        wrenSetSlotBytes(vm, 2, token.data(), token.size());
        wrenInsertInList(vm, 1, -1, 2);
    }
    const bool ok = wrenCall(vm, call1) == WREN_RESULT_SUCCESS;
    std::optional<std::string> result;
    if (!ok) {
        result = std::string();
    } else if (wrenGetSlotType(vm, 0) == WREN_TYPE_STRING) {
        int length = 0;
        const char* bytes = wrenGetSlotBytes(vm, 0, &length);
        result = std::string(bytes, static_cast<std::size_t>(std::max(0, length)));
    }
    // The pop waits until the function that asked for it has returned.
    if (popRequested) {
        popRequested = false;
        if (!contexts.empty()) {
            ContextEntry top = std::move(contexts.back());
            contexts.pop_back();
            wrenReleaseHandle(vm, top.fn);
            if (terminal) {
                terminal->history = std::move(top.history);
                terminal->historyPosition = -1;
            }
        }
    }
    return result;
}

void ScriptEngine::pushContext(const std::string& prompt, WrenHandle* fn)
{
    contexts.push_back(ContextEntry{prompt, fn, terminal ? terminal->history : std::vector<std::string>{}});
    if (terminal) {
        terminal->history.clear();
        terminal->historyPosition = -1;
    }
}

void ScriptEngine::enterTUI(WrenHandle* onKey, WrenHandle* onTick)
{
    if (vm) {
        if (tuiOnKey) wrenReleaseHandle(vm, tuiOnKey);
        if (tuiOnTick) wrenReleaseHandle(vm, tuiOnTick);
    }
    tuiOnKey = onKey;
    tuiOnTick = onTick;
    tuiActive = true;
    tuiExitRequested = false;
    if (terminal) terminal->clearStatus();
}

void ScriptEngine::endTUI()
{
    tuiActive = false;
    tuiExitRequested = false;
    if (vm) {
        if (tuiOnKey) wrenReleaseHandle(vm, tuiOnKey);
        if (tuiOnTick) wrenReleaseHandle(vm, tuiOnTick);
    }
    tuiOnKey = tuiOnTick = nullptr;
    if (terminal && !statusText.empty()) terminal->setStatus(statusText);
}

const std::string& ScriptEngine::currentPrompt() const
{
    static const std::string none;
    return contexts.empty() ? none : contexts.back().prompt;
}

std::vector<std::string> ScriptEngine::commandNames() const
{
    std::vector<std::string> names;
    for (const CommandRoute& route : commandRoutes)
        names.push_back(route.name);
    return names;
}

std::vector<TerminalCommands::CommandHelp> ScriptEngine::commandHelp() const
{
    std::vector<CommandHelp> help;
    for (const CommandRoute& route : commandRoutes)
        help.push_back({route.name, route.description});
    return help;
}

void ScriptEngine::tickTUI(float dt)
{
    if (!tuiActive || !tuiOnTick || !vm || !call1) return;
    ScriptStep step(shell);
    wrenEnsureSlots(vm, 2);
    wrenSetSlotHandle(vm, 0, tuiOnTick);
    wrenSetSlotDouble(vm, 1, dt);
    if (wrenCall(vm, call1) != WREN_RESULT_SUCCESS || tuiExitRequested) endTUI();
}

void ScriptEngine::handleTUIKey(const std::string& key, const std::string& modifiers)
{
    if (!tuiActive || !tuiOnKey || !vm || !call2) return;
    ScriptStep step(shell);
    wrenEnsureSlots(vm, 3);
    wrenSetSlotHandle(vm, 0, tuiOnKey);
    wrenSetSlotBytes(vm, 1, key.data(), key.size());
    wrenSetSlotBytes(vm, 2, modifiers.data(), modifiers.size());
    if (wrenCall(vm, call2) != WREN_RESULT_SUCCESS || tuiExitRequested) endTUI();
}
