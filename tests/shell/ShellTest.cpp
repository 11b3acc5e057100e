// The shell's construction, its per-frame update (clock save, mail-gate
// pacing, reminders), the start menu key and the wallpaper step.

#include <gtest/gtest.h>

#include <string>

#include "ShellFixture.h"
#include "gui/AppManager.h"
#include "shell/Desktop.h"
#include "shell/Launcher.h"
#include "shell/SystemTray.h"

using shelltest::addMail;
using shelltest::ShellTest;

TEST_F(ShellTest, ConstructionWiresTheChrome)
{
    EXPECT_EQ(shell->database, nullptr);
    EXPECT_EQ(shell->appManager().shell, shell.get());
    ASSERT_NE(shell->systemTray, nullptr);
    EXPECT_EQ(shell->appManager().tray, shell->systemTray);
    EXPECT_EQ(shell->tray(), shell->systemTray);
    ASSERT_NE(shell->panel, nullptr);
    EXPECT_EQ(shell->panel->height(), 28);
    ASSERT_NE(shell->launcher, nullptr);
    EXPECT_FALSE(shell->launcher->isOpen());
    EXPECT_TRUE(shell->nightOwl.trayRegistered);
    const SystemTray::TrayEntry* owl = shell->tray()->findEntry(shell->nightOwl.trayEntryId);
    ASSERT_NE(owl, nullptr);
    EXPECT_EQ(owl->tooltip, "NightOwl");
    EXPECT_EQ(shell->clipboardMode, 0);
    EXPECT_FALSE(shell->windingDown);
    EXPECT_FALSE(shell->sessionEnded);
}

TEST_F(ShellTest, WithoutASaveOnlyTheBarsUpdate)
{
    recordPanel();
    clock.hour = 1;
    shell->nightOwl.fire("pending");
    ticks = 5000;
    shell->update(6.f);
    EXPECT_EQ(panel.updates, 1);
    EXPECT_TRUE(panel.balloons.empty());
    EXPECT_EQ(shell->nightOwl.pendingMessage, "pending");
    EXPECT_EQ(shell->nightOwl.firedList(), "");
    EXPECT_EQ(shell->clockSaveTimer, 0.f);
    EXPECT_EQ(shell->lastGateTick, 0u);

    // A session that has ended does the same with a save open.
    ASSERT_TRUE(shell->initNewGame(0));
    shell->sessionEnded = true;
    clock.hour = 1;
    shell->nightOwl.fire("pending");
    shell->update(6.f);
    EXPECT_EQ(panel.updates, 2);
    EXPECT_TRUE(panel.balloons.empty());
    EXPECT_EQ(shell->clockSaveTimer, 0.f);
    EXPECT_EQ(shell->lastGateTick, 0u);
    EXPECT_EQ(shell->database->getGameState("elapsed_seconds", "none"), "none");
}

TEST_F(ShellTest, ClockIsSavedEveryFiveSecondsWithoutCarry)
{
    ASSERT_TRUE(shell->initNewGame(0));
    clock.elapsedSeconds = 42;
    shell->update(4.9f);
    EXPECT_EQ(shell->database->getGameState("elapsed_seconds", "none"), "none");
    shell->update(0.4f);
    EXPECT_EQ(shell->database->getGameState("elapsed_seconds", "none"), "42");
    EXPECT_EQ(shell->clockSaveTimer, 0.f);
}

// A game killed between two saves is loaded as the 5-second clock save left
// it: the clock with its own date, the reminders already shown and the
// night's marks, as one night.
TEST_F(ShellTest, TheClockSaveHoldsTheNightItsClockIsIn)
{
    ASSERT_TRUE(shell->initNewGame(0));
    ASSERT_TRUE(shell->keepNewGame());
    clock.setDate("1999-11-09");
    clock.setTime(22, 18);
    clock.setRate(10.f);
    shell->nightOwl.setTimes({"23:30", "00:00", "00:30"});
    shell->nightOwl.loadFired("23:30,00:00");
    shell->windingDown = true;
    shell->update(5.f);
    // Nothing else is saved before the program ends.
    shell->closeSave();
    clock.setDate("");
    clock.setRate(0.f);
    shell->nightOwl.reset();
    shell->windingDown = false;
    ASSERT_TRUE(shell->loadSave(0));
    EXPECT_EQ(clock.date, "1999-11-09");
    EXPECT_EQ(clock.timeText(), "22:18");
    EXPECT_EQ(clock.rate, 10.f);
    EXPECT_EQ(shell->nightOwl.firedList(), "23:30,00:00");
    EXPECT_TRUE(shell->windingDown);
}

TEST_F(ShellTest, MailGatesAreCheckedOncePerSecondAndNotWhileWindingDown)
{
    ASSERT_TRUE(shell->initNewGame(0));
    SaveDatabase& db = *shell->database;
    addMail(db, "m1");
    ticks = 999;
    shell->update(0.f);
    EXPECT_EQ(shell->mailStore.findMessage("m1"), nullptr);
    ticks = 1000;
    shell->update(0.f);
    EXPECT_NE(shell->mailStore.findMessage("m1"), nullptr);
    EXPECT_EQ(shell->lastGateTick, 1000u);

    addMail(db, "m2");
    shell->windingDown = true;
    ticks = 5000;
    shell->update(0.f);
    EXPECT_EQ(shell->mailStore.findMessage("m2"), nullptr);
    EXPECT_EQ(shell->lastGateTick, 1000u);
    shell->windingDown = false;
    shell->update(0.f);
    EXPECT_NE(shell->mailStore.findMessage("m2"), nullptr);

    // A wrapped tick counter still gives a positive difference.
    addMail(db, "m3");
    shell->lastGateTick = 0xfffffc00u;
    ticks = 0x100;
    shell->update(0.f);
    EXPECT_NE(shell->mailStore.findMessage("m3"), nullptr);
}

