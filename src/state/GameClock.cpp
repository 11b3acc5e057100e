#include "state/GameClock.h"

#include "state/SaveDatabase.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads one "%d" field the way the C library does (leading white space, an
// optional sign, at least one digit), saturating instead of overflowing.
bool readNumber(const char*& p, int64_t& out) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    out = value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value);
    return true;
}

// "%d-%d-%d" of a date text of at least ten characters.
bool readDate(const std::string& date, int64_t& y, int64_t& m, int64_t& d) {
    if (date.size() < 10) return false;
    const char* p = date.c_str();
    if (!readNumber(p, y) || *p++ != '-') return false;
    if (!readNumber(p, m) || *p++ != '-') return false;
    return readNumber(p, d);
}

// A stored decimal integer; 0 when it holds no number or one out of range.
int readStoredInt(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    return static_cast<int>(v);
}

}  // namespace

void GameClock::advance(float dt) {
    elapsedSeconds += dt;
    float f = (rate / 60.0f) * dt + minuteFraction;
    if (!(f >= 1.0f)) {
        minuteFraction = f;
        return;
    }
    if (std::isinf(f)) {  // an infinite rate has no time of day to reach
        minuteFraction = 0.0f;
        return;
    }
    double whole = std::trunc(static_cast<double>(f));
    minuteFraction = f - static_cast<float>(whole);

    // Minutes to add. Absurdly large steps are reduced by whole days, keeping
    // enough of them that any stored hour still comes back into 0..23.
    int64_t add;
    if (whole > 1e12)
        add = static_cast<int64_t>(std::fmod(whole, 1440.0)) + INT64_C(1440) * 100000000;
    else
        add = static_cast<int64_t>(whole);

    int64_t total = static_cast<int64_t>(minute) + add;
    if (total <= 59) {
        minute = static_cast<int>(total);
        return;
    }
    // Each time the minute passes 59 one hour passes; an hour of 24 or more wraps to 0.
    int64_t steps = (total - 60) / 60 + 1;
    minute = static_cast<int>(total - 60 * steps);
    int64_t h = hour;
    if (h < 0) {  // a negative hour (set from outside) climbs to 0 first
        if (steps <= -h) {
            hour = static_cast<int>(h + steps);
            return;
        }
        steps -= -h;
        h = 0;
    } else if (h >= 24) {
        h = 0;
        --steps;
    }
    hour = static_cast<int>((h + steps) % 24);
}

void GameClock::setTime(int h, int m) {
    hour = h;
    minute = m;
    minuteFraction = 0.0f;
}

void GameClock::setDate(const std::string& d) {
    date = d;
}

void GameClock::setRate(float r) {
    rate = r;
}

std::string GameClock::timeText() const {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
    return buf;
}

std::string GameClock::weekdayName() const {
    // Short or unreadable dates and months that do not exist give a fixed answer.
    if (date.size() < 10) return "Saturday";
    std::string name = weekdayOf(date);
    return name.empty() ? "Saturday" : name;
}

std::string GameClock::weekdayOf(const std::string& text) {
    int64_t y, m, d;
    const char* p = text.c_str();
    if (!readNumber(p, y) || *p++ != '-' || !readNumber(p, m) || *p++ != '-' || !readNumber(p, d)) return "";
    return weekdayOf(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

std::string GameClock::weekdayOf(int year, int month, int day) {
    static const int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    static const char* const kNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
    if (month < 1 || month > 12) return "";
    // 64-bit sums: any int year and day have a weekday.
    int64_t y = year;
    const int64_t m = month, d = day;
    if (m < 3) y -= 1;
    int64_t w = (y + y / 4 - y / 100 + y / 400 + kMonthOffset[m - 1] + d) % 7;
    if (w < 0) w += 7;
    return kNames[w];
}

std::string GameClock::dateAfterDays(int days) const {
    int64_t y, m, d;
    if (!readDate(date, y, m, d)) return date;
    int64_t a = (14 - m) / 12;
    int64_t yy = y + 4800 - a;
    int64_t mm = m + 12 * a - 3;
    int64_t j = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    j += days;
    int64_t k = j + 32044;
    int64_t b = (4 * k + 3) / 146097;
    int64_t c = k - 146097 * b / 4;
    int64_t e = (4 * c + 3) / 1461;
    int64_t f = c - 1461 * e / 4;
    int64_t g = (5 * f + 2) / 153;
    int64_t day = f - (153 * g + 2) / 5 + 1;
    int64_t month = g + 3 - 12 * (g / 10);
    int64_t year = 100 * b + e - 4800 + g / 10;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return buf;
}

void GameClock::save(SaveDatabase& db) const {
    // One statement: one commit, and one line when the disk refuses it.
    db.setGameStates(savedState());
}

std::vector<std::pair<std::string, std::string>> GameClock::savedState() const {
    double whole = std::trunc(elapsedSeconds);
    long long seconds = 0;
    if (std::isfinite(whole)) {
        if (whole > 9e18) seconds = INT64_C(9000000000000000000);
        else if (whole < -9e18) seconds = -INT64_C(9000000000000000000);
        else seconds = static_cast<long long>(whole);
    }
    return {{"elapsed_seconds", std::to_string(seconds)},
            {"clock_hour", std::to_string(hour)},
            {"clock_minute", std::to_string(minute)}};
}

void GameClock::load(SaveDatabase& db) {
    std::string stored = db.getGameState("elapsed_seconds", "0");
    double seconds = std::strtod(stored.c_str(), nullptr);
    elapsedSeconds = std::isfinite(seconds) ? seconds : 0.0;
    hour = readStoredInt(db.getGameState("clock_hour", "0"));
    minute = readStoredInt(db.getGameState("clock_minute", "0"));
}
