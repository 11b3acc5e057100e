#include <stb/stb_image_write.h>

#include <chrono>
#include <filesystem>

#include "LayoutFixture.h"
#include "core/Framebuffer.h"
#include "web/DisplayListPainter.h"
#include "WebTestSupport.h"

namespace {

using webtest::LayoutFixture;
using Kind = DrawCommand::Kind;

TEST(HtmlLayoutAttributes, ColoursAlignmentsAndNumbers)
{
    const std::pair<const char*, Pixel> colours[] = {
        {"Navy", 0xff800000},    {"#00ff00", 0xff00ff00}, {"#0f0", 0x12345678}, {"00ff00", 0xff00ff00},
        {"", 0x12345678},        {"#123456", 0xff563412}, {"orange", 0xff00a5ff}, {"#12345", 0x12345678},
        {"GREY", 0xff808080},    {"fuchsia", 0xffff00ff}, {"nosuch", 0xff000000}, {"##123456", 0x12345678}};
    for (const auto& [value, expected] : colours)
        EXPECT_EQ(HtmlLayout::parseColor(value, 0x12345678), expected) << value;

    EXPECT_EQ(HtmlLayout::parseAlign("CENTER", 7), 1);
    EXPECT_EQ(HtmlLayout::parseAlign("right", 7), 2);
    EXPECT_EQ(HtmlLayout::parseAlign("left", 7), 0);
    EXPECT_EQ(HtmlLayout::parseAlign("middle", 7), 7);
    EXPECT_EQ(HtmlLayout::parseAlign("", 5), 5);
    EXPECT_EQ(HtmlLayout::parseVAlign("Middle", 7), 1);
    EXPECT_EQ(HtmlLayout::parseVAlign("bottom", 7), 2);
    EXPECT_EQ(HtmlLayout::parseVAlign("center", 7), 7);

    const std::pair<const char*, int> numbers[] = {{"  42px", 42}, {"-7", -7},     {"+5", 5},
                                                   {"abc", 0},     {"99999999999", 32767},
                                                   {"-99999999999", -32767}, {"", 0}};
    for (const auto& [value, expected] : numbers) EXPECT_EQ(HtmlLayout::readNumber(value), expected) << value;
    EXPECT_EQ(HtmlLayout::readNumber("123456", HtmlLayout::MaxSpan), 1000);
}

TEST(HtmlLayoutAttributes, SidesFromMarginAndPaddingAttributes)
{
    auto p = HtmlParser::parse("<p margin=20 margintop=0>");
    const HtmlNode& el = *p->children[0];
    HtmlLayout::Sides read = HtmlLayout::readSides(el, "margin");
    EXPECT_EQ(read.top, 0);
    EXPECT_EQ(read.right, 20);
    HtmlLayout::Sides defaults{6, 0, 6, 0};
    HtmlLayout::applySides(defaults, read, el, "margin");
    EXPECT_EQ(defaults.top, 0);
    EXPECT_EQ(defaults.right, 20);
    EXPECT_EQ(defaults.bottom, 20);
    EXPECT_EQ(defaults.left, 20);

    auto body = HtmlParser::parse("<body leftmargin=3 paddingtop=2>");
    const HtmlNode& b = *body->children[0];
    HtmlLayout::Sides margins{8, 8, 8, 8};
    HtmlLayout::applySides(margins, HtmlLayout::readSides(b, "margin"), b, "margin");
    EXPECT_EQ(margins.left, 3);
    EXPECT_EQ(margins.top, 8);
    EXPECT_EQ(HtmlLayout::readSides(b, "padding").top, 2);
}

class InlineLayout : public LayoutFixture {};

TEST_F(InlineLayout, WordsWrapAndSpacesNeverStartALine)
{
    const int w = width("one") + width(" ") + width("two") - 1;
    auto r = lay("one two", w);
    const DrawCommand* one = find(r, Kind::Text, "one");
    const DrawCommand* two = find(r, Kind::Text, "two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->x, 0);
    EXPECT_EQ(one->y, 0);
    EXPECT_EQ(two->x, 0);
    EXPECT_EQ(two->y, height(regular()));
    EXPECT_EQ(r.contentHeight, 2 * height(regular()));

    r = lay("<b> </b>x");
    ASSERT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(r.commands[0].x, 0);
    r = lay("a<b> </b>b");
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[1].text, " ");
    EXPECT_EQ(r.commands[2].x, width("a") + width(" ", font(HtmlLayout::Bold, 3)));
}

TEST_F(InlineLayout, OverLongWordsStandWholeAndWidenThePage)
{
    std::string word;
    for (int i = 0; i < 20; ++i) word += "\xC3\xA9"; // é
    auto r = lay("ab " + word + " cd", 40);
    const auto texts = all(r, Kind::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1]->text, word);
    EXPECT_EQ(texts[1]->x, 0);
    EXPECT_EQ(texts[1]->y, height(regular()));
    EXPECT_EQ(texts[2]->text, "cd");
    EXPECT_EQ(texts[2]->y, 2 * height(regular()));
    // The page is as wide as the word, not its line's closing space.
    EXPECT_EQ(r.contentWidth, width(word));
    EXPECT_LE(lay("ab cd ef", 600).contentWidth, width("ab cd ef"));
}

