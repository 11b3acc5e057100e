#pragma once

#include <cstdint>
#include <string>

class GameClock;
struct SceneData;

// Roughens a read-back webcam frame on the CPU so it looks like a cheap
// security camera: colour quantisation, 4x4 blocks, scanlines, grey noise and
// a timestamp line, each switched by the scene's flags and run in that order.
// Frames are width x height Pixels (bytes R, G, B, A), top row first.

// Applies the scene's enabled effects to the frame in place; the timestamp
// text is the scene's label with its date and time placeholders filled from
// the clock.
void postProcessFrame(const GameClock& clock, std::uint32_t* frame, int width, int height, const SceneData& scene);

// Draws text with the 3x5 overlay font at (x, y), each font pixel a k x k
// square; characters without a glyph are blanks that take their place.
// Pixels outside the frame are skipped.
void drawOverlayText(std::uint32_t* frame, int width, int height, int x, int y, const std::string& text,
                     std::uint32_t colour, int k);

// Replaces every occurrence of `placeholder` in `text`, searching from the
// start each time.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& replacement);

// The timestamp text for a label at the clock's date and time.
std::string overlayText(const GameClock& clock, const std::string& label);
