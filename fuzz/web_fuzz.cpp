// libFuzzer target for the page engine: every input is parsed as a page, laid
// out at 560 pixels with the real page fonts and an image cache over the home
// site, and the top of the result is painted into a framebuffer. Besides
// crashes, hangs and sanitizer reports it checks a few invariants of the
// display list. Build and run with fuzz/web_fuzz.sh (from the repository's
// folder, so "assets/..." resolves).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "web/BrowserImageCache.h"
#include "web/DisplayListPainter.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"
#include "web/WebResolver.h"

namespace {

struct World {
    ResourceManager resources;
    Framebuffer framebuffer;
    BrowserImageCache images;
    WebResolver resolver{"assets/www"};

    World() { resources.regularFont = resources.getFont("assets/fonts/OpenSans-Regular.ttf", 12); }
};

void check(const std::vector<DrawCommand>& commands, std::int32_t marqueeCount)
{
    for (const DrawCommand& c : commands) {
        if (c.marqueeIndex >= marqueeCount) std::abort();
        if (c.kind == DrawCommand::Marquee && c.marqueeIndex < 0) std::abort();
        if (c.kind == DrawCommand::Text && c.text.empty()) std::abort();
        check(c.children, marqueeCount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World* world = new World;
    const std::string page(reinterpret_cast<const char*>(data), size);
    auto root = HtmlParser::parse(page);
    auto resolve = [](const std::string& src) {
        return WebResolver::instance().resolveImageSource("home.korvel/index.html", src);
    };
    HtmlLayout::Result result = HtmlLayout::layout(*root, 560, world->resources, resolve, &world->images);
    check(result.commands, result.marqueeCount);
    std::vector<std::int32_t> offsets(static_cast<std::size_t>(result.marqueeCount), 37);
    world->framebuffer.resetRegion();
    world->framebuffer.pushRegion(20, 20, 560, 400);
    DisplayListPainter::paint(world->framebuffer, result.commands, 4, 4, 560, 400, &world->images, offsets);
    world->framebuffer.popRegion();
    return 0;
}
