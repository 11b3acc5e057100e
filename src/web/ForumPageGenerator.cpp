#include "web/ForumPageGenerator.h"

#include "state/ForumStore.h"
#include "state/GateContext.h"
#include "state/Registry.h"
#include "web/SiteTemplate.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const char kNewImage[] = "<img src=\"img/new.png\" alt=\"NEW\" width=\"28\" height=\"12\">";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A board id without its "<site id>_" prefix; empty when it is no longer than that.
std::string shortBoardId(const std::string& siteId, const std::string& boardId)
{
    const std::size_t cut = siteId.size() + 1;
    return boardId.size() > cut ? boardId.substr(cut) : std::string();
}

// "1 reply", "N replies".
std::string repliesText(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " reply" : " replies");
}

// A list row's last post: "DATE by <b>AUTHOR</b>", the date alone when the
// post has no author, and nothing at all when there is no post.
std::string lastPostText(const std::string& date, const std::string& author)
{
    if (author.empty()) return date;
    return date + " by <b>" + author + "</b>";
}

// A reply prompt number: decimal, leading blanks and a sign allowed, read up
// to the first non-digit. 0 when there is no number or it does not fit 32 bits.
int64_t promptNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || value > INT32_MAX || value < INT32_MIN) return 0;
    return value;
}

} // namespace

ForumPageGenerator::ForumPageGenerator(ForumStore* store, Registry* registry)
    : store(store), registry(registry) {}

std::string ForumPageGenerator::loadTemplate(const std::string& siteId, const std::string& name)
{
    std::string text;
    if (!SiteTemplate::read(siteId, name, text))
        std::fprintf(stderr, "[forum] Template not found: %s\n", SiteTemplate::path(siteId, name).c_str());
    return text;
}

ForumPageGenerator::Route ForumPageGenerator::route(const std::string& url) const
{
    Route r;
    std::string rest;
    if (!SiteTemplate::splitAddress(url, siteIds, r.siteId, rest)) return r;
    if (rest.empty() || rest == "index.html") {
        r.kind = Index;
    } else if (startsWith(rest, "board/")) {
        r.kind = Board;
        r.id = r.siteId + "_" + rest.substr(6);
    } else if (rest == "board" || rest == "board.html" || rest == "threads" || rest == "threads.html") {
        r.kind = Board;
    } else if (startsWith(rest, "reply/")) {
        r.kind = Reply;
        r.id = rest.substr(6);
    } else if (startsWith(rest, "thread/")) {
        r.kind = Thread;
        r.id = rest.substr(7);
    }
    return r;
}

std::string ForumPageGenerator::render(const std::string& url, const GateContext& context)
{
    const Route r = route(url);
    switch (r.kind) {
    case Index: return renderIndex(r.siteId);
    case Board: return renderBoard(r.siteId, r.id);
    case Thread: return renderThread(r.siteId, r.id, context);
    case Reply: return reply(r, context);
    default: return std::string();
    }
}

std::string ForumPageGenerator::reply(const Route& r, const GateContext& context)
{
    const int64_t number = promptNumber(r.id);
    if (number <= 0 || !store || !store->database) return std::string();
    const int id = static_cast<int>(number);
    const std::string threadId = store->database->getForumReplyPrompt(id).thread_id;
    store->postPlayerReply(id, context, registry);
    if (threadId.empty()) return std::string();
    return "redirect:" + r.siteId + "/thread/" + threadId;
}

