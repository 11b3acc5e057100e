#include "web/HtmlNode.h"

void HtmlNode::releaseChildren()
{
    // Detach the subtree into a work list; each node is destroyed only after
    // its children were moved out, so no destructor call ever recurses.
    std::vector<std::unique_ptr<HtmlNode>> work = std::move(children);
    children.clear();
    while (!work.empty()) {
        std::unique_ptr<HtmlNode> node = std::move(work.back());
        work.pop_back();
        for (auto& child : node->children) work.push_back(std::move(child));
        node->children.clear();
    }
}

std::unique_ptr<HtmlNode> HtmlNode::makeElement(std::string tag)
{
    auto node = std::make_unique<HtmlNode>();
    node->type = Element;
    node->tag = std::move(tag);
    return node;
}

std::unique_ptr<HtmlNode> HtmlNode::makeText(std::string text)
{
    auto node = std::make_unique<HtmlNode>();
    node->type = Text;
    node->text = std::move(text);
    return node;
}

const std::string& HtmlNode::attr(std::string_view name) const
{
    static const std::string empty;
    auto it = attributes.find(name);
    return it == attributes.end() ? empty : it->second;
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

const HtmlNode* findElement(const HtmlNode& node, const std::string& tag)
{
    std::vector<const HtmlNode*> stack{&node};
    while (!stack.empty()) {
        const HtmlNode* n = stack.back();
        stack.pop_back();
        if (n->type == HtmlNode::Element && n->tag == tag) return n;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}