TEST_F(InlineLayout, RunsOfDifferentSizesShareTheirBottom)
{
    auto r = lay("<font size=6>Big</font>small");
    const DrawCommand* big = find(r, Kind::Text, "Big");
    const DrawCommand* small = find(r, Kind::Text, "small");
    ASSERT_TRUE(big && small);
    EXPECT_EQ(big->h, height(font(HtmlLayout::Regular, 6)));
    EXPECT_EQ(big->y + big->h, small->y + small->h);
    EXPECT_EQ(big->y, 0);
    EXPECT_EQ(small->x, big->w);
}

TEST_F(InlineLayout, LineBreaksAndStyles)
{
    const int h = height(regular());
    EXPECT_EQ(find(lay("<br>x"), Kind::Text, "x")->y, h);
    EXPECT_EQ(find(lay("a<br>b"), Kind::Text, "b")->y, h);
    EXPECT_EQ(find(lay("a<br><br>b"), Kind::Text, "b")->y, 2 * h);

    auto r = lay("<big><big><big><font size=+2>x</font></big></big></big>");
    EXPECT_EQ(find(r, Kind::Text, "x")->font, font(HtmlLayout::Regular, 7));
    r = lay("<b><small>s</small></b><code>c<b>d</b></code><i>i</i><tt><font color=red>t</font></tt>");
    EXPECT_EQ(find(r, Kind::Text, "s")->font, font(HtmlLayout::Bold, 2));
    EXPECT_EQ(find(r, Kind::Text, "c")->font, font(HtmlLayout::Mono, 3));
    EXPECT_EQ(find(r, Kind::Text, "d")->font, font(HtmlLayout::Bold, 3));
    EXPECT_EQ(find(r, Kind::Text, "i")->font, font(HtmlLayout::Bold, 3));
    EXPECT_EQ(find(r, Kind::Text, "t")->font, font(HtmlLayout::Mono, 3));
    EXPECT_EQ(find(r, Kind::Text, "t")->color, 0xff0000ffu);

    r = lay("<body link=green><a href=\"x.html\">go</a></body>");
    const DrawCommand* link = find(r, Kind::Text, "go");
    EXPECT_TRUE(link->underline);
    EXPECT_EQ(link->href, "x.html");
    EXPECT_EQ(link->color, 0xff008000u);
}

TEST_F(InlineLayout, PreKeepsLinesAndDrawsItsBackground)
{
    Font* mono = font(HtmlLayout::Mono, 3);
    const int hm = height(mono);
    auto r = lay("<pre bgcolor=red>a\n\nb  c</pre>");
    const DrawCommand* a = find(r, Kind::Text, "a");
    const DrawCommand* b = find(r, Kind::Text, "b  c");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->x, 8);
    EXPECT_EQ(a->y, 8);
    EXPECT_EQ(b->y, 8 + 2 * hm);
    const DrawCommand* box = find(r, Kind::Box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(&r.commands[0], box);
    EXPECT_EQ(box->color, 0xfff0f0f0u);
    EXPECT_EQ(box->x, 0);
    EXPECT_EQ(box->y, 4);
    EXPECT_EQ(box->w, 600);
    EXPECT_EQ(box->h, 3 * hm + 8);
    EXPECT_EQ(r.contentHeight, 4 + 3 * hm + 8 + 4);
}

