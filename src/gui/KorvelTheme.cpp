#include "gui/KorvelTheme.h"

#include <algorithm>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"

namespace P = KorvelPalette;

namespace {

void fill(Framebuffer& fb, const Rect& r, Pixel c)
{
    if (r.isEmpty())
        return;
    fb.fillRect(r.x, r.y, r.right(), r.bottom(), c);
}

void outline(Framebuffer& fb, const Rect& r, Pixel c)
{
    if (r.isEmpty())
        return;
    fb.drawHLine(r.x, r.right(), r.y, c);
    fb.drawHLine(r.x, r.right(), r.bottom(), c);
    fb.drawVLine(r.x, r.y, r.bottom(), c);
    fb.drawVLine(r.right(), r.y, r.bottom(), c);
}

// The label as shown, and the position of its mnemonic character (-1 none).
std::string shownText(const std::string& label, std::size_t& mnemonic)
{
    std::string out;
    out.reserve(label.size());
    mnemonic = std::string::npos;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '&' || i + 1 >= label.size()) {
            out.push_back(label[i]);
        } else if (label[i + 1] == '&') {
            out.push_back('&');
            ++i;
        } else if (mnemonic == std::string::npos) {
            mnemonic = out.size();
        }
    }
    return out;
}

std::int32_t lineHeight(const Font& font) { return font.ascent - font.descent; }

bool hasMenus(const WindowStyle& s) { return !s.menus.empty(); }
bool hasStatus(const WindowStyle& s) { return !s.statusText.empty(); }

// Caption buttons: 14 x 14 at fixed places in the caption tab.
constexpr std::int32_t kButtonSize = 14;
Rect closeButtonRect(const Rect& w) { return {w.x + 4, w.y + 26, kButtonSize, kButtonSize}; }
Rect minimizeButtonRect(const Rect& w) { return {w.x + 4, w.y + 42, kButtonSize, kButtonSize}; }
Rect maximizeButtonRect(const Rect& w) { return {w.x + 4, w.y + 58, kButtonSize, kButtonSize}; }

void drawCloseX(Framebuffer& fb, std::int32_t cx, std::int32_t cy, Pixel c)
{
    for (std::int32_t i = cx - 3; i <= cx + 3; ++i) {
        fb.setPixel(i, cy - cx + i, c);
        fb.setPixel(i + 1, cy - cx + i, c);
        fb.setPixel(i, cy + cx - i, c);
        fb.setPixel(i + 1, cy + cx - i, c);
    }
}

// A 7 x 7 box with a two-pixel top edge.
void drawMaximizeBox(Framebuffer& fb, std::int32_t cx, std::int32_t cy, Pixel c)
{
    fb.drawHLine(cx - 3, cx + 3, cy - 3, c);
    fb.drawHLine(cx - 3, cx + 3, cy - 2, c);
    fb.drawHLine(cx - 3, cx + 3, cy + 3, c);
    fb.drawVLine(cx - 3, cy - 3, cy + 3, c);
    fb.drawVLine(cx + 3, cy - 3, cy + 3, c);
}

} // namespace

void drawMnemonicText(Framebuffer& fb, Font& font, std::int32_t x, std::int32_t y,
                      const std::string& label, Pixel colour)
{
    std::size_t p;
    std::string text = shownText(label, p);
    font.drawText(fb, x, y, text.c_str(), colour);
    if (p == std::string::npos || p >= text.size())
        return;
    std::int32_t before = font.measureText(text.substr(0, p).c_str());
    std::int32_t width = font.measureText(text.substr(p, 1).c_str());
    std::int32_t row = y + font.ascent - font.descent - 1;
    fb.drawHLine(x + before, x + before + width - 1, row, colour);
}

std::int32_t measureMnemonicText(Font& font, const std::string& label)
{
    std::size_t p;
    return font.measureText(shownText(label, p).c_str());
}

