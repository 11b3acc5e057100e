#pragma once

#include <string>
#include <utility>
#include <vector>

class SaveDatabase;

// The in-game clock: play time elapsed in the current game, the time of day on
// the simulated machine, how fast that time of day runs and the calendar date.
// The time of day wraps at midnight; the date changes only through setDate.
// Plain value: the fields are read (and, at a new game, reset) directly.
class GameClock {
public:
    // Play seconds since the game began. Kept in double so that it keeps
    // advancing accurately over very long games; stored as whole seconds.
    double elapsedSeconds = 0.0;
    int hour = 0;
    int minute = 0;
    float rate = 0.0f;            // in-game seconds per real second; 0 stops the time of day
    float minuteFraction = 0.0f;  // part of a minute gathered since the minute last advanced
    std::string date;             // YYYY-MM-DD

    void advance(float dt);
    void setTime(int h, int m);
    void setDate(const std::string& d);
    void setRate(float r);

    std::string timeText() const;                // "%02d:%02d"
    std::string weekdayName() const;             // "Sunday" .. "Saturday"
    // The weekday of a "%d-%d-%d" date text; "" when the text does not read
    // as one or its month is not 1 to 12.
    static std::string weekdayOf(const std::string& date);
    // The weekday of a calendar date; "" when the month is not 1 to 12.
    static std::string weekdayOf(int year, int month, int day);
    std::string dateAfterDays(int days) const;   // "%04d-%02d-%02d"; date unchanged when unreadable

    // game_state "elapsed_seconds" (whole seconds), "clock_hour", "clock_minute".
    void save(SaveDatabase& db) const;
    // The same keys and values, for a save that writes them in one
    // statement with others of its own.
    std::vector<std::pair<std::string, std::string>> savedState() const;
    void load(SaveDatabase& db);
};
