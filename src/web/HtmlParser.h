#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "web/HtmlNode.h"

// Turns the text of one page into a tree of HtmlNodes. It never fails: any
// byte string yields a tree. There is no implicit closing of elements, no
// raw-text mode for script or style bodies and no decoding of character
// references inside attribute values.
namespace HtmlParser {

struct Attribute {
    std::string name;  // lower case
    std::string value; // bytes as written, quotes removed
};

struct Token {
    static constexpr int StartTag = 0;
    static constexpr int EndTag = 1;
    static constexpr int TextRun = 2;
    static constexpr int EndOfInput = 3;

    int kind = EndOfInput;
    std::string name;
    std::vector<Attribute> attributes;
    bool selfClosing = false;
    std::string text;
};

struct TokenizerState {
    int preDepth = 0;                   // pre elements open; never below 0
    const std::string* input = nullptr; // not owned
    std::size_t pos = 0;                // next unread byte
};

// The next token; moves the read position past it.
Token nextToken(TokenizerState& state);
// The part of nextToken that runs on '<' once comments and declarations
// there are skipped.
Token readTag(TokenizerState& state);
// Entity name (case-sensitive, without '&' and ';') to code point.
const std::unordered_map<std::string, int>& namedEntities();
// The page's tree; the root element has the tag "_root".
std::unique_ptr<HtmlNode> parse(const std::string& text);

} // namespace HtmlParser
