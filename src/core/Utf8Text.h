#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Character-boundary helpers for UTF-8 text that is cut to fit a width.
// A lead byte followed by up to three continuation bytes is one character;
// a continuation byte with no lead byte within three bytes before it counts
// as a character of its own, as Font draws it.
namespace Utf8Text {

inline bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The largest character boundary at or below n (n clamped to the text).
inline std::size_t floorBoundary(std::string_view text, std::size_t n)
{
    if (n >= text.size()) return text.size();
    std::size_t k = n;
    for (int steps = 0; steps < 3 && k > 0 && isContinuation(text[k]); ++steps) --k;
    const unsigned char lead = static_cast<unsigned char>(text[k]);
    if (isContinuation(text[k]) || lead < 0xC0) return n;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return k + length > n ? k : n;
}

// Byte length of the first character (0 for empty text).
inline std::size_t firstCharLength(std::string_view text)
{
    if (text.empty()) return 0;
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < text.size() && n < length && isContinuation(text[n])) ++n;
    return n;
}

// Removes the last character; nothing for empty text.
inline void popBack(std::string& text)
{
    if (text.empty()) return;
    text.resize(floorBoundary(text, text.size() - 1));
}

} // namespace Utf8Text
