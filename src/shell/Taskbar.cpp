#include "shell/Taskbar.h"

#include "core/Framebuffer.h"
#include "core/KorvelPalette.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/Launcher.h"
#include "state/Registry.h"

namespace {
constexpr int BarTop = 572;
constexpr Pixel BarFill = 0xff1e0e13;
}  // namespace

Taskbar::Taskbar(WindowManager& windowManager, ResourceManager& resources, Launcher& launcher,
                 Registry& registry)
    : tray(windowManager, resources), launcher_(&launcher), registry_(&registry)
{
    startEverOpened = registry.getInt("Taskbar", "StartEverOpened", 0) != 0;
    window_ = windowManager.createPanelWindow(0, BarTop, 800, 28);
    window_->z = -1000;
    window_->onDraw = weakCallback(anchor_.weak(),
                                   [](Taskbar& t, Framebuffer& fb, Rect client) { t.paint(fb, client); });
    window_->onMouseDown = weakCallback(anchor_.weak(),
                                        [](Taskbar& t, int x, int y, int button) { t.onMouseDown(x, y, button); });
}

Taskbar::~Taskbar() = default;

void Taskbar::update(float)
{
    if (!window_) return;
    const std::uint32_t now = TickSource::now();
    tray.animate(now);
    if (tray.isAnimating()) window_->invalidate();
    if (balloonVisible && balloonTimeout > 0 &&
        static_cast<std::uint32_t>(now - balloonStart) >= static_cast<std::uint32_t>(balloonTimeout))
        hideBalloon();
}

void Taskbar::flashStart()
{
    if (!startEverOpened) hintActive = true;
}

void Taskbar::stopFlashStart()
{
    hintActive = false;
}

void Taskbar::markStartOpened()
{
    startEverOpened = true;
    registry_->setInt("Taskbar", "StartEverOpened", 1);
}

void Taskbar::showBalloon(const std::string& title, const std::string& message, std::int32_t timeoutMs)
{
    balloonTitle = title;
    balloonText = message;
    balloonTimeout = timeoutMs;
    balloonStart = TickSource::now();
    balloonVisible = true;
}

void Taskbar::hideBalloon()
{
    balloonVisible = false;
}

void Taskbar::paint(Framebuffer& fb, Rect)
{
    fb.fillRect(0, 0, 799, 27, BarFill);
    fb.drawHLine(0, 799, 0, KorvelPalette::Accent);
    fb.fillRect(2, 3, 53, 25, KorvelPalette::Surface);
    const int w = tray.width();
    if (w > 0) tray.draw(fb, 794 - w, 3, 25);
}

void Taskbar::onMouseDown(int x, int y, int button)
{
    const int screenY = y + BarTop;
    if (x <= 53 && screenY >= 575) {
        launcher_->toggle();
        markStartOpened();
        stopFlashStart();
        window_->invalidate();
        return;
    }
    const int w = tray.width();
    if (w > 0) tray.handleClick(x, screenY, button, 794 - w, 575, 597);
}
