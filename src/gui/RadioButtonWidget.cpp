#include "gui/RadioButtonWidget.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"

RadioButtonWidget::RadioButtonWidget(Font* labelFont, const std::string& text) : label(text), font(labelFont) {}

void RadioButtonWidget::draw(Framebuffer& fb)
{
    if (!theme)
        return;
    const int h = fb.current().height;
    const int s = theme->metrics().radioButtonSize;
    theme->drawRadioButton(fb, 0, (h - s) / 2, selected, 0);
    if (font)
        font->drawText(fb, s + 4, (h - font->ascent + font->descent) / 2, label.c_str(),
                       theme->colors().labelText);
}

bool RadioButtonWidget::onMouseDown(int, int, int)
{
    selected = true;
    if (onSelect) {
        std::function<void()> select = onSelect;
        select();
    }
    return true;
}