TEST_F(ShellTest, RemindersAndScriptMessagesBecomeBalloons)
{
    recordPanel();
    ASSERT_TRUE(shell->initNewGame(0));
    clock.hour = 1;
    testing::internal::CaptureStderr();
    shell->update(0.f);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(panel.balloons.size(), 1u);
    EXPECT_EQ(panel.balloons[0].title, "NightOwl");
    EXPECT_EQ(panel.balloons[0].message, "You set a bedtime of 12:00 AM. That was an hour ago.");
    EXPECT_EQ(panel.balloons[0].timeout, 10000);
    EXPECT_EQ(shell->nightOwl.pendingMessage, "");
    EXPECT_NE(log.find("[nightowl] Fired reminder for 01:00\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[nightowl] Balloon: You set a bedtime"), std::string::npos) << log;

    shell->nightOwl.fire("Sleep.");
    shell->update(0.f);
    ASSERT_EQ(panel.balloons.size(), 2u);
    EXPECT_EQ(panel.balloons[1].message, "Sleep.");
    EXPECT_EQ(panel.balloons[1].timeout, 0);

    // A reminder firing in the same frame replaces the script's text.
    clock.hour = 2;
    shell->nightOwl.fire("Replaced");
    shell->update(0.f);
    ASSERT_EQ(panel.balloons.size(), 3u);
    EXPECT_EQ(panel.balloons[2].message, NightOwl::builtinMessage(2));
    EXPECT_EQ(panel.balloons[2].timeout, 10000);

    // Without a taskbar the text waits.
    shell->panel = nullptr;
    shell->nightOwl.fire("Later");
    shell->update(0.f);
    EXPECT_EQ(shell->nightOwl.pendingMessage, "Later");
}

// A balloon taken down by its text goes only while it is the one shown: a
// later balloon over it stays, and a text still waiting is not shown.
TEST_F(ShellTest, ABalloonTakenDownByItsTextLeavesAnyOtherUp)
{
    recordPanel();
    ASSERT_TRUE(shell->initNewGame(0));
    shell->nightOwl.fire("Read your mail.");
    shell->update(0.f);
    shell->hideBalloon("Something else.");
    shell->hideBalloon("");
    EXPECT_EQ(panel.hides, 0);
    shell->hideBalloon("Read your mail.");
    EXPECT_EQ(panel.hides, 1);

    // Replaced by the next balloon: that one stays.
    shell->nightOwl.fire("Read your mail.");
    shell->update(0.f);
    shell->nightOwl.fire("Camera 3 has gone quiet.");
    shell->update(0.f);
    shell->hideBalloon("Read your mail.");
    EXPECT_EQ(panel.hides, 1);

    // Taken back before it was shown.
    shell->nightOwl.fire("Read your mail.");
    shell->hideBalloon("Read your mail.");
    shell->update(0.f);
    EXPECT_EQ(panel.balloons.size(), 3u);
    EXPECT_EQ(shell->nightOwl.pendingMessage, "");
}

TEST_F(ShellTest, StartMenuKeyTogglesAndMarksTheHintDone)
{
    recordPanel();
    shell->toggleStartMenu();
    EXPECT_TRUE(shell->launcher->isOpen());
    shell->toggleStartMenu();
    EXPECT_FALSE(shell->launcher->isOpen());
    EXPECT_EQ(panel.startOpened, 2);
    shell->hideBalloon();
    EXPECT_EQ(panel.hides, 1);
    shell->desktop().activationHook();
    EXPECT_EQ(panel.startOpened, 3);
}

TEST_F(ShellTest, WallpaperFallsBackToTheDefaultOnce)
{
    ASSERT_TRUE(shell->initNewGame(0));
    Desktop& desktop = shell->desktop();
    const Pixel before = desktop.backgroundColor;
    shell->registry.set("Desktop", "BgColor", "not a number");
    shell->registry.set("Desktop", "Wallpaper", "assets/wallpapers/missing.png");
    shell->applyWallpaper();
    EXPECT_EQ(desktop.backgroundColor, before);
    EXPECT_EQ(desktop.wallpaperPath, Shell::DefaultWallpaper);

    shell->registry.set("Desktop", "BgColor", "-5");
    shell->registry.set("Desktop", "Wallpaper", "");
    desktop.loadWallpaper("kept");
    shell->applyWallpaper();
    EXPECT_EQ(desktop.backgroundColor, before);
    EXPECT_EQ(desktop.wallpaperPath, "kept");  // an empty path loads nothing

    shell->registry.set("Desktop", "BgColor", "255");
    shell->applyWallpaper();
    EXPECT_EQ(desktop.backgroundColor, 255u);
}
