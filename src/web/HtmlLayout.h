#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/Pixel.h"
#include "web/DrawCommand.h"
#include "web/HtmlNode.h"

class BrowserImageCache;
class Font;
class ResourceManager;

// Lays a parsed page out into a display list for a given width: one top-down
// pass over the tree with a line buffer for inline content, blocks, lists,
// forms and marquees; tables are handed to HtmlTableLayout. No style sheets.
// All operations are static and take their context explicitly; table cells
// and marquees get contexts of their own.
//
// Robustness: numbers read from attributes are clamped (lengths to +-32767,
// column spans, column counts and text-area rows and columns to 1000),
// coordinates saturate instead of overflowing, content nested deeper than
// MaxDepth is laid out as plain text, and a pass stops laying out further
// elements after MaxNodeVisits node visits.
class HtmlLayout {
public:
    static constexpr int MaxDepth = 256;
    static constexpr std::int64_t MaxNodeVisits = 400000;
    static constexpr std::int32_t MaxLength = 32767;
    static constexpr std::int32_t MaxSpan = 1000;
    static constexpr std::array<int, 8> fontSizes{0, 12, 15, 18, 21, 25, 32, 41};
    // Page coordinates saturate here instead of overflowing.
    static constexpr std::int64_t CoordLimit = std::int64_t(1) << 29;

    enum Face { Regular = 0, Bold = 1, Mono = 2, MonoBold = 3 };

    struct Result {
        std::vector<DrawCommand> commands;
        std::int32_t contentHeight = 0;
        // How far right the content reaches; above the layout width when
        // something could not be fitted (a word, a table's least widths).
        std::int32_t contentWidth = 0;
        Pixel background = 0xffc0c0c0;
        std::string title;
        std::int32_t marqueeCount = 0;
    };

    struct InlineStyle {
        Pixel color = 0xff000000;
        Font* font = nullptr;
        bool bold = false;
        bool underline = false;
        bool monospace = false;
        std::string href;
        std::int32_t size = 3;
    };

    struct Sides {
        std::int32_t top = 0, right = 0, bottom = 0, left = 0;
    };

    // What every context of one pass shares.
    struct PassState {
        ResourceManager* resources = nullptr;
        std::array<std::array<Font*, 8>, 4> fonts{}; // by face and size, fetched on first use
        std::int32_t marqueeCounter = 0;
        std::int64_t visits = 0;
        // Natural widths of table cells by cell, font and bold flag: nested
        // tables measure each cell once per pass, not once per level above.
        std::map<std::tuple<const HtmlNode*, const Font*, bool>, std::int64_t> naturalWidths;
        // The same for their least widths (the widest word or picture).
        std::map<std::tuple<const HtmlNode*, const Font*, bool>, std::int64_t> leastWidths;
    };

    struct LayoutContext {
        struct ListInfo {
            bool ordered = false;
            std::int32_t counter = 0;
        };

        ResourceManager* fonts = nullptr;
        std::function<std::string(const std::string&)> resolveImage;
        BrowserImageCache* imageCache = nullptr;
        std::int32_t width = 0;
        std::int32_t cursorX = 0;
        std::int32_t cursorY = 0;
        std::int32_t lineHeight = 0;
        std::vector<DrawCommand> commands;
        std::vector<InlineStyle> styles;
        // The pieces of the current line, not yet positioned, are the last
        // `line` entries of `commands` (placed at cursorX, cursorY when added).
        std::size_t line = 0;
        std::int32_t lineWidth = 0;
        Pixel background = 0xffc0c0c0;
        Pixel textColor = 0xff000000;
        Pixel linkColor = 0xffdd6688;
        std::string title;
        std::int32_t align = 0;
        std::vector<ListInfo> lists;
        bool inPre = false;
        std::string formAction;
        std::int32_t* marqueeCounter = nullptr;
        std::int32_t leftIndent = 0;
        std::int32_t rightIndent = 0;
        PassState* pass = nullptr;
        int depth = 0; // elements entered above the node being laid out
        // A pass that only measures (a table cell's natural width): text
        // commands keep their geometry but not their strings.
        bool measuring = false;

