#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/DrawFixture.h"

namespace P = KorvelPalette;
using drawtest::DrawFixture;

namespace {

constexpr Pixel kBack = 0xff00ff00; // a colour the theme never draws

WindowStyle plainStyle()
{
    WindowStyle s;
    s.title = "Hello";
    return s;
}

MenuItem item(const std::string& label, bool enabled = true)
{
    MenuItem m(label, nullptr);
    m.enabled = enabled;
    return m;
}

MenuItem separator()
{
    MenuItem m;
    m.separator = true;
    return m;
}

} // namespace

class KorvelThemeTest : public DrawFixture {
protected:
    KorvelThemeTest() { fb.clear(kBack); }

    // Fill colour at the centre, outline colour at the four corners and the
    // middle of each edge.
    void expectFace(const Rect& r, Pixel fillColour, Pixel edge, const char* what)
    {
        EXPECT_EQ(px(r.x + r.w / 2, r.y + r.h / 2), fillColour) << what;
        const int xs[] = {r.x, r.x + r.w / 2, r.right()};
        for (int x : xs) {
            EXPECT_EQ(px(x, r.y), edge) << what;
            EXPECT_EQ(px(x, r.bottom()), edge) << what;
        }
        EXPECT_EQ(px(r.x, r.y + r.h / 2), edge) << what;
        EXPECT_EQ(px(r.right(), r.y + r.h / 2), edge) << what;
        EXPECT_EQ(px(r.x - 1, r.y - 1), kBack) << what;
        EXPECT_EQ(px(r.right() + 1, r.bottom() + 1), kBack) << what;
    }
};

TEST_F(KorvelThemeTest, ConstantBlocks)
{
    const ThemeMetrics& m = theme.metrics();
    const std::int32_t expected[18] = {22, 16, 14, 1, 1, 14, 14, 0, 0, 28, 14, 12, 12, 18, 16, 7, 1, 100};
    static_assert(sizeof(ThemeMetrics) == sizeof expected);
    EXPECT_EQ(std::memcmp(&m, expected, sizeof expected), 0);
    EXPECT_EQ(m.menuMinWidth, 100);

    const ThemeColors& c = theme.colors();
    const Pixel colours[19] = {P::Surface, P::Field, P::Field, P::Border, P::Accent, P::Accent,
                               0xff683044, P::SelectedText, P::SelectedText, P::Accent, P::Accent,
                               P::Border, P::Border, P::Background, P::Text, P::Text, P::Field,
                               P::Accent, P::SelectedText};
    static_assert(sizeof(ThemeColors) == sizeof colours);
    EXPECT_EQ(std::memcmp(&c, colours, sizeof colours), 0);
    EXPECT_EQ(c.selection, P::Accent);
    EXPECT_EQ(c.selectedText, 0xff000000u);

    EXPECT_EQ(theme.fonts().regularPath, "assets/fonts/Tamzen7x14r.bdf");
    EXPECT_EQ(theme.fonts().boldPath, "assets/fonts/Tamzen7x14b.bdf");
    EXPECT_EQ(theme.fonts().smallPath, "assets/fonts/Tamzen6x12r.bdf");
    EXPECT_EQ(theme.fonts().extraPath, "assets/fonts/Tamzen6x12r.bdf");
    EXPECT_EQ(theme.fonts().size, 14.0f);
    EXPECT_EQ(theme.fonts().smallSize, 12.0f);

    Theme& base = theme;
    EXPECT_EQ(base.style(), 0);
    EXPECT_EQ(base.reservedTop(), 14);
    EXPECT_EQ(base.reservedBottom(), 28);
    for (int state : {0, 1, 2, 4, -1, 99})
        EXPECT_EQ(base.textColor(state), P::Text) << state;
    EXPECT_EQ(base.textColor(3), P::DisabledText);
}

