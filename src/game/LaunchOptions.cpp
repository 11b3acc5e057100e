#include "game/LaunchOptions.h"

#include <charconv>
#include <cstring>

std::int32_t parseDayNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return 0;
    return value;
}

LaunchOptions parseLaunchOptions(int argc, const char* const* argv)
{
    LaunchOptions o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--dev") == 0) {
            o.dev = true;
        } else if (std::strcmp(a, "--fresh") == 0) {
            o.fresh = true;
        } else if (std::strcmp(a, "--demo") == 0) {
            o.demo = true;
        } else if (i + 1 < argc && std::strcmp(a, "--app") == 0) {
            o.app = argv[++i];
        } else if (i + 1 < argc && std::strcmp(a, "--url") == 0) {
            o.url = argv[++i];
        } else if (i + 1 < argc && std::strcmp(a, "--day") == 0) {
            o.day = parseDayNumber(argv[++i]);
        }
    }
    if (!o.url.empty() && o.app.empty()) o.app = "browser";
    if (!o.app.empty()) o.dev = true;
    if (o.day > 1) {
        o.fresh = true;
        o.dev = true;
    }
    if (o.fresh) o.dev = true;
    return o;
}
