#include "apps/CalcButton.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "gui/Theme.h"
#include "gui/WindowManager.h"

CalcButton::CalcButton(std::string keyLabel, std::function<void()> keyAction, bool functionKey)
    : label(std::move(keyLabel)), action(std::move(keyAction)), isFunctionKey(functionKey)
{
}

void CalcButton::attach(Window* owner, WindowManager* manager)
{
    Widget::attach(owner, manager);
    font = manager ? manager->font : nullptr;
}

void CalcButton::draw(Framebuffer& fb)
{
    if (!theme)
        return;
    const int w = bounds.w;
    const int h = bounds.h;
    const Pixel face = (pressed || isFunctionKey) ? KorvelPalette::AccentDark : theme->colors().face;
    fb.fillRect(0, 0, w - 1, h - 1, face);
    theme->drawBorder(fb, Rect{0, 0, w, h});
    if (label.empty() || !font)
        return;
    const int x = (w - font->measureText(label.c_str())) / 2;
    const int y = (h - (font->ascent - font->descent)) / 2;
    font->drawText(fb, x, y, label.c_str(),
                   pressed ? theme->colors().selection : KorvelPalette::Accent);
}

bool CalcButton::onMouseDown(int, int, int)
{
    pressed = true;
    return true;
}

void CalcButton::onMouseUp(int, int, int)
{
    if (pressed && action)
        action();
    pressed = false;
}
