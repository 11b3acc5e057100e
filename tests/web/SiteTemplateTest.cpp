// Placeholders, site addresses and the template loaders of the generated sites.
#include <gtest/gtest.h>

#include "web/BlogPageGenerator.h"
#include "web/ForumPageGenerator.h"
#include "web/SiteTemplate.h"

TEST(SiteTemplate, ReplacePlaceholder)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        {"<title>{{A}}</title><h1>{{A}}</h1>", "{{A}}", "x", "<title>x</title><h1>x</h1>"},
        {"{{A}}-{{A}}", "{{A}}", "[{{A}}]", "[{{A}}]-[{{A}}]"},  // inserted text is not searched again
        {"{{A}}", "{{A}}", "{{A}}", "{{A}}"},
        {"{{A}}", "", "x", "{{A}}"},
        {"no keys {{B}}", "{{A}}", "x", "no keys {{B}}"},
        {"{{A}}{{A}}", "{{A}}", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(replacePlaceholder(c.text, c.key, c.value), c.expected) << c.text;
}

TEST(SiteTemplate, ForumRoutes)
{
    ForumPageGenerator pages(nullptr, nullptr);
    pages.siteIds = {"ls", "lsx", "other"};
    using K = ForumPageGenerator::PageKind;
    struct Case {
        const char* url;
        const char* site;
        int kind;
        const char* id;
    } cases[] = {
        {"http://ls", "ls", K::Index, ""},
        {"https://ls/", "ls", K::Index, ""},
        {"ls//", "ls", K::Index, ""},
        {"ls/index.html", "ls", K::Index, ""},
        {"ls/board/news", "ls", K::Board, "ls_news"},
        {"ls/board/", "ls", K::Board, ""},  // the final "/" goes first: "board"
        {"ls/threads.html", "ls", K::Board, ""},
        {"lsboard", "ls", K::Board, ""},
        {"ls/thread/t1", "ls", K::Thread, "t1"},
        {"ls/thread/", "ls", K::None, ""},
        {"ls/reply/3", "ls", K::Reply, "3"},
        {"lsx/thread/t1", "lsx", K::Thread, "t1"},  // the longest id that fits wins
        {"ls/other", "ls", K::None, ""},
        {"nowhere", "", K::None, ""},
    };
    // In whatever order the ids come.
    for (const std::vector<std::string>& ids :
         {std::vector<std::string>{"ls", "lsx", "other"}, std::vector<std::string>{"other", "lsx", "ls"}}) {
        pages.siteIds = ids;
        for (const Case& c : cases) {
            const ForumPageGenerator::Route r = pages.route(c.url);
            EXPECT_EQ(r.siteId, c.site) << c.url << " with " << ids.front() << " first";
            EXPECT_EQ(r.kind, c.kind) << c.url;
            EXPECT_EQ(r.id, c.id) << c.url;
        }
    }
    pages.siteIds = {""};
    EXPECT_EQ(pages.route("ls").kind, K::None);
}

TEST(SiteTemplate, BlogRoutes)
{
    BlogPageGenerator pages(nullptr, nullptr);
    pages.siteIds = {"diary"};
    using K = BlogPageGenerator::PageKind;
    struct Case {
        const char* url;
        int kind;
        const char* id;
    } cases[] = {
        {"http://diary", K::Index, ""}, {"diary/", K::Index, ""},          {"diary/index.html", K::Index, ""},
        {"diary/a1", K::Article, "a1"}, {"diary/a1.html", K::Article, "a1"}, {"diary/.html", K::Article, ".html"},
        {"diary/x/y", K::Article, "x/y"}, {"elsewhere", K::None, ""},
    };
    for (const Case& c : cases) {
        const BlogPageGenerator::Route r = pages.route(c.url);
        EXPECT_EQ(r.kind, c.kind) << c.url;
        EXPECT_EQ(r.id, c.id) << c.url;
    }
}

TEST(SiteTemplate, MissingAndRefusedTemplates)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(ForumPageGenerator::loadTemplate("nosuchsite", "index"), "");
    EXPECT_EQ(BlogPageGenerator::loadTemplate("nosuchsite", "index"), "");
    // A site id from the save never reaches outside the web root.
    EXPECT_EQ(ForumPageGenerator::loadTemplate("../scripts", "x"), "");
    EXPECT_EQ(BlogPageGenerator::loadTemplate("lateshift/../../scripts", "x"), "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[forum] Template not found: assets/www/nosuchsite/templates/index.html\n"), 0u) << err;
    EXPECT_NE(err.find("[web] Refused path \"../scripts/templates/x.html\""), std::string::npos) << err;
    EXPECT_NE(err.find("[web] Refused path \"lateshift/../../scripts/templates/x.html\""), std::string::npos) << err;
    // One forum line per missing template, none for the blog.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = err.find("[forum] Template not found", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(ForumPageGenerator::loadTemplate("lateshift", "thread").find("{{POST_LIST}}"), std::string::npos);
}
