#include "gui/StaticTextWidget.h"

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "gui/Theme.h"

StaticTextWidget::StaticTextWidget(Font* textFont, const std::string& staticText, std::uint32_t textColor)
    : text(staticText), color(textColor), font(textFont)
{
}

namespace {

int widthOf(Font* font, const std::string& s, std::size_t from, std::size_t n)
{
    if (!font)
        return 0;
    return font->measureText(s.substr(from, n).c_str());
}

void wrapSegment(const std::string& seg, Font* font, int width, std::vector<std::string>& out)
{
    if (seg.empty()) {
        out.emplace_back();
        return;
    }
    std::size_t o = 0;
    while (o < seg.size()) {
        const std::size_t remaining = seg.size() - o;
        std::size_t n = remaining;
        while (n > 0 && widthOf(font, seg, o, n) > width)
            --n;
        if (n == 0)
            n = 1;
        std::size_t len = n;
        if (n < remaining) {
            for (std::size_t k = n; k >= 1; --k) {
                if (seg[o + k] == ' ') {
                    len = k;
                    break;
                }
            }
        }
        out.push_back(seg.substr(o, len));
        o += len;
        while (o < seg.size() && seg[o] == ' ')
            ++o;
    }
}

} // namespace

std::vector<std::string> StaticTextWidget::wrapLines(const std::string& text, Font* font, int width)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            wrapSegment(text.substr(start), font, width, lines);
            break;
        }
        wrapSegment(text.substr(start, nl - start), font, width, lines);
        start = nl + 1;
    }
    return lines;
}

int StaticTextWidget::wrappedHeight() const
{
    if (!font)
        return 0;
    const int pitch = font->ascent - font->descent + 2;
    return static_cast<int>(wrapLines(text, font, bounds.w).size()) * pitch;
}

void StaticTextWidget::draw(Framebuffer& fb)
{
    if (!font || !theme)
        return;
    const int w = fb.current().width;
    const std::uint32_t c = color ? color : theme->colors().labelText;
    const int pitch = font->ascent - font->descent + 2;
    int y = 0;
    for (const std::string& line : wrapLines(text, font, w)) {
        int x = 0;
        if (alignment == 1)
            x = (w - font->measureText(line.c_str())) / 2;
        else if (alignment == 2)
            x = w - font->measureText(line.c_str());
        font->drawText(fb, x, y, line.c_str(), c);
        y += pitch;
    }
}
