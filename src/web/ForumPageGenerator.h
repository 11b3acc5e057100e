#pragma once

#include <string>
#include <vector>

#include "state/ForumStore.h"

class Registry;
struct GateContext;

// Builds the pages of the in-game forum sites from their templates and the
// forum store: a site's front page, a board's thread list and one thread with
// its posts, and carries out the player's prepared replies. Reads the save and
// the registry afresh on every request; only a thread page (the visit) and a
// reply address (the post and its flag) change anything.
class ForumPageGenerator {
public:
    enum PageKind { Index = 0, Board = 1, Thread = 2, Reply = 3, None = 4 };

    struct Route {
        std::string siteId; // the site id the address begins with; empty when none
        int kind = None;
        std::string id;     // board id, thread id or reply prompt number
    };

    ForumPageGenerator(ForumStore* store, Registry* registry);

    // The page for an address: HTML, "redirect:" + address, or "" for no page.
    std::string render(const std::string& url, const GateContext& context);
    Route route(const std::string& url) const;

    std::string renderIndex(const std::string& siteId);
    std::string renderBoard(const std::string& siteId, const std::string& boardId);
    std::string renderThread(const std::string& siteId, const std::string& threadId, const GateContext& context);

    std::string renderBoardRows(const std::string& siteId);
    std::string renderThreadRows(const std::string& siteId, const std::string& boardId);
    std::string renderPostRows(const std::string& siteId, const std::string& threadId);

    // The whole text of a forum template, or "" (with one "[forum] Template
    // not found" line) when it cannot be read.
    static std::string loadTemplate(const std::string& siteId, const std::string& name);

    ForumStore* store = nullptr;   // not owned
    Registry* registry = nullptr;  // not owned
    std::vector<std::string> siteIds; // ids of the forum_sites rows, replaced whole when a save opens

private:
    std::string reply(const Route& route, const GateContext& context);
    static std::string postRows(const std::string& siteId, const std::vector<ForumStore::VisiblePost>& posts);
};