KorvelTheme::KorvelTheme()
{
    metrics_ = ThemeMetrics{22, 16, 14, 1, 1, 14, 14, 0, 0, 28, 14, 12, 12, 18, 16, 7, 1, 100};
    colors_ = ThemeColors{P::Surface,      P::Field,  P::Field,        P::Border,     P::Accent,
                          P::Accent,       InactiveFrame, P::SelectedText, P::SelectedText,
                          P::Accent,       P::Accent, P::Border,       P::Border,     P::Background,
                          P::Text,         P::Text,   P::Field,        P::Accent,     P::SelectedText};
    fonts_.regularPath = "assets/fonts/Tamzen7x14r.bdf";
    fonts_.boldPath = "assets/fonts/Tamzen7x14b.bdf";
    fonts_.size = 14.0f;
    fonts_.smallPath = "assets/fonts/Tamzen6x12r.bdf";
    fonts_.smallSize = 12.0f;
    fonts_.extraPath = "assets/fonts/Tamzen6x12r.bdf";
    fonts_.extraSize = 12.0f;
}

std::int32_t KorvelTheme::reservedTop() const { return 14; }
std::int32_t KorvelTheme::reservedBottom() const { return 28; }

// --- control faces ---------------------------------------------------------

void KorvelTheme::drawButton(Framebuffer& fb, const Rect& r, std::int32_t state)
{
    fill(fb, r, state == 2 ? P::AccentDark : P::Surface);
    Pixel edge = P::Border;
    if (state == 2 || state == 1)
        edge = P::Accent;
    else if (state == 3)
        edge = P::AccentDark;
    outline(fb, r, edge);
}

void KorvelTheme::drawBorder(Framebuffer& fb, const Rect& r) { outline(fb, r, P::Border); }

void KorvelTheme::fillBackground(Framebuffer& fb, const Rect& r) { fill(fb, r, P::Surface); }

void KorvelTheme::drawCheckBox(Framebuffer& fb, std::int32_t x, std::int32_t y, bool checked,
                               std::int32_t state)
{
    const std::int32_t s = metrics_.checkBoxSize;
    Rect box{x, y, s, s};
    fill(fb, box, P::Field);
    outline(fb, box, state == 3 ? P::AccentDark : P::Border);
    if (checked)
        fb.fillRect(x + 3, y + 3, x + s - 4, y + s - 4, P::Accent);
}

void KorvelTheme::drawRadioButton(Framebuffer& fb, std::int32_t x, std::int32_t y, bool checked,
                                  std::int32_t state)
{
    drawCheckBox(fb, x, y, checked, state);
}

void KorvelTheme::drawGroupBox(Framebuffer& fb, const Rect& r, const std::string& caption,
                               Font& font)
{
    outline(fb, r, P::Border);
    if (caption.empty())
        return;
    std::int32_t t = font.measureText(caption.c_str());
    fb.drawHLine(r.x + 6, r.x + t + 9, r.y, P::Surface);
    font.drawText(fb, r.x + 8, r.y - lineHeight(font) / 2, caption.c_str(), P::Border);
}

void KorvelTheme::drawScrollArrow(Framebuffer& fb, const Rect& r, std::int32_t direction,
                                  std::int32_t state)
{
    fill(fb, r, state == 2 ? P::Border : P::AccentDark);
    if (!r.isEmpty()) {
        if (r.w > r.h) {
            fb.drawHLine(r.x, r.right(), r.y, P::Border);
            fb.drawHLine(r.x, r.right(), r.bottom(), P::Border);
            if (direction == 2)
                fb.drawVLine(r.x, r.y, r.bottom(), P::Border);
            else if (direction == 3)
                fb.drawVLine(r.right(), r.y, r.bottom(), P::Border);
        } else {
            fb.drawVLine(r.x, r.y, r.bottom(), P::Border);
            fb.drawVLine(r.right(), r.y, r.bottom(), P::Border);
            if (direction == 0)
                fb.drawHLine(r.x, r.right(), r.y, P::Border);
            else if (direction == 1)
                fb.drawHLine(r.x, r.right(), r.bottom(), P::Border);
        }
    }
    const Pixel c = state == 3 ? P::Border : P::Accent;
    const std::int32_t cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    switch (direction) {
    case 0:
        fb.setPixel(cx, cy - 1, c);
        fb.drawHLine(cx - 1, cx + 1, cy, c);
        fb.drawHLine(cx - 2, cx + 2, cy + 1, c);
        break;
    case 1:
        fb.drawHLine(cx - 2, cx + 2, cy - 1, c);
        fb.drawHLine(cx - 1, cx + 1, cy, c);
        fb.setPixel(cx, cy + 1, c);
        break;
    case 2:
        fb.setPixel(cx - 1, cy, c);
        fb.drawVLine(cx, cy - 1, cy + 1, c);
        fb.drawVLine(cx + 1, cy - 2, cy + 2, c);
        break;
    case 3:
        fb.drawVLine(cx - 1, cy - 2, cy + 2, c);
        fb.drawVLine(cx, cy - 1, cy + 1, c);
        fb.setPixel(cx + 1, cy, c);
        break;
    default:
        break;
    }
}

