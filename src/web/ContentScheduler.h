#pragma once

#include "state/BlogStore.h"
#include "state/ForumStore.h"
#include "state/GateContext.h"
#include "web/BlogPageGenerator.h"
#include "web/ForumPageGenerator.h"

#include <cstdint>

class GameClock;
class Registry;
class SaveDatabase;

// Releases the forum threads, forum posts and blog articles that wait in the
// save: at most once a second it takes every waiting row whose day window
// holds the current day and marks it posted when its gate passes. Owns the
// forum and blog stores and their page generators, which hold pointers into
// it, so it is built in place and never copied or moved.
class ContentScheduler {
public:
    ContentScheduler(Registry* registry, GameClock* clock);
    ContentScheduler(const ContentScheduler&) = delete;
    ContentScheduler& operator=(const ContentScheduler&) = delete;

    // Hands the open save (or null) to the scheduler and both stores.
    void setDatabase(SaveDatabase* database);
    // Replaces the generators' site-id lists with the ids of the save's sites.
    void loadSiteIds();
    GateContext makeGateContext() const;

    // Per-frame call: publishes at most once every 1000 ms of SDL ticks.
    void update();
    // The same with the tick count given.
    void update(uint32_t nowTicks);
    void publishDueContent();

    Registry* registry = nullptr;
    GameClock* clock = nullptr;
    SaveDatabase* database = nullptr;
    uint32_t lastRunTime = 0;
    ForumStore forumStore;
    ForumPageGenerator forumPages;
    BlogStore blogStore;
    BlogPageGenerator blogPages;
};
