/*
 * Plays the end-of-day screen as a timed sequence: update adds up the seconds from the tick
 * source, and draw picks its picture from that total. Until 2.5 s the boot picture and message
 * show, and a copy of that picture is kept. From 2.5 to 2.8 s the copy collapses toward row 300,
 * until 2.95 s a line shrinks, and until 3.75 s a dot fades. The screen then stays black until
 * 5.25 s, when the choice phase adds two buttons and mouse handlers. init needs the object already
 * held by a shared_ptr, which launch arranges.
 */
#include "shell/ShutdownScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/AudioMixer.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/SteamHooks.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;
constexpr Pixel kBlack = 0xff000000;
constexpr const char* kNotSaved = "The day could not be saved.";

// Packs an opaque pixel with red in the low byte and blue in bits 16 to 23; the brightening in
// drawCollapse unpacks in the same order.
Pixel rgb(int r, int g, int b)
{
    return 0xff000000u | static_cast<Pixel>(b) << 16 | static_cast<Pixel>(g) << 8 | static_cast<Pixel>(r);
}

// Centres horizontally on the 800-wide screen, so a 200-pixel-wide text starts at x 300. Nothing
// is drawn when the font failed to load.
void drawCentred(Font& font, Framebuffer& fb, int y, const char* text, Pixel colour)
{
    if (font.loaded) font.drawTextSmooth(fb, (kW - font.measureText(text)) / 2, y, text, colour);
}

} // namespace

void ShutdownScreen::launch(AppManager& apps, bool windingDown, bool dayNotSaved,
                            std::function<void(Choice)> onChoice)
{
    steamSetPresence("status", "It is now safe to turn off your computer.");
    steamSetTimelineMode(2);
    // The screen is made as a shared_ptr and started before init, because init binds its draw
    // callback through weak_from_this(), which is empty for an object no shared_ptr owns.
    auto screen = std::make_shared<ShutdownScreen>(apps, windingDown, dayNotSaved, std::move(onChoice));
    apps.start(screen);
    screen->init();
}

ShutdownScreen::ShutdownScreen(AppManager& apps, bool windingDown, bool dayNotSaved,
                               std::function<void(Choice)> onChoice)
    : apps(&apps), windingDown(windingDown), dayNotSaved(dayNotSaved), onChoice(std::move(onChoice))
{
}

void ShutdownScreen::init()
{
    window = createFullscreenWindow();
    bootPicture.load("assets/splash/boot.png");
    largeFont.loadTTF("assets/fonts/OpenSans-Bold.ttf", 18.0f);
    smallFont.loadTTF("assets/fonts/OpenSans-Bold.ttf", 13.0f);
    // Sized to one full 800 by 600 picture, so takeSnapshot and drawCollapse can index any row of
    // it.
    snapshot.assign(static_cast<std::size_t>(kW) * kH, kBlack);
    row_.assign(kW, kBlack);
    // Timing starts here, so the first update measures from init rather than from zero.
    lastTick = TickSource::now();
    if (window) {
        window->onDraw = weakCallback(weak_from_this(), [](ShutdownScreen& s, Framebuffer& fb, Rect) { s.draw(fb); });
        window->invalidate();
    }
    AudioMixer::instance().playSfx(makeShutdownChime());
}

void ShutdownScreen::update()
{
    // Once the buttons are up, time stops counting and no frame is forced from here.
    if (choicePhase) return;
    const std::uint32_t now = TickSource::now();
    // The unsigned subtraction gives the right gap in milliseconds even when the tick count wraps
    // around.
    elapsed += static_cast<float>(static_cast<std::uint32_t>(now - lastTick)) / 1000.0f;
    lastTick = now;
    // Until 5.25 s every update asks for a redraw so the animation advances; after that the dark
    // pause ends and the buttons appear.
    if (elapsed >= 5.25f)
        enterChoicePhase();
    else if (window)
        window->invalidate();
}

