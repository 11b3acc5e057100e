#include "state/BlogStore.h"

#include <utility>

bool BlogStore::hasArticle(const std::string& articleId) const {
    return database && database->blogArticleExists(articleId);
}

bool BlogStore::addArticle(const SaveDatabase::BlogArticleRow& row) {
    return database && database->insertBlogArticle(row);
}

std::vector<BlogStore::VisibleArticle> BlogStore::visibleArticles(const std::string& siteId) const {
    std::vector<VisibleArticle> out;
    if (!database) return out;
    for (SaveDatabase::BlogArticleRow& row : database->getBlogArticlesForSite(siteId))
        out.push_back(VisibleArticle{std::move(row)});
    return out;
}