std::string ForumPageGenerator::renderIndex(const std::string& siteId)
{
    std::string page = loadTemplate(siteId, "index");
    if (page.empty()) return page;
    SaveDatabase* db = store ? store->database : nullptr;
    const SaveDatabase::ForumSiteRow site = db ? db->getForumSite(siteId) : SaveDatabase::ForumSiteRow{};

    page = replacePlaceholder(page, "{{SITE_ID}}", siteId);
    page = replacePlaceholder(page, "{{SITE_NAME}}", site.name);
    page = replacePlaceholder(page, "{{SITE_TAGLINE}}", site.tagline);
    page = replacePlaceholder(page, "{{REGISTERED_USERS}}", std::to_string(site.registered_users));
    page = replacePlaceholder(page, "{{PLAYER_USERNAME}}", site.player_username);
    const std::string lastVisit = registry ? registry->get("Forum", "last_visit_" + siteId, "") : std::string();
    if (!lastVisit.empty()) page = replacePlaceholder(page, "{{LAST_VISIT}}", lastVisit);
    page = replacePlaceholder(page, "{{BOARD_LIST}}", renderBoardRows(siteId));

    std::vector<SaveDatabase::ForumBoardRow> boards = db ? db->getForumBoards(siteId)
                                                         : std::vector<SaveDatabase::ForumBoardRow>{};
    std::vector<ForumStore::VisibleThread> recent;
    for (const SaveDatabase::ForumBoardRow& board : boards)
        for (ForumStore::VisibleThread& t : store->visibleThreads(board.id)) recent.push_back(std::move(t));
    std::stable_sort(recent.begin(), recent.end(),
                     [](const ForumStore::VisibleThread& a, const ForumStore::VisibleThread& b) {
                         return a.lastPostDate > b.lastPostDate;
                     });
    if (recent.size() > 6) recent.resize(6);

    std::string rows;
    for (const ForumStore::VisibleThread& t : recent) {
        rows += "<tr>\n<td>\n";
        if (siteId == "lateshift") rows += "<img src=\"img/star.png\" alt=\"*\" width=\"12\" height=\"12\">\n";
        rows += "<a href=\"" + siteId + "/thread/" + t.thread.id + "\"><b>" + t.thread.title + "</b></a>";
        if (!store->isThreadRead(t.thread.id)) rows += std::string("\n") + kNewImage;
        rows += "<br>\n<small>";
        const auto board = std::find_if(boards.begin(), boards.end(), [&t](const SaveDatabase::ForumBoardRow& b) {
            return b.id == t.thread.board_id;
        });
        if (board != boards.end()) rows += board->name + " - ";
        rows += "Started by <b>" + t.thread.author + "</b> - " + repliesText(t.replyCount);
        if (!t.lastPostDate.empty()) rows += " - last post " + t.lastPostDate;
        rows += "</small>\n";
        rows += "</td>\n</tr>\n\n";
    }
    return replacePlaceholder(page, "{{THREAD_LIST}}", rows);
}

std::string ForumPageGenerator::renderBoard(const std::string& siteId, const std::string& boardIdIn)
{
    SaveDatabase* db = store ? store->database : nullptr;
    const std::vector<SaveDatabase::ForumBoardRow> boards =
        db ? db->getForumBoards(siteId) : std::vector<SaveDatabase::ForumBoardRow>{};
    std::string boardId = boardIdIn;
    if (boardId.empty()) {
        if (boards.empty()) return std::string();
        boardId = boards.front().id;
    }
    std::string page = loadTemplate(siteId, "board");
    if (page.empty()) return page;
    const SaveDatabase::ForumSiteRow site = db ? db->getForumSite(siteId) : SaveDatabase::ForumSiteRow{};
    std::string boardName;
    for (const SaveDatabase::ForumBoardRow& board : boards)
        if (board.id == boardId) {
            boardName = board.name;
            break;
        }
    page = replacePlaceholder(page, "{{SITE_ID}}", siteId);
    page = replacePlaceholder(page, "{{SITE_NAME}}", site.name);
    page = replacePlaceholder(page, "{{BOARD_NAME}}", boardName);
    page = replacePlaceholder(page, "{{BOARD_ID}}", boardId);
    return replacePlaceholder(page, "{{THREAD_LIST}}", renderThreadRows(siteId, boardId));
}

