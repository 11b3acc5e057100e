#include "gui/ButtonWidget.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"
#include "gui/TickSource.h"

ButtonWidget::ButtonWidget(Font* buttonFont, const std::string& buttonLabel)
    : label(buttonLabel), font(buttonFont)
{
}

bool ButtonWidget::isAnimating() { return blinking; }

int ButtonWidget::cursorAt(int, int) { return 2; }

void ButtonWidget::setBlinking(bool on)
{
    blinking = on;
    if (on)
        blinkStart = TickSource::now();
}

int ButtonWidget::state() const
{
    if (disabled)
        return 3;
    if (pressed && hovered)
        return 2;
    return hovered ? 1 : 0;
}

void ButtonWidget::draw(Framebuffer& fb)
{
    if (!theme)
        return;
    const int w = fb.current().width;
    const int h = fb.current().height;
    const int st = state();
    const bool sunk = st == 2;
    theme->drawButton(fb, Rect{0, 0, w, h}, st);

    if (blinking && !pressed) {
        const std::uint32_t d = TickSource::now() - blinkStart;
        if ((d / 500) % 2 == 0)
            fb.fillRect(2, 2, w - 3, h - 3, theme->colors().selection);
    }

    if (!font)
        return;
    int x = (w - font->measureText(label.c_str())) / 2;
    int y = (h - font->ascent + font->descent) / 2;
    if (sunk) {
        ++x;
        ++y;
    }
    if (disabled) {
        font->drawText(fb, x + 1, y + 1, label.c_str(), theme->colors().highlight);
        font->drawText(fb, x, y, label.c_str(), theme->colors().shadow);
    } else {
        font->drawText(fb, x, y, label.c_str(), textColor ? textColor : theme->textColor(st));
    }
}

bool ButtonWidget::onMouseDown(int, int, int)
{
    if (!disabled) {
        pressed = true;
        hovered = true;
        invalidate();
    }
    return true;
}

void ButtonWidget::onMouseMove(int x, int y)
{
    const bool over = x >= 0 && x < bounds.w && y >= 0 && y < bounds.h;
    if (over != hovered) {
        hovered = over;
        invalidate();
    }
}

void ButtonWidget::onMouseUp(int, int, int)
{
    if (pressed && hovered && !disabled && onClick) {
        // A copy runs, so a handler that replaces onClick stays intact.
        std::function<void()> click = onClick;
        click();
    }
    pressed = false;
    hovered = false;
    invalidate();
}
