#pragma once

// Lays pages out with the real page fonts (tests run from the source folder)
// and finds commands in the result.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Font.h"
#include "core/ResourceManager.h"
#include "web/BrowserImageCache.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"

namespace webtest {

class LayoutFixture : public ::testing::Test {
protected:
    LayoutFixture() { resources.regularFont = resources.getFont("assets/fonts/OpenSans-Regular.ttf", 12); }

    HtmlLayout::Result lay(const std::string& html, int width = 600)
    {
        auto root = HtmlParser::parse(html);
        return HtmlLayout::layout(*root, width, resources, resolver, cache);
    }

    Font* font(HtmlLayout::Face face, int size)
    {
        static const char* const paths[] = {"assets/fonts/OpenSans-Regular.ttf", "assets/fonts/OpenSans-Bold.ttf",
                                            "assets/fonts/LiberationMono-Regular.ttf",
                                            "assets/fonts/LiberationMono-Bold.ttf"};
        return resources.getFont(paths[face], float(HtmlLayout::fontSizes[std::size_t(size)]));
    }
    Font* regular() { return font(HtmlLayout::Regular, 3); }
    static int height(const Font* f) { return f->ascent - f->descent; }
    int width(const std::string& text, Font* f = nullptr) { return (f ? f : regular())->measureText(text.c_str()); }

    // The first command of a kind (and text, for Text commands), or null.
    static const DrawCommand* find(const HtmlLayout::Result& r, DrawCommand::Kind kind, const std::string& text = {})
    {
        for (const auto& c : r.commands)
            if (c.kind == kind && (text.empty() || c.text == text)) return &c;
        return nullptr;
    }
    static std::vector<const DrawCommand*> all(const HtmlLayout::Result& r, DrawCommand::Kind kind)
    {
        std::vector<const DrawCommand*> out;
        for (const auto& c : r.commands)
            if (c.kind == kind) out.push_back(&c);
        return out;
    }

    ResourceManager resources;
    std::function<std::string(const std::string&)> resolver;
    BrowserImageCache* cache = nullptr;
};

} // namespace webtest
