// The browser's page widget at 800 x 600: one wheel step on a long forum
// page (the scroll and the repaint of the whole page view), and one frame of
// the home page, which has a marquee and an animated GIF. Run from the
// source folder (or the build folder, which links assets/).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/TickSource.h"
#include "web/BrowserPageWidget.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"
#include "web/WebResolver.h"

namespace {

// A thread of 300 posts, each a bordered table of author and message.
std::string longThread()
{
    std::string page = "<html><body bgcolor=\"#f0f0f8\"><h2>KORVEL Forums - Modems</h2>";
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        page += "<table width=\"100%\" border=\"1\" cellpadding=\"4\"><tr><td width=\"110\" bgcolor=\"#d8d8f0\">"
                "<b><a href=\"u" + n + "\">user_" + n + "</a></b><br><small>Posts: " + n +
                "</small></td><td>Reply " + n + ": the line drops again after the <b>update</b>; "
                "see the <a href=\"faq\">FAQ</a> and the <i>settings</i> page before you post.</td></tr></table>";
    }
    return page + "</body></html>";
}

struct Page {
    explicit Page(const std::string& html, const std::string& url)
    {
        resources.regularFont = resources.getFont("assets/fonts/OpenSans-Regular.ttf", 12);
        widget.theme = &theme;
        widget.bounds = Rect{0, 0, Framebuffer::Width, Framebuffer::Height};
        auto root = HtmlParser::parse(html);
        const int width = widget.layoutWidth();
        WebResolver& web = WebResolver::instance();
        widget.setDocument(HtmlLayout::layout(*root, width, resources,
                                              [&](const std::string& src) { return web.resolveImageSource(url, src); },
                                              &widget.imageCache()),
                           width);
    }
    ResourceManager resources;
    KorvelTheme theme;
    BrowserPageWidget widget{resources};
    Framebuffer fb;
};

std::uint32_t fakeNow = 1000;

void BM_WheelStepOnLongForumPage(benchmark::State& state)
{
    TickSource::set([] { return fakeNow; });
    Page page(longThread(), "forum.test/thread");
    page.widget.setScrollY(2000);
    page.widget.clampScroll();
    page.fb.pushRegion(0, 0, Framebuffer::Width, Framebuffer::Height);
    int direction = -1;
    for (auto _ : state) {
        page.widget.onMouseWheel(0, direction);
        direction = -direction;
        page.widget.draw(page.fb);
        benchmark::DoNotOptimize(page.fb.pixels());
    }
    page.fb.popRegion();
    TickSource::reset();
}
BENCHMARK(BM_WheelStepOnLongForumPage)->Unit(benchmark::kMillisecond);

void BM_FrameOfMarqueeAndGifPage(benchmark::State& state)
{
    TickSource::set([] { return fakeNow; });
    const WebResolver::Page home = WebResolver::instance().fetchPage("home.korvel");
    Page page(home.content, home.url);
    page.fb.pushRegion(0, 0, Framebuffer::Width, Framebuffer::Height);
    for (auto _ : state) {
        fakeNow += 16; // one frame at 60 Hz
        page.widget.draw(page.fb);
        benchmark::DoNotOptimize(page.fb.pixels());
    }
    page.fb.popRegion();
    state.counters["marquees"] = page.widget.marqueeCount;
    state.counters["animated"] = page.widget.images.hasAnimated;
    TickSource::reset();
}
BENCHMARK(BM_FrameOfMarqueeAndGifPage)->Unit(benchmark::kMillisecond);

} // namespace
