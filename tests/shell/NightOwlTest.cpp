// NightOwl: when reminders fire, their texts, the times list, the fired list
// kept in the save and the tray icon.

#include <gtest/gtest.h>

#include "gui/KorvelTheme.h"
#include "core/ResourceManager.h"
#include "gui/WindowManager.h"
#include "shell/NightOwl.h"
#include "shell/SystemTray.h"

TEST(NightOwl, DefaultRemindersFireOnceEachInOrder)
{
    NightOwl owl;
    EXPECT_FALSE(owl.check(0, 59));
    EXPECT_TRUE(owl.check(1, 0));
    EXPECT_EQ(owl.pendingMessage, "You set a bedtime of 12:00 AM. That was an hour ago.");
    EXPECT_FALSE(owl.check(1, 0));

    NightOwl late;
    EXPECT_TRUE(late.check(3, 30));
    EXPECT_TRUE(late.check(3, 30));
    EXPECT_TRUE(late.check(3, 30));
    EXPECT_EQ(late.pendingMessage, "It is 3:00 AM. NightOwl strongly recommends shutting down.");
    EXPECT_FALSE(late.check(3, 30));
    EXPECT_EQ(late.firedList(), "01:00,02:00,03:00");

    // Small-hour reminders are over at 07:00.
    NightOwl morning;
    morning.loadFired("01:00,02:00,03:00");
    EXPECT_FALSE(morning.check(7, 0));
    EXPECT_FALSE(morning.check(23, 59));
}

TEST(NightOwl, EveningReminderStaysDueUntilMorning)
{
    NightOwl owl;
    owl.setTimes({"23:30", "bad"});
    ASSERT_EQ(owl.reminders.size(), 1u);
    EXPECT_EQ(owl.reminders[0].hour, 23);
    EXPECT_EQ(owl.reminders[0].minute, 30);
    EXPECT_FALSE(owl.check(23, 29));
    EXPECT_TRUE(owl.check(23, 30));
    EXPECT_EQ(owl.pendingMessage, "It is 23:00 AM. NightOwl recommends shutting down.");

    for (int hour : {0, 6}) {
        owl.reset();
        EXPECT_TRUE(owl.check(hour, 0)) << hour;
    }
    owl.reset();
    EXPECT_FALSE(owl.check(7, 0));
}

TEST(NightOwl, TimesMessagesAndTexts)
{
    NightOwl owl;
    owl.setTimes({"1:5", " 2:07x", "12", ":30", "-1:0"});
    ASSERT_EQ(owl.reminders.size(), 3u);
    EXPECT_EQ(owl.reminders[0].timeText, "1:5");
    EXPECT_EQ(owl.reminders[0].minute, 5);
    EXPECT_EQ(owl.reminders[1].minute, 7);
    EXPECT_EQ(owl.reminders[2].hour, -1);

    owl.setMessage("01:05", "not found");
    EXPECT_EQ(owl.messageFor("1:5"), "You set a bedtime of 12:00 AM. That was an hour ago.");
    owl.setMessage("1:5", "Custom");
    EXPECT_EQ(owl.messageFor("1:5"), "Custom");
    EXPECT_EQ(owl.messageFor("9:99"), "");
    EXPECT_TRUE(owl.check(1, 5));
    EXPECT_EQ(owl.pendingMessage, "Custom");

    EXPECT_EQ(NightOwl::builtinMessage(0), "It is 0:00 AM. NightOwl recommends shutting down.");
    EXPECT_EQ(NightOwl::builtinMessage(4), "NightOwl has been reminding you for 3 hours. Please go to bed.");
    EXPECT_FALSE(NightOwl::parseTime("abc"));
    EXPECT_TRUE(NightOwl::parseTime("+1:-2"));
}

TEST(NightOwl, FiredListRoundTripsAndDisableStopsChecks)
{
    NightOwl owl;
    owl.loadFired("02:00,04:00");
    EXPECT_EQ(owl.firedList(), "02:00,04:00");
    owl.loadFired("02:00, 04:00,nope,,");  // no trimming: " 04:00" matches nothing
    EXPECT_EQ(owl.firedList(), "02:00");
    owl.loadFired("");
    EXPECT_EQ(owl.firedList(), "");

    owl.enabled = false;
    EXPECT_FALSE(owl.check(4, 0));
    owl.fire("Go to sleep");
    EXPECT_EQ(owl.pendingMessage, "Go to sleep");
    owl.reset();
    EXPECT_EQ(owl.pendingMessage, "");

    owl.setTimes({});
    owl.enabled = true;
    EXPECT_FALSE(owl.check(4, 0));
}

TEST(NightOwl, TrayEntryIsACrescentAddedOnce)
{
    const std::vector<Pixel> px = NightOwl::trayIconPixels();
    ASSERT_EQ(px.size(), 256u);
    EXPECT_EQ(px[7 * 16 + 2], 0xffd0e8f0u);
    EXPECT_EQ(px[4 * 16 + 8], 0u);

    Font font;
    ResourceManager resources;
    resources.regularFont = &font;
    KorvelTheme theme;
    WindowManager wm(font, font, resources, theme);
    SystemTray tray(wm, resources);
    NightOwl owl;
    owl.registerTrayIcon(tray, resources);
    owl.registerTrayIcon(tray, resources);
    EXPECT_TRUE(owl.trayRegistered);
    EXPECT_EQ(tray.width(), 16);
    const SystemTray::TrayEntry* entry = tray.findEntry(owl.trayEntryId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->tooltip, "NightOwl");
    EXPECT_FALSE(entry->clickAction);
    EXPECT_EQ(resources.imageWidth(entry->icon), 16);
    EXPECT_EQ(resources.imagePixels(entry->icon)[7 * 16 + 2], 0xffd0e8f0u);
}
