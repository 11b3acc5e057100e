#include "gui/GroupBoxWidget.h"

#include "core/Framebuffer.h"
#include "gui/Theme.h"

GroupBoxWidget::GroupBoxWidget(Font* captionFont, const std::string& text) : caption(text), font(captionFont) {}

void GroupBoxWidget::draw(Framebuffer& fb)
{
    if (!theme || !font)
        return;
    theme->drawGroupBox(fb, Rect{0, 0, fb.current().width, fb.current().height}, caption, *font);
}
