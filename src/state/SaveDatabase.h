#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "state/SaveLock.h"
#include "state/UnsavedWrites.h"

struct sqlite3;

// The one connection to a save file: an SQLite database with sixteen tables
// (game progress, registry, file tree, mail, forum and blog content), and
// from the first night's start six more that hold a copy of the story's
// part of them as the current night started.
//
// Every typed operation prepares, binds, steps and finalizes its own statement;
// nothing is cached between calls. Values are always bound, never pasted into
// SQL text. Without an open database reads return their defaults and writes
// do nothing, silently. A read that does not prepare is one "[save] SQL
// error: ..." line (once per text and connection) and gives the default.
// Writes that are not in the save yet are kept in one log (UnsavedWrites),
// in the order the game made them. The rules of it:
// - Every write goes through apply(): inside the commit of the writes that
//   go together (beginTogether), or in a commit of its own. A commit first
//   writes again everything held, in its order, then the new write; so the
//   next write after the disk has room brings all of it in ahead of itself,
//   and nothing newer ever goes in before something older.
// - The disk's refusal (full, read-only, locked, I/O) of any write of a
//   commit rolls the whole commit back: every write of it is held, in
//   order, and the refusal is one "[save] Could not save: <reason>" line
//   for the commit, counted in failedWrites() and told to onWriteFailed.
// - A table's refusal (a constraint, a trigger's ABORT or FAIL, a statement
//   that does not prepare) undoes that write alone, in a savepoint: it is
//   said once, when made, and held; later commits write it again without
//   a line, and it keeps nothing else out. A change of a row whose own
//   insert is held waits behind that insert, held without a write.
// - A write that ends the transaction itself, not by the disk (a trigger's
//   RAISE(ROLLBACK), a conflict clause such as OR ROLLBACK): the
//   transaction begins again without it, with everything held and all the
//   commit had written before it. A write of the game is then held and said
//   once, as a table's refusal is, and left out of every later transaction
//   it would end again; a script's text is dropped (below).
// - A held write keeps its meaning: a step that reads the save (the night's
//   copy, a script's text) is made again at its place in the order, and
//   nothing made before it is merged into a later write. Otherwise a later
//   write of the same target (a key, one mark of a row, a whole mail row
//   or its delete) replaces the earlier ones.
// - A file tree refused on its own is not held: the caller (VirtualFS)
//   takes the change back. Among writes that go together it is held.
// - The game plays on with what is held. While anything is held, reads see
//   the game as it will go in: everything held is written again into a
//   transaction of their own (the view), kept open for the reads until the
//   next write, whose commit it becomes, or a checkpoint or close, which
//   roll it back. A transaction keeps what it writes in memory until its
//   commit, however much it is, so the view needs no room on the disk.
//   Where it cannot be made all the same (a read-only save, or a save the
//   disk will not even read), reads give a key's latest held value and
//   count a held release or delivery as made, over the save as it is; a
//   held insert, move, delete or script's text is then not seen. A write a
//   table refuses is played on that way too.
// - A script's SQL text (exec) reads and writes the save's rows and
//   nothing else of the game's: a statement that would begin or end a
//   transaction, attach or detach a file, run a pragma, drop, rename or
//   alter one of the game's tables or drop an index of one is refused.
//   A statement that changes a schema otherwise is judged by what it
//   leaves, however it is spelled: it is undone when it made or changed a
//   table, view or virtual table of the name of one of the game's tables
//   (in temp, one that hides it; in main, a night's copy made before the
//   game's own) or a trigger on one of them (in main or temp), or when one
//   no longer takes the game's writes (a unique index of its own). Tables
//   the script makes itself are its own. Any fault of the text is one
//   "[save] SQL error: ..." line, said once: what it wrote before the fault
//   stays, unless the fault ended the transaction; then the text is left
//   out whole and never held, and the rest of the step goes in without it.
// Every operation checks its result; nothing a refused write leaves out is
// reported as saved (allSaved(), unsaved()).
//
// The log (the -wal file) is copied into the save file only by checkpoint(),
// at open and at close, so a closed save is one file. Every log begins by
// writing the save's next generation number into the file's first page,
// beside the save's own random number: at open, a log that does not show
// this save's number with the file's generation or the one after it (a
// checkpoint cut short has copied the log's first page already) belongs to
// some other file; it is set aside under a name of its own (one "[save] Set
// aside ..." line) and never replayed. A save from before these marks is
// marked at its first open once it has passed its checks; until then a log
// beside it is replayed unless it carries another save's marks. A save in
// write-ahead-log mode never writes a rollback journal: a -journal beside
// one is another file's, set aside the same way before SQLite could play
// it into the save.
class SaveDatabase {
public:
    // ---- row records: each holds every column of its table -----------------

