#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

// The one connection to a save file: an SQLite database with sixteen tables
// (game progress, registry, file tree, mail, forum and blog content).
//
// Every typed operation prepares, binds, steps and finalizes its own statement;
// nothing is cached between calls. Values are always bound, never pasted into
// SQL text. Without an open database (or when a statement does not prepare)
// reads return their defaults and writes do nothing, silently. Raw SQL
// (exec, runSqlFile, the file-tree store) reports failures as one
// "[save] SQL error: ..." line on standard error.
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

    // Closes any open connection, opens or creates the file, checks that it is
    // a sound database, switches on write-ahead logging and creates the schema.
    // A file that is not a database, or is corrupt or truncated, fails the open
    // with one "[save] Failed to open ..." line.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Starts a new game's save at path: closes this object's connection, deletes
    // the database file and its -wal and -shm companions, then opens a fresh
    // file. When a file cannot be deleted the new save fails (one diagnostic
    // line) rather than reusing the old one. Owners must close every other
    // connection to the path before calling this.
    bool openNew(const std::string& path);
    // Deletes path, path + "-wal" and path + "-shm"; missing files are fine.
    static bool removeSaveFiles(const std::string& path);

    void createSchema();
    bool exec(const std::string& sql);
    bool runSqlFile(const std::string& path);
    static bool fileExists(const std::string& path);

    // ---- key-value tables ------------------------------------------------------

    std::string getGameState(const std::string& key, const std::string& def) const;
    void setGameState(const std::string& key, const std::string& value);
    // Several game_state rows in one statement, so in one commit; a later
    // entry for the same key wins.
    void setGameStates(const std::vector<std::pair<std::string, std::string>>& entries);
    std::string getRegistry(const std::string& section, const std::string& key,
                            const std::string& def) const;
    void setRegistry(const std::string& section, const std::string& key, const std::string& value);

    // ---- file tree -------------------------------------------------------------

    // Replaces the whole stored tree atomically; false (old tree kept) on any error.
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

    void insertForumThread(const ForumThreadRow& row);
    void insertForumPost(const ForumPostRow& row);
    void insertForumReplyPrompt(const ForumReplyPromptRow& row);
    void insertBlogArticle(const BlogArticleRow& row);
    void insertMail(const MailRow& row);
    void setForumPlayerUsername(const std::string& siteId, const std::string& username);
    void markForumThreadPosted(const std::string& threadId);
    void markForumPostPosted(int postId);
    void markBlogArticlePosted(const std::string& articleId);
    void markMailDelivered(const std::string& mailId);
    void markMailRead(const std::string& mailId);
    void moveMail(const std::string& mailId, const std::string& folderId);
    void deleteMail(const std::string& mailId);
    // Deletes the delivered mail of a folder; mail still waiting for release stays.
    void clearMailFolder(const std::string& folderId);

private:
    sqlite3* db_ = nullptr;
};