void KorvelTheme::drawScrollTrack(Framebuffer& fb, const Rect& r) { fill(fb, r, P::Border); }

void KorvelTheme::drawScrollThumb(Framebuffer& fb, const Rect& r)
{
    fill(fb, r, P::Accent);
    outline(fb, r, P::AccentDark);
}

void KorvelTheme::drawField(Framebuffer& fb, const Rect& r, std::int32_t state)
{
    fill(fb, r, P::Field);
    outline(fb, r, state == 3 ? P::AccentDark : state == 1 ? P::Accent : P::Border);
}

void KorvelTheme::fillSelection(Framebuffer& fb, const Rect& r) { fill(fb, r, P::Accent); }

void KorvelTheme::drawCaptionButton(Framebuffer& fb, const Rect& r, std::int32_t glyph,
                                    std::int32_t state)
{
    Pixel face = P::Accent, edge = P::SelectedText, mark = P::SelectedText;
    if (state == 2) {
        face = P::SelectedText;
        edge = P::SelectedText;
        mark = P::Accent;
    } else if (state == 3) {
        edge = P::Border;
        mark = P::Border;
    }
    fill(fb, r, face);
    outline(fb, r, edge);
    const std::int32_t cx = (r.x + r.right()) / 2, cy = (r.y + r.bottom()) / 2;
    switch (glyph) {
    case 0:
        drawCloseX(fb, cx, cy, mark);
        break;
    case 1:
        fb.drawHLine(cx - 3, cx + 3, r.y + r.h - 4, mark);
        fb.drawHLine(cx - 3, cx + 3, r.y + r.h - 3, mark);
        break;
    case 2:
    case 3:
        drawMaximizeBox(fb, cx, cy, mark);
        break;
    case 4:
        fb.drawHLine(cx - 3, cx + 3, cy - 3, P::Border);
        fb.drawHLine(cx - 3, cx + 3, cy + 3, P::Border);
        fb.drawVLine(cx - 3, cy - 3, cy + 3, P::Border);
        fb.drawVLine(cx + 3, cy - 3, cy + 3, P::Border);
        break;
    case 5:
        fb.setPixel(cx, cy - 3, mark);
        fb.setPixel(cx, cy - 2, mark);
        fb.drawVLine(cx, cy, cy + 2, mark);
        fb.setPixel(cx, cy + 4, mark);
        break;
    default:
        break;
    }
}

void KorvelTheme::spareHook() {}

void KorvelTheme::fillItemSelection(Framebuffer& fb, const Rect& r, bool focused)
{
    fill(fb, r, focused ? P::Accent : P::Border);
}

void KorvelTheme::drawMenu(Framebuffer& fb, const Rect& r, const std::vector<MenuItem>& items,
                           std::int32_t hoverIndex, Font& boldFont, Font& font, ResourceManager&)
{
    fill(fb, r, P::Surface);
    outline(fb, r, P::Border);
    std::int32_t top = r.y + metrics_.menuTopPadding;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const MenuItem& item = items[n];
        if (item.separator) {
            fb.drawHLine(r.x + 4, r.right() - 4, top + 3, P::AccentDark);
            top += metrics_.menuSeparatorHeight;
            continue;
        }
        Pixel colour = P::DisabledText;
        if (item.enabled) {
            colour = P::Text;
            if (static_cast<std::int32_t>(n) == hoverIndex) {
                colour = P::SelectedText;
                fb.fillRect(r.x + 1, top, r.right() - 1, top + 15, P::Accent);
            }
        }
        Font& face = item.bold ? boldFont : font;
        std::int32_t ty = top + (16 + face.descent - face.ascent) / 2;
        drawMnemonicText(fb, face, r.x + 8, ty, item.label, colour);
        if (item.checked)
            face.drawText(fb, r.x + 2, ty, "*", colour);
        top += metrics_.menuItemHeight;
    }
}