    struct VfsRow {
        std::string path;      // names from the top down, joined by "/"
        std::string type;      // "file" or "folder"
        std::string content;   // file bytes; empty for folders
        std::string date_str;  // may be empty
        bool isProtected = false;
    };

    struct ForumSiteRow {
        std::string id;
        std::string name;
        std::string tagline;
        std::string founded;
        int registered_users = 0;
        std::string player_username;
    };

    struct ForumBoardRow {
        std::string id;
        std::string site_id;
        std::string name;
        std::string description;
        int sort_order = 0;
    };

    struct ForumThreadRow {
        std::string id;
        std::string board_id;
        std::string title;
        std::string author;
        std::string created_at;
        bool pinned = false;
        std::string gate;
        int min_day = 0;
        int max_day = 0;
        bool posted = false;
    };

    struct ForumPostRow {
        int id = 0;
        std::string thread_id;
        std::string author;
        std::string posted_at;
        std::string body;
        std::string gate;
        int min_day = 0;
        int max_day = 0;
        bool posted = false;
    };

    struct ForumUserRow {
        std::string username;
        std::string display_name;
        std::string member_since;
        std::string location;
        std::string site_id;
    };

    struct ForumReplyPromptRow {
        int id = 0;
        std::string thread_id;
        std::string gate;
        std::string prompt;
        std::string post_author;
        std::string post_body;
        std::string post_date;
        std::string flag;
        int min_day = 0;
        int max_day = 0;
    };

    struct BlogSiteRow {
        std::string id;
        std::string name;
        std::string tagline;
    };

    struct BlogArticleRow {
        std::string id;
        std::string site_id;
        std::string title;
        std::string author;
        std::string date;
        std::string summary;
        std::string body;
        std::string gate;
        int min_day = 0;
        int max_day = 0;
        bool posted = false;
    };

    struct MailRow {
        std::string id;
        std::string folder_id;
        std::string from_addr;
        std::string to_addr;
        std::string subject;
        std::string date;
        std::string body;
        bool read = false;
        std::string gate;
        bool delivered = false;
        int min_day = 0;
        int max_day = 0;
    };

    // ---- connection ----------------------------------------------------------

    SaveDatabase() = default;
    ~SaveDatabase();
    SaveDatabase(const SaveDatabase&) = delete;
    SaveDatabase& operator=(const SaveDatabase&) = delete;

    // Closes any open connection, checks the file, sets aside a log or a
    // journal that is not this save's, opens or creates the file, checks
    // that it is a sound database whose tables take the game's writes,
    // switches on write-ahead logging, creates the missing tables and
    // checkpoints. A file that is not a database, is corrupt or truncated,
    // or has a table the game cannot write (a column missing, one of its own
    // that must be filled, a virtual table, a table the game writes by key
    // that is not keyed so), or holds a played game that has lost its day,
    // or holds tables of its own and none of the game's (another program's),
    // fails the open with one "[save] Failed to open ..." line and is left
    // as it was, its log too. A file that cannot be written opens read-only,
    // said once with "[save] The save is read-only ...".
    // The save stays claimed for this object until it closes: a save that
    // another object or another running copy of the game holds is refused
    // with one "[save] Failed to open ...: the save is in use ..." line and
    // nothing of it is touched (heldByAnotherCopy() tells).
    bool open(const std::string& path);
    // The last open or openNew was refused: another running copy holds the save.
    bool heldByAnotherCopy() const { return heldElsewhere_; }
    // Copies the log into the file (the log goes) and closes.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // The open save cannot be written: writes fail without a line each.
    bool readOnly() const { return readOnly_; }
    // Writes that failed since the save opened.
    int failedWrites() const { return failedWrites_; }
    // What refused writes have left out of the save since it opened, by part
    // of the game in the order first refused, each with the reason of its
    // first refusal: "the mail (mail refused), the files (database or disk
    // is full)". Empty when everything written since the open went in.
    std::string unsaved() const { return unsaved_.describe(view_ == View::Open); }
    bool allSaved() const { return view_ != View::Open && unsaved_.nothingHeld(); }
    // The writes from beginTogether() to endTogether() go into the save in
    // one commit, after everything held out of it, or none of it does: a
    // kill before the commit leaves the save as it was. Nothing is begun
    // until the first write. Once the disk refuses one of them, the rest
    // are not tried (no line each); all of them are held out of the save
    // in the order they were made (the game plays on with them), said in
    // one line at the end. Nested pairs join the outermost one.
    void beginTogether();
    // True when it all went in.
    bool endTogether();
    // Told of each write that failed, with SQLite's reason.
    std::function<void(const std::string& reason)> onWriteFailed;
    // Copies the log into the save file and empties it. False (reported as a
    // refused write) when that fails, also when read-only or without a save.
    bool checkpoint();

