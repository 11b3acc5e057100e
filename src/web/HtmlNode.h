#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One node of a parsed page: an element (type 0) with a lower-case tag, its
// attributes and children, or a text node (type 1) with its decoded text.
// The root element of a page has the tag "_root". Destroying a node destroys
// its whole subtree without recursion, so any depth is safe.
struct HtmlNode {
    static constexpr int Element = 0;
    static constexpr int Text = 1;

    HtmlNode() = default;
    HtmlNode(const HtmlNode&) = delete;
    HtmlNode& operator=(const HtmlNode&) = delete;
    ~HtmlNode()
    {
        if (!children.empty()) releaseChildren();
    }

    static std::unique_ptr<HtmlNode> makeElement(std::string tag);
    static std::unique_ptr<HtmlNode> makeText(std::string text);

    // The attribute's value, or an empty string when it is missing.
    const std::string& attr(std::string_view name) const;

    int type = Element;
    std::string tag;
    std::map<std::string, std::string, std::less<>> attributes;
    std::vector<std::unique_ptr<HtmlNode>> children;
    std::string text;

private:
    // Frees the subtree without recursion.
    void releaseChildren();
};

// Appends the UTF-8 form of a code point; values above 0x10FFFF append nothing.
void appendUtf8(std::string& out, std::uint32_t codePoint);

// The first element with exactly this tag in pre-order (the node itself
// first), or null. Text nodes never match.
const HtmlNode* findElement(const HtmlNode& node, const std::string& tag);