std::string ForumPageGenerator::renderThread(const std::string& siteId, const std::string& threadId,
                                             const GateContext& context)
{
    std::string page = loadTemplate(siteId, "thread");
    if (page.empty()) return page;
    SaveDatabase* db = store ? store->database : nullptr;
    if (!db) return std::string();
    const SaveDatabase::ForumThreadRow thread = db->getForumThread(threadId);
    if (thread.id.empty()) return std::string();
    const SaveDatabase::ForumSiteRow site = db->getForumSite(siteId);
    std::string boardName, boardId;
    for (const SaveDatabase::ForumBoardRow& board : db->getForumBoards(siteId))
        if (board.id == thread.board_id) {
            boardName = board.name;
            boardId = board.id;
            break;
        }
    const std::vector<ForumStore::VisiblePost> posts = store->visiblePosts(threadId, siteId);
    const std::size_t replies = posts.empty() ? 0 : posts.size() - 1;

    page = replacePlaceholder(page, "{{SITE_ID}}", siteId);
    page = replacePlaceholder(page, "{{SITE_NAME}}", site.name);
    page = replacePlaceholder(page, "{{BOARD_NAME}}", boardName);
    page = replacePlaceholder(page, "{{BOARD_SHORT_ID}}", shortBoardId(siteId, boardId));
    page = replacePlaceholder(page, "{{THREAD_TITLE}}", thread.title);
    page = replacePlaceholder(page, "{{THREAD_AUTHOR}}", thread.author);
    page = replacePlaceholder(page, "{{THREAD_DATE}}", thread.created_at);
    page = replacePlaceholder(page, "{{REPLY_COUNT}}", std::to_string(replies));
    page = replacePlaceholder(page, "{{REPLIES}}", repliesText(static_cast<int64_t>(replies)));
    page = replacePlaceholder(page, "{{POST_LIST}}", postRows(siteId, posts));

    std::string form;
    const SaveDatabase::ForumReplyPromptRow prompt = store->findOpenReplyPrompt(threadId, context);
    if (prompt.id > 0) {
        form = "<form action=\"" + siteId + "/reply/" + std::to_string(prompt.id) + "\">\n";
        form += "<br>\n<b>Post a Reply</b><br><br>\n";
        form += "<textarea name=\"body\" rows=\"6\" width=\"580\">" + prompt.post_body + "</textarea><br><br>\n";
        form += "<input type=\"submit\" value=\"Post Reply\">\n";
        form += "</form>\n";
    }
    page = replacePlaceholder(page, "{{REPLY_PROMPT}}", form);
    store->markVisited(threadId, context.elapsedSeconds);
    return page;
}

std::string ForumPageGenerator::renderBoardRows(const std::string& siteId)
{
    if (!store || !store->database) return std::string();
    std::string rows;
    for (const SaveDatabase::ForumBoardRow& board : store->database->getForumBoards(siteId)) {
        const std::vector<ForumStore::VisibleThread> threads = store->visibleThreads(board.id);
        int64_t postCount = 0;
        bool fresh = false;
        std::string lastDate, lastAuthor;
        for (const ForumStore::VisibleThread& t : threads) {
            postCount += int64_t{t.replyCount} + 1;
            if (!fresh && !store->isThreadRead(t.thread.id)) fresh = true;
            if (t.lastPostDate > lastDate) {
                lastDate = t.lastPostDate;
                lastAuthor = t.lastPostAuthor;
            }
        }
        rows += "<tr>\n";
        rows += "<td align=\"center\"><img src=\"img/folder.png\" alt=\"[+]\" width=\"16\" height=\"16\"></td>\n";
        rows += "<td>\n<a href=\"" + siteId + "/board/" + shortBoardId(siteId, board.id) + "\"><b>" + board.name +
                "</b></a>";
        if (fresh) rows += std::string("\n") + kNewImage;
        rows += "<br>\n<small>" + board.description + "</small>\n</td>\n";
        rows += "<td align=\"center\"><small>" + std::to_string(threads.size()) + "</small></td>\n";
        rows += "<td align=\"center\"><small>" + std::to_string(postCount) + "</small></td>\n";
        rows += "<td><small>" + lastPostText(lastDate, lastAuthor) + "</small></td>\n";
        rows += "</tr>\n\n";
    }
    return rows;
}

