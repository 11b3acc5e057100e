#include "gui/LabelWidget.h"

#include "core/Font.h"
#include "gui/Theme.h"

LabelWidget::LabelWidget(Font* labelFont, const std::string& labelText, std::uint32_t textColor)
    : text(labelText), color(textColor), font(labelFont)
{
}

void LabelWidget::draw(Framebuffer& fb)
{
    if (!font || !theme)
        return;
    font->drawText(fb, 0, 0, text.c_str(), color ? color : theme->colors().labelText);
}
