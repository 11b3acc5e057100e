// The script engine's per-frame cost and a script-built page:
// - one ScriptEngine::update with 1,000 pending timers and 200 registry
//   watchers (no change queued, as in most frames), and the same frame when
//   one change reaches all 200 watchers;
// - a page of about 20 KB built by a Wren function and handed back as a string.
#include "core/Font.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/WindowManager.h"
#include "script/ScriptEngine.h"
#include "shell/Shell.h"
#include "state/GameClock.h"
#include "wren.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Engine {
    Font font;
    KorvelTheme theme;
    ResourceManager resources;
    GameClock clock;
    std::unique_ptr<WindowManager> wm;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<ScriptEngine> engine;

    Engine() {
        wm = std::make_unique<WindowManager>(font, font, resources, theme);
        shell = std::make_unique<Shell>(*wm, resources, clock);
        engine = std::make_unique<ScriptEngine>(*shell);
    }
    ~Engine() { engine.reset(); }
};

const char* kPendingWork = R"(
import "game" for Game, Registry
for (i in 0...1000) Game.after(1e9) { Game.log("never") }
for (i in 0...200) Registry.onChange("Bench", "key") {|v| }
)";

void BM_UpdateWithPendingTimers(benchmark::State& state) {
    Engine e;
    if (!e.engine->runSource(kPendingWork)) {
        state.SkipWithError(e.engine->errorText.c_str());
        return;
    }
    const bool change = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        if (change) e.shell->registry.set("Bench", "key", std::to_string(++n));
        e.engine->update(0.016f);
    }
}
BENCHMARK(BM_UpdateWithPendingTimers)->Arg(0)->Arg(1)->ArgNames({"change"})->Unit(benchmark::kMicrosecond);

const char* kPageScript = R"(
var page = Fn.new {|url|
  var parts = ["<html><head><title>", url, "</title></head><body><table>"]
  for (i in 0...200) {
    parts.add("<tr><td class=\"n\">%(i)</td><td><a href=\"/thread/%(i)\">Thread number %(i)</a></td><td>sysop</td></tr>\n")
  }
  parts.add("</table></body></html>")
  return parts.join()
}
)";

void BM_ScriptPage(benchmark::State& state) {
    Engine e;
    if (!e.engine->runSource(kPageScript)) {
        state.SkipWithError(e.engine->errorText.c_str());
        return;
    }
    WrenVM* vm = e.engine->vm;
    wrenEnsureSlots(vm, 2);
    wrenGetVariable(vm, "main", "page", 0);
    WrenHandle* fn = wrenGetSlotHandle(vm, 0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        wrenEnsureSlots(vm, 2);
        wrenSetSlotHandle(vm, 0, fn);
        wrenSetSlotString(vm, 1, "http://forum.korvel.net/board/general");
        if (wrenCall(vm, e.engine->call1) != WREN_RESULT_SUCCESS) {
            state.SkipWithError("page function failed");
            break;
        }
        std::string html = wrenGetSlotString(vm, 0);
        bytes = html.size();
        benchmark::DoNotOptimize(html);
    }
    wrenReleaseHandle(vm, fn);
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScriptPage)->Unit(benchmark::kMicrosecond);

} // namespace