TEST_F(KorvelThemeTest, PlainFacesByState)
{
    struct Case {
        const char* what;
        std::function<void(const Rect&)> draw;
        Pixel fill, edge;
    };
    const Case cases[] = {
        {"button 0", [&](const Rect& r) { theme.drawButton(fb, r, 0); }, P::Surface, P::Border},
        {"button 1", [&](const Rect& r) { theme.drawButton(fb, r, 1); }, P::Surface, P::Accent},
        {"button 2", [&](const Rect& r) { theme.drawButton(fb, r, 2); }, P::AccentDark, P::Accent},
        {"button 3", [&](const Rect& r) { theme.drawButton(fb, r, 3); }, P::Surface, P::AccentDark},
        {"button 7", [&](const Rect& r) { theme.drawButton(fb, r, 7); }, P::Surface, P::Border},
        {"border", [&](const Rect& r) { theme.drawBorder(fb, r); }, kBack, P::Border},
        {"thumb", [&](const Rect& r) { theme.drawScrollThumb(fb, r); }, P::Accent, P::AccentDark},
        {"field 0", [&](const Rect& r) { theme.drawField(fb, r, 0); }, P::Field, P::Border},
        {"field 1", [&](const Rect& r) { theme.drawField(fb, r, 1); }, P::Field, P::Accent},
        {"field 2", [&](const Rect& r) { theme.drawField(fb, r, 2); }, P::Field, P::Border},
        {"field 3", [&](const Rect& r) { theme.drawField(fb, r, 3); }, P::Field, P::AccentDark},
        {"background", [&](const Rect& r) { theme.fillBackground(fb, r); }, P::Surface, P::Surface},
        {"track", [&](const Rect& r) { theme.drawScrollTrack(fb, r); }, P::Border, P::Border},
        {"selection", [&](const Rect& r) { theme.fillSelection(fb, r); }, P::Accent, P::Accent},
        {"item focused", [&](const Rect& r) { theme.fillItemSelection(fb, r, true); }, P::Accent, P::Accent},
        {"item unfocused", [&](const Rect& r) { theme.fillItemSelection(fb, r, false); }, P::Border, P::Border},
    };
    const Rect r{40, 30, 21, 11};
    for (const Case& c : cases) {
        fb.clear(kBack);
        c.draw(r);
        expectFace(r, c.fill, c.edge, c.what);
        EXPECT_EQ(countNot({0, 0, 100, 60}, kBack) - countNot(r, kBack), 0) << c.what;
    }
}

TEST_F(KorvelThemeTest, CheckBoxAndRadioButtonAreTheSameSquare)
{
    theme.drawCheckBox(fb, 10, 10, true, 0);
    expectFace({10, 10, 12, 12}, P::Accent, P::Border, "checked");
    EXPECT_TRUE(all({13, 13, 6, 6}, P::Accent));
    EXPECT_EQ(count({10, 10, 12, 12}, P::Accent), 36);
    EXPECT_EQ(px(12, 12), P::Field);

    theme.drawCheckBox(fb, 40, 10, false, 3);
    expectFace({40, 10, 12, 12}, P::Field, P::AccentDark, "unchecked disabled");
    EXPECT_EQ(count({40, 10, 12, 12}, P::Accent), 0);

    for (bool checked : {false, true})
        for (int state : {0, 1, 2, 3}) {
            Framebuffer a, b;
            theme.drawCheckBox(a, 5, 5, checked, state);
            theme.drawRadioButton(b, 5, 5, checked, state);
            EXPECT_TRUE(std::equal(a.pixels(), a.pixels() + 800 * 600, b.pixels()));
        }
}

TEST_F(KorvelThemeTest, GroupBoxCaptionCutsTheTopEdge)
{
    theme.drawGroupBox(fb, {10, 10, 80, 40}, "", font);
    expectFace({10, 10, 80, 40}, kBack, P::Border, "empty caption");
    EXPECT_EQ(countNot({0, 0, 100, 60}, kBack), 2 * 80 + 2 * 38);

    fb.clear(kBack);
    theme.drawGroupBox(fb, {10, 20, 80, 40}, "AB", font); // T = 10
    // The gap runs from x + 6 to x + T + 9; the caption, drawn at y - 4 in
    // Border, covers its middle.
    EXPECT_EQ(px(16, 20), P::Surface);
    EXPECT_EQ(px(17, 20), P::Surface);
    EXPECT_EQ(px(29, 20), P::Surface);
    EXPECT_EQ(px(30, 20), P::Border);
    EXPECT_EQ(px(15, 20), P::Border);
    EXPECT_TRUE(all({18, 16, 4, 6}, P::Border)); // 'A' rows y - 4 .. y + 1
    EXPECT_TRUE(all({23, 16, 4, 6}, P::Border)); // 'B'
    EXPECT_EQ(px(22, 20), P::Surface);
}

