// libFuzzer target for the page engine: every input is parsed as a page, laid
// out at 560 pixels with the real page fonts and an image cache over the home
// site, and the top of the result is painted into a framebuffer. Besides
// crashes, hangs and sanitizer reports it checks a few invariants of the
// display list. Build and run with fuzz/web_fuzz.sh (from the repository's
// folder, so "assets/..." resolves).
//
// Besides libFuzzer's own mutations, one mutation in eight builds a long page
// out of runs of repeated constructs (comments, declarations, unclosed tags,
// table cells, entities, or a piece of the input itself), up to the length
// limit: faults where the input's length, not its nesting, sets the cost or
// the stack depth show only on such pages.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "web/BrowserImageCache.h"
#include "web/DisplayListPainter.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"
#include "web/WebResolver.h"
#include "webcam/SceneRenderer.h"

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

const char* const Constructs[] = {
    "<!---->", "<!-- c -->", "<!x>", "<!DOCTYPE html>", "<!", "<!--", "-->", "<b>", "<i>", "<div>",
    "<p>", "<li>", "<ul>", "<ol>", "<center>", "<blockquote>", "<table>", "<tr>", "<td>", "<td>x",
    "<th>", "</td>", "</tr>", "<table><tr><td>", "<td colspan=999 width=99%>", "<marquee>", "<pre>",
    "</pre>", "<font size=+7>", "<font size=-7>", "&amp;", "&#x41;", "&#1114111;", "&nbsp;", "&",
    "<", ">", "</", "<a href=x>", "</a>", "<img src=/img/x.png>", "<img src=x width=9999>", "<br>",
    "x ", "word", " ", "\n", "<textarea>", "</q>", "<tt>", "<hr>", "<input type=submit>",
    "<form action=x>", "<title>", "<head>", "<script>", "<h1>", "<span color=red>", "'", "\"",
    "<a x='", "<p margin=32767>"};

// Replaces the input with runs of repeated constructs, at most maxSize bytes.
std::string repeatedConstructs(std::string_view input, std::size_t maxSize, unsigned seed)
{
    std::minstd_rand rng(seed);
    auto below = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
    std::string out;
    if (rng() % 2) out.assign(input.substr(0, std::min(input.size(), maxSize)));
    const std::size_t runs = 1 + below(4);
    for (std::size_t r = 0; r < runs && out.size() < maxSize; ++r) {
        std::string unit;
        if (!input.empty() && rng() % 5 == 0) {
            const std::size_t at = below(input.size());
            unit.assign(input.substr(at, 1 + below(std::min<std::size_t>(64, input.size() - at))));
        } else {
            const std::size_t parts = 1 + below(3);
            for (std::size_t k = 0; k < parts; ++k) unit += Constructs[below(std::size(Constructs))];
        }
        const std::size_t room = (maxSize - out.size()) / unit.size();
        if (room == 0) continue;
        // Mostly long runs: the full room, or a power-of-two share of it.
        const std::size_t count = std::max<std::size_t>(1, room >> below(12));
        for (std::size_t i = 0; i < count; ++i) out += unit;
    }
    return out;
}

} // namespace

// The page engine runs here without the webcam renderer (and its GL); the
// image cache's feed calls get the answers the renderer gives when there is
// no instance.
const std::uint32_t* SceneRenderer::findFeed(const std::string&, int&, int&) { return nullptr; }
void SceneRenderer::markFeedRequested(const std::string&) {}
void SceneRenderer::watchFeed(const std::string& name) { watchedFeeds.insert(name); }
bool SceneRenderer::isFeedLoading(const std::string&) { return false; }

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    if (seed % 8 != 0) return LLVMFuzzerMutate(data, size, maxSize);
    const std::string page = repeatedConstructs(
        std::string_view(reinterpret_cast<const char*>(data), size), maxSize, seed / 8);
    if (page.empty()) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, page.data(), page.size());
    return page.size();
}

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
