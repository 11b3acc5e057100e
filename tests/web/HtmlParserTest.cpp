#include <gtest/gtest.h>

#include "WebTestSupport.h"
#include "web/HtmlParser.h"

using webtest::describeChildren;

namespace {

std::string parsed(const std::string& html)
{
    return describeChildren(*HtmlParser::parse(html));
}

struct Case {
    const char* input;
    const char* tree;
};

TEST(HtmlParser, TreesOfTheTokenizerAndBuilderRules)
{
    const Case cases[] = {
        {"", ""},
        {"  a \n\t b  ", "\" a b \""},
        {"<pre>  a \n\t b  </pre>x  y", "pre[\"  a \n\t b  \"] \"x y\""},
        {"x &amp; &lt;b&gt; y", "\"x & <b> y\""},
        {"a &amp b", "\"a &amp b\""},
        {"&abcdefghijk; &; &", "\"&abcdefghijk; &; &\""},
        {"&#65;&#x41;&#X41;", "\"AAA\""},
        {"&#0; &#x110000; &#; &#x; &#12a;", "\"&#0; &#x110000; &#; &#x; &#12a;\""},
        {"&#x10FFFF;", "\"\xF4\x8F\xBF\xBF\""},
        {"&Eacute;&eacute;&EACUTE;", "\"\xC3\x89\xC3\xA9&EACUTE;\""},
        {"&#9;x&#10;", "\" x \""},
        {"a&nbsp; b", "\"a\xC2\xA0 b\""},
        {"<P CLASS=Big>t</P>", "p{class=Big}[\"t\"]"},
        {"<a x='say \"hi\"' y=\"it's\">", "a{x=say \"hi\",y=it's}"},
        {"<a href=/x/y>", "a{href=} \"x/y>\""},
        {"<a x=1 x=2>", "a{x=2}"},
        {"<br>a<img src=x>b<span/>c", "br \"a\" img{src=x} \"b\" span \"c\""},
        {"<b><i>x</b>y", "b[i[\"x\"]] \"y\""},
        {"</p>a", "\"a\""},
        {"<!DOCTYPE html><!-- c -->x", "\"x\""},
        {"x<!-- never closed <b>", "\"x\""},
        {"a < b", "\"a \" b"},
        {"<>x</>y", "[\"x\"] \"y\""},
        {"<p><p>x", "p[p[\"x\"]]"},
        {"<li>a<li>b", "li[\"a\" li[\"b\"]]"},
        {"<script>if (a<b) x</script>", "script[\"if (a\" b){x<=} \"script>\"]"},
        {"<a href=\"unterminated>", "a{href=unterminated>}"},
        {"< b x = 'v' >", "b{x=v}"},
        {"<a =v b>", "a{b=}"},
        {"<p>&amp;x</p>", "p[\"&x\"]"},
        {"<a title=\"&amp;\">", "a{title=&amp;}"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.input), c.tree) << "input: " << c.input;
}

TEST(HtmlParser, PreDepthCountsOpenPreElements)
{
    // Collapsing stays off until the last pre closes, and a stray end tag
    // of pre never drives the depth below zero.
    EXPECT_EQ(parsed("</pre><pre><pre>a  b</pre>c  d</pre>e  f"),
              "pre[pre[\"a  b\"] \"c  d\"] \"e f\"");
    EXPECT_EQ(parsed("<pre/>a  b"), "pre \"a b\"");
}

TEST(HtmlParser, EntityTableHoldsTheDocumentedNames)
{
    const auto& table = HtmlParser::namedEntities();
    EXPECT_EQ(table.size(), 127u);
    EXPECT_EQ(table.at("nbsp"), 0xA0);
    EXPECT_EQ(table.at("yuml"), 0xFF);
    EXPECT_EQ(table.at("THORN"), 0xDE);
    EXPECT_EQ(table.at("mdash"), 0x2014);
    EXPECT_EQ(table.at("euro"), 0x20AC);
    EXPECT_EQ(table.count("Amp"), 0u);
}

TEST(HtmlParser, Utf8EncodingAndFindElement)
{
    const std::pair<std::uint32_t, std::string> codes[] = {
        {0x41, "A"}, {0x7FF, "\xDF\xBF"}, {0xD800, "\xED\xA0\x80"}, {0x10000, "\xF0\x90\x80\x80"}, {0x110000, ""}};
    for (const auto& [cp, bytes] : codes) {
        std::string out;
        appendUtf8(out, cp);
        EXPECT_EQ(out, bytes) << cp;
    }
    auto root = HtmlParser::parse("<div><p>x<title>a</title></p><title>b</title></div>");
    const HtmlNode* title = findElement(*root, "title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->children[0]->text, "a");
    EXPECT_EQ(findElement(*root, "_root"), root.get());
    EXPECT_EQ(findElement(*root, "span"), nullptr);
}

TEST(HtmlParser, DeepAndUnmatchedInputStaysLinearAndFreesWithoutRecursion)
{
    // 200,000 nested elements and as many unmatched end tags: parsing must
    // not slow to a crawl and freeing the tree must not overflow the stack.
    std::string html;
    for (int i = 0; i < 200000; ++i) html += "<div>";
    for (int i = 0; i < 200000; ++i) html += "</q>";
    html += "x";
    auto root = HtmlParser::parse(html);
    const HtmlNode* n = root.get();
    int depth = 0;
    while (!n->children.empty() && n->children.front()->type == HtmlNode::Element) {
        n = n->children.front().get();
        ++depth;
    }
    EXPECT_EQ(depth, 200000);
    root.reset();
}

TEST(HtmlParser, RunsOfCommentsAndDeclarationsNeverDeepenTheStack)
{
    // Each run holds 300,000 back-to-back comments or declarations (up to
    // 2 MB): skipping them must cost no stack per item.
    const char* runs[] = {"<!---->", "<!x>", "<!--a--><!b>", "<!>", "<!-- <p> -->"};
    for (const char* run : runs) {
        std::string html = "<p>";
        for (int i = 0; i < 300000; ++i) html += run;
        html += "after</p>";
        EXPECT_EQ(parsed(html), "p[\"after\"]") << run;
    }
    std::string tail; // the run reaches the end of the input, the last one unclosed
    for (int i = 0; i < 300000; ++i) tail += "<!-- -->";
    EXPECT_EQ(parsed("x" + tail + "<!-- open"), "\"x\"");
    EXPECT_EQ(parsed("x" + tail + "<!open"), "\"x\"");
}

} // namespace
