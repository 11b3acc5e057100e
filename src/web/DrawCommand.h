#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Pixel.h"

class Font;

// One entry of a page's display list, in page coordinates (inside a marquee:
// relative to the marquee box). Which fields matter depends on the kind.
// Copying copies the children deeply; copying and destroying never recurse,
// so lists of any depth are safe.
struct DrawCommand {
    enum Kind : std::int32_t {
        Text = 0,        // text run with its top at y
        Box = 1,         // filled rectangle
        Rule = 2,        // hr: grey row y, white row y + 1
        Disc = 3,        // bullet: filled circle of radius w / 2
        Bevel = 4,       // frame: top/left in shadeColor, bottom/right in color
        SolidBorder = 5, // frame in color
        Image = 6,       // cached image scaled to w x h
        Marquee = 7,     // scrolling box owning its children
        FormControl = 8, // placeholder for a live control
    };

    DrawCommand() = default;
    DrawCommand(const DrawCommand& other);
    DrawCommand(DrawCommand&& other) noexcept = default;
    DrawCommand& operator=(const DrawCommand& other);
    DrawCommand& operator=(DrawCommand&& other) noexcept;
    ~DrawCommand()
    {
        if (!children.empty()) releaseChildren();
    }

    Kind kind = Text;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    Pixel color = 0;
    std::string text;
    Font* font = nullptr; // owned by the ResourceManager
    bool underline = false;
    std::string href;
    Pixel shadeColor = 0;
    std::int32_t borderWidth = 1;
    std::int32_t imageIndex = -1;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::vector<DrawCommand> children;
    std::int32_t marqueeIndex = -1;
    std::int32_t marqueeContentWidth = 0;
    std::int32_t scrollAmount = 6;
    std::int32_t scrollDelay = 85;
    bool scrollRight = false;
    std::int32_t controlType = 0; // 1 text field, 2 submit button
    std::string value;
    std::string formAction;
    std::int32_t rows = 4;
    std::int32_t cols = 40;

private:
    // Every field but the children.
    void copyFields(const DrawCommand& other);
    // Empties the children without recursion.
    void releaseChildren();
};