TEST_F(InlineLayout, SubmitButtonsAndCentring)
{
    Font* ui = resources.regularFont;
    auto r = lay("<input type=SUBMIT><input type=text value=x><input>");
    ASSERT_EQ(r.commands.size(), 1u);
    const DrawCommand& b = r.commands[0];
    EXPECT_EQ(b.kind, Kind::FormControl);
    EXPECT_EQ(b.controlType, 2);
    EXPECT_EQ(b.value, "Submit");
    EXPECT_EQ(b.w, ui->measureText("Submit") + 20);
    EXPECT_EQ(b.h, height(ui) + 10);

    // A centred line wider than the room starts at the left indent.
    r = lay("<body><center><input type=submit value=\"a rather long label\"></center></body>", 40);
    EXPECT_EQ(r.commands[0].x, 8);
    r = lay("<div align=right>x</div><center>y</center>", 200);
    EXPECT_EQ(find(r, Kind::Text, "x")->x, 200 - width("x"));
    EXPECT_EQ(find(r, Kind::Text, "y")->x, (200 - width("y")) / 2);
}

class ImageLayout : public LayoutFixture {
protected:
    ImageLayout()
    {
        std::vector<unsigned char> rgba(200 * 50 * 4, 255);
        const auto file = dir.path() / "www/site/a.png";
        std::filesystem::create_directories(file.parent_path());
        stbi_write_png(file.c_str(), 200, 50, 4, rgba.data(), 200 * 4);
        images = std::make_unique<BrowserImageCache>(dir.str() + "/www");
        cache = images.get();
        resolver = [this](const std::string& src) { return dir.str() + "/www/site/" + src; };
    }
    webtest::ScratchFolder dir;
    std::unique_ptr<BrowserImageCache> images;
};

TEST_F(ImageLayout, SizesAltTextAndLinks)
{
    struct Case {
        const char* html;
        int w, h;
    };
    const Case sizes[] = {{"<img src=a.png>", 200, 50},
                          {"<img src=a.png width=100>", 100, 25},
                          {"<img src=a.png height=10>", 40, 10},
                          {"<img src=a.png width=10 height=300>", 10, 300},
                          {"<img src=a.png width=99999999>", 32767, 8191}};
    for (const auto& c : sizes) {
        auto r = lay(c.html);
        const DrawCommand* img = find(r, Kind::Image);
        ASSERT_NE(img, nullptr) << c.html;
        EXPECT_EQ(img->w, c.w) << c.html;
        EXPECT_EQ(img->h, c.h) << c.html;
        EXPECT_EQ(img->imageWidth, 200);
        EXPECT_EQ(img->imageHeight, 50);
        EXPECT_EQ(img->imageIndex, 0);
    }
    EXPECT_TRUE(lay("<img src=\"\">").commands.empty());
    EXPECT_EQ(lay("<img src=missing.png alt=\"Alt text\">").commands[0].text, "Alt text");
    auto r = lay("<a href=go><img src=missing.png><img src=a.png></a>");
    EXPECT_EQ(r.commands[0].text, "[IMG]");
    EXPECT_TRUE(r.commands[0].underline);
    EXPECT_EQ(r.commands[1].href, "go");
    // Without an image cache img is an ordinary inline element.
    cache = nullptr;
    EXPECT_TRUE(lay("<img src=a.png alt=x>").commands.empty());
}

TEST_F(ImageLayout, AnImageThatDoesNotFitStartsANewLine)
{
    auto r = lay("x<img src=a.png>", 150);
    const DrawCommand* img = find(r, Kind::Image);
    EXPECT_EQ(img->x, 0);
    EXPECT_EQ(img->y, height(regular()));
}

class BlockLayout : public LayoutFixture {};

// A block pulled up by a negative margin puts its background under what
// came before it and starts at or below the background's top, and over what
// starts above it.
TEST_F(BlockLayout, ABackgroundPulledUpGoesUnderTheEarlierContentItReaches)
{
    const std::string head = "<body bgcolor=white text=black topmargin=0 leftmargin=0 bottommargin=0><div>upper<br>lower</div>";
    // The box's top 6 pixels below the top of the upper line's box.
    const int pull = lay(head).contentHeight - 6;
    auto r = lay(head + "<div margintop=-" + std::to_string(pull) + " paddingleft=300 bgcolor=#ff0000>a<br>b<br>c<br>d</div>");
    const DrawCommand* upper = find(r, Kind::Text, "upper");
    const DrawCommand* lower = find(r, Kind::Text, "lower");
    ASSERT_TRUE(upper && lower);
    const int boxTop = find(r, Kind::Box)->y;
    ASSERT_EQ(boxTop, lay(head).contentHeight - pull);
    ASSERT_GT(boxTop, upper->y);
    ASSERT_LT(boxTop, lower->y);
    Framebuffer fb;
    fb.clear(0xffffffff);
    BrowserImageCache images;
    std::vector<std::int32_t> offsets;
    DisplayListPainter::paint(fb, r.commands, 0, 0, 600, 200, &images, offsets);
    constexpr Pixel Red = 0xff0000ff;
    // Over the upper line from 6 pixels down the box covers it; the lower
    // line shows through it.
    int upperInk = 0, lowerInk = 0;
    for (int y = boxTop; y < lower->y; ++y)
        for (int x = upper->x; x < upper->x + upper->w; ++x) upperInk += fb.pixelAt(x, y) != Red;
    for (int y = lower->y; y < lower->y + lower->h; ++y)
        for (int x = lower->x; x < lower->x + lower->w; ++x) {
            EXPECT_NE(fb.pixelAt(x, y), 0xffffffffu) << x << "," << y; // the box is under it all
            lowerInk += fb.pixelAt(x, y) != Red;
        }
    EXPECT_EQ(upperInk, 0);
    EXPECT_GT(lowerInk, 10);
}

