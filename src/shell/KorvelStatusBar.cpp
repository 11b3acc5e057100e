#include "shell/KorvelStatusBar.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/DecimalText.h"
#include "shell/Shell.h"
#include "state/GameClock.h"

namespace {
constexpr Pixel BarFill = 0xff1e0e13;

const char* monthName(int month)
{
    static const char* const names[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (month < 1 || month > 12) return "???";
    return names[month - 1];
}
}  // namespace

KorvelStatusBar::KorvelStatusBar(WindowManager& windowManager, ResourceManager& resources)
    : font(resources.regularFont), theme(windowManager.theme)
{
    window = windowManager.createPanelWindow(0, 0, 800, height());
    window->z = -2000;
    // The window belongs to the window manager and the bar to the shell,
    // which outlives every repaint.
    window->onDraw = [this](Framebuffer& fb, Rect client) { draw(fb, client); };
}

KorvelStatusBar::~KorvelStatusBar() = default;

std::int32_t KorvelStatusBar::height() const
{
    return theme ? theme->reservedTop() : 14;
}

void KorvelStatusBar::update(float)
{
    if (!window || !shell) return;
    const GameClock& clock = *shell->clock;
    const std::int32_t minuteOfDay = clock.hour * 60 + clock.minute;
    if (minuteOfDay == lastMinuteOfDay && clock.date == lastDate) return;
    lastMinuteOfDay = minuteOfDay;
    lastDate = clock.date;
    window->invalidate();
}

void KorvelStatusBar::formatDateTime(char* buffer, std::size_t size) const
{
    if (!buffer || size == 0) return;
    // Before the shell is wired the bar shows a fixed afternoon of the first
    // day; a clock without a readable date shows that day too.
    int hour = 14, minute = 30;
    int year = 1999, month = 11, day = 8;
    const char* monthText = "NOV";
    if (shell) {
        const GameClock& clock = *shell->clock;
        hour = clock.hour;
        minute = clock.minute;
        if (clock.date.size() > 9) {
            // Like "%d-%d-%d": the fields read before the first mismatch count.
            std::size_t pos = 0;
            const std::string& date = clock.date;
            if (scanDecimal(date, pos, year) && pos < date.size() && date[pos++] == '-' &&
                scanDecimal(date, pos, month) && pos < date.size() && date[pos++] == '-')
                scanDecimal(date, pos, day);
            monthText = monthName(month);
        }
    }
    // The weekday is the one of the date shown; a month that does not exist
    // has none.
    std::string weekday = GameClock::weekdayOf(year, month, day).substr(0, 3);
    for (char& c : weekday) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (weekday.empty()) weekday = "???";
    std::snprintf(buffer, size, "%02d:%02d     %s %02d %s %04d", hour, minute, weekday.c_str(), day,
                  monthText, year);
}

void KorvelStatusBar::draw(Framebuffer& fb, Rect)
{
    fb.fillRect(0, 0, 799, 13, BarFill);
    fb.drawHLine(0, 799, 13, KorvelPalette::Accent);
    if (!font) return;
    const int ty = (13 - (font->ascent - font->descent)) / 2;
    font->drawText(fb, 6, ty, "KORVEL/OS v2.3.1", KorvelPalette::Accent);

    char text[32];
    formatDateTime(text, sizeof text);
    char timePart[16];
    std::snprintf(timePart, sizeof timePart, "%.8s", text);
    const char* rest = text;
    for (int i = 0; i < 8 && *rest; ++i) ++rest;
    while (*rest == ' ') ++rest;
    char datePart[24];
    std::snprintf(datePart, sizeof datePart, "%.23s", rest);

    const int dw = font->measureText(datePart);
    const int tw = font->measureText(timePart);
    font->drawText(fb, 794 - dw, ty, datePart, KorvelPalette::Border);
    const int tx = 786 - dw - tw;
    font->drawText(fb, tx, ty, timePart, KorvelPalette::Accent);

    const int ox = tx - font->measureText("ONLINE") - 16;
    font->drawText(fb, ox - 12 - font->measureText("NET"), ty, "NET", KorvelPalette::Accent);
    for (int x = ox - 8; x <= ox - 6; ++x) {
        fb.setPixel(x, 5, KorvelPalette::Accent);
        fb.setPixel(x, 9, KorvelPalette::Accent);
    }
    for (int y = 6; y <= 8; ++y)
        for (int x = ox - 9; x <= ox - 5; ++x) fb.setPixel(x, y, KorvelPalette::Accent);
    font->drawText(fb, ox, ty, "ONLINE", KorvelPalette::Accent);
}
