#include "shell/ScreenButton.h"

#include "core/Font.h"
#include "core/KorvelPalette.h"
#include "gui/Theme.h"
#include "gui/Window.h"

bool ScreenButton::contains(int px, int py) const
{
    return px >= x && py >= y && static_cast<std::int64_t>(px) < static_cast<std::int64_t>(x) + width &&
           static_cast<std::int64_t>(py) < static_cast<std::int64_t>(y) + height;
}

std::int32_t ScreenButton::state() const
{
    if (!enabled) return 3;
    if (pressed) return 2;
    return hovered ? 1 : 0;
}

void ScreenButton::draw(Framebuffer& fb, Theme& theme, Font& labelFont) const
{
    const std::int32_t s = state();
    theme.drawButton(fb, Rect{x, y, width, height}, s);
    const std::int32_t lineHeight = labelFont.ascent - labelFont.descent;
    const std::int32_t tx = x + (width - labelFont.measureText(label.c_str())) / 2;
    const std::int32_t ty = y + (height - lineHeight) / 2;
    labelFont.drawText(fb, tx, ty, label.c_str(), enabled ? theme.textColor(s) : KorvelPalette::DisabledText);
}

namespace ScreenButtons {

void move(std::span<ScreenButton> buttons, int px, int py, std::int32_t& hoveredIndex, Window* window)
{
    std::int32_t found = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i].hovered = buttons[i].enabled && buttons[i].contains(px, py);
        if (buttons[i].hovered) found = static_cast<std::int32_t>(i);
    }
    if (found == hoveredIndex) return;
    hoveredIndex = found;
    if (window) window->invalidate();
}

void press(std::span<ScreenButton> buttons, int mouseButton, std::int32_t& pressedIndex, Window* window)
{
    if (mouseButton != 1) return;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].enabled && buttons[i].hovered) {
            buttons[i].pressed = true;
            pressedIndex = static_cast<std::int32_t>(i);
            if (window) window->invalidate();
            return;
        }
    }
}

std::int32_t release(std::span<ScreenButton> buttons, int mouseButton, std::int32_t& pressedIndex,
                     Window* window)
{
    if (mouseButton != 1) return -1;
    if (pressedIndex < 0 || static_cast<std::size_t>(pressedIndex) >= buttons.size()) {
        pressedIndex = -1;
        return -1;
    }
    ScreenButton& b = buttons[static_cast<std::size_t>(pressedIndex)];
    const std::int32_t index = pressedIndex;
    b.pressed = false;
    pressedIndex = -1;
    if (window) window->invalidate();
    return b.hovered && b.enabled ? index : -1;
}

} // namespace ScreenButtons
