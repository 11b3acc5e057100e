// Foreign methods of the classes Mail, Forum and Blog of module "game".

#include <cstdio>

#include "script/ForeignCall.h"
#include "script/ScriptBinder.h"
#include "script/ScriptEngine.h"
#include "script/ScriptFiles.h"
#include "shell/Shell.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "state/SaveDatabase.h"

namespace {

MailStore& mailOf(ForeignCall& c)
{
    return c.shell().mailStore;
}

// A message from arguments 1 to 4 (from, to, subject, body), read in that
// order so that a refusal names the first wrong one, dated with the
// machine's date and time.
Email mailFromArguments(ForeignCall& c)
{
    Email mail;
    mail.from = c.string(1);
    mail.to = c.string(2);
    mail.subject = c.string(3);
    mail.body = c.string(4);
    if (const GameClock* clock = c.shell().clock; clock && !clock->date.empty())
        mail.date = clock->date + " " + clock->timeText();
    return mail;
}

// Runs a seed file when the store has a save, with the "[tag] Seed" line.
bool seed(SaveDatabase* db, const char* tag, const std::string& path)
{
    if (!db) return false;
    const bool ok = ScriptFiles::runSeed(*db, path);
    std::fprintf(stderr, "[%s] Seed %s: %s\n", tag, path.c_str(), ok ? "OK" : "FAILED");
    return true;
}

// ---- Mail ------------------------------------------------------------------

void mailSend(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.send");
    Email mail = mailFromArguments(c);
    if (!c.ok()) return;
    c.returnString(mailOf(c).addMessage(std::move(mail), "Inbox"));
}

void mailSendTo(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.sendTo");
    Email mail = mailFromArguments(c);
    std::string folder = c.string(5);
    if (!c.ok()) return;
    c.returnString(mailOf(c).addMessage(std::move(mail), std::move(folder)));
}

void sendFile(ForeignCall& c, const std::string& path, std::string folder)
{
    Email mail = ScriptFiles::parseMailFile(path);
    if (mail.from.empty() && mail.subject.empty()) {
        c.returnString("");
        return;
    }
    c.returnString(mailOf(c).addMessage(std::move(mail), std::move(folder)));
}

void mailSendFile1(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.sendFile");
    std::string path = c.string(1);
    if (c.ok()) sendFile(c, path, "Inbox");
}

void mailSendFile2(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.sendFile");
    std::string path = c.string(1), folder = c.string(2);
    if (c.ok()) sendFile(c, path, folder);
}

void mailRemove(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.remove");
    std::string id = c.string(1);
    if (c.ok()) mailOf(c).remove(id);
}

void mailClear(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.clear");
    std::string folder = c.string(1);
    if (c.ok()) mailOf(c).clearFolder(folder);
}

void mailNotify(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.notify");
    mailOf(c).notifyNewMail();
}

void mailSeed(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.seed");
    std::string path = c.string(1);
    if (!c.ok()) return;
    MailStore& mail = mailOf(c);
    if (seed(mail.database, "mail", path)) mail.loadFromDatabase();
}

void mailAdd(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.add");
    Email mail;
    mail.id = c.string(1);
    std::string folder = c.string(2);
    mail.from = c.string(3);
    mail.to = c.string(4);
    mail.subject = c.string(5);
    mail.date = c.string(6);
    mail.body = c.string(7);
    std::string gate = c.string(8);
    if (!c.ok()) return;
    MailStore& store = mailOf(c);
    if (!gate.empty()) {
        store.addGatedMessage(std::move(mail), std::move(gate), std::move(folder));
        return;
    }
    store.addMessage(std::move(mail), std::move(folder));
    store.notifyNewMail();
}

void mailIsRead(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.isRead");
    std::string id = c.string(1);
    if (!c.ok()) return;
    const Email* mail = mailOf(c).findMessage(id);
    c.returnBool(mail && mail->read);
}

void mailOnRead(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.onRead");
    std::string id = c.string(1);
    WrenHandle* fn = c.function(2);
    if (!c.ok()) return;
    const Email* mail = mailOf(c).findMessage(id);
    if (mail && mail->read) c.engine().addTimer(0.f, fn);
    else c.engine().watchMailRead(id, fn);
}

void mailDeliver(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.deliver");
    std::string id = c.string(1);
    if (c.ok()) mailOf(c).deliver(id);
}

void mailMarkRead(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.markRead");
    std::string id = c.string(1);
    if (c.ok()) mailOf(c).markRead(id, -1.f);
}

void mailMove(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.move");
    std::string id = c.string(1), folder = c.string(2);
    if (c.ok()) mailOf(c).move(id, folder);
}

void mailArchive(WrenVM* vm)
{
    ForeignCall c(vm, "Mail.archive");
    std::string source = c.string(1), destination = c.string(2);
    if (c.ok()) mailOf(c).archive(source, destination);
}

// ---- Forum -----------------------------------------------------------------

void forumSeed(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.seed");
    std::string path = c.string(1);
    ContentScheduler* content = c.engine().contentScheduler;
    if (c.ok() && content) seed(content->forumStore.database, "forum", path);
}

// Forum.render: the page for a forum address; the empty page without a
// content scheduler.
void forumRender(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.render");
    std::string url = c.string(1);
    if (!c.ok()) return;
    ContentScheduler* content = c.engine().contentScheduler;
    c.returnString(content ? content->forumPages.render(url, content->makeGateContext()) : std::string());
}

void forumAddThread(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.addThread");
    SaveDatabase::ForumThreadRow row;
    row.id = c.string(1);
    row.board_id = c.string(2);
    row.title = c.string(3);
    row.author = c.string(4);
    row.created_at = c.string(5);
    row.gate = c.string(6);
    ContentScheduler* content = c.engine().contentScheduler;
    if (c.ok() && content) content->forumStore.addThread(row);
}

void addPost(ForeignCall& c, bool withPosted)
{
    SaveDatabase::ForumPostRow row;
    row.thread_id = c.string(1);
    row.author = c.string(2);
    row.posted_at = c.string(3);
    row.body = c.string(4);
    row.gate = c.string(5);
    row.posted = withPosted ? c.boolean(6) : false;
    ContentScheduler* content = c.engine().contentScheduler;
    if (c.ok() && content) content->forumStore.addPost(row);
}

void forumAddPost5(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.addPost");
    addPost(c, false);
}

void forumAddPost6(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.addPost");
    addPost(c, true);
}

void forumAddReplyPrompt(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.addReplyPrompt");
    SaveDatabase::ForumReplyPromptRow row;
    row.thread_id = c.string(1);
    row.gate = c.string(2);
    row.prompt = c.string(3);
    row.post_author = c.string(4);
    row.post_body = c.string(5);
    row.post_date = c.string(6);
    row.flag = c.string(7);
    ContentScheduler* content = c.engine().contentScheduler;
    if (c.ok() && content) content->forumStore.addReplyPrompt(row);
}

void forumSetPlayerUsername(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.setPlayerUsername");
    std::string site = c.string(1), name = c.string(2);
    ContentScheduler* content = c.engine().contentScheduler;
    if (c.ok() && content) content->forumStore.setPlayerUsername(site, name);
}

void forumReply(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.reply");
    std::string thread = c.string(1);
    if (!c.ok()) return;
    ContentScheduler* content = c.engine().contentScheduler;
    if (!content) {
        c.returnBool(false);
        return;
    }
    const GateContext context = content->makeGateContext();
    const SaveDatabase::ForumReplyPromptRow prompt = content->forumStore.findOpenReplyPrompt(thread, context);
    if (prompt.id == 0) {
        c.returnBool(false);
        return;
    }
    const std::string flag = content->forumStore.postPlayerReply(prompt.id, context, &c.shell().registry);
    c.returnBool(!flag.empty());
}

// The forum queries that take a thread id and answer a bool.
template <bool (ForumStore::*Query)(const std::string&) const>
void forumThreadQuery(WrenVM* vm, const char* method)
{
    ForeignCall c(vm, method);
    std::string thread = c.string(1);
    if (!c.ok()) return;
    ContentScheduler* content = c.engine().contentScheduler;
    c.returnBool(content && (content->forumStore.*Query)(thread));
}

void forumThreadExists(WrenVM* vm)
{
    forumThreadQuery<&ForumStore::threadExists>(vm, "Forum.threadExists");
}

void forumHasVisited(WrenVM* vm)
{
    forumThreadQuery<&ForumStore::hasVisited>(vm, "Forum.hasVisited");
}

void forumIsThreadRead(WrenVM* vm)
{
    forumThreadQuery<&ForumStore::isThreadRead>(vm, "Forum.isThreadRead");
}

void forumPostCount(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.postCount");
    std::string thread = c.string(1);
    if (!c.ok()) return;
    ContentScheduler* content = c.engine().contentScheduler;
    c.returnNumber(content ? content->forumStore.postCount(thread) : 0);
}

void forumMarkAllRead(WrenVM* vm)
{
    ForeignCall c(vm, "Forum.markAllRead");
    if (ContentScheduler* content = c.engine().contentScheduler) content->forumStore.markAllRead();
}

// ---- Blog ------------------------------------------------------------------

void blogSeed(WrenVM* vm)
{
    ForeignCall c(vm, "Blog.seed");
    std::string path = c.string(1);
    ContentScheduler* content = c.engine().contentScheduler;
    if (c.ok() && content) seed(content->blogStore.database, "blog", path);
}

void blogRender(WrenVM* vm)
{
    ForeignCall c(vm, "Blog.render");
    std::string url = c.string(1);
    if (!c.ok()) return;
    ContentScheduler* content = c.engine().contentScheduler;
    c.returnString(content ? content->blogPages.render(url) : std::string());
}

void blogAddArticle(WrenVM* vm)
{
    ForeignCall c(vm, "Blog.addArticle");
    SaveDatabase::BlogArticleRow row;
    row.id = c.string(1);
    row.site_id = c.string(2);
    row.title = c.string(3);
    row.author = c.string(4);
    row.date = c.string(5);
    row.summary = c.string(6);
    row.body = c.string(7);
    row.gate = c.string(8);
    if (!c.ok()) return;
    // True when the article was stored.
    ContentScheduler* content = c.engine().contentScheduler;
    c.returnBool(content && content->blogStore.addArticle(row));
}

void blogArticleExists(WrenVM* vm)
{
    ForeignCall c(vm, "Blog.articleExists");
    std::string id = c.string(1);
    if (!c.ok()) return;
    ContentScheduler* content = c.engine().contentScheduler;
    c.returnBool(content && content->blogStore.hasArticle(id));
}

const ForeignMethodRow kRows[] = {
    {"Mail", "send(_,_,_,_)", mailSend},
    {"Mail", "sendTo(_,_,_,_,_)", mailSendTo},
    {"Mail", "sendFile(_)", mailSendFile1},
    {"Mail", "sendFile(_,_)", mailSendFile2},
    {"Mail", "remove(_)", mailRemove},
    {"Mail", "clear(_)", mailClear},
    {"Mail", "notify()", mailNotify},
    {"Mail", "seed(_)", mailSeed},
    {"Mail", "add(_,_,_,_,_,_,_,_)", mailAdd},
    {"Mail", "isRead(_)", mailIsRead},
    {"Mail", "onRead(_,_)", mailOnRead},
    {"Mail", "deliver(_)", mailDeliver},
    {"Mail", "markRead(_)", mailMarkRead},
    {"Mail", "move(_,_)", mailMove},
    {"Mail", "archive(_,_)", mailArchive},
    {"Forum", "seed(_)", forumSeed},
    {"Forum", "render(_)", forumRender},
    {"Forum", "addThread(_,_,_,_,_,_)", forumAddThread},
    {"Forum", "addPost(_,_,_,_,_)", forumAddPost5},
    {"Forum", "addPost(_,_,_,_,_,_)", forumAddPost6},
    {"Forum", "addReplyPrompt(_,_,_,_,_,_,_)", forumAddReplyPrompt},
    {"Forum", "setPlayerUsername(_,_)", forumSetPlayerUsername},
    {"Forum", "reply(_)", forumReply},
    {"Forum", "threadExists(_)", forumThreadExists},
    {"Forum", "postCount(_)", forumPostCount},
    {"Forum", "hasVisited(_)", forumHasVisited},
    {"Forum", "isThreadRead(_)", forumIsThreadRead},
    {"Forum", "markAllRead()", forumMarkAllRead},
    {"Blog", "seed(_)", blogSeed},
    {"Blog", "render(_)", blogRender},
    {"Blog", "addArticle(_,_,_,_,_,_,_,_)", blogAddArticle},
    {"Blog", "articleExists(_)", blogArticleExists},
};

} // namespace

std::span<const ForeignMethodRow> contentForeignMethods()
{
    return kRows;
}
