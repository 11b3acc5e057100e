// The blog pages from the shipped content in a real save.
#include "SiteFixture.h"

namespace {

using Kind = DrawCommand::Kind;

class BlogSite : public webtest::SiteFixture {};

TEST_F(BlogSite, FrontPageAndArticles)
{
    seedShipped(1);
    const std::string front = blog("http://halogen/");
    EXPECT_EQ(front, blog("halogen/index.html"));
    EXPECT_NE(front.find("3 entries so far"), std::string::npos);
    // Newest first; an article without a summary shows only its date.
    EXPECT_LT(front.find("./stairs"), front.find("./hum"));
    EXPECT_NE(front.find("<b>Counting stairs</b></a> <small>by L.</small><br>\n<small>1999-11-05</small>\n</td>"),
              std::string::npos);
    const HtmlLayout::Result r = lay(front, 560);
    EXPECT_EQ(r.title, "halogen");
    bool listed = false;
    for (const DrawCommand* c : all(r, Kind::Text)) listed = listed || c->text.find("Counting") != std::string::npos;
    EXPECT_TRUE(listed);

    const std::string article = blog("halogen/hum.html");
    EXPECT_EQ(article, blog("halogen/hum"));
    EXPECT_NE(article.find("<title>The hum - halogen</title>"), std::string::npos);
    EXPECT_EQ(article.find("Every light in the place sings a little flat."), std::string::npos); // no summary
    EXPECT_NE(article.find("<p>At 2 am"), std::string::npos);

    // Not yet published, another site's or no article: no page.
    EXPECT_EQ(blog("halogen/snow"), "");
    EXPECT_EQ(blog("halogen/nothing"), "");
    SaveDatabase::BlogArticleRow other;
    other.id = "elsewhere";
    other.site_id = "another";
    other.posted = true;
    scheduler.blogStore.addArticle(other);
    EXPECT_EQ(blog("halogen/elsewhere"), "");

    // An empty blog lists nothing and counts 0.
    save.db.exec("UPDATE blog_articles SET posted = 0");
    EXPECT_NE(blog("halogen").find("0 entries so far"), std::string::npos);
}

} // namespace
