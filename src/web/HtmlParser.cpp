#include "web/HtmlParser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stack>

namespace HtmlParser {

namespace {

// isspace and tolower of the C locale.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char lowerAscii(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Decodes one reference starting at raw[i] == '&' within a text ending at
// `end`; on success appends it and returns the index after the ';', else 0.
std::size_t decodeReference(const std::string& raw, std::size_t i, std::size_t end, std::string& out)
{
    if (i + 1 >= end) return 0;
    // The name has at most 10 bytes, so only the next 11 bytes can hold the ';'.
    const std::size_t limit = std::min(end, i + 12);
    const void* found = std::memchr(raw.data() + i + 1, ';', limit - i - 1);
    if (!found) return 0;
    const std::size_t semi = static_cast<std::size_t>(static_cast<const char*>(found) - raw.data());
    const std::string name = raw.substr(i + 1, semi - i - 1);
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() >= 2 && (name[1] == 'x' || name[1] == 'X');
        const std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        if (end != digits.c_str() + digits.size() || errno == ERANGE) return 0;
        if (value < 1 || value > 0x10FFFF) return 0;
        appendUtf8(out, static_cast<std::uint32_t>(value));
        return semi + 1;
    }
    const auto& table = namedEntities();
    auto it = table.find(name);
    if (it == table.end()) return 0;
    appendUtf8(out, static_cast<std::uint32_t>(it->second));
    return semi + 1;
}

// The bytes [begin, end) of the input with character references decoded.
std::string decodeText(const std::string& in, std::size_t begin, std::size_t end)
{
    std::string out;
    out.reserve(end - begin);
    std::size_t i = begin;
    while (i < end) {
        const void* amp = std::memchr(in.data() + i, '&', end - i);
        const std::size_t stop = amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - in.data()) : end;
        out.append(in, i, stop - i);
        i = stop;
        if (i >= end) break;
        if (std::size_t next = decodeReference(in, i, end, out)) {
            i = next;
            continue;
        }
        out.push_back(in[i++]);
    }
    return out;
}

// Every run of white space becomes one space, in place.
void collapse(std::string& text)
{
    std::size_t o = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isSpace(static_cast<unsigned char>(c))) {
            if (!inRun) text[o++] = ' ';
            inRun = true;
        } else {
            text[o++] = c;
            inRun = false;
        }
    }
    text.resize(o);
}

bool isVoid(const std::string& name)
{
    return name == "br" || name == "hr" || name == "img" || name == "input" || name == "meta" ||
           name == "link";
}

// Moves the read position past every comment ("<!--" to "-->") and
// declaration ("<!" to ">") that starts there, one after the other. An
// unclosed one runs to the end of the input.
void skipMarkupDeclarations(TokenizerState& state)
{
    const std::string& in = *state.input;
    const std::size_t n = in.size();
    // A loop, not a call per comment: a page may hold any number in a row.
    while (state.pos + 1 < n && in[state.pos] == '<' && in[state.pos + 1] == '!') {
        const std::size_t p = state.pos + 1;
        if (p + 3 <= n && in[p + 1] == '-' && in[p + 2] == '-') {
            const std::size_t close = in.find("-->", p + 3);
            state.pos = close == std::string::npos ? n : close + 3;
        } else {
            const std::size_t close = in.find('>', p);
            state.pos = close == std::string::npos ? n : close + 1;
        }
    }
}

} // namespace

const std::unordered_map<std::string, int>& namedEntities()
{
    static const std::unordered_map<std::string, int> table = [] {
        std::unordered_map<std::string, int> t{
            {"lt", 0x3C}, {"gt", 0x3E}, {"amp", 0x26}, {"quot", 0x22}, {"apos", 0x27},
            {"bull", 0x2022}, {"hellip", 0x2026}, {"prime", 0x2032}, {"Prime", 0x2033},
            {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C},
            {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"dagger", 0x2020}, {"Dagger", 0x2021},
            {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},
            {"trade", 0x2122}, {"larr", 0x2190}, {"uarr", 0x2191}, {"rarr", 0x2192},
            {"darr", 0x2193}, {"harr", 0x2194}, {"minus", 0x2212}, {"lowast", 0x2217},
            {"ndash", 0x2013}, {"mdash", 0x2014}};
        // ISO 8859-1, U+00A0 to U+00FF in order.
        static const char* const latin1[96] = {
            "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect",
            "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr",
            "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
            "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest",
            "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil",
            "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml",
            "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times",
            "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig",
            "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil",
            "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml",
            "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide",
            "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml"};
        for (int i = 0; i < 96; ++i) t.emplace(latin1[i], 0xA0 + i);
        return t;
    }();
    return table;
}