void ShutdownScreen::enterChoicePhase()
{
    choicePhase = true;
    // Both buttons start at x 330 and are 140 wide, so they are centred on x 400. They are set
    // even without a window, but only a window gets the cursor and the mouse handlers.
    buttons[0] = ScreenButton{330, 320, 140, 26, "Power On", true, false, false, PowerOn};
    buttons[1] = ScreenButton{330, 354, 140, 26, "Exit to Title", true, false, false, ExitToTitle};
    if (!window) return;
    window->showCursor = true;
    auto self = weak_from_this();
    window->onMouseMove = weakCallback(self, [](ShutdownScreen& s, int x, int y) { s.mouseMove(x, y); });
    window->onMouseDown = weakCallback(self, [](ShutdownScreen& s, int x, int y, int b) { s.mouseDown(x, y, b); });
    window->onMouseUp = weakCallback(self, [](ShutdownScreen& s, int x, int y, int b) { s.mouseUp(x, y, b); });
    window->invalidate();
}

void ShutdownScreen::draw(Framebuffer& fb)
{
    if (choicePhase) {
        drawChoicePhase(fb);
        return;
    }
    const float t = elapsed;
    if (t < 2.5f) {
        drawMessagePhase(fb);
        // The copy is taken on a frame in the last tenth of a second of the message, so it holds
        // what was on screen just before the collapse.
        if (t >= 2.4f && !snapshotTaken) takeSnapshot(fb);
        return;
    }
    // If no frame fell between 2.4 and 2.5 s, the message is painted here only to be copied, and
    // the black fill below then covers it.
    if (!snapshotTaken) {
        drawMessagePhase(fb);
        takeSnapshot(fb);
    }
    fb.fillRect(0, 0, kW, kH, kBlack);
    // After 3.75 s nothing follows the black fill, which gives the dark pause before the choice
    // phase.
    if (t < 2.8f)
        drawCollapse(fb, t);
    else if (t < 2.95f)
        drawLine(fb, t);
    else if (t < 3.75f)
        drawDot(fb, t);
}

void ShutdownScreen::drawMessagePhase(Framebuffer& fb)
{
    fb.fillRect(0, 0, kW, kH, kBlack);
    bootPicture.blitTo(fb, (kW - bootPicture.width) / 2, (kH - bootPicture.height) / 2 - 20);
    drawCentred(smallFont, fb, 380, "It is now safe to turn off your computer.", KorvelPalette::Text);
    if (dayNotSaved) drawCentred(smallFont, fb, 398, kNotSaved, KorvelPalette::Text);
}

void ShutdownScreen::takeSnapshot(const Framebuffer& fb)
{
    // The screen's window covers the whole picture: read it through the
    // current origin so the copy starts at the window's corner.
    const auto& st = fb.current();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            snapshot[static_cast<std::size_t>(y) * kW + x] = fb.pixelAt(st.originX + x, st.originY + y);
    snapshotTaken = true;
}

void ShutdownScreen::drawCollapse(Framebuffer& fb, float t)
{
    // s runs from 0 to 1 over 0.3 s, and the visible half-height is (1 - s²) × 300, so the picture
    // shrinks slowly at first and then fast. At t 2.65, s is 0.5 and half is 225, so rows 75 to
    // 525 show.
    const float s = (t - 2.5f) / 0.3f;
    const int half = static_cast<int>((1.0f - s * s) * 300.0f);
    const int n = std::max(half, 1);
    for (int i = -n; i <= n; ++i) {
        const int row = 300 + i;
        if (row < 0 || row >= kH) continue;
        // Each shown row samples the snapshot row in proportion to its distance from the centre,
        // which squeezes all 600 rows into the band. At half 225, row 75 takes snapshot row 0, and
        // row 525 takes row 600, clamped to 599. n stays at least 1, so the division never divides
        // by zero.
        const int src = std::clamp(static_cast<int>(static_cast<double>(i) * 300.0 / n) + 300, 0, kH - 1);
        fb.blit(snapshot.data() + static_cast<std::size_t>(src) * kW, kW, 1, 0, row);
    }
    // In the last few pixels of the collapse, the centre row is drawn again brightened: red + 40,
    // green + 50 and blue + 30, each capped at 255.
    if (half <= 3) {
        // Row 300 shows snapshot row 300 (i = 0).
        const Pixel* from = snapshot.data() + static_cast<std::size_t>(300) * kW;
        for (int x = 0; x < kW; ++x) {
            const Pixel p = from[x];
            row_[static_cast<std::size_t>(x)] = rgb(std::min(255, static_cast<int>(p & 0xff) + 40),
                                                    std::min(255, static_cast<int>(p >> 8 & 0xff) + 50),
                                                    std::min(255, static_cast<int>(p >> 16 & 0xff) + 30));
        }
        fb.blit(row_.data(), kW, 1, 0, 300);
    }
}