TEST_F(BlockLayout, BodyMarginsAndColours)
{
    EXPECT_EQ(lay("x").commands[0].x, 0);
    auto r = lay("<body>x</body>");
    EXPECT_EQ(r.commands[0].x, 8);
    EXPECT_EQ(r.commands[0].y, 8);
    EXPECT_EQ(r.background, 0xffc0c0c0u);
    r = lay("<body leftmargin=0 topmargin=0 bgcolor=#102030 text=white><hr>x</body>");
    const DrawCommand* rule = find(r, Kind::Rule);
    EXPECT_EQ(rule->x, 0);
    EXPECT_EQ(rule->y, 4);
    EXPECT_EQ(rule->w, 592);
    EXPECT_EQ(rule->h, 2);
    EXPECT_EQ(r.background, 0xff302010u);
    EXPECT_EQ(find(r, Kind::Text, "x")->color, 0xffffffffu);
    EXPECT_EQ(r.contentHeight, 10 + height(regular()) + 8);
    EXPECT_EQ(find(lay("<center><hr></center>"), Kind::Rule)->w, 600);
    EXPECT_EQ(lay("<head><title>A</title></head><title>B</title>x").title, "AB");
}

TEST_F(BlockLayout, BackgroundsCoverThePaddingBox)
{
    auto r = lay("<div bgcolor=red padding=5>x</div>");
    ASSERT_EQ(r.commands.size(), 2u);
    const DrawCommand& box = r.commands[0];
    EXPECT_EQ(box.kind, Kind::Box);
    EXPECT_EQ(box.color, 0xff0000ffu);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.w, 600);
    EXPECT_EQ(box.h, height(regular()) + 10);
    EXPECT_EQ(r.commands[1].x, 5);
    EXPECT_EQ(r.commands[1].y, 5);
    EXPECT_EQ(find(lay("<div bgcolor=red></div>"), Kind::Box), nullptr);
    r = lay("<p margin=20 margintop=0>x</p>y");
    EXPECT_EQ(find(r, Kind::Text, "x")->x, 20);
    EXPECT_EQ(find(r, Kind::Text, "x")->y, 0);
    EXPECT_EQ(find(r, Kind::Text, "y")->y, height(regular()) + 20);
}

TEST_F(BlockLayout, ListsNumberAndIndent)
{
    auto r = lay("<ol><li>a</li><li>b</li><li>c<ul><li>d</li></ul></li></ol>");
    const int h = height(regular());
    for (const char* label : {"1.", "2.", "3."}) {
        const DrawCommand* l = find(r, Kind::Text, label);
        ASSERT_NE(l, nullptr) << label;
        EXPECT_EQ(l->x + l->w, 24 - 4);
        EXPECT_EQ(l->font, regular());
    }
    EXPECT_EQ(find(r, Kind::Text, "a")->x, 24);
    EXPECT_EQ(find(r, Kind::Text, "a")->y, 4 + 2);
    EXPECT_EQ(find(r, Kind::Text, "b")->y, 4 + 2 + h + 2 + 2);
    const DrawCommand* disc = find(r, Kind::Disc);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->x, 48 - 12);
    EXPECT_EQ(disc->w, 6);
    EXPECT_EQ(disc->y, find(r, Kind::Text, "d")->y + h / 2 - 3);
    EXPECT_EQ(find(r, Kind::Text, "d")->x, 48);

    r = lay("<li>x</li>");
    ASSERT_EQ(r.commands.size(), 1u);
    EXPECT_EQ(r.commands[0].y, 2);
}