Token nextToken(TokenizerState& state)
{
    const std::string& in = *state.input;
    skipMarkupDeclarations(state);
    if (state.pos >= in.size()) return Token{};
    if (in[state.pos] == '<') return readTag(state);
    std::size_t end = in.find('<', state.pos);
    if (end == std::string::npos) end = in.size();
    Token token;
    token.kind = Token::TextRun;
    token.text = decodeText(in, state.pos, end);
    state.pos = end;
    if (state.preDepth < 1) collapse(token.text);
    return token;
}

Token readTag(TokenizerState& state)
{
    const std::string& in = *state.input;
    const std::size_t n = in.size();
    std::size_t p = state.pos + 1; // past '<'
    Token token;
    bool endTag = false;
    if (p < n && in[p] == '/') {
        endTag = true;
        ++p;
    }
    while (p < n && isSpace(static_cast<unsigned char>(in[p]))) ++p;
    while (p < n && !isSpace(static_cast<unsigned char>(in[p])) && in[p] != '/' && in[p] != '>')
        token.name.push_back(lowerAscii(static_cast<unsigned char>(in[p++])));
    if (endTag) {
        const std::size_t close = in.find('>', p);
        state.pos = close == std::string::npos ? n : close + 1;
        token.kind = Token::EndTag;
        return token;
    }
    token.kind = Token::StartTag;
    for (;;) {
        while (p < n && isSpace(static_cast<unsigned char>(in[p]))) ++p;
        if (p >= n || in[p] == '>') break;
        if (in[p] == '/') {
            token.selfClosing = true;
            ++p;
            break;
        }
        Attribute attr;
        while (p < n && !isSpace(static_cast<unsigned char>(in[p])) && in[p] != '/' && in[p] != '=' &&
               in[p] != '>')
            attr.name.push_back(lowerAscii(static_cast<unsigned char>(in[p++])));
        while (p < n && isSpace(static_cast<unsigned char>(in[p]))) ++p;
        if (p < n && in[p] == '=') {
            ++p;
            while (p < n && isSpace(static_cast<unsigned char>(in[p]))) ++p;
            if (p < n && (in[p] == '"' || in[p] == '\'')) {
                const char quote = in[p++];
                std::size_t close = in.find(quote, p);
                if (close == std::string::npos) close = n;
                attr.value = in.substr(p, close - p);
                p = close < n ? close + 1 : n;
            } else {
                const std::size_t start = p;
                while (p < n && !isSpace(static_cast<unsigned char>(in[p])) && in[p] != '>' && in[p] != '/') ++p;
                attr.value = in.substr(start, p - start);
            }
        }
        if (!attr.name.empty()) token.attributes.push_back(std::move(attr));
    }
    if (p < n && in[p] == '>') ++p;
    state.pos = p;
    if (isVoid(token.name)) token.selfClosing = true;
    return token;
}

std::unique_ptr<HtmlNode> parse(const std::string& text)
{
    auto root = HtmlNode::makeElement("_root");
    std::stack<HtmlNode*, std::deque<HtmlNode*>> open;
    open.push(root.get());
    std::unordered_map<std::string, std::size_t> openCount; // open elements by tag, root excluded
    TokenizerState state;
    state.input = &text;
    for (;;) {
        Token token = nextToken(state);
        HtmlNode* current = open.top();
        switch (token.kind) {
        case Token::EndOfInput:
            return root;
        case Token::TextRun:
            if (!token.text.empty()) current->children.push_back(HtmlNode::makeText(std::move(token.text)));
            break;
        case Token::StartTag: {
            auto element = HtmlNode::makeElement(token.name);
            for (auto& a : token.attributes) element->attributes[a.name] = std::move(a.value);
            HtmlNode* raw = element.get();
            current->children.push_back(std::move(element));
            if (!token.selfClosing) {
                open.push(raw);
                ++openCount[raw->tag];
                if (raw->tag == "pre") ++state.preDepth;
            }
            break;
        }
        case Token::EndTag: {
            if (token.name == "pre" && state.preDepth > 0) --state.preDepth;
            // Closes the nearest open element of that name (never the root)
            // and everything above it; the count makes an unmatched end tag
            // cost nothing, so deep pages stay linear.
            auto counted = openCount.find(token.name);
            if (counted == openCount.end() || counted->second == 0) break;
            for (;;) {
                HtmlNode* top = open.top();
                open.pop();
                --openCount[top->tag];
                if (top->tag == token.name) break;
            }
            break;
        }
        }
    }
}

} // namespace HtmlParser
