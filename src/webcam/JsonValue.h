#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The scene loader's own small JSON reader. Its rules are the scene files':
// numbers go through the C library's strtod (read independently of the
// process locale, so a leading '+' or '.' and exponents are accepted), "\u"
// escapes read as a single '?', duplicate keys are all kept and find() gives
// the first, and whatever follows the root value is ignored by the caller.

struct JsonValue {
    enum Type : std::int32_t { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };

    std::int32_t type = Null;
    double number = 0.0;
    bool boolean = false;
    std::string string;
    std::vector<JsonValue> array;
    std::vector<std::pair<std::string, JsonValue>> object;

    // Defined where JsonValue is complete (its members hold JsonValues).
    JsonValue();
    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;
    ~JsonValue();

    // The value of the first member named exactly `key` when this is an
    // object; null otherwise.
    const JsonValue* find(const std::string& key) const;

    // The text when this is a string, otherwise the fallback.
    const std::string& asString(const std::string& fallback = emptyString()) const;

    static const std::string& emptyString();
};

// Deepest nesting of arrays and objects the parser accepts, and the most
// values one document may hold (each takes about a hundred bytes in memory,
// whatever its size in the text); beyond either the document fails to parse.
constexpr int kJsonMaxDepth = 128;
constexpr std::uint64_t kJsonMaxValues = 1u << 21;

// The parser's position: reads at `pos`, never at or beyond `end`.
struct JsonCursor {
    const char* pos = nullptr;
    const char* end = nullptr;
    int depth = 0;              // arrays and objects open around the current value
    std::uint64_t values = 0;   // values parsed so far
    std::uint64_t maxValues = kJsonMaxValues;
};

// Parse one value (one string) at the cursor into `out` and advance past it.
bool parseJsonValue(JsonCursor& cursor, JsonValue& out);
bool parseJsonString(JsonCursor& cursor, JsonValue& out);
