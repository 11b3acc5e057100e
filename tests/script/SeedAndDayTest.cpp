#include <gtest/gtest.h>

#include "ScriptFixture.h"

using scripttest::ScriptTest;

namespace {

// The message of the inbox with that subject, or null.
const Email* inboxMail(MailStore& store, const std::string& subject)
{
    for (const Email& m : store.ensureFolder("inbox").messages)
        if (m.subject == subject) return &m;
    return nullptr;
}

} // namespace

// A new game as the start-up code runs it: a fresh VM, the seed, then the
// day's scripts, then frames.
TEST_F(ScriptTest, SeedAndDayScriptsAgainstARealSave)
{
    newGame();
    engine->resetVM();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine->runFile("assets/scripts/seed.wren")) << engine->errorText;
    ASSERT_TRUE(engine->runFile("assets/scripts/common.wren")) << engine->errorText;
    ASSERT_TRUE(engine->runFile("assets/scripts/days/day1.wren")) << engine->errorText;

    // What the seed made is in the save.
    EXPECT_EQ(clock.date, "1999-11-08");
    EXPECT_EQ(clock.timeText(), "21:30");
    ASSERT_NE(inboxMail(shell->mailStore, "Welcome aboard"), nullptr);
    EXPECT_EQ(inboxMail(shell->mailStore, "Later"), nullptr); // waits for its gate
    EXPECT_EQ(shell->database->getPendingMail(1).size(), 1u);
    EXPECT_EQ(shell->vfs.readFile("Documents/notes.txt"), "Remember the backup.");
    EXPECT_FALSE(shell->vfs.remove("Documents"));
    EXPECT_EQ(reg("Story", "chapter"), "1");
    EXPECT_TRUE(scheduler->forumStore.threadExists("t1"));
    EXPECT_EQ(shell->nightOwl.reminders.size(), 2u);

    // The day's timers and watchers.
    EXPECT_EQ(engine->timers.size(), 1u);
    EXPECT_EQ(engine->mailReadWatches.size(), 1u);
    EXPECT_EQ(engine->watchIds.size(), 2u);

    const std::string welcome = reg("Story", "welcome");
    shell->mailStore.markRead(welcome, static_cast<float>(clock.elapsedSeconds));
    engine->update(0.016f);
    EXPECT_NE(inboxMail(shell->mailStore, "Thanks"), nullptr);

    for (int i = 0; i < 60; ++i) engine->update(1.f);
    EXPECT_EQ(shell->vfs.readFile("hint.txt"), "Look in Documents.");

    shell->registry.set("PlayerActions", "opened_notes", "true");
    for (int i = 0; i < 7; ++i) engine->update(1.f);
    EXPECT_EQ(reg("Story", "chapter"), "2");
    engine->update(0.016f); // the chapter change reaches its watcher
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[script] seeded\n"), std::string::npos);
    EXPECT_NE(err.find("[script] chapter 2\n"), std::string::npos);
    EXPECT_EQ(engine->errorText, "");

    // The next day starts from a fresh VM; the save keeps everything.
    engine->resetVM();
    EXPECT_TRUE(engine->timers.empty());
    EXPECT_EQ(reg("Story", "chapter"), "2");
}
