// Draws every theme element, cursor and text sample into one picture, checks
// a few landmarks of it, and writes it to <build>/theme_sheet.png for a
// person to look at.

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include <stb/stb_image.h>

#include "game/MouseCursor.h"
#include "support/DrawFixture.h"

namespace P = KorvelPalette;

namespace {

std::vector<MenuItem> fileMenu()
{
    std::vector<MenuItem> items;
    items.emplace_back("&New Message", nullptr);
    items.emplace_back("&Open...", nullptr);
    MenuItem sep;
    sep.separator = true;
    items.push_back(sep);
    MenuItem off("&Print", nullptr);
    off.enabled = false;
    items.push_back(off);
    MenuItem checked("Word &Wrap", nullptr);
    checked.checked = true;
    items.push_back(checked);
    MenuItem bold("Save &All", nullptr);
    bold.bold = true;
    items.push_back(bold);
    items.push_back(sep);
    items.emplace_back("E&xit && Close", nullptr);
    return items;
}

} // namespace

class ThemeSheet : public drawtest::DrawFixture {};

TEST_F(ThemeSheet, DrawsEveryElementIntoOnePicture)
{
    const ThemeFonts& tf = theme.fonts();
    resources.loadUiFonts(tf.regularPath.c_str(), tf.size, tf.boldPath.c_str(), tf.size);
    Font& regular = *resources.regularFont;
    Font& bold = *resources.boldFont;
    Font& small = *resources.loadSmallFont(tf.smallPath.c_str(), tf.smallSize);
    Font& bios = *resources.getFont("assets/fonts/Bm437_IBM_BIOS.bdf", 0.0f);
    Font& sans = *resources.getFont("assets/fonts/OpenSans-Regular.ttf", 16.0f);
    Font& sansBold = *resources.getFont("assets/fonts/OpenSans-Bold.ttf", 20.0f);
    Font& mono = *resources.getFont("assets/fonts/LiberationMono-Regular.ttf", 14.0f);
    ASSERT_TRUE(regular.loaded && bold.loaded && small.loaded && bios.loaded && sans.loaded &&
                sansBold.loaded && mono.loaded)
        << "run scripts/setup.sh to make the fonts";

    fb.clear(theme.colors().desktop);

    // An active window with menus, a highlighted title, menu-bar and status text.
    WindowStyle mail;
    mail.title = "KORVEL Mail";
    mail.menus = {MenuDef{"&File", fileMenu()}, MenuDef{"&Edit", {}}, MenuDef{"&View", {}}};
    mail.highlightedMenu = 0;
    mail.menuBarText = "v2.3.1";
    mail.statusText = "3 messages, 1 unread";
    const Rect mailRect{8, 16, 392, 300};
    theme.drawWindowFrame(fb, mailRect, mail, bold, regular, resources);
    const Rect client = theme.clientRect(mailRect, mail);

    // Controls inside its client area.
    fb.pushRegion(client.x, client.y, client.w, client.h);
    const char* states[] = {"Normal", "Hover", "Pressed", "Disabled"};
    for (int s = 0; s < 4; ++s) {
        Rect b{8 + s * 88, 120, 80, 22};
        theme.drawButton(fb, b, s);
        int w = regular.measureText(states[s]);
        regular.drawText(fb, b.x + (b.w - w) / 2, b.y + 4, states[s], theme.textColor(s));
    }
    for (int s = 0; s < 4; ++s) {
        theme.drawCheckBox(fb, 8 + s * 88, 152, s % 2 == 0, s);
        regular.drawText(fb, 24 + s * 88, 151, "Check", theme.textColor(s));
        theme.drawRadioButton(fb, 8 + s * 88, 172, s % 2 == 1, s);
        regular.drawText(fb, 24 + s * 88, 171, "Radio", theme.textColor(s));
    }
    theme.drawGroupBox(fb, {8, 198, 170, 50}, "Group", regular);
    for (int s = 0; s < 4; ++s)
        theme.drawField(fb, {16 + (s % 2) * 78, 210 + (s / 2) * 18, 72, 16}, s == 2 ? 1 : s);
    theme.drawField(fb, {190, 198, 140, 50}, 0);
    theme.fillSelection(fb, {191, 200, 138, 14});
    regular.drawText(fb, 194, 200, "Selected line", theme.colors().selectedText);
    theme.fillItemSelection(fb, {191, 216, 138, 14}, false);
    regular.drawText(fb, 194, 216, "Unfocused item", theme.colors().labelText);
    // A vertical and a horizontal scroll bar.
    theme.drawScrollArrow(fb, {344, 8, 16, 16}, 0, 0);
    theme.drawScrollTrack(fb, {344, 24, 16, 80});
    theme.drawScrollThumb(fb, {344, 40, 16, 24});
    theme.drawScrollArrow(fb, {344, 104, 16, 16}, 1, 2);
    theme.fillBackground(fb, {120, 32, 210, 68});
    drawMnemonicText(fb, regular, 124, 36, "&Mnemonic, A&&B, tail&", theme.colors().labelText);
    small.drawText(fb, 124, 54, "Small 6x12: The quick brown fox", P::Text);
    bold.drawText(fb, 124, 70, "Bold 7x14: jumps over", P::Text);
    fb.popRegion();

    // The open drop-down of the highlighted menu.
    const Rect drop = theme.menuDropdownRect(mailRect, mail, regular, 0);
    theme.drawMenu(fb, drop, mail.menus[0].items, 1, bold, regular, resources);

    // An inactive window with a disabled maximize button, and a frameless one.
    WindowStyle notes;
    notes.title = "Notes - readme.txt";
    notes.active = false;
    notes.maximizeDisabled = true;
    const Rect notesRect{410, 16, 380, 230};
    theme.drawWindowFrame(fb, notesRect, notes, bold, regular, resources);
    const Rect notesClient = theme.clientRect(notesRect, notes);
    theme.drawField(fb, {notesClient.x + 4, notesClient.y + 4, notesClient.w - 8, notesClient.h - 8}, 0);
    const char* lines[] = {"Regular 7x14: KORVEL/OS v2.3.1",
                           "0123456789 !\"#$%&'()*+,-./:;<=>?@",
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`",
                           "abcdefghijklmnopqrstuvwxyz{|}~",
                           "Latin-1: \xC3\xA9\xC3\xA8\xC3\xBC\xC3\xB1\xC3\x9F \xC2\xA9\xC2\xB0",
                           "Missing: \xE2\x82\xAC \xE2\x94\x80 (as ?)"};
    for (int i = 0; i < 6; ++i)
        regular.drawText(fb, notesClient.x + 10, notesClient.y + 10 + i * 16, lines[i], P::Text);

    // A maximized, restorable window with the restore glyph and a pressed button.
    WindowStyle maxed;
    maxed.title = "Max";
    maxed.maximized = true;
    maxed.pressedButton = FrameHit::MinimizeButton;
    maxed.buttonPressed = true;
    maxed.closeButton = true;
    theme.drawWindowFrame(fb, {410, 252, 380, 120}, maxed, bold, regular, resources);

    // Terminal font, smooth TrueType and monospace samples on a dark panel.
    const Rect panel{8, 380, 784, 212};
    theme.fillBackground(fb, panel);
    theme.drawBorder(fb, panel);
    bios.drawText(fb, 16, 388, "IBM BIOS 8x8: C:\\> dir /w   \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88", 0xffaaaaaa);
    sansBold.drawTextSmooth(fb, 16, 402, "OpenSans Bold 20 - smooth", P::Accent);
    sans.drawTextSmooth(fb, 16, 430, "OpenSans 16: The quick brown fox jumps over the lazy dog.", P::Text);
    sans.drawTextSmooth(fb, 16, 452, "Accents rasterised on first use: caf\xC3\xA9, na\xC3\xAFve, \xE2\x82\xAC 5", P::Text);
    mono.drawTextSmooth(fb, 16, 476, "LiberationMono 14: int main() { return 0; }", 0xff80ff80);
    sans.drawText(fb, 16, 498, "OpenSans 16 hard-edged (drawText)", P::Text);
    regular.drawTextVertical(fb, 770, 400, "Vertical", P::Accent);

    // A horizontal scroll bar, and the caption buttons: every glyph (across)
    // in every state (down).
    theme.drawScrollArrow(fb, {380, 540, 18, 16}, 2, 3);
    theme.drawScrollTrack(fb, {398, 540, 200, 16});
    theme.drawScrollThumb(fb, {440, 540, 40, 16});
    theme.drawScrollArrow(fb, {598, 540, 18, 16}, 3, 1);
    for (int g = 0; g < 6; ++g)
        for (int s = 0; s < 4; ++s)
            theme.drawCaptionButton(fb, {640 + g * 18, 500 + s * 18, 14, 14}, g, s);

    // Every cursor shape.
    for (int k = 0; k < 7; ++k)
        drawMouseCursor(k, fb, 40 + k * 40, 540);

    // Landmarks: desktop colour, active frame, inactive frame, menu hover bar,
    // the cursor tip.
    EXPECT_EQ(px(400, 596), P::Background);
    EXPECT_EQ(px(mailRect.x + 22, mailRect.y), P::Accent);
    EXPECT_EQ(px(notesRect.x + 22, notesRect.y), KorvelTheme::InactiveFrame);
    EXPECT_EQ(px(drop.x + 1, drop.y + 1 + 16), P::Accent);
    EXPECT_EQ(px(40, 540), 0xff000000u);
    EXPECT_EQ(drop.w, theme.menuWidth(mail.menus[0].items, regular));
    // The title of the active window is drawn in black inside its tab.
    EXPECT_GT(count({mailRect.x, mailRect.y + 80, 22, 90}, P::SelectedText), 20);
    // Smooth text has blended pixels between the panel colour and the text colour.
    int blended = 0;
    for (int y = 430; y < 452; ++y)
        for (int x = 16; x < 300; ++x)
            if (px(x, y) != P::Surface && px(x, y) != P::Text)
                ++blended;
    EXPECT_GT(blended, 50);

    const std::string path = drawtest::buildDir() + "theme_sheet.png";
    ASSERT_TRUE(savePng(path)) << path;
    int w = 0, h = 0, n = 0;
    unsigned char* back = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    Pixel first;
    std::memcpy(&first, back + (16 * 800 + 30) * 4, 4);
    EXPECT_EQ(first, px(30, 16) | 0xff000000u);
    stbi_image_free(back);
    std::cout << "theme sheet: " << path << "\n";
}
