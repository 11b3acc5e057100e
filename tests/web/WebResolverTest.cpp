#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "WebTestSupport.h"
#include "web/WebResolver.h"

namespace {

TEST(WebResolver, NormalizesAddresses)
{
    struct Case {
        const char* url;
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"  http://SITE/News/Today/  ", "site", "News/Today"},
        {"HTTP://site/x", "http:", "/site/x"},
        {"http://", "", ""},
        {"https://", "", ""},
        {"https://a.b/c", "a.b", "c"},
        {"http:/", "http:", ""},
        {"site", "site", ""},
        {"site///", "site", ""},
    };
    for (const auto& c : cases) {
        const auto parts = WebResolver::normalizeUrl(c.url);
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
    }
}

class WebRootTest : public ::testing::Test {
protected:
    WebRootTest() : resolver(dir.str() + "/www")
    {
        dir.write("www/site/index.html", "home");
        dir.write("www/site/about.html", "about page");
        dir.write("www/site/docs/index.html", "docs index");
        dir.write("www/site/raw", "raw file");
        dir.write("www/site/empty", "");
        dir.write("www/site/empty.html", "empty fallback");
        dir.write("www/site/img/x.png", "root image");
        dir.write("www/site/a/b/img/x.png", "folder image");
        dir.write("www/site/a/b/img/y.png", "only in folder");
        dir.write("secret.html", "outside");
    }
    webtest::ScratchFolder dir;
    WebResolver resolver;
};

TEST_F(WebRootTest, ServesStaticPagesInTheDocumentedOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"site", "home"},
        {"http://SITE/", "home"},
        {"site/about", "about page"},
        {"site/docs", "docs index"},
        {"site/raw", "raw file"},
        {"site/empty", "empty fallback"}, // an empty file counts as missing
        {"site/missing", ""},
        {"nosuchsite", ""},
        {"", ""},
        {"HTTP://site", ""},
    };
    for (const auto& [url, content] : cases) EXPECT_EQ(resolver.loadStaticPage(url), content) << url;
}

TEST_F(WebRootTest, RefusesAddressesThatLeaveTheWebRoot)
{
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "www" / "link");
    for (const char* url : {"site/../../secret.html", "../secret.html", "site/./about", "site//../secret.html",
                            "site/a\\b", "..", "C:/x", "link/secret.html", "site/%2e%2e/x"}) {
        EXPECT_EQ(resolver.loadStaticPage(url), "") << url;
        EXPECT_EQ(resolver.fetchPage(url).error, true) << url;
    }
    EXPECT_EQ(resolver.resolveImageSource("site/index.html", "../../secret.html"), "");
    EXPECT_EQ(resolver.resolveImageSource("site", "//../../secret.html"), "");
    EXPECT_EQ(resolver.resolveImageSource("site", "/./img/x.png"), ""); // "." segments stay refused
    EXPECT_EQ(resolver.resolveImageSource("site", "http://site/img/x.png"), "");
}

TEST_F(WebRootTest, ResolvesImagesFromTheSiteRootFirst)
{
    const std::string root = dir.str() + "/www/site/";
    EXPECT_EQ(resolver.resolveImageSource("site/a/b/page.html", "img/x.png"), dir.str() + "/www/site/img/x.png");
    EXPECT_EQ(resolver.resolveImageSource("site/a/b/page.html", "img/y.png"),
              dir.str() + "/www/site/a/b/img/y.png");
    EXPECT_EQ(resolver.resolveImageSource("site/page.html", "img/y.png"), "");
    EXPECT_EQ(resolver.resolveImageSource("site", ""), "");
    EXPECT_EQ(resolver.resolveImageSource("", "img/x.png"), "");
}

TEST_F(WebRootTest, EmptySegmentsAreDroppedAndALeadingSlashMeansTheSiteRoot)
{
    const std::string site = dir.str() + "/www/site/";
    const std::tuple<const char*, const char*, std::string> images[] = {
        {"site", "/img/x.png", site + "img/x.png"},
        {"site/a/b/page.html", "/img/x.png", site + "img/x.png"},
        {"site/a/b/page.html", "/img/y.png", ""}, // only in the page's folder, not the root
        {"site/a/b/page.html", "img//y.png", site + "a/b/img/y.png"},
        {"site/a//b/page.html", "img/y.png", site + "a/b/img/y.png"},
        {"site", "//img///x.png", site + "img/x.png"},
        {"site", "/", ""},
    };
    for (const auto& [page, src, file] : images)
        EXPECT_EQ(resolver.resolveImageSource(page, src), file) << page << " " << src;
    const std::pair<const char*, const char*> pages[] = {
        {"site//about", "about page"},
        {"http://site//docs//", "docs index"},
        {"site/docs//index.html", "docs index"},
    };
    for (const auto& [url, content] : pages) EXPECT_EQ(resolver.loadStaticPage(url), content) << url;
}

TEST_F(WebRootTest, HandlerComesFirstAndEmptyAnswersFallThrough)
{
    std::string seen;
    resolver.urlHandler = [&](const std::string& url) {
        seen = url;
        return url == "http://site/about/" ? std::string() : std::string("from script");
    };
    EXPECT_EQ(resolver.fetch("http://site/about/"), "about page");
    EXPECT_EQ(seen, "http://site/about/");
    EXPECT_EQ(resolver.fetch("site"), "from script");
    EXPECT_EQ(resolver.loadStaticPage("site"), "home");
}

TEST_F(WebRootTest, FollowsRedirectsAtMostTenTimes)
{
    resolver.urlHandler = [](const std::string& url) -> std::string {
        if (url == "start") return "redirect:hop1";
        if (url.rfind("hop", 0) == 0) {
            const int n = std::stoi(url.substr(3));
            return n < 10 ? "redirect:hop" + std::to_string(n + 1) : "redirect:site/about";
        }
        if (url == "loop") return "redirect:loop";
        if (url == "bare") return "redirect:";
        if (url == "two") return "redirect:site/raw";
        return {};
    };
    // Ten redirects in a row are followed; the eleventh is refused.
    auto page = resolver.fetchPage("hop1");
    EXPECT_FALSE(page.error);
    EXPECT_EQ(page.url, "site/about");
    EXPECT_EQ(page.content, "about page");
    page = resolver.fetchPage("start");
    EXPECT_TRUE(page.error);
    page = resolver.fetchPage("loop");
    EXPECT_TRUE(page.error);
    EXPECT_EQ(page.url, "loop");
    EXPECT_NE(page.content.find("The page cannot be displayed"), std::string::npos);
    page = resolver.fetchPage("bare");
    EXPECT_TRUE(page.error);
    EXPECT_EQ(page.url, "");
    page = resolver.fetchPage("two");
    EXPECT_EQ(page.content, "raw file");
    EXPECT_EQ(page.url, "site/raw");
}

TEST(WebResolver, ErrorPageEscapesTheAddress)
{
    const std::string page = WebResolver::errorPage("a<b>&c", "home.korvel");
    EXPECT_NE(page.find("Check the address <b>a&lt;b&gt;&amp;c</b> for typing errors."), std::string::npos);
    EXPECT_NE(page.find("<p><a href=\"home.korvel\">Go Home</a></p>"), std::string::npos);
    EXPECT_EQ(page.front(), '\n');
    EXPECT_EQ(page.back(), '\n');
    EXPECT_EQ(WebResolver::instance().homeUrl, "home.korvel");
    EXPECT_EQ(WebResolver::instance().webRoot, "assets/www");
}

} // namespace
