#include "webcam/JsonValue.h"

#include <locale.h>
#include <stdlib.h>

#include <cstring>
#include <string>

namespace {

// strtod in the "C" locale, whatever the process locale says about the
// decimal separator.
double strtodC(const char* text, char** stop)
{
#ifdef _WIN32
    static _locale_t c = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, stop, c);
#else
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text, stop, c);
#endif
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skipSpace(JsonCursor& cur)
{
    while (cur.pos < cur.end && isSpace(*cur.pos)) ++cur.pos;
}

bool remaining(const JsonCursor& cur, std::ptrdiff_t n)
{
    return cur.end - cur.pos >= n;
}

bool parseNumber(JsonCursor& cur, JsonValue& out)
{
    // The text is held in a std::string, so a NUL follows its last byte and
    // strtod stops there at the latest. A NUL inside the text stops it too.
    char* stop = nullptr;
    const double value = strtodC(cur.pos, &stop);
    if (stop == cur.pos || stop > cur.end) return false;
    out.type = JsonValue::Number;
    out.number = value;
    cur.pos = stop;
    return true;
}

// '[' or '{' opens one more level; beyond the bound the parse fails.
bool enter(JsonCursor& cur)
{
    if (cur.depth >= kJsonMaxDepth) return false;
    ++cur.depth;
    ++cur.pos;
    return true;
}

bool parseArray(JsonCursor& cur, JsonValue& out)
{
    if (!enter(cur)) return false;
    out.type = JsonValue::Array;
    skipSpace(cur);
    if (cur.pos < cur.end && *cur.pos == ']') {
        ++cur.pos;
        --cur.depth;
        return true;
    }
    for (;;) {
        out.array.emplace_back();
        if (!parseJsonValue(cur, out.array.back())) return false;
        skipSpace(cur);
        if (cur.pos >= cur.end) return false;
        const char c = *cur.pos++;
        if (c == ']') break;
        if (c != ',') return false;
    }
    --cur.depth;
    return true;
}

bool parseObject(JsonCursor& cur, JsonValue& out)
{
    if (!enter(cur)) return false;
    out.type = JsonValue::Object;
    skipSpace(cur);
    if (cur.pos < cur.end && *cur.pos == '}') {
        ++cur.pos;
        --cur.depth;
        return true;
    }
    for (;;) {
        JsonValue key;
        if (!parseJsonString(cur, key)) return false;
        skipSpace(cur);
        if (cur.pos >= cur.end || *cur.pos != ':') return false;
        ++cur.pos;
        out.object.emplace_back(std::move(key.string), JsonValue());
        if (!parseJsonValue(cur, out.object.back().second)) return false;
        skipSpace(cur);
        if (cur.pos >= cur.end) return false;
        const char c = *cur.pos++;
        if (c == '}') break;
        if (c != ',') return false;
    }
    --cur.depth;
    return true;
}

} // namespace

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

const std::string& JsonValue::emptyString()
{
    static const std::string empty;
    return empty;
}

const JsonValue* JsonValue::find(const std::string& key) const
{
    if (type != Object) return nullptr;
    for (const auto& member : object)
        if (member.first == key) return &member.second;
    return nullptr;
}

const std::string& JsonValue::asString(const std::string& fallback) const
{
    return type == String ? string : fallback;
}

bool parseJsonString(JsonCursor& cur, JsonValue& out)
{
    skipSpace(cur);
    if (cur.pos >= cur.end || *cur.pos != '"') return false;
    ++cur.pos;
    std::string text;
    for (;;) {
        if (cur.pos >= cur.end) return false;   // no closing quote
        const char c = *cur.pos++;
        if (c == '"') break;
        if (c != '\\') {
            text.push_back(c);
            continue;
        }
        if (cur.pos >= cur.end) return false;   // backslash as the last byte
        const char e = *cur.pos++;
        switch (e) {
        case 'b': text.push_back('\b'); break;
        case 'f': text.push_back('\f'); break;
        case 'n': text.push_back('\n'); break;
        case 'r': text.push_back('\r'); break;
        case 't': text.push_back('\t'); break;
        case 'u':
            if (!remaining(cur, 4)) return false;
            cur.pos += 4;
            text.push_back('?');
            break;
        default: text.push_back(e); break;   // '"', '\\', '/' and any other byte
        }
    }
    out.type = JsonValue::String;
    out.string = std::move(text);
    return true;
}

bool parseJsonValue(JsonCursor& cur, JsonValue& out)
{
    skipSpace(cur);
    if (cur.pos >= cur.end || ++cur.values > cur.maxValues) return false;
    switch (*cur.pos) {
    case '"': return parseJsonString(cur, out);
    case '[': return parseArray(cur, out);
    case '{': return parseObject(cur, out);
    case 't':
    case 'f':
        if (!remaining(cur, 4)) return false;
        if (std::memcmp(cur.pos, "true", 4) == 0) {
            out.type = JsonValue::Boolean;
            out.boolean = true;
            cur.pos += 4;
            return true;
        }
        if (remaining(cur, 5) && std::memcmp(cur.pos, "false", 5) == 0) {
            out.type = JsonValue::Boolean;
            out.boolean = false;
            cur.pos += 5;
            return true;
        }
        return false;
    case 'n':
        if (!remaining(cur, 4) || std::memcmp(cur.pos, "null", 4) != 0) return false;
        out.type = JsonValue::Null;
        cur.pos += 4;
        return true;
    default: return parseNumber(cur, out);
    }
}
