// Lays out every page of the home site as the browser would (560 pixels
// wide, images through the resolver and a page image cache) and checks
// chosen commands of each display list.
#include <algorithm>
#include <filesystem>

#include "LayoutFixture.h"
#include "web/HtmlParser.h"
#include "web/WebResolver.h"

namespace {

using Kind = DrawCommand::Kind;

class HomeSite : public webtest::LayoutFixture {
protected:
    HomeSite() { cache = &images; }

    HtmlLayout::Result load(const std::string& url)
    {
        WebResolver& web = WebResolver::instance();
        const WebResolver::Page page = web.fetchPage(url);
        EXPECT_FALSE(page.error) << url;
        resolver = [url, &web](const std::string& src) { return web.resolveImageSource(url, src); };
        return lay(page.content, 560);
    }

    static std::vector<const DrawCommand*> images_(const HtmlLayout::Result& r) { return all(r, Kind::Image); }

    BrowserImageCache images;
};

TEST_F(HomeSite, IndexPage)
{
    ASSERT_TRUE(std::filesystem::exists("assets/www/home.korvel/img/globe.gif"))
        << "the site's pictures are made by scripts/setup.sh";
    auto r = load(WebResolver::instance().homeUrl);
    EXPECT_EQ(r.title, "KORVEL Home Network");
    EXPECT_EQ(r.background, 0xffe8d0d8u);

    const auto pictures = images_(r);
    ASSERT_EQ(pictures.size(), 2u);
    const DrawCommand& banner = *pictures[0];
    // Centred in the body together with the space that follows it.
    EXPECT_EQ(banner.x, 8 + (544 - 400 - width(" ")) / 2);
    EXPECT_EQ(banner.y, 8);
    EXPECT_EQ(banner.w, 400);
    EXPECT_EQ(banner.h, 64);
    const BrowserImage* globe = images.image(pictures[1]->imageIndex);
    ASSERT_NE(globe, nullptr);
    EXPECT_EQ(globe->frameCount, 8);
    EXPECT_TRUE(images.hasAnimated);

    const DrawCommand* welcome = find(r, Kind::Text, "Welcome to the KORVEL Home Network");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->font, font(HtmlLayout::Bold, 5));
    EXPECT_EQ(welcome->color, 0xff60103au);
    EXPECT_EQ(welcome->y, 8 + 64);

    const DrawCommand* marquee = find(r, Kind::Marquee);
    ASSERT_NE(marquee, nullptr);
    EXPECT_EQ(marquee->x, 8);
    EXPECT_EQ(marquee->w, 544);
    EXPECT_EQ(marquee->color, 0xff60103au);
    EXPECT_EQ(marquee->scrollAmount, 4);
    ASSERT_FALSE(marquee->children.empty());
    EXPECT_EQ(marquee->children[0].color, 0xff80e0ffu);
    EXPECT_GT(marquee->marqueeContentWidth, 544);
    EXPECT_EQ(r.marqueeCount, 1);

    // The table: its background first, the header row's purple cell over
    // three columns, sunken cells and a raised frame.
    const auto boxes = all(r, Kind::Box);
    auto tableBox = std::find_if(boxes.begin(), boxes.end(), [](const DrawCommand* b) { return b->color == 0xfff6e6ecu; });
    ASSERT_NE(tableBox, boxes.end());
    EXPECT_EQ((*tableBox)->x, 8);
    EXPECT_GE((*tableBox)->w, 540); // percentages of the room, truncated
    EXPECT_LE((*tableBox)->w, 544);
    const DrawCommand* header = nullptr;
    for (const DrawCommand* b : boxes)
        if (b->color == 0xff8a1a5au) header = b;
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->x, 8 + 1 + 2);
    EXPECT_EQ(header->w, (*tableBox)->w - 2 * (1 + 2));
    const DrawCommand* heading = find(r, Kind::Text, "Today on the Network");
    EXPECT_EQ(heading->font, font(HtmlLayout::Bold, 3));
    EXPECT_EQ(heading->color, 0xffffffffu);
    EXPECT_EQ(heading->x, header->x + 6 + (header->w - 12 - heading->w) / 2);
    EXPECT_GE(all(r, Kind::Bevel).size(), 6u);

    const DrawCommand* link = find(r, Kind::Text, "News & Weather");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->href, "news.html");
    EXPECT_TRUE(link->underline);
    EXPECT_EQ(link->color, 0xffdd6688u); // cells do not inherit the body's link colour
    EXPECT_EQ(all(r, Kind::Disc).size(), 5u);
    const DrawCommand* count = find(r, Kind::Text, "1,204");
    EXPECT_EQ(count->font, font(HtmlLayout::Regular, 6));
    EXPECT_EQ(count->color, 0xff000080u);
    for (const char* n : {"1.", "2.", "3."}) EXPECT_NE(find(r, Kind::Text, n), nullptr) << n;
    EXPECT_EQ(all(r, Kind::Rule).size(), 1u);
    EXPECT_EQ(find(r, Kind::Text, "F10")->font, font(HtmlLayout::Mono, 3));
    EXPECT_GT(r.contentHeight, 500);
}

