#include "shell/PauseScreen.h"

#include "core/Framebuffer.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {
constexpr int kEscapeScancode = 41;
}

std::shared_ptr<PauseScreen> PauseScreen::launch(AppManager& apps, std::function<void(Choice)> onChoice)
{
    auto screen = std::make_shared<PauseScreen>(apps, std::move(onChoice));
    apps.start(screen);
    screen->init();
    return screen;
}

PauseScreen::PauseScreen(AppManager& apps, std::function<void(Choice)> onChoice)
    : apps(&apps), onChoice(std::move(onChoice))
{
}

void PauseScreen::init()
{
    window = createFullscreenWindow();
    if (!window) return;
    window->showCursor = true;
    font.loadTTF("assets/fonts/OpenSans-Bold.ttf", 24.0f);
    buttons[0] = ScreenButton{330, 320, 140, 26, "Resume", true, false, false, Resume};
    buttons[1] = ScreenButton{330, 354, 140, 26, "Quit", true, false, false, Quit};
    auto self = weak_from_this();
    window->onDraw = weakCallback(self, [](PauseScreen& s, Framebuffer& fb, Rect) { s.draw(fb); });
    window->onMouseMove = weakCallback(self, [](PauseScreen& s, int x, int y) { s.mouseMove(x, y); });
    window->onMouseDown = weakCallback(self, [](PauseScreen& s, int x, int y, int b) { s.mouseDown(x, y, b); });
    window->onMouseUp = weakCallback(self, [](PauseScreen& s, int x, int y, int b) { s.mouseUp(x, y, b); });
    window->onKeyDown = weakCallback(self, [](PauseScreen& s, int code, int mod) { s.keyDown(code, mod); });
    window->invalidate();
}

void PauseScreen::update() {}

void PauseScreen::draw(Framebuffer& fb)
{
    fb.fillRect(0, 0, 800, 600, 0xff000000);
    if (font.loaded) font.drawTextSmooth(fb, (800 - font.measureText("PAUSED")) / 2, 270, "PAUSED", 0xffffffff);
    if (!windowManager) return;
    for (const ScreenButton& b : buttons) b.draw(fb, *windowManager->theme, *windowManager->font);
}

void PauseScreen::mouseMove(int x, int y) { ScreenButtons::move(buttons, x, y, hoveredButton, window); }

void PauseScreen::mouseDown(int, int, int button) { ScreenButtons::press(buttons, button, pressedButton, window); }

void PauseScreen::mouseUp(int, int, int button)
{
    const std::int32_t chosen = ScreenButtons::release(buttons, button, pressedButton, window);
    if (chosen >= 0) report(static_cast<Choice>(buttons[static_cast<std::size_t>(chosen)].choice));
}

void PauseScreen::keyDown(int scancode, int)
{
    if (scancode == kEscapeScancode) report(Resume);
}

void PauseScreen::report(Choice choice)
{
    if (onChoice) onChoice(choice);
    if (choice != Quit) close();
}
