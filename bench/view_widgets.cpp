// Cost of the item views: layout and a full repaint of an icon view holding
// 1,000 items in each view mode, and zooming a 2048 x 2048 picture in the
// image view (the zoom step plus the repaint it causes).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Framebuffer.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/IconViewWidget.h"
#include "gui/ImageViewWidget.h"

namespace {

struct IconScene {
    explicit IconScene(IconViewWidget::ViewMode mode, bool freePositions = false)
    {
        const ThemeFonts& f = theme.fonts();
        resources.loadUiFonts(f.regularPath.c_str(), f.size, f.boldPath.c_str(), f.size);
        std::vector<Pixel> big(32 * 32, 0xff3080c0u), small(16 * 16, 0xff3080c0u);
        for (int k = 0; k < 32; ++k) big[k] = 0; // a transparent row
        const int icon = resources.addIcon(resources.addImage(16, 16, small), resources.addImage(32, 32, big));
        view = std::make_unique<IconViewWidget>(resources.regularFont, &resources);
        view->theme = &theme;
        view->viewMode = mode;
        view->iconBackdrop = mode == IconViewWidget::LargeIcons;
        view->columns = {{"Name", 160}, {"Size", 70}, {"Date Modified", 120}};
        view->setBounds(Rect{0, 0, 800, 600});
        for (int n = 0; n < 1000; ++n) {
            IconViewWidget::Item it;
            it.icon = icon;
            it.label = "Document_" + std::to_string(n) + (n % 3 ? ".txt" : " with a longer name.txt");
            it.columnTexts = {std::to_string(n * 37 % 900) + " KB", "1999-03-14 12:00"};
            view->addItem(std::move(it));
        }
        if (freePositions) view->arrangeInRows(8, 8, 0, 0);
        view->setSelection({1, 2, 3, 500});
    }
    void paint()
    {
        fb.pushRegion(0, 0, 800, 600);
        view->draw(fb);
        fb.popRegion();
    }

    Framebuffer fb;
    KorvelTheme theme;
    ResourceManager resources;
    std::unique_ptr<IconViewWidget> view;
};

void BM_IconViewLayout(benchmark::State& state)
{
    IconScene scene(static_cast<IconViewWidget::ViewMode>(state.range(0)));
    for (auto _ : state) {
        scene.view->arrangeInRows(8, 8, 0, 0);
        scene.view->updateScrollState();
        benchmark::DoNotOptimize(scene.view->contentHeight());
    }
}
BENCHMARK(BM_IconViewLayout)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_IconViewRepaint(benchmark::State& state)
{
    IconScene scene(static_cast<IconViewWidget::ViewMode>(state.range(0)));
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.fb.pixels()[800 * 300 + 400]);
    }
}
BENCHMARK(BM_IconViewRepaint)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_IconViewRepaintFree(benchmark::State& state)
{
    IconScene scene(IconViewWidget::LargeIcons, true);
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.fb.pixels()[800 * 300 + 400]);
    }
}
BENCHMARK(BM_IconViewRepaintFree)->Unit(benchmark::kMicrosecond);

struct ImageScene {
    ImageScene()
    {
        std::vector<std::uint8_t> rgba(std::size_t(2048) * 2048 * 4);
        for (std::size_t k = 0; k < rgba.size(); ++k) rgba[k] = static_cast<std::uint8_t>(k * 31 + (k >> 13));
        view.theme = &theme;
        view.setBounds(Rect{0, 0, 640, 480});
        view.setImage(rgba.data(), 2048, 2048);
    }
    void paint()
    {
        fb.pushRegion(80, 60, 640, 480);
        view.draw(fb);
        fb.popRegion();
    }
    Framebuffer fb;
    KorvelTheme theme;
    ImageViewWidget view;
};

// One wheel step in or out and the repaint, cycling through every zoom
// level from 1/8 to 8.
void BM_ImageZoomStepAndRepaint(benchmark::State& state)
{
    ImageScene scene;
    scene.view.setZoom(ImageViewWidget::MinZoom);
    bool in = true;
    for (auto _ : state) {
        if (in) scene.view.zoomIn(); else scene.view.zoomOut();
        if (scene.view.zoom >= ImageViewWidget::MaxZoom) in = false;
        if (scene.view.zoom <= ImageViewWidget::MinZoom) in = true;
        scene.paint();
        benchmark::DoNotOptimize(scene.fb.pixels()[800 * 300 + 400]);
    }
}
BENCHMARK(BM_ImageZoomStepAndRepaint)->Unit(benchmark::kMicrosecond);

// A repaint at one zoom level: below 1 averages boxes, from 1 up picks
// the nearest pixel.
void BM_ImageRepaintAtZoom(benchmark::State& state)
{
    ImageScene scene;
    scene.view.setZoom(static_cast<float>(state.range(0)) / 1000.0f);
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.fb.pixels()[800 * 300 + 400]);
    }
}
BENCHMARK(BM_ImageRepaintAtZoom)->ArgName("zoom_x1000")->Arg(125)->Arg(229)->Arg(500)->Arg(1000)->Arg(8000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
