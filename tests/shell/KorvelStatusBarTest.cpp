// The status bar: its clock and date text, when it asks for a repaint, and
// where it paints what.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ShellFixture.h"
#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "gui/Window.h"
#include "shell/KorvelStatusBar.h"

using shelltest::ShellTest;

namespace {

class StatusBarTest : public ShellTest {
protected:
    KorvelStatusBar& bar() {
        if (!bar_) bar_ = std::make_unique<KorvelStatusBar>(*wm, resources);
        return *bar_;
    }
    std::string text() {
        char buffer[32];
        bar().formatDateTime(buffer, sizeof buffer);
        return buffer;
    }
    std::unique_ptr<KorvelStatusBar> bar_;
};

}  // namespace

TEST_F(StatusBarTest, ClockAndDateText)
{
    // The weekday is always the one of the date shown, also where the date
    // shown is the first day because the clock has none.
    EXPECT_EQ(text(), "14:30     MON 08 NOV 1999");
    bar().shell = shell.get();
    const struct {
        int hour, minute;
        const char* date;
        const char* want;
    } cases[] = {
        {7, 5, "2001-03-04", "07:05     SUN 04 MAR 2001"},
        {9, 0, "1999-11-08", "09:00     MON 08 NOV 1999"},
        {23, 59, "1999-13-01", "23:59     ??? 01 ??? 1999"},  // no month, no weekday
        {0, 0, "", "00:00     MON 08 NOV 1999"},
        {0, 0, "1999-11", "00:00     MON 08 NOV 1999"},
        {12, 0, "2000-x-05 ..", "12:00     WED 08 NOV 2000"},  // fields from a mismatch on keep theirs
        {12, 0, "2000-00-05", "12:00     ??? 05 ??? 2000"},
    };
    for (const auto& c : cases) {
        clock.hour = c.hour;
        clock.minute = c.minute;
        clock.date = c.date;
        EXPECT_EQ(text(), c.want) << c.date;
    }
    // Cut to the buffer, never past it.
    char small[9];
    std::memset(small, 'x', sizeof small);
    bar().formatDateTime(small, sizeof small);
    EXPECT_STREQ(small, "12:00   ");
}

TEST_F(StatusBarTest, RepaintsOnlyWhenTheMinuteOrTheDateChanges)
{
    bar().shell = shell.get();
    Window* window = bar().window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->layer, WindowLayer::Panel);
    EXPECT_EQ(window->z, -2000);
    EXPECT_EQ(window->rect.w, 800);
    EXPECT_EQ(window->rect.h, 14);

    // Midnight: the minute turns, then the story turns the date within it.
    const struct {
        int hour, minute;
        const char* date;
        bool repaints;
    } steps[] = {
        {23, 59, "1999-11-08", true},
        {23, 59, "1999-11-08", false},
        {0, 0, "1999-11-08", true},
        {0, 0, "1999-11-08", false},
        {0, 0, "1999-11-09", true}, // the date turned: not left until 00:01
        {0, 0, "1999-11-09", false},
        {0, 1, "1999-11-09", true},
    };
    for (const auto& s : steps) {
        clock.hour = s.hour;
        clock.minute = s.minute;
        clock.date = s.date;
        window->dirtyRects.clear();
        for (int i = 0; i < 3; ++i) bar().update(0.016f);
        EXPECT_EQ(!window->dirtyRects.empty(), s.repaints) << s.hour << ":" << s.minute << " " << s.date;
    }

    // The panel operations the bar does not use do nothing.
    Panel& p = bar();
    p.flashStart();
    p.stopFlashStart();
    p.markStartOpened();
    p.showBalloon("t", "m", 0);
    p.hideBalloon();
    EXPECT_EQ(p.height(), 14);
}

TEST_F(StatusBarTest, PaintsNameIndicatorTimeAndDate)
{
    bar().shell = shell.get();
    clock.hour = 7;
    clock.minute = 5;
    clock.date = "2001-03-04";
    Framebuffer fb;
    fb.resetRegion();
    bar().draw(fb, Rect{0, 0, 800, 14});
    auto at = [&](int x, int y) { return fb.pixels()[y * 800 + x]; };
    auto count = [&](int x0, int x1, Pixel colour) {
        int n = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = x0; x <= x1; ++x) n += at(x, y) == colour;
        return n;
    };

    Font& font = *resources.regularFont;
    const int dw = font.measureText("SUN 04 MAR 2001");
    const int tw = font.measureText("07:05   ");
    const int tx = 786 - dw - tw;
    const int ox = tx - font.measureText("ONLINE") - 16;

    EXPECT_EQ(at(799, 0), 0xff1e0e13u);
    EXPECT_EQ(at(400, 13), KorvelPalette::Accent);
    // The five-by-five dot without its corners.
    EXPECT_EQ(at(ox - 7, 5), KorvelPalette::Accent);
    EXPECT_EQ(at(ox - 9, 7), KorvelPalette::Accent);
    EXPECT_EQ(at(ox - 9, 5), 0xff1e0e13u);
    EXPECT_EQ(at(ox - 5, 9), 0xff1e0e13u);
    // Title at the left, the date in its own colour ending at 794, the
    // time in the accent colour before it.
    EXPECT_GT(count(6, 6 + font.measureText("KORVEL/OS v2.3.1"), KorvelPalette::Accent), 20);
    EXPECT_GT(count(794 - dw, 793, KorvelPalette::Border), 20);
    EXPECT_EQ(count(795, 799, KorvelPalette::Border), 0);
    EXPECT_GT(count(tx, tx + font.measureText("07:05"), KorvelPalette::Accent), 10);
    EXPECT_EQ(count(tx, 793, KorvelPalette::Border), count(794 - dw, 793, KorvelPalette::Border));
}