std::int32_t KorvelTheme::menuWidth(const std::vector<MenuItem>& items, Font& font)
{
    std::int32_t widest = metrics_.menuMinWidth;
    for (const MenuItem& item : items)
        if (!item.separator)
            widest = std::max(widest, measureMnemonicText(font, item.label) + 24);
    return widest;
}

Pixel KorvelTheme::textColor(std::int32_t state) { return state == 3 ? P::DisabledText : P::Text; }

// --- window frames -----------------------------------------------------------

std::int32_t KorvelTheme::captionTabLength(const Rect& window, const WindowStyle& style,
                                           std::int32_t titleWidth)
{
    std::int32_t n = (style.closeButton ? 1 : 0) + (style.minimizeButton ? 1 : 0) +
                     (style.resizable || style.maximizeDisabled ? 1 : 0);
    std::int32_t span = n == 0 ? 4 : 10 + 16 * n;
    return std::min(window.h, std::max(titleWidth, 60) + span + 98);
}

void KorvelTheme::drawWindowFrame(Framebuffer& fb, const Rect& window, const WindowStyle& style,
                                  Font& boldFont, Font& font, ResourceManager&)
{
    const Pixel background = style.background != 0 ? style.background : P::Surface;
    if (style.frameless) {
        fill(fb, window, background);
        return;
    }
    const std::int32_t x = window.x, y = window.y;
    const std::int32_t right = window.right(), bottom = window.bottom();
    fb.fillRect(x + 22, y, right, bottom, background);

    const std::int32_t L = captionTabLength(window, style, boldFont.measureText(style.title.c_str()));
    const Pixel frame = style.active ? P::Accent : InactiveFrame;
    fb.drawVLine(x + 22, y + L, bottom, frame);
    fb.drawHLine(x + 22, right, y, frame);
    fb.drawHLine(x + 22, right, bottom, frame);
    fb.drawVLine(right, y, bottom, frame);

    // Caption tab, row by row; i is the distance from the tab's last row.
    static constexpr std::int32_t gaps[4][2] = {{24, 27}, {31, 33}, {39, 40}, {50, 50}};
    for (std::int32_t i = L - 1; i >= 0; --i) {
        const std::int32_t row = y + L - 1 - i;
        const std::int32_t e = std::min(i, L - 1 - i);
        std::int32_t start = x, g = 1;
        if (e < 21) {
            start = x + 21 - e;
            g = 22 - e;
        }
        fb.drawHLine(start, x + 21, row, frame);
        for (const auto& gap : gaps) {
            std::int32_t from = x + std::max(gap[0] - i, g);
            std::int32_t to = x + std::min(gap[1] - i, 20);
            if (to >= from)
                fb.drawHLine(from, to, row, P::Background);
        }
    }

    // Title, reading upward below the buttons.
    const std::int32_t e0 = style.resizable || style.maximizeDisabled ? 58
                            : style.minimizeButton                   ? 42
                                                                     : 26;
    if (L - e0 - 98 > 0) {
        Font& face = style.active ? boldFont : font;
        face.drawTextVertical(fb, x + (22 - lineHeight(face)) / 2, y + e0 + 22, style.title.c_str(),
                              P::SelectedText);
    }

    // Caption buttons.
    auto pressed = [&](std::int32_t hit) {
        return style.pressedButton == hit && style.buttonPressed ? 2 : 0;
    };
    if (style.active) {
        if (style.closeButton)
            drawCaptionButton(fb, closeButtonRect(window), 0, pressed(FrameHit::CloseButton));
        if (style.minimizeButton)
            drawCaptionButton(fb, minimizeButtonRect(window), 1, pressed(FrameHit::MinimizeButton));
        if (style.maximizeDisabled)
            drawCaptionButton(fb, maximizeButtonRect(window), 4, 3);
        else if (style.resizable)
            drawCaptionButton(fb, maximizeButtonRect(window), style.maximized ? 3 : 2,
                              pressed(FrameHit::MaximizeButton));
    } else {
        if (style.closeButton) {
            Rect b = closeButtonRect(window);
            drawCaptionButton(fb, b, 0, 3);
            drawCloseX(fb, b.x + 6, b.y + 6, P::AccentDark);
        }
        if (style.minimizeButton) {
            Rect b = minimizeButtonRect(window);
            drawCaptionButton(fb, b, 1, 3);
            fb.drawHLine(b.x + 3, b.x + 9, b.y + 10, P::AccentDark);
            fb.drawHLine(b.x + 3, b.x + 9, b.y + 11, P::AccentDark);
        }
        if (style.maximizeDisabled || style.resizable) {
            Rect b = maximizeButtonRect(window);
            std::int32_t glyph = style.maximizeDisabled ? 4 : style.maximized ? 3 : 2;
            drawCaptionButton(fb, b, glyph, 3);
            drawMaximizeBox(fb, b.x + 6, b.y + 6, P::AccentDark);
        }
    }

    // Menu bar.
    if (hasMenus(style)) {
        fb.fillRect(x + 23, y + 1, right - 1, y + 16, P::Surface);
        fb.drawHLine(x + 23, right - 1, y + 17, P::AccentDark);
        std::vector<Rect> titles = menuBarItemRects(window, style, font);
        for (std::size_t n = 0; n < titles.size() && n < style.menus.size(); ++n) {
            const Rect& t = titles[n];
            Pixel colour = P::Border;
            if (static_cast<std::int32_t>(n) == style.highlightedMenu) {
                fill(fb, t, P::Accent);
                colour = P::SelectedText;
            }
            drawMnemonicText(fb, font, t.x + 6, t.y + (t.h + font.descent - font.ascent) / 2,
                             style.menus[n].title, colour);
        }
        if (!style.menuBarText.empty()) {
            std::int32_t w = font.measureText(style.menuBarText.c_str());
            // The text keeps to the bar right of the last title: a name too
            // long for it loses its start, never covers a title.
            const std::int32_t from = titles.empty() ? x + 23 : titles.back().x + titles.back().w + 6;
            const Framebuffer::RegionState& at = fb.current();
            fb.pushClip(Rect{at.originX + from, at.originY + y + 1, right - 7 - from, 16});
            font.drawText(fb, right - 1 - w - 6, y + (16 + font.descent - font.ascent) / 2 + 1,
                          style.menuBarText.c_str(), P::AccentMuted);
            fb.popRegion();
        }
    }

    // Status bar.
    if (hasStatus(style)) {
        fb.drawHLine(x + 23, right - 1, bottom - 14, P::AccentDark);
        fb.fillRect(x + 23, bottom - 13, right - 1, bottom - 1, P::Surface);
        font.drawText(fb, x + 28, bottom - 14 + (14 + font.descent - font.ascent) / 2,
                      style.statusText.c_str(), P::AccentMuted);
    }
}