TEST_F(KorvelThemeTest, ScrollArrowsLeaveTheTrackSideOpen)
{
    struct Case {
        Rect r;
        int direction;
        bool top, bottom, left, right;
    };
    const Case cases[] = {
        {{10, 10, 14, 14}, 0, true, false, true, true},
        {{10, 10, 14, 14}, 1, false, true, true, true},
        {{10, 10, 16, 14}, 2, true, true, true, false},
        {{10, 10, 16, 14}, 3, true, true, false, true},
        {{10, 10, 14, 14}, 3, false, false, true, true},
    };
    for (const Case& c : cases) {
        fb.clear(kBack);
        theme.drawScrollArrow(fb, c.r, c.direction, 0);
        const int mx = c.r.x + 3, my = c.r.y + 3; // away from the arrow
        EXPECT_EQ(px(mx, c.r.y) == P::Border, c.top) << c.direction;
        EXPECT_EQ(px(mx, c.r.bottom()) == P::Border, c.bottom) << c.direction;
        EXPECT_EQ(px(c.r.x, my) == P::Border, c.left) << c.direction;
        EXPECT_EQ(px(c.r.right(), my) == P::Border, c.right) << c.direction;
        EXPECT_EQ(px(mx, my), P::AccentDark);
    }

    // The up arrow: a three-step triangle around (x + w / 2, y + h / 2).
    fb.clear(kBack);
    theme.drawScrollArrow(fb, {10, 10, 14, 14}, 0, 0);
    EXPECT_EQ(count({10, 10, 14, 14}, P::Accent), 9);
    EXPECT_EQ(px(17, 16), P::Accent);
    EXPECT_TRUE(all({16, 17, 3, 1}, P::Accent));
    EXPECT_TRUE(all({15, 18, 5, 1}, P::Accent));
    // The right arrow, pressed, and a disabled one.
    fb.clear(kBack);
    theme.drawScrollArrow(fb, {10, 10, 16, 14}, 3, 2);
    EXPECT_EQ(px(12, 12), P::Border);
    EXPECT_TRUE(all({17, 15, 1, 5}, P::Accent));
    EXPECT_TRUE(all({18, 16, 1, 3}, P::Accent));
    EXPECT_EQ(px(19, 17), P::Accent);
    fb.clear(kBack);
    theme.drawScrollArrow(fb, {10, 10, 14, 14}, 1, 3);
    EXPECT_EQ(count({10, 10, 14, 14}, P::Accent), 0);
    EXPECT_TRUE(all({15, 16, 5, 1}, P::Border));
    fb.clear(kBack);
    theme.drawScrollArrow(fb, {10, 10, 14, 14}, 9, 0);
    EXPECT_EQ(count({10, 10, 14, 14}, P::Accent), 0);
}

TEST_F(KorvelThemeTest, CaptionButtonGlyphsAndStates)
{
    struct Case {
        int glyph, state;
        Pixel face, edge, mark;
        int markPixels;
    };
    const Case cases[] = {
        {0, 0, P::Accent, P::SelectedText, P::SelectedText, 26},
        {0, 2, P::SelectedText, P::SelectedText, P::Accent, 26},
        {0, 3, P::Accent, P::Border, P::Border, 26},
        {1, 0, P::Accent, P::SelectedText, P::SelectedText, 14},
        {2, 0, P::Accent, P::SelectedText, P::SelectedText, 29},
        {3, 1, P::Accent, P::SelectedText, P::SelectedText, 29},
        {4, 0, P::Accent, P::SelectedText, P::Border, 24},
        {5, 0, P::Accent, P::SelectedText, P::SelectedText, 6},
        {9, 0, P::Accent, P::SelectedText, P::SelectedText, 0},
    };
    const Rect r{100, 100, 14, 14}; // cx = cy = 106
    const Rect inner{101, 101, 12, 12};
    for (const Case& c : cases) {
        fb.clear(kBack);
        theme.drawCaptionButton(fb, r, c.glyph, c.state);
        EXPECT_EQ(px(100, 100), c.edge) << c.glyph;
        EXPECT_EQ(px(113, 113), c.edge) << c.glyph;
        EXPECT_EQ(px(112, 101), c.face) << c.glyph;
        EXPECT_EQ(count(inner, c.mark), c.markPixels) << "glyph " << c.glyph << " state " << c.state;
    }
    // Close: two diagonals two pixels wide through the centre.
    fb.clear(kBack);
    theme.drawCaptionButton(fb, r, 0, 0);
    for (int i = 103; i <= 109; ++i) {
        EXPECT_EQ(px(i, i), P::SelectedText);
        EXPECT_EQ(px(i + 1, i), P::SelectedText);
        EXPECT_EQ(px(i, 212 - i), P::SelectedText);
    }
    // Minimize: a bar on rows y + h - 4 and y + h - 3.
    fb.clear(kBack);
    theme.drawCaptionButton(fb, r, 1, 0);
    EXPECT_TRUE(all({103, 110, 7, 2}, P::SelectedText));
    // Maximize: two-pixel top edge.
    fb.clear(kBack);
    theme.drawCaptionButton(fb, r, 2, 0);
    EXPECT_TRUE(all({103, 103, 7, 2}, P::SelectedText));
    EXPECT_TRUE(all({103, 109, 7, 1}, P::SelectedText));
    EXPECT_EQ(px(106, 105), P::Accent);
}