    // Starts a new game's save at path: closes this object's connection, deletes
    // the database file and its -wal and -shm companions, then opens a fresh
    // file. When a file cannot be deleted the new save fails (one diagnostic
    // line) rather than reusing the old one. Owners must close every other
    // connection to the path before calling this; a save that another
    // running copy holds is refused as open() refuses it, and not deleted.
    bool openNew(const std::string& path);
    // A fresh save whose schema could not be written (a full or read-only
    // disk) is removed again and fails too.
    // Deletes path, path + "-wal" and path + "-shm"; missing files are fine.
    static bool removeSaveFiles(const std::string& path);
    // Closes without copying the log into the file and deletes the save's
    // files: for a new save that could not be written whole.
    void discard();
    // The open save's file.
    const std::string& path() const { return path_; }

    // False when a part of it could not be written. The mail folders go in
    // only once the tables have.
    bool createSchema();
    // Runs a script's SQL text (a seed file) as a write: a fault of the text
    // itself is an "SQL error" line and false, a refusal of the disk a
    // failed write. It may read and write the save's rows and nothing else
    // (the rules above).
    bool exec(const std::string& sql);
    bool runSqlFile(const std::string& path);
    static bool fileExists(const std::string& path);

    // ---- key-value tables ------------------------------------------------------

    std::string getGameState(const std::string& key, const std::string& def) const;
    // Whether game_state holds a value (not NULL) for `key`: Unreadable when
    // the table cannot be read, so that a failed read is not taken for a
    // missing key.
    enum class Lookup { Found, Missing, Unreadable };
    Lookup findGameState(const std::string& key, std::string& value) const;
    bool setGameState(const std::string& key, const std::string& value);
    // Several game_state rows in one statement, so in one commit; a later
    // entry for the same key wins.
    bool setGameStates(const std::vector<std::pair<std::string, std::string>>& entries);
    std::string getRegistry(const std::string& section, const std::string& key,
                            const std::string& def) const;
    bool setRegistry(const std::string& section, const std::string& key, const std::string& value);

    // ---- file tree -------------------------------------------------------------

    // Replaces the whole stored tree atomically. Refused on its own, it is
    // false and not held: the caller takes the change back. Among writes
    // that go together it is held with them (and true), as the game has it.
    bool saveVfs(const std::vector<VfsRow>& rows);
    std::vector<VfsRow> loadVfs() const;

    // ---- single records and questions ------------------------------------------

    ForumSiteRow getForumSite(const std::string& siteId) const;
    ForumThreadRow getForumThread(const std::string& threadId) const;
    ForumUserRow getForumUser(const std::string& username, const std::string& siteId) const;
    bool forumThreadExists(const std::string& threadId) const;
    ForumReplyPromptRow getForumReplyPrompt(int promptId) const;
    BlogSiteRow getBlogSite(const std::string& siteId) const;
    bool blogArticleExists(const std::string& articleId) const;
    // Posted posts by `author` in the posted threads of the site's boards.
    int countForumAuthorPosts(const std::string& siteId, const std::string& author) const;
    // Every author who has a posted post in the thread, in one query: the
    // author's forum_users row on the site (empty when none) and the count
    // above. Keyed by the author's name.
    struct ForumAuthorCard {
        ForumUserRow user;
        int postCount = 0;
    };
    std::map<std::string, ForumAuthorCard> getForumThreadAuthors(const std::string& siteId,
                                                                 const std::string& threadId) const;

    // ---- lists -------------------------------------------------------------------

