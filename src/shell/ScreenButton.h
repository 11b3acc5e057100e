#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/Rect.h"

class Font;
class Framebuffer;
class Theme;
class Window;

// A push button of the full-screen screens (title, pause, shutdown, script
// error): the theme's button face with a centred label, armed by a left press
// while hovered and reported by a release still over it.
struct ScreenButton {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string label;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    std::int32_t choice = 0;

    // Left and top inclusive, right and bottom exclusive.
    bool contains(int px, int py) const;
    // 3 disabled, 2 pressed, 1 hovered, 0 normal.
    std::int32_t state() const;
    // The face and the label (in `labelFont`, coloured by the theme for the
    // state, or in the disabled text colour).
    void draw(Framebuffer& fb, Theme& theme, Font& labelFont) const;
};

// The pointer rules the screens share over one row of buttons; `window` (may
// be null) is repainted when something visible changed.
namespace ScreenButtons {
// Each button's hovered = enabled and under the pointer; `hoveredIndex`
// becomes the last one hovered (-1 none); repaints when that index changed.
void move(std::span<ScreenButton> buttons, int px, int py, std::int32_t& hoveredIndex, Window* window);
// Left button only: the first enabled hovered button becomes pressed.
void press(std::span<ScreenButton> buttons, int mouseButton, std::int32_t& pressedIndex, Window* window);
// Left button only: clears the pressed button and repaints; returns its
// index when it is still hovered (and enabled), else -1 (also when nothing
// was pressed).
std::int32_t release(std::span<ScreenButton> buttons, int mouseButton, std::int32_t& pressedIndex,
                     Window* window);
} // namespace ScreenButtons
