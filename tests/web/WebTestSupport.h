#pragma once

// Helpers shared by the web engine tests: a compact text form of parsed
// trees, a scratch web root, and the page fonts.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "web/HtmlNode.h"

namespace webtest {

// Elements as tag{attr=value,...}[children], text nodes quoted.
inline std::string describe(const HtmlNode& node)
{
    if (node.type == HtmlNode::Text) return "\"" + node.text + "\"";
    std::string out = node.tag;
    if (!node.attributes.empty()) {
        out += "{";
        bool first = true;
        for (const auto& [k, v] : node.attributes) {
            if (!first) out += ",";
            out += k + "=" + v;
            first = false;
        }
        out += "}";
    }
    if (!node.children.empty()) {
        out += "[";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i) out += " ";
            out += describe(*node.children[i]);
        }
        out += "]";
    }
    return out;
}

// The children of a parsed root, described.
inline std::string describeChildren(const HtmlNode& root)
{
    std::string out;
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        if (i) out += " ";
        out += describe(*root.children[i]);
    }
    return out;
}

// A private folder removed when the test ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("vhweb" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string str() const { return path_.string(); }
    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& relative, const std::string& content) const
    {
        const auto full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

} // namespace webtest