    // Site ids longest first (in bytes), equal lengths in byte order: an id
    // that begins another comes after it.
    std::vector<std::string> getForumSiteIds() const;
    std::vector<std::string> getBlogSiteIds() const;
    std::vector<std::string> getPostedForumThreadIds() const;
    std::vector<std::string> getMailIds() const;  // every mail row, waiting or delivered
    std::vector<ForumBoardRow> getForumBoards(const std::string& siteId) const;
    std::vector<ForumThreadRow> getForumThreadsForBoard(const std::string& boardId) const;
    std::vector<ForumPostRow> getForumPostsForThread(const std::string& threadId) const;
    std::vector<ForumReplyPromptRow> getReplyPromptsForThread(const std::string& threadId) const;
    std::vector<BlogArticleRow> getBlogArticlesForSite(const std::string& siteId) const;
    std::vector<MailRow> getDeliveredMail() const;

    // Rows still waiting whose day window holds `day` (a bound of 0 is open).
    std::vector<ForumThreadRow> getPendingForumThreads(int day) const;
    std::vector<ForumPostRow> getPendingForumPosts(int day) const;
    std::vector<BlogArticleRow> getPendingBlogArticles(int day) const;
    std::vector<MailRow> getPendingMail(int day) const;

    // ---- writes ------------------------------------------------------------------

    bool insertForumThread(const ForumThreadRow& row);
    bool insertForumPost(const ForumPostRow& row);
    bool insertForumReplyPrompt(const ForumReplyPromptRow& row);
    bool insertBlogArticle(const BlogArticleRow& row);
    bool insertMail(const MailRow& row);
    bool setForumPlayerUsername(const std::string& siteId, const std::string& username);
    bool markForumThreadPosted(const std::string& threadId);
    bool markForumPostPosted(int postId);
    bool markBlogArticlePosted(const std::string& articleId);
    bool markMailDelivered(const std::string& mailId);
    bool markMailRead(const std::string& mailId);
    bool moveMail(const std::string& mailId, const std::string& folderId);
    bool deleteMail(const std::string& mailId);
    // Deletes the delivered mail of a folder; mail still waiting for release stays.
    bool clearMailFolder(const std::string& folderId);

    // ---- the night's start -------------------------------------------------------

    // A copy of what the story does in a night, as the night first starts:
    // the registry's story sections (player actions with their time stamps,
    // the story's marks, the forum visits), the mail, forum and blog rows
    // with their delivery, release and read marks, and the read and visit
    // marks that gates read. The file tree and the desktop's settings are
    // not in it. Written in one piece with the night's number, over the
    // copy of an earlier night; a refusal leaves the earlier copy whole in
    // the save, and the copy is held as a refused write is: made again at
    // its place among the held writes, so it copies the night as it started.
    bool keepNightStart(int day);
    // The night whose start the copy holds; 0 when there is none.
    int nightStartDay() const;
    // Puts the story's part of the save back as the copy holds it, in one
    // commit after everything held out of the save (a copy among it): what
    // came later is taken back, what went since comes back. False, with the
    // save and what is held out of it as they were, when there is no copy
    // or that commit was refused.
    bool restoreNightStart();
    // The current night's work is done (game_state "current_day" noted as
    // done): a start after a shut down goes on with it, never back to its start.
    bool markNightDone();
    bool nightDone() const;

private:
    // A log this long (in frames) is copied into the file after the write.
    static constexpr int kCheckpointFrames = 1000;

