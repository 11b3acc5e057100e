// Text editor: typing into a 10,000-line document (about 450 KB), one
// character per text event with the caret in the middle line, as the
// editor sees it (editing core, scroll update), and with the repaint that
// follows each key in the program.
// Run from the source folder (or the build folder, which links assets/).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/KorvelTheme.h"
#include "gui/TextEditWidget.h"

namespace {

std::string document()
{
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        text += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
        if (i + 1 < 10000)
            text += '\n';
    }
    return text;
}

bool loadFont(benchmark::State& state, Font& font)
{
    const char* src = std::getenv("VH_SOURCE_DIR");
    const std::string path = (src && *src ? std::string(src) + "/" : std::string()) + "assets/fonts/Tamzen7x14r.bdf";
    if (font.load(path.c_str(), 14.0f))
        return true;
    state.SkipWithError(("cannot load " + path + " (run scripts/setup.sh)").c_str());
    return false;
}

void typeInto(benchmark::State& state, bool repaint)
{
    Font font;
    if (!loadFont(state, font))
        return;
    KorvelTheme theme;
    Framebuffer fb;
    TextEditWidget editor(&font);
    editor.theme = &theme;
    editor.setBounds(Rect{0, 0, 640, 480});
    editor.text = document();
    const int middle = static_cast<int>(editor.text.find("Line 5000:"));
    editor.setCursor(middle);
    fb.pushRegion(0, 0, 640, 480);
    long typed = 0;
    for (auto _ : state) {
        editor.onTextInput("x");
        if (repaint)
            editor.draw(fb);
        // Keep the document from growing without end: every 64 characters,
        // take them out again (not timed).
        if (++typed % 64 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 64; ++i)
                editor.onKeyDown(42 /* Backspace */, 0);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(editor.text.size());
}

void BM_TypeCharacter(benchmark::State& state) { typeInto(state, false); }
void BM_TypeCharacterAndRepaint(benchmark::State& state) { typeInto(state, true); }
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeCharacterAndRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
