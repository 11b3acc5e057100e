#include "shell/DecimalText.h"

#include <cctype>
#include <climits>

bool scanDecimal(const std::string& text, std::size_t& pos, int& out, bool* inRange)
{
    std::size_t p = pos;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
    long long value = 0;
    for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[p] - '0');
    }
    if (negative) value = -value;
    const bool fits = value >= INT_MIN && value <= INT_MAX;
    if (inRange) *inRange = fits;
    out = value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : static_cast<int>(value));
    pos = p;
    return true;
}

bool parseStoredInt(const std::string& text, int& out)
{
    std::size_t pos = 0;
    bool inRange = false;
    int value = 0;
    if (!scanDecimal(text, pos, value, &inRange) || !inRange) return false;
    out = value;
    return true;
}
