#include "gui/DisplayWidget.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"

DisplayWidget::DisplayWidget(Font* displayFont, const std::string& displayText)
    : text(displayText), font(displayFont)
{
}

void DisplayWidget::draw(Framebuffer& fb)
{
    if (!theme)
        return;
    const int w = fb.current().width;
    const int h = fb.current().height;
    theme->drawBorder(fb, Rect{0, 0, w, h});
    fb.fillRect(2, 2, w - 3, h - 3, theme->colors().viewBackground);
    if (!font)
        return;
    const int tw = font->measureText(text.c_str());
    int x = 4;
    if (alignment == 1)
        x = w - tw - 5;
    else if (alignment == 2)
        x = (w - tw) / 2;
    const int y = (h - font->ascent + font->descent) / 2;
    font->drawText(fb, x, y, text.c_str(), theme->colors().labelText);
}
