#include "web/ContentScheduler.h"

#include "state/GameClock.h"
#include "state/SaveDatabase.h"

#include <SDL.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <climits>

namespace {

// A game_state counter ("current_day", "session"): read like strtol from
// leading blanks and a sign as far as the digits go; 1 without digits or
// when the value does not fit.
int readCounter(SaveDatabase* database, const std::string& key) {
    std::string text = database->getGameState(key, "1");
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value > INT_MAX || value < INT_MIN) return 1;
    return static_cast<int>(value);
}

} // namespace

ContentScheduler::ContentScheduler(Registry* registry, GameClock* clock)
    : registry(registry),
      clock(clock),
      forumPages(&forumStore, registry),
      blogPages(&blogStore, registry) {}

void ContentScheduler::setDatabase(SaveDatabase* db) {
    database = db;
    forumStore.database = db;
    blogStore.database = db;
}

void ContentScheduler::loadSiteIds() {
    if (!database) return;
    forumPages.siteIds = database->getForumSiteIds();
    blogPages.siteIds = database->getBlogSiteIds();
}

GateContext ContentScheduler::makeGateContext() const {
    GateContext context;
    context.registry = registry;
    context.session = database ? readCounter(database, "session") : 1;
    if (clock) {
        double elapsed = clock->elapsedSeconds;
        context.elapsedSeconds = elapsed > FLT_MAX ? FLT_MAX : static_cast<float>(elapsed);
        context.hour = clock->hour;
        context.minute = clock->minute;
        context.date = clock->date;
    }
    context.database = database;
    return context;
}

void ContentScheduler::update() {
    update(SDL_GetTicks());
}

void ContentScheduler::update(uint32_t nowTicks) {
    if (static_cast<uint32_t>(nowTicks - lastRunTime) < 1000u) return;
    lastRunTime = nowTicks;
    publishDueContent();
}

void ContentScheduler::publishDueContent() {
    if (!database) return;
    int day = readCounter(database, "current_day");
    GateContext context = makeGateContext();

    for (const SaveDatabase::ForumThreadRow& thread : database->getPendingForumThreads(day)) {
        if (!thread.gate.empty() && !evaluateGate(thread.gate, context)) continue;
        database->markForumThreadPosted(thread.id);
        forumStore.markThreadUnread(thread.id);
        std::fprintf(stderr, "[forum] Gate passed, posted thread: %s\n", thread.id.c_str());
    }
    for (const SaveDatabase::ForumPostRow& post : database->getPendingForumPosts(day)) {
        if (!post.gate.empty() && !evaluateGate(post.gate, context)) continue;
        database->markForumPostPosted(post.id);
        forumStore.markThreadUnread(post.thread_id);
        std::fprintf(stderr, "[forum] Gate passed, posted: %s by %s\n", post.thread_id.c_str(),
                     post.author.c_str());
    }
    for (const SaveDatabase::BlogArticleRow& article : database->getPendingBlogArticles(day)) {
        if (!article.gate.empty() && !evaluateGate(article.gate, context)) continue;
        database->markBlogArticlePosted(article.id);
        std::fprintf(stderr, "[blog] Gate passed, posted article: %s\n", article.id.c_str());
    }
}
