// One forum thread page of 200 posts by 20 members, answered from the save
// as the browser asks for it: the template read and filled, the thread, its
// posts and every author's card and post count read, the visit recorded.
// Run from the source folder (the site templates are read from assets/www).
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "state/Registry.h"
#include "state/SaveDatabase.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string tempPath(const char* name)
{
    const char* base = std::getenv("VH_BUILD_DIR");
    std::string dir = std::string(base ? base : "/tmp") + "/bench-forum-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

bool seed(SaveDatabase& db)
{
    // One script text: it goes into the save in one commit of its own.
    std::string sql = "INSERT INTO forum_sites (id, name, tagline, registered_users, player_username) VALUES"
                      " ('lateshift', 'The Late Shift', 'for people who work while you sleep', 1184, 'deskbird');"
                      "INSERT INTO forum_boards (id, site_id, name, sort_order) VALUES"
                      " ('lateshift_gatehouse', 'lateshift', 'Gatehouse', 0), ('lateshift_other', 'lateshift', 'Other', 1);"
                      "INSERT INTO forum_threads (id, board_id, title, author, created_at, posted) VALUES"
                      " ('long', 'lateshift_gatehouse', 'A long night', 'member0', '1999-11-08 21:00', 1);";
    for (int m = 0; m < 20; ++m)
        sql += "INSERT INTO forum_users (username, member_since, location, site_id) VALUES ('member" +
               std::to_string(m) + "', 'Mar 1998', 'somewhere', 'lateshift');";
    // Other threads on the site, so counting an author's posts has a site to walk.
    for (int t = 0; t < 20; ++t) {
        const std::string id = "other" + std::to_string(t);
        sql += "INSERT INTO forum_threads (id, board_id, title, author, created_at, posted) VALUES ('" + id +
               "', 'lateshift_other', 'x', 'member1', '1999-11-01', 1);";
        for (int p = 0; p < 10; ++p)
            sql += "INSERT INTO forum_posts (thread_id, author, posted_at, body, posted) VALUES ('" + id +
                   "', 'member" + std::to_string(p) + "', '1999-11-01 0" + std::to_string(p) + ":00', 'short', 1);";
    }
    for (int p = 0; p < 200; ++p) {
        char when[32];
        std::snprintf(when, sizeof when, "1999-11-%02d %02d:%02d", 8 + p / 100, (p / 4) % 24, (p * 7) % 60);
        sql += "INSERT INTO forum_posts (thread_id, author, posted_at, body, posted) VALUES ('long', 'member" +
               std::to_string(p % 20) + "', '" + when +
               "', '<p>Walked the floor again. The relay clicked twice and the camera stayed up. Writing it "
               "down anyway, as the last one said to.</p>', 1);";
    }
    return db.exec(sql);
}

void BM_ForumThreadPage200Posts(benchmark::State& state)
{
    if (!std::filesystem::exists("assets/www/lateshift/templates/thread.html")) {
        state.SkipWithError("run from the source folder");
        return;
    }
    const std::string path = tempPath("forum.db");
    SaveDatabase::removeSaveFiles(path);
    SaveDatabase db;
    if (!db.open(path) || !seed(db)) {
        state.SkipWithError("seeding the save failed");
        return;
    }
    Registry registry;
    registry.database = &db;
    GameClock clock;
    ContentScheduler content(&registry, &clock);
    content.setDatabase(&db);
    content.loadSiteIds();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = content.forumPages.render("lateshift/thread/long", content.makeGateContext());
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
    db.close();
    SaveDatabase::removeSaveFiles(path);
}
BENCHMARK(BM_ForumThreadPage200Posts)->Unit(benchmark::kMillisecond);

} // namespace
