// Paints the home site's pages as the browser shows them, side by side, into
// web_sheet.png in the build folder (a scratch folder when run by hand), for
// people to look at; checks that each page painted its background and more.

#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "gui/GuiFixture.h"
#include "support/TestPaths.h"
#include "web/BrowserPageWidget.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"
#include "web/WebResolver.h"

namespace {

class WebSheet : public guitest::WmFixture {};

TEST_F(WebSheet, HomeSitePagesArePainted)
{
    const char* const pages[] = {"home.korvel", "home.korvel/news.html", "home.korvel/guestbook.html"};
    constexpr int W = Framebuffer::Width, H = Framebuffer::Height;
    const int pageCount = int(std::size(pages));
    std::vector<Pixel> sheet(std::size_t(W) * pageCount * H);
    resources.regularFont = &font;
    for (int n = 0; n < pageCount; ++n) {
        WebResolver& web = WebResolver::instance();
        const WebResolver::Page page = web.fetchPage(pages[n]);
        ASSERT_FALSE(page.error) << pages[n];
        BrowserPageWidget widget(resources);
        widget.theme = &theme;
        widget.bounds = Rect{0, 0, W, H};
        auto document = HtmlParser::parse(page.content);
        const int width = widget.layoutWidth();
        const std::string url = page.url;
        HtmlLayout::Result r = HtmlLayout::layout(
            *document, width, resources, [&](const std::string& src) { return web.resolveImageSource(url, src); },
            &widget.imageCache());
        const Pixel background = r.background;
        widget.setDocument(std::move(r), width);
        fb.clear(0);
        fb.pushRegion(0, 0, W, H);
        widget.draw(fb);
        fb.popRegion();
        EXPECT_GT(count(Rect{0, 0, W, H}, background), W * H / 4) << pages[n];
        EXPECT_GT(countNot(Rect{0, 0, W, H}, background), 2000) << pages[n];
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) sheet[std::size_t(y) * W * pageCount + std::size_t(n) * W + x] = px(x, y);
    }
    const std::string path = testpaths::buildDir() + "web_sheet.png";
    EXPECT_TRUE(stbi_write_png(path.c_str(), W * pageCount, H, 4, sheet.data(), W * pageCount * 4)) << path;
}

} // namespace
