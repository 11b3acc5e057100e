#include "web/BlogPageGenerator.h"

#include "state/BlogStore.h"
#include "web/SiteTemplate.h"

BlogPageGenerator::BlogPageGenerator(BlogStore* store, Registry* registry)
    : store(store), registry(registry) {}

std::string BlogPageGenerator::loadTemplate(const std::string& siteId, const std::string& name)
{
    std::string text;
    SiteTemplate::read(siteId, name, text);
    return text;
}

BlogPageGenerator::Route BlogPageGenerator::route(const std::string& url) const
{
    Route r;
    std::string rest;
    if (!SiteTemplate::splitAddress(url, siteIds, r.siteId, rest)) return r;
    if (rest.empty() || rest == "index.html") {
        r.kind = Index;
        return r;
    }
    if (rest.size() > 5 && rest.compare(rest.size() - 5, 5, ".html") == 0) rest.resize(rest.size() - 5);
    r.kind = Article;
    r.id = rest;
    return r;
}

std::string BlogPageGenerator::render(const std::string& url)
{
    const Route r = route(url);
    if (r.kind == Index) return renderIndex(r.siteId);
    if (r.kind == Article) return renderArticle(r.siteId, r.id);
    return std::string();
}

std::string BlogPageGenerator::renderIndex(const std::string& siteId)
{
    std::string page = loadTemplate(siteId, "index");
    if (page.empty() || !store) return std::string();
    const SaveDatabase::BlogSiteRow site = store->database ? store->database->getBlogSite(siteId)
                                                           : SaveDatabase::BlogSiteRow{};
    page = replacePlaceholder(page, "{{SITE_ID}}", siteId);
    page = replacePlaceholder(page, "{{SITE_NAME}}", site.name);
    page = replacePlaceholder(page, "{{SITE_TAGLINE}}", site.tagline);

    const std::vector<BlogStore::VisibleArticle> articles = store->visibleArticles(siteId);
    std::string rows;
    for (const BlogStore::VisibleArticle& a : articles) {
        rows += "<tr>\n<td>\n";
        rows += "<a href=\"./" + a.id + "\"><b>" + a.title + "</b></a>";
        if (!a.author.empty()) rows += " <small>by " + a.author + "</small>";
        rows += "<br>\n<small>" + a.date + "</small>";
        if (!a.summary.empty()) rows += "<br>\n<small>" + a.summary + "</small>";
        rows += "\n</td>\n</tr>\n\n";
    }
    page = replacePlaceholder(page, "{{ARTICLE_LIST}}", rows);
    return replacePlaceholder(page, "{{ARTICLE_COUNT}}", std::to_string(articles.size()));
}

std::string BlogPageGenerator::renderArticle(const std::string& siteId, const std::string& articleId)
{
    std::string page = loadTemplate(siteId, "article");
    if (page.empty() || !store) return std::string();
    for (const BlogStore::VisibleArticle& a : store->visibleArticles(siteId)) {
        if (a.id != articleId) continue;
        const SaveDatabase::BlogSiteRow site = store->database->getBlogSite(siteId);
        page = replacePlaceholder(page, "{{SITE_ID}}", siteId);
        page = replacePlaceholder(page, "{{SITE_NAME}}", site.name);
        page = replacePlaceholder(page, "{{SITE_TAGLINE}}", site.tagline);
        page = replacePlaceholder(page, "{{ARTICLE_TITLE}}", a.title);
        page = replacePlaceholder(page, "{{ARTICLE_AUTHOR}}", a.author);
        page = replacePlaceholder(page, "{{ARTICLE_DATE}}", a.date);
        return replacePlaceholder(page, "{{ARTICLE_BODY}}", a.body);
    }
    return std::string();
}