void KorvelTheme::drawFrameOverlay(Framebuffer&, const Rect&, const WindowStyle&) {}

Rect KorvelTheme::clientRect(const Rect& window, const WindowStyle& style)
{
    if (style.frameless)
        return window;
    const std::int32_t m = hasMenus(style) ? 16 : 0;
    const std::int32_t s = hasStatus(style) ? 14 : 0;
    Rect r;
    r.x = window.x + 23;
    r.y = m == 0 ? window.y + 1 : window.y + m + 2;
    r.w = std::max(0, window.w - 24);
    r.h = std::max(0, window.h - 2 - m - (m > 0 ? 1 : 0) - s - (s > 0 ? 1 : 0));
    return r;
}

Rect KorvelTheme::frameRectForClient(std::int32_t clientWidth, std::int32_t clientHeight,
                                     const WindowStyle& style, std::int32_t x, std::int32_t y)
{
    if (style.frameless)
        return {x, y, clientWidth, clientHeight};
    const std::int32_t m = hasMenus(style) ? 16 : 0;
    const std::int32_t s = hasStatus(style) ? 14 : 0;
    return {x, y, clientWidth + 24,
            clientHeight + 2 + (m > 0 ? m + 1 : 0) + (s > 0 ? s + 1 : 0)};
}