TEST_F(BlockLayout, TextAreasFormsAndMarquees)
{
    Font* ui = resources.regularFont;
    auto r = lay("<form action=\"post.html\"><textarea rows=2 cols=10>hello <b>x</b>there</textarea>"
                 "<input type=submit></form><textarea rows=999999>");
    const auto controls = all(r, Kind::FormControl);
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0]->controlType, 1);
    EXPECT_EQ(controls[0]->w, ui->charAdvance('m') * 10 + 8);
    EXPECT_EQ(controls[0]->h, height(ui) * 2 + 8);
    EXPECT_EQ(controls[0]->value, "hello there");
    EXPECT_EQ(controls[0]->formAction, "post.html");
    EXPECT_EQ(controls[1]->formAction, "post.html");
    EXPECT_EQ(controls[2]->rows, 1000);
    EXPECT_EQ(controls[2]->formAction, "");
    // A field wider than the room is as wide as the room (its text wraps
    // there), but never narrower than ten characters.
    const int tenChars = ui->charAdvance('m') * 10 + 8;
    struct FieldCase {
        const char* attrs;
        int room, expected;
    };
    const FieldCase fields[] = {{"width=580", 700, 580},
                                {"width=580", 500, 500 - 16},
                                {"cols=200", 500, 500 - 16},
                                {"width=580", 20, tenChars},
                                {"width=50", 20, 50}};
    for (const FieldCase& f : fields) {
        r = lay(std::string("<body><textarea ") + f.attrs + ">x</textarea>", f.room);
        ASSERT_EQ(all(r, Kind::FormControl).size(), 1u);
        EXPECT_EQ(all(r, Kind::FormControl)[0]->w, f.expected) << f.attrs << " in " << f.room;
    }

    EXPECT_EQ(lay("x").marqueeCount, 0);
    r = lay("<marquee></marquee><marquee bgcolor=blue scrollamount=3 scrolldelay=0 direction=RIGHT>"
            "<b>news</b> <img src=x> <marquee>inner</marquee></marquee>");
    EXPECT_EQ(r.marqueeCount, 3);
    const auto marquees = all(r, Kind::Marquee);
    ASSERT_EQ(marquees.size(), 2u);
    EXPECT_EQ(marquees[0]->h, height(regular()));
    EXPECT_EQ(marquees[0]->marqueeContentWidth, 0);
    EXPECT_EQ(marquees[0]->marqueeIndex, 0);
    EXPECT_EQ(marquees[0]->color, 0u);
    EXPECT_EQ(marquees[1]->y, height(regular()) + 4);
    EXPECT_EQ(marquees[1]->w, 600);
    EXPECT_EQ(marquees[1]->color, 0xffff0000u);
    EXPECT_EQ(marquees[1]->scrollAmount, 3);
    EXPECT_EQ(marquees[1]->scrollDelay, 0);
    EXPECT_TRUE(marquees[1]->scrollRight);
    EXPECT_EQ(marquees[1]->marqueeIndex, 2); // the inner one took 1 first
    ASSERT_FALSE(marquees[1]->children.empty());
    EXPECT_EQ(marquees[1]->children[0].text, "news");
    EXPECT_EQ(marquees[1]->children[0].x, 0);
    EXPECT_EQ(marquees[1]->marqueeContentWidth, marquees[1]->children.back().x + marquees[1]->children.back().w);
}

class HostileLayout : public LayoutFixture {};

TEST_F(HostileLayout, HugeAttributesAreClamped)
{
    auto r = lay("<table border=99999999 cellpadding=99999999 cellspacing=-99999999 width=99999999>"
                 "<tr><td colspan=99999999 width=99999999%>x</td><td padding=-5>y</td></tr>"
                 "<tr><td width=2147483648>z</td></tr></table>"
                 "<p margin=99999999>q</p><textarea width=-99999999 cols=99999999>"
                 "<marquee scrollamount=-99999999>m</marquee><font size=-99999999>f</font>");
    EXPECT_NE(find(r, Kind::Text, "q"), nullptr);
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "<p margin=32767>x</p>";
    r = lay(many);
    EXPECT_GT(r.contentHeight, 1 << 28); // saturated, not wrapped around
}

