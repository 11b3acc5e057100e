// Repaint cost of the window manager on the 800x600 screen: a full repaint
// with a desktop, a taskbar and ten overlapping framed windows; a frame in
// which nothing changed; and a frame in which one 7x14 text cell changed.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/Widget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

// A one-line text field: the theme's field face and its text.
class FieldWidget : public Widget {
public:
    FieldWidget(Font* font, std::string text) : font_(font), text_(std::move(text)) {}
    void draw(Framebuffer& fb) override {
        const auto& s = fb.current();
        theme->drawField(fb, Rect{0, 0, s.width, s.height}, 0);
        font_->drawText(fb, 2, 1, text_.c_str(), theme->colors().labelText);
    }

private:
    Font* font_;
    std::string text_;
};

struct Scene {
    Scene() {
        const ThemeFonts& f = theme.fonts();
        resources.loadUiFonts(f.regularPath.c_str(), f.size, f.boldPath.c_str(), f.size);
        wm = std::make_unique<WindowManager>(*resources.boldFont, *resources.regularFont, resources, theme);

        Window* desktop = wm->createDesktopWindow(0, 0, 800, 600);
        desktop->onDraw = [](Framebuffer& fb, Rect r) {
            for (int y = 0; y < r.h; y += 8)
                fb.fillRect(0, y, r.w - 1, y + 7, (y / 8) % 2 ? 0xff603050u : 0xff583048u);
        };
        Window* taskbar = wm->createPanelWindow(0, 572, 800, 28);
        taskbar->onDraw = [this](Framebuffer& fb, Rect r) {
            fb.fillRect(0, 0, r.w - 1, r.h - 1, theme.colors().face);
            resources.regularFont->drawText(fb, 6, 7, "Start", theme.colors().labelText);
        };

        for (int i = 0; i < 10; ++i) {
            Window* w = wm->createWindow(nullptr, -1, -1, 360, 260);
            w->style.title = "Document " + std::to_string(i + 1);
            w->style.menus = {MenuDef{"&File", {MenuItem("&Open", nullptr)}},
                              MenuDef{"&Edit", {MenuItem("&Copy", nullptr)}}};
            w->style.statusText = "Ready";
            w->onDraw = [this](Framebuffer& fb, Rect r) {
                fb.fillRect(0, 0, r.w - 1, r.h - 1, theme.colors().viewBackground);
                for (int line = 0; line < 8; ++line)
                    resources.regularFont->drawText(fb, 6, 40 + 16 * line,
                                                    "The quick brown fox jumps over", theme.colors().labelText);
            };
            for (int row = 0; row < 2; ++row) {
                auto field = std::make_unique<FieldWidget>(resources.regularFont, "field text");
                field->setBounds(Rect{6, 4 + 18 * row, 200, 16});
                w->addWidget(std::move(field));
            }
            // One text cell of the font: what a typed character repaints.
            auto cell = std::make_unique<FieldWidget>(resources.regularFont, "x");
            cell->setBounds(Rect{220, 4, 7, 14});
            lastCell = w->addWidget(std::move(cell));
        }
        wm->render(fb);
    }

    Framebuffer fb;
    KorvelTheme theme;
    ResourceManager resources;
    std::unique_ptr<WindowManager> wm;
    Widget* lastCell = nullptr;  // in the topmost window
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_FullRepaint(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.wm->invalidateAll();
        s.wm->render(s.fb);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRepaint);

// The window manager's share of a frame in which nothing changed.
void BM_NothingChanged(benchmark::State& state) {
    Scene& s = scene();
    s.wm->render(s.fb);
    for (auto _ : state) {
        s.wm->destroyClosedWindows();
        if (s.wm->needsRedraw()) s.wm->render(s.fb);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NothingChanged);

void BM_OneFieldChanged(benchmark::State& state) {
    Scene& s = scene();
    s.wm->render(s.fb);
    for (auto _ : state) {
        s.wm->destroyClosedWindows();
        s.lastCell->invalidate();
        if (s.wm->needsRedraw()) s.wm->render(s.fb);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneFieldChanged);

}  // namespace