std::int32_t KorvelTheme::hitTest(const Rect& window, const WindowStyle& style, std::int32_t px,
                                  std::int32_t py)
{
    if (style.frameless)
        return window.contains(px, py) ? FrameHit::Client : FrameHit::None;
    const std::int32_t dx = px - window.x, dy = py - window.y;
    const std::int32_t w = window.w, h = window.h;
    if (dx >= 0 && dx <= 21) {
        const auto titleBytes = static_cast<std::int32_t>(std::min<std::size_t>(style.title.size(), 1 << 24));
        const std::int32_t L = captionTabLength(window, style, 7 * titleBytes);
        if (dy < 0 || dy >= L)
            return FrameHit::None;
        if (dy < 21 - dx || dy > L - 22 + dx)
            return FrameHit::None;
        if (style.closeButton && closeButtonRect(window).contains(px, py))
            return FrameHit::CloseButton;
        if (style.minimizeButton && minimizeButtonRect(window).contains(px, py))
            return FrameHit::MinimizeButton;
        if (style.resizable && maximizeButtonRect(window).contains(px, py))
            return FrameHit::MaximizeButton;
        return FrameHit::Caption;
    }
    if (hasMenus(style) && dy > 0 && dy <= 16)
        return FrameHit::MenuBar;
    if (style.resizable && !style.maximizeDisabled && !style.maximized) {
        const bool r = dx >= w - 4, top = dy < 4, bot = dy >= h - 4;
        if (r && top)
            return FrameHit::ResizeTopRight;
        if (r && bot)
            return FrameHit::ResizeBottomRight;
        if (dx <= 25 && bot)
            return FrameHit::ResizeBottomLeft;
        if (dx <= 25 && top)
            return FrameHit::ResizeTopLeft;
        if (r)
            return FrameHit::ResizeRight;
        if (top)
            return FrameHit::ResizeTop;
        if (bot)
            return FrameHit::ResizeBottom;
        if (dx == 22 || dx == 23)
            return FrameHit::ResizeLeft;
    }
    if (hasStatus(style) && dy >= h - 15 && dy < h - 1)
        return FrameHit::StatusBar;
    if (clientRect(window, style).contains(px, py))
        return FrameHit::Client;
    return FrameHit::None;
}

std::vector<Rect> KorvelTheme::menuBarItemRects(const Rect& window, const WindowStyle& style,
                                                Font& font)
{
    std::vector<Rect> rects;
    if (style.frameless || !hasMenus(style))
        return rects;
    rects.reserve(style.menus.size());
    std::int32_t x = window.x + 26;
    for (const MenuDef& menu : style.menus) {
        std::int32_t t = measureMnemonicText(font, menu.title);
        rects.push_back(Rect{x, window.y + 1, t + 12, 16});
        x += t + 14;
    }
    return rects;
}

std::int32_t KorvelTheme::menuBarItemAt(const Rect& window, const WindowStyle& style, Font& font,
                                        std::int32_t px, std::int32_t py)
{
    std::vector<Rect> rects = menuBarItemRects(window, style, font);
    for (std::size_t n = 0; n < rects.size(); ++n)
        if (rects[n].contains(px, py))
            return static_cast<std::int32_t>(n);
    return -1;
}

Rect KorvelTheme::menuDropdownRect(const Rect& window, const WindowStyle& style, Font& font,
                                   std::int32_t menuIndex)
{
    std::vector<Rect> rects = menuBarItemRects(window, style, font);
    if (menuIndex < 0 || static_cast<std::size_t>(menuIndex) >= rects.size())
        return {0, 0, 0, 0};
    const Rect& title = rects[static_cast<std::size_t>(menuIndex)];
    const std::vector<MenuItem>& items = style.menus[static_cast<std::size_t>(menuIndex)].items;
    std::int32_t height = 2 * metrics_.menuTopPadding;
    for (const MenuItem& item : items)
        height += item.separator ? metrics_.menuSeparatorHeight : metrics_.menuItemHeight;
    return {title.x, title.y + title.h, menuWidth(items, font), height};
}

std::int32_t KorvelTheme::menuDropdownItemAt(const Rect& window, const WindowStyle& style,
                                             Font& font, std::int32_t menuIndex, std::int32_t px,
                                             std::int32_t py)
{
    Rect r = menuDropdownRect(window, style, font, menuIndex);
    if (!r.contains(px, py))
        return -1;
    const std::vector<MenuItem>& items = style.menus[static_cast<std::size_t>(menuIndex)].items;
    std::int32_t top = r.y + metrics_.menuTopPadding;
    for (std::size_t n = 0; n < items.size(); ++n) {
        std::int32_t h = items[n].separator ? metrics_.menuSeparatorHeight : metrics_.menuItemHeight;
        if (py >= top && py < top + h)
            return static_cast<std::int32_t>(n);
        top += h;
    }
    return -1;
}
