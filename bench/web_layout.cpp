// Page layout: parse plus layout of a 100 KB forum-like page (nested tables,
// nested lists, many links, fonts and colours) at 560 pixels, by our engine
// and, for comparison, by litehtml (Debian liblitehtml-dev) with a document
// container that measures text with the same TrueType fonts and a small
// master style sheet with our engine's default margins. Run from the source
// folder (or the build folder, which links assets/).

#include <benchmark/benchmark.h>

#include <litehtml/litehtml.h>

#include <string>

#include "core/Font.h"
#include "core/ResourceManager.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"

namespace {

// About 100 KB: a forum thread of posts, each a row of an outer table with an
// author cell and a body cell holding a nested header table, paragraphs,
// a nested list and links.
std::string forumPage()
{
    std::string page =
        "<html><head><title>KORVEL Forums - General</title></head>"
        "<body bgcolor=\"#e0e0f0\" text=\"#101020\" link=\"#2020a0\">"
        "<table width=\"100%\" border=\"1\" cellpadding=\"4\" bgcolor=\"#c0c0e0\"><tr>"
        "<td><font size=\"5\"><b>KORVEL Forums</b></font></td>"
        "<td align=\"right\"><a href=\"index.html\">Index</a> | <a href=\"search.html\">Search</a> | "
        "<a href=\"login.html\">Log in</a></td></tr></table>";
    for (int i = 0; page.size() < 100 * 1024; ++i) {
        const std::string n = std::to_string(i);
        page += "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\"><tr>"
                "<td width=\"120\" bgcolor=\"#d0d0e8\" valign=\"top\"><b><a href=\"user" + n + ".html\">member_" + n +
                "</a></b><br><small>Posts: " + std::to_string(i * 7 % 900) +
                "<br>Joined: 03/1998</small></td><td valign=\"top\">"
                "<table width=\"100%\" cellpadding=\"2\" cellspacing=\"0\"><tr><td><small>Posted 12/0" +
                std::to_string(i % 9 + 1) + "/98 10:" + std::to_string(10 + i % 50) +
                "</small></td><td align=\"right\"><small><a href=\"reply.html?p=" + n +
                "\">Reply</a> <a href=\"quote.html?p=" + n + "\">Quote</a></small></td></tr></table>"
                "<p>Has anyone else seen the new update? After I installed it my <b>modem</b> keeps "
                "dropping the line every few minutes, and the <a href=\"help.html\">help pages</a> say "
                "nothing about it. I tried the <i>usual</i> tricks:</p><ul><li>Reboot the machine</li>"
                "<li>Check the cable <ul><li>both ends</li><li>the wall socket</li></ul></li>"
                "<li>Reinstall the <a href=\"drivers.html\">drivers</a></li></ul>"
                "<p><font color=\"#606060\" size=\"2\">-- Sent from my desk, " + n +
                " messages and counting</font></p></td></tr></table>";
    }
    page += "</body></html>";
    return page;
}

const std::string& page()
{
    static const std::string text = forumPage();
    return text;
}

void BM_OursParseAndLayout(benchmark::State& state)
{
    ResourceManager resources;
    resources.regularFont = resources.getFont("assets/fonts/OpenSans-Regular.ttf", 12);
    if (!resources.regularFont->loaded) {
        state.SkipWithError("cannot load the page fonts (run scripts/setup.sh)");
        return;
    }
    std::int64_t commands = 0;
    for (auto _ : state) {
        auto root = HtmlParser::parse(page());
        HtmlLayout::Result result = HtmlLayout::layout(*root, 560, resources, {}, nullptr);
        commands = static_cast<std::int64_t>(result.commands.size());
        benchmark::DoNotOptimize(result.contentHeight);
    }
    state.counters["bytes"] = static_cast<double>(page().size());
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_OursParseAndLayout)->Unit(benchmark::kMillisecond);

// The least container litehtml needs to lay a page out: fonts and text
// widths from our TrueType faces, nothing drawn.
class MeasuringContainer : public litehtml::document_container {
public:
    ResourceManager resources;

    litehtml::uint_ptr create_font(const litehtml::tchar_t* face, int size, int weight, litehtml::font_style,
                                   unsigned int, litehtml::font_metrics* fm) override
    {
        const bool mono = std::string(face).find("mono") != std::string::npos;
        const char* path = mono ? (weight >= 600 ? "assets/fonts/LiberationMono-Bold.ttf"
                                                 : "assets/fonts/LiberationMono-Regular.ttf")
                                : (weight >= 600 ? "assets/fonts/OpenSans-Bold.ttf" : "assets/fonts/OpenSans-Regular.ttf");
        Font* font = resources.getFont(path, float(size));
        if (fm) {
            fm->ascent = font->ascent;
            fm->descent = -font->descent;
            fm->height = font->ascent - font->descent;
            fm->x_height = font->ascent / 2;
            fm->draw_spaces = false;
        }
        return reinterpret_cast<litehtml::uint_ptr>(font);
    }
    void delete_font(litehtml::uint_ptr) override {}
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override
    {
        return reinterpret_cast<Font*>(font)->measureText(text);
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                   const litehtml::position&) override {}
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 18; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override
    {
        sz.width = 0;
        sz.height = 0;
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override
    {
        client.x = 0;
        client.y = 0;
        client.width = 560;
        client.height = 600;
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override
    {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = 560;
        media.height = media.device_height = 600;
        media.color = 8;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }
};

// The block elements and default margins of our engine, so both lay out the
// same boxes.
const char* const MasterCss = R"(
html, body, div, p, h1, h2, h3, ul, ol, li, table, form, blockquote, pre, center, hr { display: block; }
head, title, style, script { display: none; }
li { display: list-item; margin: 2px 0; }
ul { list-style-type: disc; margin: 4px 0; padding-left: 24px; }
ol { list-style-type: decimal; margin: 4px 0; padding-left: 24px; }
body { margin: 8px; font-family: sans; font-size: 18px; }
p { margin: 6px 0; }
h1 { font-size: 32px; font-weight: bold; margin: 12px 0; }
h2 { font-size: 25px; font-weight: bold; margin: 10px 0; }
h3 { font-size: 21px; font-weight: bold; margin: 8px 0; }
b, strong, th { font-weight: bold; }
a { text-decoration: underline; }
small { font-size: 15px; }
center { text-align: center; }
table { display: table; border-collapse: separate; }
tr { display: table-row; }
td, th { display: table-cell; padding: 4px; vertical-align: inherit; }
br { display: block; }
)";

void BM_LitehtmlParseAndLayout(benchmark::State& state)
{
    MeasuringContainer container;
    if (!container.resources.getFont("assets/fonts/OpenSans-Regular.ttf", 18)->loaded) {
        state.SkipWithError("cannot load the page fonts (run scripts/setup.sh)");
        return;
    }
    litehtml::context context;
    context.load_master_stylesheet(MasterCss);
    int height = 0;
    for (auto _ : state) {
        litehtml::document::ptr doc = litehtml::document::createFromString(page().c_str(), &container, &context);
        doc->render(560);
        height = doc->height();
        benchmark::DoNotOptimize(height);
    }
    state.counters["height"] = height;
}
BENCHMARK(BM_LitehtmlParseAndLayout)->Unit(benchmark::kMillisecond);

} // namespace