TEST_F(KorvelThemeTest, MnemonicLabels)
{
    struct Case {
        const char* label;
        const char* shown;
    };
    const Case cases[] = {
        {"&File", "File"}, {"A&&B", "A&B"}, {"Tail&", "Tail&"}, {"&A&B", "AB"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(measureMnemonicText(font, c.label), font.measureText(c.shown)) << c.label;

    // "S&ave": shown "Save", the 'a' underlined on row y + 8 - 1.
    drawMnemonicText(fb, font, 10, 10, "S&ave", P::Text);
    EXPECT_TRUE(all({15, 17, 5, 1}, P::Text));
    EXPECT_EQ(px(14, 17), kBack);
    EXPECT_EQ(px(20, 17), kBack);
    EXPECT_TRUE(all({10, 10, 4, 6}, P::Text));
    EXPECT_EQ(inkBox(kBack), (Rect{10, 10, 19, 8}));
    // Only the first mnemonic is underlined; "&&" underlines nothing.
    fb.clear(kBack);
    drawMnemonicText(fb, font, 10, 10, "&A&B", P::Text);
    EXPECT_TRUE(all({10, 17, 5, 1}, P::Text));
    EXPECT_EQ(px(15, 17), kBack);
    fb.clear(kBack);
    drawMnemonicText(fb, font, 10, 10, "A&&B", P::Text);
    EXPECT_EQ(count({0, 17, 100, 1}, P::Text), 0);
}

TEST_F(KorvelThemeTest, MenusDrawItemsSeparatorsAndHover)
{
    std::vector<MenuItem> items = {item("&Open"), separator(), item("Gone", false), item("Chk"),
                                   item("Bold")};
    items[3].checked = true;
    items[4].bold = true;
    const Rect r{20, 20, 120, 2 + 16 + 7 + 16 + 16 + 16};
    theme.drawMenu(fb, r, items, 0, boldFont, font, resources);
    expectFace(r, P::Surface, P::Border, "menu");
    // Hovered first item: Accent bar from (x + 1, top) to (right - 1, top + 15).
    EXPECT_TRUE(all({21, 21, 118, 4}, P::Accent));
    EXPECT_EQ(px(21, 21), P::Accent);
    EXPECT_EQ(px(138, 36), P::Accent);
    EXPECT_EQ(px(138, 37), P::Surface);
    // Label at (x + 8, top + (16 - 2 - 6) / 2) in SelectedText, 'O' underlined.
    EXPECT_TRUE(all({28, 25, 4, 6}, P::SelectedText));
    EXPECT_TRUE(all({28, 32, 5, 1}, P::SelectedText));
    // Separator: row top + 3 from x + 4 to right - 4.
    EXPECT_TRUE(all({24, 40, 112, 1}, P::AccentDark));
    EXPECT_EQ(px(23, 40), P::Surface);
    EXPECT_EQ(px(136, 40), P::Surface);
    // Disabled item in DisabledText; checked item with '*' at x + 2.
    EXPECT_TRUE(all({28, 48, 4, 6}, P::DisabledText));
    EXPECT_TRUE(all({22, 64, 4, 6}, P::Text));
    EXPECT_TRUE(all({28, 64, 4, 6}, P::Text));

    // A hovered disabled item shows no bar.
    fb.clear(kBack);
    std::vector<MenuItem> two = {separator(), item("Off", false)};
    theme.drawMenu(fb, {20, 20, 100, 25}, two, 1, boldFont, font, resources);
    EXPECT_EQ(count({20, 20, 100, 25}, P::Accent), 0);
    EXPECT_EQ(count({20, 20, 100, 25}, P::DisabledText), 3 * 24);

    EXPECT_EQ(theme.menuWidth(two, font), 100);
    EXPECT_EQ(theme.menuWidth({item("&ABCDEFGHIJKLMNO")}, font), 100); // 75 + 24 < 100
    EXPECT_EQ(theme.menuWidth({item("ABCDEFGHIJKLMNOPQRST"), separator()}, font), 124);
}

// Frame layout and hit testing need no pixels.
TEST_F(KorvelThemeTest, ClientAndFrameRectangles)
{
    WindowStyle both = plainStyle(), none = plainStyle(), menus = plainStyle(), status = plainStyle();
    both.menus = {MenuDef{"&File", {}}};
    both.statusText = "Ready";
    menus.menus = both.menus;
    status.statusText = "Ready";
    WindowStyle frameless = plainStyle();
    frameless.frameless = true;
    struct Case {
        const WindowStyle* style;
        Rect window, client;
    };
    const Case cases[] = {
        {&both, {0, 0, 300, 200}, {23, 18, 276, 166}},
        {&none, {10, 20, 300, 200}, {33, 21, 276, 198}},
        {&menus, {0, 0, 300, 200}, {23, 18, 276, 181}},
        {&status, {0, 0, 300, 200}, {23, 1, 276, 183}},
        {&both, {0, 0, 10, 10}, {23, 18, 0, 0}},
        {&frameless, {5, 6, 70, 80}, {5, 6, 70, 80}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(theme.clientRect(c.window, *c.style), c.client);
        if (c.client.w > 0 && c.client.h > 0 && !c.style->frameless) {
            Rect frame = theme.frameRectForClient(c.client.w, c.client.h, *c.style, c.window.x, c.window.y);
            EXPECT_EQ(frame, c.window);
            EXPECT_EQ(theme.clientRect(frame, *c.style), c.client);
        }
    }
}

TEST_F(KorvelThemeTest, HitTesting)
{
    WindowStyle all3 = plainStyle(); // close, minimize, maximize; title of 5 bytes
    WindowStyle closeOnly = plainStyle();
    closeOnly.minimizeButton = false;
    closeOnly.resizable = false;
    WindowStyle maximized = all3;
    maximized.maximized = true;
    WindowStyle disabledMax = all3;
    disabledMax.maximizeDisabled = true;
    WindowStyle fixed = all3;
    fixed.resizable = false;
    WindowStyle withBars = all3;
    withBars.menus = {MenuDef{"&File", {}}};
    withBars.statusText = "Ready";
    WindowStyle frameless = plainStyle();
    frameless.frameless = true;

    const Rect big{0, 0, 300, 300};   // tab of min(300, 60 + 58 + 98) = 216 rows
    const Rect w300{0, 0, 300, 200};  // tab of 200 rows
    const Rect short100{0, 0, 300, 100};
    struct Case {
        const WindowStyle* style;
        Rect window;
        int x, y, hit;
    };
    const Case cases[] = {
        // Caption column and its tab.
        {&all3, big, 21, 0, FrameHit::Caption},
        {&all3, big, 0, 20, FrameHit::None},        // cut corner
        {&all3, big, 0, 21, FrameHit::Caption},
        {&all3, big, 10, 215, FrameHit::None},      // lower cut corner: 215 > 216 - 22 + 10
        {&all3, big, 21, 215, FrameHit::Caption},
        {&all3, big, 21, 216, FrameHit::None},      // below the tab
        {&all3, big, 4, 26, FrameHit::CloseButton},
        {&all3, big, 17, 39, FrameHit::CloseButton},
        {&all3, big, 18, 39, FrameHit::Caption},
        {&all3, big, 10, 42, FrameHit::MinimizeButton},
        {&all3, big, 10, 58, FrameHit::MaximizeButton},
        {&all3, big, 10, 71, FrameHit::MaximizeButton},
        {&all3, big, 10, 72, FrameHit::Caption},
        {&closeOnly, big, 10, 30, FrameHit::CloseButton},
        {&closeOnly, big, 10, 45, FrameHit::Caption},
        {&closeOnly, big, 10, 60, FrameHit::Caption},
        {&disabledMax, big, 10, 60, FrameHit::MaximizeButton},
        {&fixed, big, 10, 60, FrameHit::Caption},
        {&all3, short100, 0, 10, FrameHit::None},
        {&all3, short100, 21, 0, FrameHit::Caption},
        {&all3, short100, 21, 99, FrameHit::Caption},
        {&all3, short100, 20, 99, FrameHit::None},
        // Edges and corners of a resizable, not maximized window.
        {&all3, w300, 299, 1, FrameHit::ResizeTopRight},
        {&all3, w300, 299, 199, FrameHit::ResizeBottomRight},
        {&all3, w300, 25, 199, FrameHit::ResizeBottomLeft},
        {&all3, w300, 25, 0, FrameHit::ResizeTopLeft},
        {&all3, w300, 26, 199, FrameHit::ResizeBottom},
        {&all3, w300, 150, 3, FrameHit::ResizeTop},
        {&all3, w300, 296, 100, FrameHit::ResizeRight},
        {&all3, w300, 22, 100, FrameHit::ResizeLeft},
        {&all3, w300, 23, 100, FrameHit::ResizeLeft},
        {&all3, w300, 24, 100, FrameHit::Client},
        {&all3, w300, 150, 100, FrameHit::Client},
        // No resizing when maximized or when maximize is disabled.
        {&maximized, w300, 299, 100, FrameHit::None},
        {&maximized, w300, 298, 100, FrameHit::Client},
        {&maximized, w300, 22, 100, FrameHit::None},
        {&disabledMax, w300, 150, 0, FrameHit::None},
        {&fixed, w300, 150, 199, FrameHit::None},
        // Menu bar, status bar and separators.
        {&withBars, w300, 150, 1, FrameHit::MenuBar},
        {&withBars, w300, 150, 16, FrameHit::MenuBar},
        {&withBars, w300, 298, 5, FrameHit::MenuBar},
        {&withBars, w300, 150, 0, FrameHit::ResizeTop},
        {&withBars, w300, 150, 17, FrameHit::None},    // the menu separator
        {&withBars, w300, 150, 185, FrameHit::StatusBar},
        {&withBars, w300, 150, 195, FrameHit::StatusBar},
        {&withBars, w300, 150, 196, FrameHit::ResizeBottom},
        {&withBars, w300, 150, 183, FrameHit::Client},
        {&withBars, w300, 150, 184, FrameHit::None},
        {&withBars, w300, 299, 100, FrameHit::ResizeRight},
        {&frameless, w300, 0, 0, FrameHit::Client},
        {&frameless, w300, 300, 10, FrameHit::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theme.hitTest(c.window, *c.style, c.x, c.y), c.hit)
            << "(" << c.x << ", " << c.y << ") in " << c.window.w << "x" << c.window.h;

    // A window away from the origin tests relative to its corner.
    EXPECT_EQ(theme.hitTest({100, 50, 300, 200}, all3, 104, 76), FrameHit::CloseButton);
    // Menu separator row with withBars gives nothing.
    WindowStyle fixedBars = withBars;
    fixedBars.resizable = false;
    EXPECT_EQ(theme.hitTest(w300, fixedBars, 150, 17), FrameHit::None);
    EXPECT_EQ(theme.hitTest(w300, fixedBars, 150, 184), FrameHit::None);
}

TEST_F(KorvelThemeTest, MenuBarTitlesAndDropDowns)
{
    WindowStyle s = plainStyle();
    s.menus = {MenuDef{"&File", {item("&New"), separator(), item("E&xit")}},
               MenuDef{"&&Edit", {}}};
    const Rect w{10, 20, 300, 200};
    std::vector<Rect> titles = theme.menuBarItemRects(w, s, font);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], (Rect{36, 21, 32, 16}));  // "File": T = 20
    EXPECT_EQ(titles[1], (Rect{70, 21, 37, 16}));  // "&Edit": T = 25
    EXPECT_EQ(theme.menuBarItemAt(w, s, font, 36, 21), 0);
    EXPECT_EQ(theme.menuBarItemAt(w, s, font, 67, 36), 0);
    EXPECT_EQ(theme.menuBarItemAt(w, s, font, 68, 30), -1);
    EXPECT_EQ(theme.menuBarItemAt(w, s, font, 70, 30), 1);
    EXPECT_EQ(theme.menuBarItemAt(w, s, font, 70, 37), -1);

    EXPECT_EQ(theme.menuDropdownRect(w, s, font, 0), (Rect{36, 37, 100, 41}));
    EXPECT_EQ(theme.menuDropdownRect(w, s, font, 1), (Rect{70, 37, 100, 2}));
    EXPECT_EQ(theme.menuDropdownRect(w, s, font, 2), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(theme.menuDropdownRect(w, s, font, -1), (Rect{0, 0, 0, 0}));

    struct Case {
        int x, y, index;
    };
    const Case cases[] = {
        {40, 37, -1}, // the top inset
        {40, 38, 0},  {40, 53, 0}, {40, 54, 1}, // first row of the separator
        {40, 60, 1},  {40, 61, 2}, {135, 76, 2}, {40, 77, -1}, {136, 40, -1}, {35, 40, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theme.menuDropdownItemAt(w, s, font, 0, c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(theme.menuDropdownItemAt(w, s, font, 5, 40, 40), -1);

    WindowStyle frameless = s;
    frameless.frameless = true;
    EXPECT_TRUE(theme.menuBarItemRects(w, frameless, font).empty());
    EXPECT_TRUE(theme.menuBarItemRects(w, plainStyle(), font).empty());
}

TEST_F(KorvelThemeTest, ActiveFrameTabStripesTitleAndButtons)
{
    WindowStyle s = plainStyle(); // title "Hello": bold width 25
    const Rect w{100, 20, 300, 300}; // tab of 216 rows
    theme.drawWindowFrame(fb, w, s, boldFont, font, resources);

    // Background right of the caption column, frame lines in Accent.
    EXPECT_EQ(px(200, 100), P::Surface);
    EXPECT_EQ(px(122, 20), P::Accent);
    EXPECT_EQ(px(399, 20), P::Accent);
    EXPECT_EQ(px(399, 319), P::Accent);
    EXPECT_EQ(px(250, 319), P::Accent);
    EXPECT_EQ(px(122, 236), P::Accent);  // left line starts at y + L
    EXPECT_EQ(px(122, 235), P::Surface);
    // The caption column below the tab and the cut corners stay unpainted.
    EXPECT_EQ(px(110, 250), kBack);
    EXPECT_EQ(px(100, 20), kBack);
    EXPECT_EQ(px(121, 20), P::Accent);   // the tab's first row is one pixel
    EXPECT_EQ(px(120, 20), kBack);
    EXPECT_EQ(px(100, 41), P::Accent);   // full width from row 21
    EXPECT_EQ(px(121, 235), P::Accent);  // the last row
    EXPECT_EQ(px(120, 235), kBack);
    // Stripes: on the row 10 above the last (i = 10), the first gap covers
    // columns x + 14 .. x + 17 in Background.
    const int row10 = 20 + 216 - 1 - 10;
    EXPECT_EQ(px(113, row10), P::Accent);
    EXPECT_TRUE(all({114, row10, 4, 1}, P::Background));
    EXPECT_EQ(px(118, row10), P::Accent);
    // i = 30: gaps at x + max(24 - 30, 1) .. x + min(27 - 30, 20) (none),
    // x + 1 .. x + 3 and x + 9 .. x + 10 and x + 20.
    const int row30 = 20 + 216 - 1 - 30;
    EXPECT_EQ(px(100, row30), P::Accent);
    EXPECT_TRUE(all({101, row30, 3, 1}, P::Background));
    EXPECT_EQ(px(104, row30), P::Accent);
    EXPECT_TRUE(all({109, row30, 2, 1}, P::Background));
    EXPECT_EQ(px(120, row30), P::Background);
    EXPECT_EQ(px(121, row30), P::Accent);
    // Title: vertical, bold, black, from row y + 80 upward over 25 rows, on
    // columns x + 7 .. x + 12.
    Rect title = inkBox(P::Accent, {101, 100, 20, 80});
    EXPECT_EQ(title, (Rect{107, 101, 6, 24}));
    EXPECT_EQ(px(107, 124), P::SelectedText);
    // Buttons: Accent face, black outline.
    EXPECT_EQ(px(104, 46), P::SelectedText);
    EXPECT_EQ(px(105, 47), P::Accent);
    EXPECT_EQ(px(104, 62), P::SelectedText);
    EXPECT_EQ(px(104, 78), P::SelectedText);
    EXPECT_TRUE(all({107, 81, 7, 2}, P::SelectedText)); // maximize box top

    // Pressed close button, maximized restore glyph.
    fb.clear(kBack);
    s.pressedButton = FrameHit::CloseButton;
    s.buttonPressed = true;
    theme.drawWindowFrame(fb, w, s, boldFont, font, resources);
    EXPECT_EQ(px(105, 47), P::SelectedText);
    EXPECT_EQ(px(107, 49), P::Accent);
    s.buttonPressed = false;
    fb.clear(kBack);
    theme.drawWindowFrame(fb, w, s, boldFont, font, resources);
    EXPECT_EQ(px(105, 47), P::Accent);
}

TEST_F(KorvelThemeTest, InactiveFrameAndButtons)
{
    // A wider regular font shows which face the title uses.
    Font wide;
    std::string text = drawtest::probeFontBdf();
    for (std::size_t at; (at = text.find("DWIDTH 5 0")) != std::string::npos;)
        text.replace(at, 10, "DWIDTH 7 0");
    std::string path = drawtest::scratchFile("vh_wide.bdf");
    drawtest::writeFile(path, text);
    ASSERT_TRUE(wide.loadBDF(path.c_str()));

    WindowStyle s = plainStyle();
    s.active = false;
    s.maximizeDisabled = true;
    const Rect w{100, 20, 300, 300};
    theme.drawWindowFrame(fb, w, s, boldFont, wide, resources);
    EXPECT_EQ(px(122, 20), KorvelTheme::InactiveFrame);
    EXPECT_EQ(px(100, 41), KorvelTheme::InactiveFrame);
    EXPECT_EQ(px(399, 100), KorvelTheme::InactiveFrame);
    // Title in the regular (wide) font: 35 rows from y + 80.
    Rect title = inkBox(KorvelTheme::InactiveFrame, {101, 100, 20, 80});
    EXPECT_EQ(title, (Rect{107, 103, 6, 32}));
    // Buttons in state 3 with their glyphs again in AccentDark.
    EXPECT_EQ(px(104, 46), P::Border);
    EXPECT_EQ(px(107, 49), P::AccentDark);   // close X
    EXPECT_TRUE(all({107, 72, 7, 2}, P::AccentDark)); // minimize bar
    EXPECT_TRUE(all({107, 81, 7, 2}, P::AccentDark)); // maximize box, two-pixel top
    EXPECT_EQ(px(107, 84), P::AccentDark);
}

TEST_F(KorvelThemeTest, MenuBarStatusBarAndFramelessFill)
{
    WindowStyle s = plainStyle();
    s.menus = {MenuDef{"&File", {}}, MenuDef{"&View", {}}};
    s.highlightedMenu = 1;
    s.menuBarText = "Hi";
    s.statusText = "Ok";
    s.background = 0xff010203;
    const Rect w{0, 0, 300, 200};
    theme.drawWindowFrame(fb, w, s, boldFont, font, resources);
    EXPECT_EQ(px(100, 100), 0xff010203u);
    EXPECT_EQ(px(23, 1), P::Surface);
    EXPECT_TRUE(all({23, 17, 276, 1}, P::AccentDark));
    // "File" in Border at (26 + 6, 1 + (16 - 2 - 6) / 2); "View" highlighted.
    EXPECT_TRUE(all({32, 5, 4, 6}, P::Border));
    EXPECT_TRUE(all({32, 12, 5, 1}, P::Border)); // mnemonic underline
    EXPECT_EQ(px(60, 1), P::Accent);              // second title rect (60, 1, 32, 16)
    EXPECT_TRUE(all({66, 5, 4, 6}, P::SelectedText));
    // Menu-bar text right-aligned: x = 299 - 1 - 10 - 6 = 282, row 0 + 4 + 1.
    EXPECT_TRUE(all({282, 5, 4, 6}, P::AccentMuted));
    EXPECT_TRUE(all({287, 5, 4, 6}, P::AccentMuted));
    EXPECT_EQ(px(292, 5), P::Surface);
    // Status bar: separator on bottom - 14, text at (28, 185 + 4).
    EXPECT_TRUE(all({23, 185, 276, 1}, P::AccentDark));
    EXPECT_EQ(px(23, 186), P::Surface);
    EXPECT_EQ(px(298, 198), P::Surface);
    EXPECT_TRUE(all({28, 188, 4, 6}, P::AccentMuted));

    fb.clear(kBack);
    WindowStyle f;
    f.frameless = true;
    theme.drawWindowFrame(fb, {10, 10, 50, 40}, f, boldFont, font, resources);
    EXPECT_TRUE(all({10, 10, 50, 40}, P::Surface));
    EXPECT_EQ(countNot({0, 0, 100, 100}, kBack), 50 * 40);
    theme.drawFrameOverlay(fb, {0, 0, 800, 600}, s);
    EXPECT_EQ(countNot({0, 0, 100, 100}, kBack), 50 * 40);
}

// A document name too long for the menu bar loses its start: the titles
// stay as they are drawn without it, and its end still shows.
TEST_F(KorvelThemeTest, ALongMenuBarTextKeepsClearOfTheTitles)
{
    WindowStyle s = plainStyle();
    s.menus = {MenuDef{"&File", {}}, MenuDef{"&Edit", {}}};
    const Rect w{0, 0, 300, 200};
    const Rect titlesAndGap{23, 1, 92 + 6 - 23, 16}; // the Edit title ends at 60 + 32
    const auto drawnTitles = [&](const std::string& text) {
        fb.clear(kBack);
        s.menuBarText = text;
        theme.drawWindowFrame(fb, w, s, boldFont, font, resources);
        std::vector<Pixel> seen;
        for (int y = titlesAndGap.y; y <= titlesAndGap.bottom(); ++y)
            for (int x = titlesAndGap.x; x <= titlesAndGap.right(); ++x) seen.push_back(px(x, y));
        return seen;
    };
    const std::vector<Pixel> bare = drawnTitles("");
    EXPECT_EQ(drawnTitles(std::string(160, 'n') + " *"), bare);
    EXPECT_TRUE(all({287, 5, 4, 6}, P::AccentMuted)); // the " *" still ends the bar
}
