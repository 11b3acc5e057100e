#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ResourceManager;
class SystemTray;

// The bedtime reminder: a crescent moon in the system tray and a list of
// night-time reminders that fire once each, as the game clock passes them,
// until the next reset. The shell checks it every frame while a save is open
// and shows the pending text as a taskbar balloon.
class NightOwl {
public:
    struct Reminder {
        std::int32_t hour = 0;
        std::int32_t minute = 0;
        std::string timeText;   // as given; the reminder's key
        std::string message;    // empty: the built-in text for the hour
        bool fired = false;
    };

    NightOwl();

    // Adds the "NightOwl" tray entry once; later calls do nothing.
    void registerTrayIcon(SystemTray& tray, ResourceManager& resources);
    // Draws the 16x16 crescent and registers it; returns the image index.
    static int createTrayIcon(ResourceManager& resources);
    // The crescent's pixels, row by row (0 is transparent).
    static std::vector<std::uint32_t> trayIconPixels();

    // Fires the first due reminder that has not fired yet: marks it, makes
    // its text pending and returns true. At most one per call.
    bool check(int hour, int minute);
    static std::string builtinMessage(int hour);
    // A text to show as is (no reminder is marked).
    void fire(const std::string& message);
    // Every reminder unfired, nothing pending.
    void reset();
    // Replaces the list; texts that are not "H:M" are skipped.
    void setTimes(const std::vector<std::string>& times);
    void setMessage(const std::string& timeText, const std::string& message);
    // Time texts of the fired reminders, comma-joined.
    std::string firedList() const;
    void loadFired(const std::string& list);
    std::string messageFor(const std::string& timeText) const;
    static bool parseTime(const std::string& text, int& hour, int& minute);
    static bool parseTime(const std::string& text);

    bool enabled = true;
    bool trayRegistered = false;
    std::int32_t trayEntryId = -1;
    std::vector<Reminder> reminders;
    std::string pendingMessage;
};