    static int walHook(void* self, sqlite3* db, const char* name, int frames);
    static int openConnection(const std::string& path, sqlite3*& handle);
    // Takes the save's lock; false (one line) when another copy holds it.
    bool claim(const std::string& path);
    // open() once the save is claimed. A fresh save (openNew's) is written
    // no further once one of its first writes is refused: it is removed
    // again, and the refusal is said once.
    bool openClaimed(const std::string& path, bool fresh = false);
    // One target of a write: the statement that writes it again, a key's
    // value, for a change of a row the target of that row's insert, and the
    // targets of earlier writes it writes over (its own aside).
    struct Change {
        Change(std::string target_, UnsavedWrites::Step step_, const std::string* value_ = nullptr,
               std::string after_ = std::string(), std::vector<std::string> replaces_ = {})
            : target(std::move(target_)), step(std::move(step_)), value(value_), after(std::move(after_)),
              replaces(std::move(replaces_)) {}
        std::string target;
        UnsavedWrites::Step step;
        const std::string* value = nullptr;
        std::string after;
        std::vector<std::string> replaces;
    };
    // What a write is, for what becomes of it: a file tree (taken back by
    // the caller when refused on its own), a write whose result depends on
    // what the save holds (a copy, a script's text: nothing before it is
    // written over), or any other.
    enum class Kind { Plain, Tree, ReadsSave, ScriptText };
    // What became of one write tried in the open transaction: written;
    // refused by a table (its savepoint undone, the rest goes on); the
    // transaction lost with it, not by the disk (a conflict clause, a
    // trigger's ROLLBACK); refused by the disk.
    enum class Tried { Written, Refused, Lost, DiskRefused };
    Tried tryWrite(const UnsavedWrites::Step& step, std::string& message);
    // Begins a transaction and writes again everything held, in its order.
    // A held write that ends the transaction (not the disk) is left out and
    // it all begins again without it: a script's text is gone, a write of
    // the game stays held. False, with `reason`, once the disk refuses; the
    // transaction is then still to be rolled back.
    bool beginWithHeld(std::string& reason);
    // While writes are held out of the save, reads see the game as it will
    // go in: everything held is written again into a transaction (the
    // view) that stays open for them until the next write (whose commit
    // it becomes), a checkpoint or the close, and is rolled back. Where
    // even that is refused (a read-only save, a save that cannot be read),
    // reads see what is held over the save as it is, until the next write.
    void showHeld() const;
    // The connection for a read, the view open when anything is held.
    sqlite3* reader() const;
    void closeView();
    // A failed write: one line, counted and told (silent on a read-only
    // save, said once at open).
    void refusedWrite(const std::string& reason);
    // Makes a write of `changes`, things of `part`: `all` runs it (the one
    // change's own step when empty), inside the commit of the writes that
    // go together (one of its own when made alone), after everything held.
    // A change of a row whose own insert is still held waits behind it,
    // held without a write. True when it was written (a tree among writes
    // that go together also when held).
    bool apply(const char* part, std::vector<Change> changes, Kind kind = Kind::Plain,
               const UnsavedWrites::Step& all = UnsavedWrites::Step());
    bool store(const char* part, Change change);
    // Begins the commit of the writes that go together and writes again
    // everything held, in its order; false once it is refused.
    bool openCommit();
    // The commit cannot go in (the disk refused, or the transaction was
    // lost): it is rolled back and everything of it held; nothing more of
    // the writes that go together is tried.
    void refuseCommit(const std::string& reason);
    void rollBackCommit(const std::string& reason);
    // Runs a step inside a savepoint, undone when it fails; its result, the
    // reason of a failure in `message`.
    int inSavepoint(const UnsavedWrites::Step& step, std::string& message);
    // The game's own SQL text: any failure is a failed write, and nothing
    // is held (its own bookkeeping, the schema).
    bool write(const std::string& sql);
    // A script's text as a write's step: done also when the text itself is
    // at fault (said, and `faulty` set, when given; said also when it ended
    // the transaction, since it is then dropped); the disk's refusal as it
    // is.
    int scriptStep(const std::string& sql, bool* faulty);
    // A script's text, with what it may not do refused (the rules above);
    // SQLite's result, the reason of a failure in `message`.
    int runScriptText(const std::string& sql, std::string& message);
    // The target of a write whose row has no key of its own (a new row, a
    // script's text): no later write is the same one.
    std::string newRowTarget(const char* kind);
    // The value a held write left for a key, while it is out of the save.
    const std::string* heldValue(const std::string& target) const;
    void checkpointWhenLogIsLong();
    // TRUNCATE checkpoint; `emptied`: every frame reached the file.
    bool copyLogIntoSave(bool& emptied);
    // Replaces the stored tree with `rows`; SQLite's result.
    int writeTree(const std::vector<VfsRow>& rows);
    // The copy's statements in a savepoint; SQLite's result, the savepoint
    // undone on failure.
    int copyNightStartStep(bool keep, int day);

    sqlite3* db_ = nullptr;
    std::string path_;
    int walFrames_ = 0;
    int newRows_ = 0;  // targets made by newRowTarget
    int failedWrites_ = 0;
    // The writes not in the save yet, in their order.
    UnsavedWrites unsaved_;
    // The writes that go together (beginTogether): how deeply nested,
    // whether their commit is begun, the refusal's reason once it is
    // refused, and whether a write of them was refused on its own.
    struct Together {
        int depth = 0;
        bool begun = false;
        bool refused = false;
        std::string reason;
        bool partial = false;
    };
    Together together_;
    enum class View { Closed, Open, Failed };
    View view_ = View::Closed;
    // The held writes that ended the open transaction: left out of it.
    std::set<int> leftOut_;
    bool readOnly_ = false;
    bool heldElsewhere_ = false;
    SaveLock lock_;
};
