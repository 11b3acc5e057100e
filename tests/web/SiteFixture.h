#pragma once

// A save with the shipped forum and blog content seeded and released for a
// given night, and the content scheduler with its page generators over it.

#include "LayoutFixture.h"
#include "script/ScriptFiles.h"
#include "web/ContentScheduler.h"
#include "state/GameClock.h"
#include "state/Registry.h"
#include "state/StoreTestSupport.h"

namespace webtest {

class SiteFixture : public LayoutFixture {
protected:
    SiteFixture()
    {
        registry.database = &save.db;
        scheduler.setDatabase(&save.db);
    }

    // Seeds the shipped content and releases what night `day` shows.
    void seedShipped(int day = 1)
    {
        ASSERT_TRUE(ScriptFiles::runSeed(save.db, "assets/scripts/content/forums.sql"));
        ASSERT_TRUE(ScriptFiles::runSeed(save.db, "assets/scripts/content/blog.sql"));
        release(day);
    }

    void release(int day)
    {
        save.db.setGameState("current_day", std::to_string(day));
        testing::internal::CaptureStderr();
        scheduler.publishDueContent();
        testing::internal::GetCapturedStderr();
        scheduler.loadSiteIds();
    }

    std::string forum(const std::string& url) { return scheduler.forumPages.render(url, scheduler.makeGateContext()); }
    std::string blog(const std::string& url) { return scheduler.blogPages.render(url); }

    FreshSave save;
    Registry registry;
    GameClock clock;
    ContentScheduler scheduler{&registry, &clock};
};

} // namespace webtest