TEST_F(HostileLayout, DeepNestingIsLaidOutFlatAndQuickly)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += i % 2 ? "<div>" : "<b>";
    deep += "deep text";
    auto r = lay(deep);
    EXPECT_NE(find(r, Kind::Text, "deep text"), nullptr);

    // Nested auto tables lay every level out twice; the pass stays bounded.
    std::string tables;
    for (int i = 0; i < 40; ++i) tables += "<table><tr><td>cell</td><td>";
    tables += "core";
    const auto start = std::chrono::steady_clock::now();
    r = lay(tables);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Every level shows its first cell (cut into pieces once the columns
    // grow narrow).
    EXPECT_GE(all(r, Kind::Text).size(), 40u);

    // Tables, marquees and lists nested past the depth cap keep the stack
    // bounded.
    std::string mixed;
    for (int i = 0; i < 400; ++i) mixed += i % 3 == 0 ? "<table><tr><td>" : i % 3 == 1 ? "<marquee>" : "<ul><li>";
    mixed += "bottom";
    r = lay(mixed);
    EXPECT_FALSE(r.commands.empty());
}

TEST_F(HostileLayout, ManyBlocksWithBackgroundsStayLinear)
{
    // Finding each background's place by looking through the earlier
    // commands made such a page quadratic in length.
    std::string page;
    for (int i = 0; i < 50000; ++i) page += "<div bgcolor=red>x</div>";
    const auto start = std::chrono::steady_clock::now();
    auto r = lay(page);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_EQ(r.commands.size(), 100000u);
    for (std::size_t i = 0; i < r.commands.size(); i += 2) {
        ASSERT_EQ(r.commands[i].kind, Kind::Box) << i;
        ASSERT_EQ(r.commands[i + 1].text, "x") << i;
        ASSERT_EQ(r.commands[i].y, r.commands[i + 1].y) << i;
    }
}

// Blocks pulled far up put each background before everything laid out so
// far, nested ones pulled up a little among what came just before: in time
// about linear in the page's length.
TEST_F(HostileLayout, BackgroundsPulledUpStayInOrderAndLinear)
{
    std::string page;
    for (int i = 0; i < 20000; ++i) page += "<div margintop=-30000 bgcolor=red>x</div>";
    for (int i = 0; i < 10000; ++i) page += "<p>a b</p><div margintop=-12 bgcolor=blue><p margintop=-3 bgcolor=lime>n</p></div>";
    const auto start = std::chrono::steady_clock::now();
    const auto r = lay(page);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_EQ(r.commands.size(), 20000u * 2 + 10000u * 4);
    // Every box stands before the first command whose top is at or below
    // its own: nothing before it starts lower.
    std::int32_t highest = INT32_MIN;
    for (std::size_t i = 0; i < r.commands.size(); ++i) {
        if (r.commands[i].kind == Kind::Box) {
            ASSERT_LE(highest, r.commands[i].y) << i;
        }
        highest = std::max(highest, r.commands[i].y);
    }
}

TEST(DrawCommandTest, CopiesAreDeepAndFreeingNeverRecurses)
{
    DrawCommand outer;
    outer.kind = DrawCommand::Marquee;
    DrawCommand inner;
    inner.kind = DrawCommand::Marquee;
    DrawCommand leaf;
    leaf.text = "leaf";
    inner.children.push_back(leaf);
    outer.children.push_back(inner);
    {
        DrawCommand copy = outer;
        ASSERT_EQ(copy.children.size(), 1u);
        ASSERT_EQ(copy.children[0].children.size(), 1u);
        EXPECT_EQ(copy.children[0].children[0].text, "leaf");
        copy.children[0].children[0].text = "changed";
    }
    EXPECT_EQ(outer.children[0].children[0].text, "leaf");
    DrawCommand fresh;
    EXPECT_EQ(fresh.kind, DrawCommand::Text);
    EXPECT_EQ(fresh.font, nullptr);
    EXPECT_EQ(fresh.borderWidth, 1);
    EXPECT_EQ(fresh.imageIndex, -1);
    EXPECT_EQ(fresh.marqueeIndex, -1);
    EXPECT_EQ(fresh.scrollAmount, 6);
    EXPECT_EQ(fresh.scrollDelay, 85);
    EXPECT_EQ(fresh.rows, 4);
    EXPECT_EQ(fresh.cols, 40);

    // A chain of 50,000 nested commands: copied, moved into a descendant's
    // place and destroyed without deep recursion.
    DrawCommand chain;
    DrawCommand* tail = &chain;
    for (int i = 0; i < 50000; ++i) {
        tail->children.emplace_back();
        tail = &tail->children.back();
    }
    tail->text = "bottom";
    DrawCommand copy = chain;
    chain = std::move(chain.children[0]);
    copy = chain;
}

} // namespace
