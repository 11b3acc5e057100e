#pragma once

#include <cstdint>
#include <vector>

#include "web/DrawCommand.h"

class BrowserImageCache;
class Framebuffer;

// Paints a page's display list into the framebuffer's current region. Every
// primitive touches only the part of a command that lies inside the clip
// rectangle, so huge or far-away commands cost nothing.
class DisplayListPainter {
public:
    // Paints `commands` with the page origin at (originX, originY) of the
    // current region, skipping commands that lie wholly outside
    // viewWidth x viewHeight. `marqueeOffsets` holds the scroll offset of each
    // marquee by index; FormControl commands paint nothing.
    static void paint(Framebuffer& fb, const std::vector<DrawCommand>& commands, std::int32_t originX,
                      std::int32_t originY, std::int32_t viewWidth, std::int32_t viewHeight,
                      const BrowserImageCache* images, const std::vector<std::int32_t>& marqueeOffsets);
    // One command at (sx, sy).
    static void paintCommand(Framebuffer& fb, const DrawCommand& command, std::int32_t sx, std::int32_t sy,
                             const BrowserImageCache* images, const std::vector<std::int32_t>& marqueeOffsets);
    // The cached image scaled to w x h at (sx, sy): blended when drawn at its
    // own size, else nearest neighbour with transparent pixels skipped.
    static void paintImage(Framebuffer& fb, const DrawCommand& command, std::int32_t sx, std::int32_t sy,
                           const BrowserImageCache* images);
};
