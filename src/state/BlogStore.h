#pragma once

#include "state/SaveDatabase.h"

#include <string>
#include <vector>

// The data side of the in-game blogs: whether an article exists, adding one
// (unpublished until the content scheduler releases it) and a site's
// published articles.
class BlogStore {
public:
    // A published article as listed: every field of its row.
    struct VisibleArticle : SaveDatabase::BlogArticleRow {};

    // The open save; null while none is open.
    SaveDatabase* database = nullptr;

    // True when an article row with that id exists, published or not.
    bool hasArticle(const std::string& articleId) const;
    // Inserts the row, replacing any article with the same id; false (the
    // save has said why) when it was not stored or no save is open.
    bool addArticle(const SaveDatabase::BlogArticleRow& row);
    // The site's published articles, newest date first.
    std::vector<VisibleArticle> visibleArticles(const std::string& siteId) const;
};
