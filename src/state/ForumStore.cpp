#include "state/ForumStore.h"

#include <cstdio>

#include "state/GateContext.h"
#include "state/Registry.h"

#include <climits>
#include <map>

namespace {

bool flagSet(const GateContext& context, const std::string& flag) {
    if (flag.empty() || !context.registry) return false;
    return context.registry->get("PlayerActions", flag, "") == "true";
}

} // namespace

int ForumStore::postCount(const std::string& threadId) const {
    if (!database) return 0;
    return static_cast<int>(database->getForumPostsForThread(threadId).size());
}

std::vector<SaveDatabase::ForumReplyPromptRow> ForumStore::replyPrompts(const std::string& threadId) const {
    if (!database) return {};
    return database->getReplyPromptsForThread(threadId);
}

bool ForumStore::threadExists(const std::string& threadId) const {
    return database && database->forumThreadExists(threadId);
}

void ForumStore::addThread(const SaveDatabase::ForumThreadRow& row) {
    if (database) database->insertForumThread(row);
}

void ForumStore::addPost(const SaveDatabase::ForumPostRow& row) {
    if (database) database->insertForumPost(row);
}

void ForumStore::addReplyPrompt(const SaveDatabase::ForumReplyPromptRow& row) {
    if (database) database->insertForumReplyPrompt(row);
}

void ForumStore::setPlayerUsername(const std::string& siteId, const std::string& username) {
    if (database) database->setForumPlayerUsername(siteId, username);
}

std::string ForumStore::replyAuthor(const SaveDatabase::ForumReplyPromptRow& prompt) const {
    if (!prompt.post_author.empty() || !database) return prompt.post_author;
    // Board ids have the form <site id>_<board>; the player's name is per site.
    SaveDatabase::ForumThreadRow thread = database->getForumThread(prompt.thread_id);
    size_t cut = thread.board_id.find('_');
    if (cut == std::string::npos) return std::string();
    return database->getForumSite(thread.board_id.substr(0, cut)).player_username;
}

bool ForumStore::isAnswered(const SaveDatabase::ForumReplyPromptRow& prompt, const GateContext& context) const {
    if (!prompt.flag.empty()) return flagSet(context, prompt.flag);
    // Without a flag the prompt is answered once its reply stands in the thread.
    if (!database) return false;
    const std::string author = replyAuthor(prompt);
    const std::string body = "<p>" + prompt.post_body + "</p>";
    for (const SaveDatabase::ForumPostRow& post : database->getForumPostsForThread(prompt.thread_id))
        if (post.author == author && post.posted_at == prompt.post_date && post.body == body) return true;
    return false;
}

SaveDatabase::ForumReplyPromptRow ForumStore::findOpenReplyPrompt(const std::string& threadId,
                                                                 const GateContext& context) const {
    if (!database) return {};
    for (const SaveDatabase::ForumReplyPromptRow& prompt : database->getReplyPromptsForThread(threadId)) {
        if (isAnswered(prompt, context)) continue;
        if (!prompt.gate.empty() && !evaluateGate(prompt.gate, context)) continue;
        return prompt;
    }
    return {};
}

int ForumStore::countAuthorPosts(const std::string& author, const std::string& siteId) const {
    return database ? database->countForumAuthorPosts(siteId, author) : 0;
}

std::vector<ForumStore::VisibleThread> ForumStore::visibleThreads(const std::string& boardId) const {
    std::vector<VisibleThread> out;
    if (!database) return out;
    for (SaveDatabase::ForumThreadRow& thread : database->getForumThreadsForBoard(boardId)) {
        std::vector<SaveDatabase::ForumPostRow> posts = database->getForumPostsForThread(thread.id);
        VisibleThread visible;
        visible.replyCount = posts.empty() ? 0 : static_cast<int>(posts.size()) - 1;
        if (!posts.empty()) {
            visible.lastPostDate = posts.back().posted_at;
            visible.lastPostAuthor = posts.back().author;
        }
        visible.thread = std::move(thread);
        out.push_back(std::move(visible));
    }
    return out;
}

std::vector<ForumStore::VisiblePost> ForumStore::visiblePosts(const std::string& threadId,
                                                              const std::string& siteId) const {
    std::vector<VisiblePost> out;
    if (!database) return out;
    std::vector<SaveDatabase::ForumPostRow> posts = database->getForumPostsForThread(threadId);
    if (posts.empty()) return out;
    // Every author's card and count on the site in one query for the page.
    const std::map<std::string, SaveDatabase::ForumAuthorCard> authors =
        database->getForumThreadAuthors(siteId, threadId);
    out.reserve(posts.size());
    for (SaveDatabase::ForumPostRow& post : posts) {
        VisiblePost visible;
        const auto card = authors.find(post.author);
        if (card != authors.end()) {
            visible.author = card->second.user;
            visible.authorPostCount = card->second.postCount;
        }
        visible.post = std::move(post);
        out.push_back(std::move(visible));
    }
    return out;
}

bool ForumStore::hasVisited(const std::string& threadId) const {
    return database && database->getGameState("thread_read:" + threadId, "") == "1";
}

void ForumStore::markThreadUnread(const std::string& threadId) {
    if (database) database->setGameState("thread_seen:" + threadId, "");
}

void ForumStore::markThreadRead(const std::string& threadId) {
    if (database) database->setGameState("thread_seen:" + threadId, "1");
}

void ForumStore::markVisited(const std::string& threadId, float elapsedSeconds) {
    if (!database) return;
    // The read mark, the read time and the seen mark in one write.
    std::vector<std::pair<std::string, std::string>> marks{{"thread_read:" + threadId, "1"}};
    if (elapsedSeconds >= 0.f) {
        int seconds = elapsedSeconds >= 2147483520.f ? INT_MAX : static_cast<int>(elapsedSeconds);
        marks.emplace_back("thread_read_at:" + threadId, std::to_string(seconds));
    }
    marks.emplace_back("thread_seen:" + threadId, "1");
    database->setGameStates(marks);
}

bool ForumStore::isThreadRead(const std::string& threadId) const {
    if (!database) return true;
    return database->getGameState("thread_seen:" + threadId, "") == "1";
}

void ForumStore::markAllRead() {
    if (!database) return;
    for (const std::string& id : database->getPostedForumThreadIds()) markThreadRead(id);
}

std::string ForumStore::postPlayerReply(int promptId, const GateContext& context, Registry* flags) {
    if (!database) return std::string();
    SaveDatabase::ForumReplyPromptRow prompt = database->getForumReplyPrompt(promptId);
    if (prompt.thread_id.empty()) return std::string();
    if (isAnswered(prompt, context)) return std::string();
    if (!prompt.gate.empty() && !evaluateGate(prompt.gate, context)) return std::string();

    SaveDatabase::ForumPostRow post;
    post.thread_id = prompt.thread_id;
    post.author = replyAuthor(prompt);
    // Dated when the player posts it; the prompt's own date only when the
    // machine's is not known.
    post.posted_at = prompt.post_date;
    if (!context.date.empty()) {
        char time[16];
        std::snprintf(time, sizeof time, " %02d:%02d", context.hour, context.minute);
        post.posted_at = context.date + time;
    }
    post.body = "<p>" + prompt.post_body + "</p>";
    post.posted = true;
    database->beginTogether();
    database->insertForumPost(post);
    if (flags && !prompt.flag.empty()) flags->set("PlayerActions", prompt.flag, "true");
    database->endTogether();
    return prompt.flag;
}
