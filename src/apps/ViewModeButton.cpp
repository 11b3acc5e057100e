#include "apps/ViewModeButton.h"

#include "core/Framebuffer.h"
#include "gui/Theme.h"

void ViewModeButton::draw(Framebuffer& fb)
{
    if (!theme) return;
    const int w = bounds.w;
    const int h = bounds.h;
    theme->drawButton(fb, Rect{0, 0, w, h}, selected ? 2 : 0);
    const Pixel colour = theme->colors().buttonText;
    const int cx = w / 2;
    const int cy = h / 2;
    if (kind == 1) {
        for (int dy : {-3, 0, 3}) fb.drawHLine(cx - 5, cx + 5, cy + dy, colour);
        return;
    }
    fb.fillRect(cx - 5, cy - 4, cx - 2, cy - 1, colour);
    fb.fillRect(cx + 1, cy - 4, cx + 4, cy - 1, colour);
    fb.fillRect(cx - 5, cy + 1, cx - 2, cy + 4, colour);
    fb.fillRect(cx + 1, cy + 1, cx + 4, cy + 4, colour);
}

bool ViewModeButton::onMouseDown(int, int, int)
{
    pressed = true;
    return true;
}

void ViewModeButton::onMouseUp(int, int, int)
{
    const bool run = pressed && action;
    pressed = false;
    if (run) {
        const auto copy = action; // the action may replace or destroy this button
        copy();
    }
}