std::string ForumPageGenerator::renderThreadRows(const std::string& siteId, const std::string& boardId)
{
    if (!store) return std::string();
    std::string rows;
    for (const ForumStore::VisibleThread& t : store->visibleThreads(boardId)) {
        const bool unread = !store->isThreadRead(t.thread.id);
        const std::string link = "<a href=\"" + siteId + "/thread/" + t.thread.id + "\">";
        const std::string replies = std::to_string(t.replyCount);
        rows += "<tr>\n";
        if (siteId == "lateshift") {
            rows += std::string("<td align=\"center\"><img src=\"img/") + (t.thread.pinned ? "pin.png" : "folder.png") +
                    "\" alt=\"[+]\" width=\"16\" height=\"16\"></td>\n";
            rows += "<td>\n" + link + "<b>" + t.thread.title + "</b></a>";
            if (unread) rows += std::string("\n") + kNewImage;
            rows += "<br>\n<small>" + t.thread.created_at + "</small>\n</td>\n";
            rows += "<td align=\"center\"><small>" + replies + "</small></td>\n";
            rows += "<td align=\"center\"><small>" + std::to_string(30 * int64_t{t.replyCount} + 50) +
                    "</small></td>\n";
            rows += "<td><small>" + lastPostText(t.lastPostDate, t.lastPostAuthor) + "</small></td>\n";
        } else if (siteId == "falsememory") {
            rows += "<td>\n";
            if (unread) rows += "<b>";
            rows += link + t.thread.title + "</a>";
            if (unread) rows += "</b>";
            rows += "<br>\n<small>Started by " + t.thread.author + " - " + repliesText(t.replyCount);
            if (unread) rows += " - <b>NEW</b>";
            rows += "</small>\n</td>\n";
        } else if (siteId == "nightwatch") {
            rows += "<td valign=\"top\"><small>" + link + "<b>" + t.thread.title + "</b></a>";
            if (unread) rows += " <font color=\"#ddbbff\">[new]</font>";
            rows += "</small></td>\n";
            rows += "<td valign=\"top\"><small>" + t.thread.author + "</small></td>\n";
            rows += "<td valign=\"top\"><small>" + replies + "</small></td>\n";
            rows += "<td valign=\"top\"><small>" + t.lastPostDate + "</small></td>\n";
        }
        rows += "</tr>\n\n";
    }
    return rows;
}

std::string ForumPageGenerator::renderPostRows(const std::string& siteId, const std::string& threadId)
{
    if (!store) return std::string();
    return postRows(siteId, store->visiblePosts(threadId, siteId));
}

std::string ForumPageGenerator::postRows(const std::string& siteId, const std::vector<ForumStore::VisiblePost>& posts)
{
    const bool lateshift = siteId == "lateshift", falsememory = siteId == "falsememory",
               nightwatch = siteId == "nightwatch";
    if (!lateshift && !falsememory && !nightwatch) return std::string();
    std::string rows;
    for (const ForumStore::VisiblePost& p : posts) {
        const std::string posted = p.post.posted_at;
        rows += "<tr>\n";
        if (lateshift) {
            rows += "<td width=\"20%\" valign=\"top\" bgcolor=\"#222244\">\n";
            rows += "<b>" + p.post.author + "</b><br>\n";
            rows += "<small><i>Member since " + p.author.member_since + "</i><br>\n";
            rows += "<i>Posts: " + std::to_string(p.authorPostCount) + "</i><br>\n";
            rows += "Location: " + p.author.location + "</small>\n";
            rows += "</td>\n<td valign=\"top\">\n";
            rows += "<small><i>Posted: " + posted + "</i></small>\n";
        } else if (falsememory) {
            rows += "<td width=\"20%\" valign=\"top\" bgcolor=\"#1a0808\">\n";
            rows += "<b>" + p.post.author + "</b><br>\n";
            if (!p.author.member_since.empty())
                rows += "<small><i>Member since " + p.author.member_since + "</i><br>\n<i>Posts: " +
                        std::to_string(p.authorPostCount) + "</i></small>\n";
            else
                rows += "<small><i>Not registered</i></small>\n";
            rows += "</td>\n<td valign=\"top\">\n";
            rows += "<small><i>Posted: " + posted + "</i></small>\n";
        } else {
            rows += "<td valign=\"top\" bgcolor=\"#1a1030\">\n";
            rows += "<b>" + p.post.author + "</b><br>\n";
            rows += "<small><i>" + posted + "</i></small>\n";
        }
        rows += "<hr>\n" + p.post.body + "\n</td>\n</tr>\n\n";
    }
    return rows;
}
