#include "gui/CheckboxWidget.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"

CheckboxWidget::CheckboxWidget(Font* labelFont, const std::string& text) : label(text), font(labelFont) {}

void CheckboxWidget::draw(Framebuffer& fb)
{
    if (!theme)
        return;
    const int h = fb.current().height;
    const int s = theme->metrics().checkBoxSize;
    theme->drawCheckBox(fb, 0, (h - s) / 2, checked, 0);
    if (font)
        font->drawText(fb, s + 4, (h - font->ascent + font->descent) / 2, label.c_str(),
                       theme->colors().labelText);
}

bool CheckboxWidget::onMouseDown(int, int, int)
{
    checked = !checked;
    if (onChange) {
        std::function<void(bool)> change = onChange;
        change(checked);
    }
    return true;
}
