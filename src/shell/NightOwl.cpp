#include "shell/NightOwl.h"

#include <cstdio>
#include <utility>

#include "core/ResourceManager.h"
#include "shell/DecimalText.h"
#include "shell/SystemTray.h"


NightOwl::NightOwl()
{
    for (int hour = 1; hour <= 4; ++hour) {
        Reminder r;
        r.hour = hour;
        r.minute = 0;
        char text[8];
        std::snprintf(text, sizeof text, "%02d:00", hour);
        r.timeText = text;
        reminders.push_back(std::move(r));
    }
}

std::vector<std::uint32_t> NightOwl::trayIconPixels()
{
    std::vector<std::uint32_t> pixels(16 * 16, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double outer = (cx - 8) * (cx - 8) + (cy - 8) * (cy - 8);
            const double inner = (cx - 10.5) * (cx - 10.5) + (cy - 7) * (cy - 7);
            if (outer <= 42.25 && inner > 30.25) pixels[y * 16 + x] = 0xffd0e8f0u;
        }
    }
    return pixels;
}

int NightOwl::createTrayIcon(ResourceManager& resources)
{
    return resources.addImage(16, 16, trayIconPixels());
}

void NightOwl::registerTrayIcon(SystemTray& tray, ResourceManager& resources)
{
    if (trayRegistered) return;
    trayEntryId = tray.addEntry(createTrayIcon(resources), "NightOwl");
    trayRegistered = true;
}

bool NightOwl::check(int hour, int minute)
{
    if (!enabled || reminders.empty()) return false;
    const long now = static_cast<long>(hour) * 60 + minute;
    for (Reminder& r : reminders) {
        if (r.fired) continue;
        const long at = static_cast<long>(r.hour) * 60 + r.minute;
        const bool due = hour < 7 ? (r.hour > 11 || now >= at) : (r.hour > 6 && now >= at);
        if (!due) continue;
        r.fired = true;
        pendingMessage = r.message.empty() ? builtinMessage(r.hour) : r.message;
        std::fprintf(stderr, "[nightowl] Fired reminder for %s\n", r.timeText.c_str());
        return true;
    }
    return false;
}

std::string NightOwl::builtinMessage(int hour)
{
    switch (hour) {
    case 1: return "You set a bedtime of 12:00 AM. That was an hour ago.";
    case 2: return "You have been at the computer for 8 hours. Consider taking a break.";
    case 3: return "It is 3:00 AM. NightOwl strongly recommends shutting down.";
    case 4: return "NightOwl has been reminding you for 3 hours. Please go to bed.";
    default: break;
    }
    char time[24];
    std::snprintf(time, sizeof time, "%d:%02d", hour, 0);
    return std::string("It is ") + time + " AM. NightOwl recommends shutting down.";
}

void NightOwl::fire(const std::string& message)
{
    pendingMessage = message;
}

void NightOwl::reset()
{
    for (Reminder& r : reminders) r.fired = false;
    pendingMessage.clear();
}

bool NightOwl::parseTime(const std::string& text, int& hour, int& minute)
{
    std::size_t pos = 0;
    if (!scanDecimal(text, pos, hour)) return false;
    if (pos >= text.size() || text[pos] != ':') return false;
    ++pos;
    return scanDecimal(text, pos, minute);
}

bool NightOwl::parseTime(const std::string& text)
{
    int h = 0, m = 0;
    return parseTime(text, h, m);
}

void NightOwl::setTimes(const std::vector<std::string>& times)
{
    reminders.clear();
    for (const std::string& text : times) {
        Reminder r;
        if (!parseTime(text, r.hour, r.minute)) continue;
        r.timeText = text;
        reminders.push_back(std::move(r));
    }
}

void NightOwl::setMessage(const std::string& timeText, const std::string& message)
{
    for (Reminder& r : reminders) {
        if (r.timeText == timeText) {
            r.message = message;
            return;
        }
    }
}

std::string NightOwl::firedList() const
{
    std::string list;
    for (const Reminder& r : reminders) {
        if (!r.fired) continue;
        if (!list.empty()) list += ',';
        list += r.timeText;
    }
    return list;
}

void NightOwl::loadFired(const std::string& list)
{
    for (Reminder& r : reminders) r.fired = false;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = list.substr(start, comma - start);
        for (Reminder& r : reminders) {
            if (r.timeText == item) {
                r.fired = true;
                break;
            }
        }
        start = comma + 1;
    }
}

std::string NightOwl::messageFor(const std::string& timeText) const
{
    for (const Reminder& r : reminders) {
        if (r.timeText == timeText) return r.message.empty() ? builtinMessage(r.hour) : r.message;
    }
    return {};
}