        // Boxes placed among commands already laid out (backgrounds under
        // what they overlap, a table's box under its cells), held aside
        // until settle(): each group goes, in its order, just before the
        // command of its index. Placing one is then never a shift of
        // everything after it.
        std::map<std::size_t, std::list<DrawCommand>> placed;
        // A place in the list: the command at `index`, or (`held`) a placed
        // box of that index's group.
        struct Place {
            std::size_t index = 0;
            bool held = false;
            std::list<DrawCommand>::iterator node;
        };
        // The running highest top (largest y) of the list so far: the tops
        // at which it rises, each with the place where it does. The first
        // command whose top is at or below some y is where this first
        // reaches y. Covers the list up to commands[topsCovered].
        std::map<std::int32_t, Place> risingTops;
        std::size_t topsCovered = 0;

        // max(0, width - leftIndent - rightIndent)
        std::int32_t avail() const;
        const InlineStyle& style() const { return styles.back(); }
        // `width` is the text's measured width when the caller knows it.
        void addText(const std::string& text, Font* font, Pixel color, bool underline,
                     const std::string& href, std::int32_t width = -1);
        // Appends a piece of `width` to the current line; returns it to fill in.
        DrawCommand& addFragment(DrawCommand::Kind kind, std::int32_t w, std::int32_t h);
        void flushLine();
        // A context for a nested box (cell, marquee) sharing this one's pass.
        LayoutContext nested(std::int32_t boxWidth) const;
        // Puts `box` just before commands[index] (at the end when there is
        // none), after boxes placed there before.
        void placeBefore(std::size_t index, DrawCommand box);
        // Moves the placed boxes into `commands`, in their places.
        void settle();
    };

    static Result layout(const HtmlNode& root, std::int32_t width, ResourceManager& resources,
                         const std::function<std::string(const std::string&)>& resolveImage,
                         BrowserImageCache* imageCache);
    static void layoutNode(LayoutContext& ctx, const HtmlNode& node);
    static void layoutInline(LayoutContext& ctx, const HtmlNode& node);
    static void layoutBlock(LayoutContext& ctx, const HtmlNode& node);

    static Pixel parseColor(const std::string& value, Pixel fallback);
    static std::int32_t parseAlign(const std::string& value, std::int32_t fallback);
    static std::int32_t parseVAlign(const std::string& value, std::int32_t fallback);
    // atoi's reading (leading white space, a sign, digits; 0 when none),
    // clamped to -limit..limit.
    static std::int32_t readNumber(const std::string& value, std::int32_t limit = MaxLength);

    static Sides readSides(const HtmlNode& element, const std::string& name);
    static void applySides(Sides& defaults, const Sides& read, const HtmlNode& element,
                           const std::string& name);
    // Puts a filled box before the first command of the context's whole
    // list, in painting order, whose top is at or below y (at the end when
    // there is none): under everything it overlaps that starts lower, even
    // what came before its block. Logarithmic in the list's length.
    static void insertBackground(LayoutContext& ctx, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 Pixel color);

    // The font of a face at size 1..7 (clamped), from the pass's table.
    static Font* fontFor(LayoutContext& ctx, Face face, std::int32_t size);
    // The height of a font (ascent - descent); 0 for null.
    static std::int32_t fontHeight(const Font* font);
    // The regular UI font that sizes text areas and submit buttons.
    static Font* uiFont(LayoutContext& ctx);

    // `v` clamped to -CoordLimit..CoordLimit.
    static std::int32_t sat(std::int64_t v);
    // Moves a coordinate by `by`, saturating.
    static void advance(std::int32_t& v, std::int64_t by);
    // The largest right edge of a command list (0 when empty).
    static std::int64_t rightEdge(const std::vector<DrawCommand>& commands);
    // The largest right edge of what a command list shows: as rightEdge,
    // without the spaces that end a text.
    static std::int64_t contentRight(const std::vector<DrawCommand>& commands);
    // A filled rectangle; coordinates saturate.
    static DrawCommand boxCommand(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Pixel color);

private:
    static void flowText(LayoutContext& ctx, const std::string& text);
    static void flowPreText(LayoutContext& ctx, const std::string& text);
    static void layoutFlat(LayoutContext& ctx, const HtmlNode& node);
    static void layoutMarquee(LayoutContext& ctx, const HtmlNode& node, const Sides& margin,
                              const Sides& padding);
};
