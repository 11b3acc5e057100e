#pragma once

#include <cstdint>
#include <string>

// The command line as the game reads it.
struct LaunchOptions {
    bool dev = false;       // start without the title and boot screens
    bool fresh = false;     // start a new game even when a save exists
    std::string app;        // application to open at start
    std::string url;        // address for the browser opened at start
    std::int32_t day = 0;   // day to start a new game at
    bool demo = false;      // mark every new game as a demo
};

// Reads the arguments after the program name. "--dev", "--fresh" and
// "--demo" set their flags; "--app", "--url" and "--day" take the next
// argument whatever it is; anything else is ignored. Then: a url without an
// app opens the browser; an app implies dev; a day above 1 implies fresh and
// dev; fresh implies dev.
LaunchOptions parseLaunchOptions(int argc, const char* const* argv);

// A day number: the whole text must be a decimal integer in the 32-bit
// range; anything else counts as 0.
std::int32_t parseDayNumber(const std::string& text);
