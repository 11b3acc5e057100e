#include "apps/UpArrowButton.h"

#include "core/Framebuffer.h"
#include "gui/Theme.h"

void UpArrowButton::draw(Framebuffer& fb)
{
    if (!theme) return;
    const int w = bounds.w;
    const int h = bounds.h;
    theme->drawButton(fb, Rect{0, 0, w, h}, pressed ? 2 : 0);
    const Pixel colour = disabled ? theme->colors().labelText : theme->colors().selection;
    for (int k = 0; k < 5; ++k)
        for (int x = w / 2 - k; x <= w / 2 + k; ++x) fb.setPixel(x, h / 2 - 3 + k, colour);
}

bool UpArrowButton::onMouseDown(int, int, int)
{
    if (!disabled) pressed = true;
    return true;
}

void UpArrowButton::onMouseUp(int, int, int)
{
    const bool run = pressed && action;
    pressed = false;
    if (run) {
        const auto copy = action; // the action may replace or destroy this button
        copy();
    }
}
