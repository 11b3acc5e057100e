#include "shell/ScriptErrorScreen.h"

#include <SDL.h>

#include <cstdio>

#include "core/CheckedWrite.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/UserPaths.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

constexpr Pixel kTitleColour = 0xff5050e0;
constexpr Rect kScrollBar{744, 70, 16, 434};
constexpr Rect kTextClip{41, 71, 702, 432};
constexpr std::int32_t kVisible = 418;
constexpr std::int32_t kCopy = 0;
constexpr std::int32_t kOk = 1;

void drawCentredText(Font& font, Framebuffer& fb, int y, const char* text, Pixel colour)
{
    if (font.loaded) font.drawText(fb, (800 - font.measureText(text)) / 2, y, text, colour);
}

} // namespace

void ScriptErrorScreen::launch(AppManager& apps, const std::string& text, std::function<void()> done)
{
    auto screen = std::make_shared<ScriptErrorScreen>(apps, text, std::move(done));
    apps.start(screen);
    screen->init();
}

ScriptErrorScreen::ScriptErrorScreen(AppManager& apps, std::string text, std::function<void()> done)
    : apps(&apps), text(std::move(text)), done(std::move(done))
{
}

std::vector<std::string> ScriptErrorScreen::splitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

void ScriptErrorScreen::init()
{
    window = createFullscreenWindow();
    if (window) window->showCursor = true;
    titleFont.loadTTF("assets/fonts/OpenSans-Bold.ttf", 16.0f);
    textFont.loadBDF("assets/fonts/Tamzen7x14r.bdf");
    // Without the text font its metrics are zero; keep the starting height
    // so the scrolling arithmetic stays usable.
    if (textFont.ascent - textFont.descent > 0) lineHeight = textFont.ascent - textFont.descent;
    logPath = getUserDataDir() + "/script_error.log";
    logWritten = writeLog();
    lines = splitLines(text);
    scroll.total = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(lines.size()) * lineHeight, INT32_MAX));
    scroll.visible = kVisible;
    scroll.position = 0;
    buttons[0] = Button{286, 544, 140, 26, "Copy to Clipboard", true, false, false, kCopy};
    buttons[1] = Button{438, 544, 75, 26, "OK", true, false, false, kOk};
    if (!window) return;
    auto self = weak_from_this();
    window->onDraw = weakCallback(self, [](ScriptErrorScreen& s, Framebuffer& fb, Rect) { s.draw(fb); });
    window->onMouseMove = weakCallback(self, [](ScriptErrorScreen& s, int x, int y) { s.mouseMove(x, y); });
    window->onMouseDown = weakCallback(self, [](ScriptErrorScreen& s, int x, int y, int b) { s.mouseDown(x, y, b); });
    window->onMouseUp = weakCallback(self, [](ScriptErrorScreen& s, int x, int y, int b) { s.mouseUp(x, y, b); });
    window->onMouseWheel = weakCallback(self, [](ScriptErrorScreen& s, int dx, int dy) { s.mouseWheel(dx, dy); });
    window->invalidate();
}

bool ScriptErrorScreen::writeLog() const
{
    std::string reason;
    const bool ok = writeFileChecked(logPath, {text}, 0644, false, reason);
    if (!ok) std::fprintf(stderr, "[script] Could not write the error log: %s\n", logPath.c_str());
    return ok;
}

std::string ScriptErrorScreen::logLine() const
{
    return (logWritten ? "Error log saved to: " : "Error log could not be written to: ") + logPath;
}

void ScriptErrorScreen::update() {}

void ScriptErrorScreen::setPosition(std::int64_t position)
{
    scroll.position = clampScrollPosition(position, scroll);
    if (window) window->invalidate();
}

void ScriptErrorScreen::draw(Framebuffer& fb)
{
    fb.fillRect(0, 0, 800, 600, KorvelPalette::Background);
    if (titleFont.loaded)
        titleFont.drawTextSmooth(fb, (800 - titleFont.measureText("Script Error")) / 2, 30, "Script Error", kTitleColour);
    drawCentredText(textFont, fb, 54, "A Wren script failed to compile or run:", KorvelPalette::Border);

    fb.fillRect(40, 70, 744, 504, KorvelPalette::Surface);
    fb.drawHLine(40, 743, 70, KorvelPalette::AccentDark);
    fb.drawHLine(40, 743, 503, KorvelPalette::AccentDark);
    fb.drawVLine(40, 70, 503, KorvelPalette::AccentDark);

    fb.pushClip(kTextClip);
    const std::int32_t first = scroll.position / lineHeight;
    const std::int32_t offset = scroll.position % lineHeight;
    const std::int64_t count = static_cast<std::int64_t>(lines.size());
    for (std::int32_t i = 0; i < kVisible / lineHeight + 2 && first + i < count; ++i) {
        if (textFont.loaded)
            textFont.drawText(fb, 48, 78 + i * lineHeight - offset, lines[static_cast<std::size_t>(first + i)].c_str(),
                              KorvelPalette::Text);
    }
    fb.popRegion();

    if (!windowManager) return;
    drawVerticalScrollBar(fb, *windowManager->theme, kScrollBar, scroll);
    drawCentredText(textFont, fb, 510, logLine().c_str(), KorvelPalette::Border);
    for (const Button& b : buttons) b.draw(fb, *windowManager->theme, *windowManager->font);
}

void ScriptErrorScreen::mouseMove(int x, int y)
{
    if (dragging) {
        setPosition(dragVerticalScrollThumb(kScrollBar, scroll, y, grabOffset));
        return;
    }
    ScreenButtons::move(buttons, x, y, hoveredButton, window);
}

void ScriptErrorScreen::mouseDown(int x, int y, int button)
{
    if (button != 1) return;
    const ScrollBarPart part = hitVerticalScrollBar(kScrollBar, scroll, x, y);
    const std::int64_t pos = scroll.position;
    switch (part) {
    case ScrollBarPart::ArrowBack: setPosition(pos - lineHeight); return;
    case ScrollBarPart::ArrowForward: setPosition(pos + lineHeight); return;
    case ScrollBarPart::TrackBack: setPosition(pos - scroll.visible); return;
    case ScrollBarPart::TrackForward: setPosition(pos + scroll.visible); return;
    case ScrollBarPart::Thumb:
        dragging = true;
        grabOffset = y - verticalScrollThumb(kScrollBar, scroll).y;
        setPosition(pos);
        return;
    case ScrollBarPart::None: break;
    }
    ScreenButtons::press(buttons, button, pressedButton, window);
}

void ScriptErrorScreen::mouseUp(int, int, int button)
{
    if (button != 1) return;
    if (dragging) {
        dragging = false;
        if (window) window->invalidate();
        return;
    }
    const std::int32_t chosen = ScreenButtons::release(buttons, button, pressedButton, window);
    if (chosen == kCopy) {
        SDL_SetClipboardText(text.c_str());
    } else if (chosen == kOk) {
        if (done) done();
        close();
    }
}

void ScriptErrorScreen::mouseWheel(int, int dy)
{
    setPosition(static_cast<std::int64_t>(scroll.position) - static_cast<std::int64_t>(dy) * lineHeight * 3);
}
