#pragma once

#include "state/SaveDatabase.h"

#include <string>
#include <vector>

class Registry;

struct GateContext;

// The data side of the in-game forums: threads and posts as the player may
// see them, the player's per-thread marks (opened, seen) and the player's
// scripted replies. Holds nothing of its own: every answer is read from the
// save and every change written there at once.
class ForumStore {
public:
    struct VisibleThread {
        SaveDatabase::ForumThreadRow thread;
        int replyCount = 0;          // posted posts minus the opening one, never below 0
        std::string lastPostDate;    // empty when the thread has no posted post
        std::string lastPostAuthor;
    };

    struct VisiblePost {
        SaveDatabase::ForumPostRow post;
        SaveDatabase::ForumUserRow author; // empty when the site has no such user
        int authorPostCount = 0;           // the author's posted posts on the whole site
    };

    // The open save; null while none is open (reads give their defaults, writes do nothing).
    SaveDatabase* database = nullptr;

    int postCount(const std::string& threadId) const;
    std::vector<SaveDatabase::ForumReplyPromptRow> replyPrompts(const std::string& threadId) const;
    bool threadExists(const std::string& threadId) const;
    void addThread(const SaveDatabase::ForumThreadRow& row);
    void addPost(const SaveDatabase::ForumPostRow& row);
    void addReplyPrompt(const SaveDatabase::ForumReplyPromptRow& row);
    void setPlayerUsername(const std::string& siteId, const std::string& username);

    // The first prompt of the thread the player may still answer; id 0 when none.
    SaveDatabase::ForumReplyPromptRow findOpenReplyPrompt(const std::string& threadId,
                                                        const GateContext& context) const;
    int countAuthorPosts(const std::string& author, const std::string& siteId) const;
    std::vector<VisibleThread> visibleThreads(const std::string& boardId) const;
    std::vector<VisiblePost> visiblePosts(const std::string& threadId, const std::string& siteId) const;

    bool hasVisited(const std::string& threadId) const;
    void markThreadUnread(const std::string& threadId);
    void markThreadRead(const std::string& threadId);
    void markVisited(const std::string& threadId, float elapsedSeconds);
    bool isThreadRead(const std::string& threadId) const;
    void markAllRead();

    // Posts the prompt's prepared answer and returns the prompt's flag; the
    // empty text when nothing was posted. With `flags`, the flag is set to
    // "true" there (PlayerActions), in one commit with the post, so a kill
    // never leaves the post in with its prompt still open. A prompt is
    // answered once: by its flag, or, without one, by its reply already
    // standing in the thread.
    std::string postPlayerReply(int promptId, const GateContext& context, Registry* flags = nullptr);

private:
    std::string replyAuthor(const SaveDatabase::ForumReplyPromptRow& prompt) const;
    bool isAnswered(const SaveDatabase::ForumReplyPromptRow& prompt, const GateContext& context) const;
};
