#pragma once

#include <string>
#include <vector>

class BlogStore;
class Registry;

// Builds the pages of the in-game blogs from their templates and the blog
// store: a site's front page with its published articles, and one article.
// Blog pages record nothing.
class BlogPageGenerator {
public:
    enum PageKind { Index = 0, Article = 1, None = 2 };

    struct Route {
        std::string siteId; // empty when no site matched
        int kind = None;
        std::string id;     // the article id
    };

    BlogPageGenerator(BlogStore* store, Registry* registry);

    // The page for an address, or "" for no page.
    std::string render(const std::string& url);
    Route route(const std::string& url) const;

    std::string renderIndex(const std::string& siteId);
    std::string renderArticle(const std::string& siteId, const std::string& articleId);

    // The whole text of a blog template, or "" (quietly) when it cannot be read.
    static std::string loadTemplate(const std::string& siteId, const std::string& name);

    BlogStore* store = nullptr;    // not owned
    Registry* registry = nullptr;  // not owned
    std::vector<std::string> siteIds; // ids of the blog_sites rows, replaced whole when a save opens
};
