#include "shell/BootScreen.h"

#include "core/AudioMixer.h"
#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/SteamHooks.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/TickSource.h"
#include "gui/Window.h"

void BootScreen::launch(AppManager& apps)
{
    steamSetTimelineMode(4);
    auto screen = std::make_shared<BootScreen>(apps);
    apps.start(screen);
    screen->init();
}

BootScreen::BootScreen(AppManager& apps) : apps(&apps) {}

const std::array<Pixel, 52>& BootScreen::barColours()
{
    static const std::array<Pixel, 52> table = [] {
        std::array<Pixel, 52> t{};
        const Pixel lo = KorvelPalette::AccentDark;
        const Pixel hi = KorvelPalette::Accent;
        for (int i = 0; i <= 25; ++i) {
            Pixel p = 0xff000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = static_cast<int>(lo >> shift & 0xff);
                const int b = static_cast<int>(hi >> shift & 0xff);
                const int c = a + (b - a) * i / 25; // channels only rise: the floor
                p |= static_cast<Pixel>(c) << shift;
            }
            t[static_cast<std::size_t>(i)] = p;
        }
        for (int j = 0; j <= 25; ++j) t[static_cast<std::size_t>(26 + j)] = t[static_cast<std::size_t>(25 - j)];
        return t;
    }();
    return table;
}

void BootScreen::init()
{
    window = createFullscreenWindow();
    splash.load("assets/splash/boot.png");
    titleFont.loadTTF("assets/fonts/OpenSans-Bold.ttf", 24.0f);
    lastTick = TickSource::now();
    if (window) {
        window->onDraw = weakCallback(weak_from_this(), [](BootScreen& s, Framebuffer& fb, Rect) { s.draw(fb); });
        window->invalidate();
    }
    AudioMixer::instance().playSfx(makeStartupChime());
}

void BootScreen::update()
{
    const std::uint32_t now = TickSource::now();
    elapsed += static_cast<float>(static_cast<std::uint32_t>(now - lastTick)) / 1000.0f;
    lastTick = now;
    if (elapsed >= 5.0f) {
        steamSetTimelineMode(1);
        close();
    } else if (window) {
        window->invalidate();
    }
}

void BootScreen::draw(Framebuffer& fb)
{
    fb.fillRect(0, 0, 800, 600, 0xff000000);
    splash.blitTo(fb, (800 - splash.width) / 2, (600 - splash.height) / 2);
    if (titleFont.loaded)
        titleFont.drawTextSmooth(fb, (800 - titleFont.measureText("KORVEL/OS")) / 2, 380, "KORVEL/OS", 0xffffffff);
    const auto& table = barColours();
    const int s = static_cast<int>(elapsed * 6.0f);
    for (int k = 0; k < 26; ++k) {
        const int index = ((k - s) % 52 + 52) % 52;
        fb.fillRect(10 + 30 * k, 554, 39 + 30 * k, 565, table[static_cast<std::size_t>(index)]);
    }
}