TEST_F(HomeSite, NewsPage)
{
    auto r = load("home.korvel/news.html");
    EXPECT_EQ(r.title, "KORVEL News & Weather");
    const DrawCommand* headline = find(r, Kind::Text, "Headlines");
    EXPECT_EQ(headline->font, font(HtmlLayout::Bold, 6));

    const auto frames = all(r, Kind::SolidBorder);
    ASSERT_EQ(frames.size(), 17u); // sixteen cells and the table
    for (const DrawCommand* f : frames) {
        EXPECT_EQ(f->color, 0xff800000u);
        EXPECT_EQ(f->borderWidth, 2);
    }
    const DrawCommand* rain = find(r, Kind::Text, "Rain");
    ASSERT_NE(rain, nullptr);
    const auto boxes = all(r, Kind::Box);
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const DrawCommand* b) {
        return b->color == 0xffc0ffffu && b->y <= rain->y && b->y + b->h >= rain->y + rain->h;
    }));
    const DrawCommand* lake = find(r, Kind::Image);
    ASSERT_NE(lake, nullptr);
    EXPECT_EQ(lake->w, 80);
    EXPECT_EQ(lake->h, 48);
    EXPECT_EQ(lake->imageWidth, 160);

    const DrawCommand* quote = find(r, Kind::Text, "\"It was the quietest week of the year,\" said the harbour master.");
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->x, 8 + 24);
    const DrawCommand* ticker = find(r, Kind::Text, "KRVL   42.10  +0.85");
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->font, font(HtmlLayout::Mono, 3));
    EXPECT_EQ(ticker->x, 16);
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const DrawCommand* b) {
        return b->color == 0xfff0f0f0u && b->x == 8 && b->w == 544 && b->y < ticker->y;
    }));
    const auto discs = all(r, Kind::Disc);
    ASSERT_EQ(discs.size(), 4u);
    EXPECT_EQ(discs[0]->x, 8 + 24 - 12);
    EXPECT_EQ(discs[1]->x, 8 + 48 - 12);
    EXPECT_EQ(find(r, Kind::Text, "traffic")->color, 0xff0000ffu);
}

// Three feeds, each a scene the game registers: the garage and the test lab
// side by side, the portal lab on a row of its own below them.
TEST_F(HomeSite, LiveCamsPage)
{
    const WebResolver::Page page = WebResolver::instance().fetchPage("home.korvel/webcams");
    ASSERT_FALSE(page.error);
    std::vector<std::string> feeds;
    const std::unique_ptr<HtmlNode> root = HtmlParser::parse(page.content);
    std::vector<const HtmlNode*> todo{root.get()};
    while (!todo.empty()) {
        const HtmlNode* node = todo.back();
        todo.pop_back();
        if (node->tag == "img" && node->attr("src").rfind("webcam:", 0) == 0)
            feeds.push_back(node->attr("src").substr(7));
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) todo.push_back(it->get());
    }
    EXPECT_EQ(feeds, (std::vector<std::string>{"parking_lot", "glass_test", "portal_test"}));
    EXPECT_TRUE(std::filesystem::exists("assets/webcam/portal_test.wcscene"));

    auto r = load("home.korvel/webcams");
    const DrawCommand* garage = find(r, Kind::Text, "Garage B1");
    const DrawCommand* lab = find(r, Kind::Text, "Test lab");
    const DrawCommand* portal = find(r, Kind::Text, "Portal lab (new this week!)");
    ASSERT_TRUE(garage && lab && portal);
    EXPECT_EQ(garage->y, lab->y);
    EXPECT_GT(portal->y, lab->y);
}

TEST_F(HomeSite, GuestbookPage)
{
    auto r = load("http://home.korvel/guestbook");
    EXPECT_EQ(r.title, "Sign the Guestbook");
    EXPECT_EQ(r.background, 0xff302010u);
    const auto globes = all(r, Kind::Image);
    ASSERT_EQ(globes.size(), 3u);
    EXPECT_EQ(globes[0]->w, 64);
    EXPECT_EQ(globes[0]->h, 64);
    EXPECT_EQ(globes[0]->imageIndex, globes[2]->imageIndex);
    EXPECT_EQ(globes[1]->y, globes[0]->y);
    const auto controls = all(r, Kind::FormControl);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0]->controlType, 1);
    EXPECT_EQ(controls[0]->value, "Hello from ");
    EXPECT_EQ(controls[0]->formAction, "home.korvel/guestbook/sign");
    EXPECT_EQ(controls[0]->x, 8);
    EXPECT_EQ(controls[1]->controlType, 2);
    EXPECT_EQ(controls[1]->value, "Sign it");
    EXPECT_EQ(controls[1]->formAction, "home.korvel/guestbook/sign");
    EXPECT_GT(controls[1]->y, controls[0]->y + controls[0]->h);
    ASSERT_NE(find(r, Kind::Text, "First!!!"), nullptr);
    EXPECT_EQ(find(r, Kind::Text, "First!!!")->color, 0xfff0e8e0u);
    EXPECT_EQ(find(r, Kind::Text, "Home")->color, 0xff66ccffu);
}

} // namespace
