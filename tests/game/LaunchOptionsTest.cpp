/*
 * Drives parseLaunchOptions with table-driven argument lists and checks every resulting field,
 * then checks parseDayNumber on its own. The cases fix the implications between flags: --url alone
 * also turns on dev and picks the app "browser", --fresh implies dev, and --day 3 implies dev and
 * fresh while --day 1 does not. Matching is exact and case-sensitive, a flag's value is the next
 * argument whatever it looks like, a flag with no value is ignored, and a repeated flag keeps its
 * last value.
 */
#include "game/LaunchOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LaunchOptions parse(std::vector<std::string> args)
{
    // A program name is put at index 0 so the parser sees the real arguments from index 1 on, as
    // it would from main.
    args.insert(args.begin(), "vornhaven");
    std::vector<const char*> argv;
    // The pointers borrow the strings held in args, which stay alive until parseLaunchOptions has
    // returned.
    for (const auto& a : args) argv.push_back(a.c_str());
    return parseLaunchOptions(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(LaunchOptions, CommandLineRulesAndImplications)
{
    struct Case {
        std::vector<std::string> args;
        bool dev, fresh, demo;
        std::string app, url;
        int day;
    };
    const Case cases[] = {
        {{}, false, false, false, "", "", 0},
        {{"--url", "http://a.example"}, true, false, false, "browser", "http://a.example", 0},
        {{"--app", "calc", "--url", "x"}, true, false, false, "calc", "x", 0},
        {{"--day", "3"}, true, true, false, "", "", 3},
        {{"--day", "1"}, false, false, false, "", "", 1},
        {{"--day", "abc"}, false, false, false, "", "", 0},
        {{"--day"}, false, false, false, "", "", 0},        // no value: ignored
        {{"--fresh"}, true, true, false, "", "", 0},
        {{"--app", "--dev"}, true, false, false, "--dev", "", 0}, // the value is taken whatever it is
        {{"--demo"}, false, false, true, "", "", 0},
        {{"--DEV", "-dev", "dev", "--devx"}, false, false, false, "", "", 0}, // exact match only
        {{"--app", "edit", "--app", "mail"}, true, false, false, "mail", "", 0}, // last value wins
        {{"--day", "5", "--day", "2"}, true, true, false, "", "", 2},
    };
    // Each case parses from scratch; the joined argument list labels any failing expectation.
    for (const Case& c : cases) {
        const LaunchOptions o = parse(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(o.dev, c.dev) << joined;
        EXPECT_EQ(o.fresh, c.fresh) << joined;
        EXPECT_EQ(o.demo, c.demo) << joined;
        EXPECT_EQ(o.app, c.app) << joined;
        EXPECT_EQ(o.url, c.url) << joined;
        EXPECT_EQ(o.day, c.day) << joined;
    }
}

TEST(LaunchOptions, DayNumberIsRangeChecked)
{
    struct Case {
        const char* text;
        int value;
    };
    // Only plain decimal text with an optional sign that fits in an int is accepted. Anything else
    // yields 0: an empty string, trailing text, surrounding spaces, a bare sign, a hex prefix or a
    // value one past either end of the int range. So 0 also stands for "no day".
    const Case cases[] = {
        {"3", 3}, {"+7", 7}, {"-2", -2}, {"2147483647", 2147483647},
        {"2147483648", 0},        // out of range
        {"-2147483649", 0},       // out of range
        {"99999999999999999999", 0},
        {"", 0}, {"abc", 0}, {"3abc", 0}, {" 3", 0}, {"3 ", 0}, {"+", 0}, {"0x10", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDayNumber(c.text), c.value) << '"' << c.text << '"';
}