void ShutdownScreen::drawLine(Framebuffer& fb, float t)
{
    const float u = t - 2.8f;
    // Over 0.15 s, q grows from 0 to 1. The half-width falls from 400 (the full width) toward a
    // floor of 2 while k rises from 0.5 to 1. At u 0.075, q is 0.25 and half is 300, spanning x
    // 100 to 700, and the colour is (226, 241, 230). The line ends white (255, 255, 255).
    const float q = (u / 0.15f) * (u / 0.15f);
    const int half = std::max(2, static_cast<int>((1.0f - q) * 400.0f));
    const float k = 0.5f + 0.5f * q;
    const int r = static_cast<int>(75.0f * k + 180.0f);
    const int g = static_cast<int>(35.0f * k + 220.0f);
    const int b = static_cast<int>(65.0f * k + 190.0f);
    const int x0 = std::max(0, 400 - half);
    const int x1 = std::min(kW - 1, 400 + half);
    fb.drawHLine(x0, x1, 300, rgb(r, g, b));
    // Rows 299 and 301 get the same colour at half brightness, so the line is three pixels thick
    // with a soft edge.
    fb.drawHLine(x0, x1, 299, rgb(r / 2, g / 2, b / 2));
    fb.drawHLine(x0, x1, 301, rgb(r / 2, g / 2, b / 2));
}

void ShutdownScreen::drawDot(Framebuffer& fb, float t)
{
    const float u = t - 2.95f;
    // a falls from 1 to 0 over 0.8 s. The radius is 5 at the first instant, 4 while a is at least
    // 0.5, and 3 after that.
    const float a = 1.0f - u / 0.8f;
    const int r = static_cast<int>(2.0f * a) + 3;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (d > r) continue;
            // Brightness falls quadratically with distance from the centre and with a. The centre
            // pixel starts at (200, 240, 180), and every pixel fades to black as a reaches 0.
            const double g = (1.0 - d / r) * (1.0 - d / r) * a * a;
            fb.setPixel(400 + dx, 300 + dy,
                        rgb(static_cast<int>(200.0 * g), static_cast<int>(240.0 * g), static_cast<int>(180.0 * g)));
        }
    }
}

void ShutdownScreen::drawChoicePhase(Framebuffer& fb)
{
    fb.fillRect(0, 0, kW, kH, kBlack);
    drawCentred(largeFont, fb, 270, "The system has been shut down.", KorvelPalette::Text);
    // A day that was not saved may not be the one that comes next.
    const char* below = dayNotSaved ? kNotSaved : windingDown ? "A new day awaits." : "Time for a break.";
    drawCentred(smallFont, fb, 294, below, KorvelPalette::Text);
    // Without a window manager the texts still show but the buttons are not drawn, since their
    // theme and font come from it.
    if (!windowManager) return;
    for (const ScreenButton& b : buttons) b.draw(fb, *windowManager->theme, *windowManager->font);
}

void ShutdownScreen::mouseMove(int x, int y) { ScreenButtons::move(buttons, x, y, hoveredButton, window); }

void ShutdownScreen::mouseDown(int, int, int button) { ScreenButtons::press(buttons, button, pressedButton, window); }

void ShutdownScreen::mouseUp(int, int, int button)
{
    // The screen stays: its owner closes it after either choice.
    const std::int32_t chosen = ScreenButtons::release(buttons, button, pressedButton, window);
    // A negative index means no button is reported. The button's stored choice, not its index,
    // becomes the Choice passed on.
    if (chosen >= 0 && onChoice) onChoice(static_cast<Choice>(buttons[static_cast<std::size_t>(chosen)].choice));
}
