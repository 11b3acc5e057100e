#pragma once

// Helpers shared by the web engine tests: a compact text form of parsed
// trees, a scratch web root, the page fonts and animated GIFs.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A GIF of `delays.size()` frames of w x h pixels; frame f is filled with
// palette entry f + 1 (gifFrameColour). Codes are 9 bits wide with a clear
// code every 250 pixels, so no compression table is needed.
inline std::string makeGif(int w, int h, const std::vector<int>& delaysMs)
{
    std::string g = "GIF89a";
    auto u16 = [&](int v) {
        g.push_back(char(v & 0xff));
        g.push_back(char(v >> 8 & 0xff));
    };
    u16(w);
    u16(h);
    g += char(0xF7);
    g += '\0';
    g += '\0';
    for (int i = 0; i < 256; ++i) {
        g.push_back(char(i * 40));
        g.push_back(char(i * 20));
        g.push_back(char(i * 10));
    }
    for (std::size_t f = 0; f < delaysMs.size(); ++f) {
        g += "\x21\xF9\x04";
        g += '\0';
        u16(delaysMs[f] / 10);
        g += '\0';
        g += '\0';
        g += '\x2C';
        u16(0);
        u16(0);
        u16(w);
        u16(h);
        g += '\0';
        std::vector<int> codes;
        for (int i = 0; i < w * h; ++i) {
            if (i % 250 == 0) codes.push_back(256);
            codes.push_back(int(f) + 1);
        }
        codes.push_back(257);
        std::string bytes;
        unsigned acc = 0;
        int bits = 0;
        for (int c : codes) {
            acc |= unsigned(c) << bits;
            bits += 9;
            while (bits >= 8) {
                bytes.push_back(char(acc & 0xff));
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits) bytes.push_back(char(acc & 0xff));
        g += char(8);
        for (std::size_t i = 0; i < bytes.size(); i += 255) {
            const std::string part = bytes.substr(i, 255);
            g.push_back(char(part.size()));
            g += part;
        }
        g += '\0';
    }
    g += ';';
    return g;
}

// The pixel of frame f of a makeGif image.
inline std::uint32_t gifFrameColour(int f)
{
    const std::uint32_t i = std::uint32_t(f) + 1;
    return (i * 40 & 0xff) | (i * 20 & 0xff) << 8 | (i * 10 & 0xff) << 16 | 0xff000000u;
}

} // namespace webtest
