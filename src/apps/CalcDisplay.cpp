#include "apps/CalcDisplay.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "gui/Theme.h"
#include "gui/WindowManager.h"

void CalcDisplay::attach(Window* owner, WindowManager* manager)
{
    Widget::attach(owner, manager);
    font = manager ? manager->font : nullptr;
}

void CalcDisplay::draw(Framebuffer& fb)
{
    if (!theme)
        return;
    const int w = bounds.w;
    const int h = bounds.h;
    fb.fillRect(0, 0, w - 1, h - 1, KorvelPalette::Field);
    theme->drawBorder(fb, Rect{0, 0, w, h});
    if (text.empty() || !font)
        return;
    const int x = w - font->measureText(text.c_str()) - 5;
    const int y = (h - (font->ascent - font->descent)) / 2;
    font->drawText(fb, x, y, text.c_str(), KorvelPalette::Text);
}
