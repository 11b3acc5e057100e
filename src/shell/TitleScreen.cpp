#include "shell/TitleScreen.h"

#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "core/SteamHooks.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {
constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 0;
} // namespace

void TitleScreen::launch(AppManager& apps, bool hasSave, std::function<void(Choice)> onChoice)
{
    steamSetPresence("status", "Title Screen");
    steamSetTimelineMode(3);
    auto screen = std::make_shared<TitleScreen>(apps, hasSave, std::move(onChoice));
    apps.start(screen);
    screen->init();
}

TitleScreen::TitleScreen(AppManager& apps, bool hasSave, std::function<void(Choice)> onChoice)
    : apps(&apps), hasSave(hasSave), onChoice(std::move(onChoice))
{
}

void TitleScreen::init()
{
    window = createFullscreenWindow();
    picture.load("assets/splash/title.png");
    titleFont.loadTTF("assets/fonts/OpenSans-Bold.ttf", 24.0f);
    smallFont.loadTTF("assets/fonts/OpenSans-Bold.ttf", 13.0f);
    titleButtons[0] = ScreenButton{330, 410, 140, 26, "New Game", true, false, false, NewGame};
    titleButtons[1] = ScreenButton{330, 444, 140, 26, "Continue", hasSave, false, false, Continue};
    titleButtons[2] = ScreenButton{330, 478, 140, 26, "Quit", true, false, false, Quit};
    confirmButtons[0] = ScreenButton{330, 440, 140, 26, "Yes", true, false, false, kYes};
    confirmButtons[1] = ScreenButton{330, 474, 140, 26, "No", true, false, false, kNo};
    lastTick = TickSource::now();
    if (!window) return;
    window->showCursor = true;
    auto self = weak_from_this();
    window->onDraw = weakCallback(self, [](TitleScreen& s, Framebuffer& fb, Rect) { s.draw(fb); });
    window->onMouseMove = weakCallback(self, [](TitleScreen& s, int x, int y) { s.mouseMove(x, y); });
    window->onMouseDown = weakCallback(self, [](TitleScreen& s, int x, int y, int b) { s.mouseDown(x, y, b); });
    window->onMouseUp = weakCallback(self, [](TitleScreen& s, int x, int y, int b) { s.mouseUp(x, y, b); });
    window->invalidate();
}

void TitleScreen::update()
{
    const std::uint32_t now = TickSource::now();
    elapsed += static_cast<float>(static_cast<std::uint32_t>(now - lastTick)) / 1000.0f;
    lastTick = now;
}

void TitleScreen::draw(Framebuffer& fb)
{
    fb.fillRect(0, 0, 800, 600, 0xff000000);
    picture.blitTo(fb, (800 - picture.width) / 2, 100);
    if (titleFont.loaded)
        titleFont.drawTextSmooth(fb, (800 - titleFont.measureText("KORVEL/OS")) / 2, 380, "KORVEL/OS", 0xffffffff);
    if (!windowManager) return;
    Theme& theme = *windowManager->theme;
    Font& labels = *windowManager->font;
    if (confirmVisible) {
        const char* warning = "This will overwrite your existing save.";
        if (smallFont.loaded)
            smallFont.drawTextSmooth(fb, (800 - smallFont.measureText(warning)) / 2, 416, warning, KorvelPalette::Text);
        for (const ScreenButton& b : confirmButtons) b.draw(fb, theme, labels);
    } else {
        for (const ScreenButton& b : titleButtons) b.draw(fb, theme, labels);
    }
}

void TitleScreen::mouseMove(int x, int y)
{
    if (confirmVisible)
        ScreenButtons::move(confirmButtons, x, y, hoveredConfirm, window);
    else
        ScreenButtons::move(titleButtons, x, y, hoveredTitle, window);
}

void TitleScreen::mouseDown(int, int, int button)
{
    if (confirmVisible)
        ScreenButtons::press(confirmButtons, button, pressedConfirm, window);
    else
        ScreenButtons::press(titleButtons, button, pressedTitle, window);
}

void TitleScreen::mouseUp(int, int, int button)
{
    if (confirmVisible) {
        const std::int32_t chosen = ScreenButtons::release(confirmButtons, button, pressedConfirm, window);
        if (chosen < 0) return;
        if (confirmButtons[static_cast<std::size_t>(chosen)].choice == kYes) {
            report(NewGame);
            close();
        } else {
            confirmVisible = false;
            if (window) window->invalidate();
        }
        return;
    }
    const std::int32_t chosen = ScreenButtons::release(titleButtons, button, pressedTitle, window);
    if (chosen < 0) return;
    switch (titleButtons[static_cast<std::size_t>(chosen)].choice) {
    case NewGame:
        if (hasSave) {
            confirmVisible = true;
            if (window) window->invalidate();
            return;
        }
        report(NewGame);
        close();
        return;
    case Continue:
        report(Continue);
        close();
        return;
    case Quit:
        report(Quit);
        return;
    default:
        return;
    }
}

void TitleScreen::report(Choice choice)
{
    if (onChoice) onChoice(choice);
}
