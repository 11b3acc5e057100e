#include "shell/Taskbar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/Font.h"
#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "core/RgbaImage.h"
#include "gui/Theme.h"
#include "core/Utf8Text.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/Launcher.h"
#include "state/Registry.h"

namespace {

constexpr Pixel kFace = 0xff1e0e13;
constexpr Pixel kTopLine = 0xffd87090;
constexpr Pixel kBalloonFill = 0xffe1ffff;
constexpr Pixel kBalloonInk = 0xff000000;
constexpr int kButtonsLeft = 65;
constexpr int kButtonTop = 3;
constexpr int kButtonHeight = 23;
constexpr int kBalloonTextWidth = 244;

int lineHeight(const Font* f) { return f ? f->ascent - f->descent : 0; }
int widthOf(Font* f, const std::string& s) { return f ? f->measureText(s.c_str()) : 0; }

// The longest prefix of whole characters whose width is at most maxWidth,
// in bytes. Widths are sums of advances, so they grow with the prefix.
std::size_t fittingPrefix(Font& font, const std::string& text, int maxWidth)
{
    std::int64_t width = 0;
    std::size_t n = 0;
    while (n < text.size()) {
        const std::size_t len = Utf8Text::firstCharLength(std::string_view(text).substr(n));
        width += font.measureText(text.substr(n, len).c_str());
        if (width > maxWidth) break;
        n += len;
    }
    return n;
}

} // namespace

Taskbar::Taskbar(WindowManager& windowManager, ResourceManager& resources, Launcher& launcher, Registry& registry)
    : boldFont_(resources.boldFont), font_(resources.regularFont), resources_(&resources),
      theme_(windowManager.theme), registry_(&registry), windowManager_(&windowManager), launcher_(&launcher),
      tray(windowManager, resources)
{
    RgbaImage image;
    std::string reason;
    if (image.loadAsset(StartIconPath, "taskbar", 1u << 20, 256, reason)) {
        iconW_ = image.w;
        iconH_ = image.h;
        icon_.resize(std::size_t(image.w) * std::size_t(image.h));
        for (std::size_t i = 0; i < icon_.size(); ++i) {
            const std::uint8_t* p = &image.bytes[i * 4];
            icon_[i] = (Pixel(p[3]) << 24) | (Pixel(p[2]) << 16) | (Pixel(p[1]) << 8) | Pixel(p[0]);
        }
    } else if (!reason.empty()) {
        std::fprintf(stderr, "[taskbar] Cannot read %s: %s\n", StartIconPath, reason.c_str());
    }
    clock24h_ = registry.getInt("Taskbar", "Clock24Hour", 1) != 0;
    startEverOpened = registry.getInt("Taskbar", "StartEverOpened", 0) != 0;

    bar_ = windowManager.createPanelWindow(0, Top, WindowManager::ScreenWidth, Height);
    bar_->z = -1000;
    auto weak = anchor_.weak();
    bar_->onDraw = weakCallback(weak, [](Taskbar& t, Framebuffer& fb, Rect) {
        t.paint(fb, t.launcher_ && t.launcher_->isOpen());
    });
    bar_->onMouseDown = weakCallback(weak, [](Taskbar& t, int x, int y, int button) { t.click(x, y, button); });
}

Taskbar::~Taskbar()
{
    if (Window* w = windowManager_->findWindow(bar_)) windowManager_->closeWindow(w);
    if (Window* w = windowManager_->findWindow(balloon_)) windowManager_->closeWindow(w);
}

// --- layout ---

int Taskbar::windowButtonWidth(int n) const
{
    if (n <= 0) return 80;
    const int w = tray.width();
    const std::int64_t room = (w > 0 ? 723 - std::int64_t(w) : 730) - 4 * std::int64_t(n) + 4;
    return static_cast<int>(std::clamp<std::int64_t>(room / n, 24, 80));
}

int Taskbar::windowButtonsEnd() const
{
    const int w = tray.width();
    return w > 0 ? 788 - w : 795;
}

int Taskbar::balloonWidth() const
{
    const int tw = widthOf(boldFont_, balloonTitle);
    const int xw = widthOf(font_, balloonText);
    return std::max(tw, std::min(xw, kBalloonTextWidth)) + 16;
}

int Taskbar::balloonHeight() const
{
    const int xw = widthOf(font_, balloonText);
    const int lines = xw <= kBalloonTextWidth ? 1 : (xw + kBalloonTextWidth - 1) / kBalloonTextWidth;
    return lineHeight(boldFont_) + lines * lineHeight(font_) + 26;
}

int Taskbar::trayEntries() const
{
    const int w = tray.width();
    return w > 0 ? (w + 2) / 18 : 0;
}

std::vector<Window*> Taskbar::listedWindows() const
{
    std::vector<Window*> out;
    for (const auto& w : windowManager_->windows)
        if (w->style.showInTaskbar) out.push_back(w.get());
    return out;
}

int Taskbar::clockText(char* buffer, std::size_t size) const
{
    if (!buffer || size == 0) return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (clock24h_) return std::snprintf(buffer, size, "%02d:%02d", local.tm_hour, local.tm_min);
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    return std::snprintf(buffer, size, "%02d:%02d %s", hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
}

int Taskbar::clockWidth() const
{
    return widthOf(font_, clock24h_ ? "00:00" : "00:00 PM");
}

// --- start hint ---

void Taskbar::flashStart()
{
    if (startEverOpened) return;
    hintActive = true;
    hintStart_ = TickSource::now();
    if (bar_) bar_->invalidate();
}

void Taskbar::stopFlashStart()
{
    if (!hintActive) return;
    hintActive = false;
    if (bar_) bar_->invalidate();
}

void Taskbar::markStartOpened()
{
    startEverOpened = true;
    registry_->setInt("Taskbar", "StartEverOpened", 1);
}

// --- per frame ---

std::uint64_t Taskbar::stateHash(std::uint32_t now) const
{
    std::uint64_t h = trayEntries();
    for (const auto& w : windowManager_->windows) {
        if (!w->style.showInTaskbar) continue;
        h = h * 0x4e67c6a7ull + static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(w.get()));
        std::uint64_t a;
        if (w->active)
            a = h * 31 + 1;
        else if (w->flashing)
            a = h * 961 + 2 + ((std::uint32_t(now - w->flashStart) / 500) % 2);
        else
            a = h * 31;
        h = a * 31 + (w->minimized ? 1 : 0);
        for (unsigned char c : w->style.title) h = h * 131 + c;
    }
    return h;
}

void Taskbar::update(float)
{
    if (!bar_) return;
    if (launcher_) {
        const bool open = launcher_->isOpen();
        if (open != launcherOpen_) {
            launcherOpen_ = open;
            bar_->invalidate();
        }
    }
    const std::uint32_t now = TickSource::now();
    tray.animate(now);
    if (tray.isAnimating()) bar_->invalidate();
    if (balloonVisible && balloonTimeout > 0 && std::uint32_t(now - balloonStart) >= std::uint32_t(balloonTimeout))
        hideBalloon();
    if (hintActive) bar_->invalidate();
    if (windowManager_) {
        const std::uint64_t h = stateHash(now);
        if (h != hash_) {
            hash_ = h;
            bar_->invalidate();
        }
    }
}

// --- painting ---

std::string Taskbar::fitLabel(Font& font, const std::string& title, int maxWidth)
{
    return title.substr(0, fittingPrefix(font, title, maxWidth));
}

void Taskbar::paint(Framebuffer& fb, bool menuOpen)
{
    const ThemeColors& colors = theme_->colors();
    const std::uint32_t now = TickSource::now();
    fb.fillRect(0, 0, WindowManager::ScreenWidth - 1, Height - 1, kFace);
    fb.drawHLine(0, WindowManager::ScreenWidth - 1, 0, kTopLine);

    theme_->drawButton(fb, Rect{2, kButtonTop, 52, kButtonHeight}, menuOpen ? 2 : 0);
    if (hintActive && !menuOpen && (std::uint32_t(now - hintStart_) / 500) % 2 == 0)
        fb.fillRect(4, 5, 51, 23, colors.selection);
    if (hasStartIcon())
        fb.blitAlpha(icon_.data(), iconW_, iconH_, (52 - iconW_) / 2 + 2, (kButtonHeight - iconH_) / 2 + kButtonTop);

    const int w = tray.width();
    if (w > 0) {
        theme_->drawBorder(fb, Rect{791 - w, kButtonTop, w + 6, kButtonHeight});
        tray.draw(fb, 794 - w, kButtonTop, 25);
    }

    const std::vector<Window*> listed = listedWindows();
    const int c = windowButtonWidth(static_cast<int>(listed.size()));
    const int limit = windowButtonsEnd();
    int x = kButtonsLeft;
    for (Window* win : listed) {
        if (x + c > limit) break;
        bool blink = false;
        if (win->flashing && !win->active) {
            blink = (std::uint32_t(now - win->flashStart) / 500) % 2 == 0;
            theme_->drawButton(fb, Rect{x, kButtonTop, c, kButtonHeight}, 0);
            if (blink) fb.fillRect(x + 2, 5, x + c - 3, 23, colors.selection);
        } else {
            if (win->flashing) win->setFlashing(false);
            theme_->drawButton(fb, Rect{x, kButtonTop, c, kButtonHeight}, win->active ? 2 : 0);
        }
        if (font_) {
            const std::string label = fitLabel(*font_, win->style.title, c - 8);
            const int lw = font_->measureText(label.c_str());
            font_->drawText(fb, x + (c - lw) / 2, (22 - lineHeight(font_)) / 2 + 3, label.c_str(),
                            blink ? colors.selectedText : colors.buttonText);
        }
        x += c + 4;
    }
}

// --- clicks ---

Window* Taskbar::hitTest(int x, int y, int button, bool& startHit, WindowManager& windowManager)
{
    startHit = false;
    if (y <= Top - 1) return nullptr;
    if (x <= 53 && y >= 575) {
        startHit = true;
        return nullptr;
    }
    const int w = tray.width();
    if (trayEntries() > 0 && tray.handleClick(x, y, button, 794 - w, 575, 597)) return nullptr;
    if (windowManager.windows.empty() || y > 597 || y <= 574) return nullptr;
    const std::vector<Window*> listed = listedWindows();
    const int c = windowButtonWidth(static_cast<int>(listed.size()));
    const int limit = windowButtonsEnd();
    int left = kButtonsLeft;
    for (Window* win : listed) {
        if (left >= limit) break;
        if (x >= left && x < left + c) return win;
        left += c + 4;
    }
    return nullptr;
}

void Taskbar::click(int x, int y, int button)
{
    bool startHit = false;
    Window* hit = hitTest(x, y + Top, button, startHit, *windowManager_);
    if (startHit) {
        if (!launcherOpen_ && launcher_) launcher_->toggle();
        markStartOpened();
        stopFlashStart();
        if (bar_) bar_->invalidate();
        return;
    }
    if (!hit) return;
    if (hit->minimized)
        windowManager_->restoreWindow(hit);
    else if (hit->active)
        windowManager_->minimizeWindow(hit);
    else
        windowManager_->focusWindow(hit);
}

// --- balloon ---

void Taskbar::ensureBalloonOverlay()
{
    if (balloon_) return;
    balloon_ = windowManager_->createPanelWindow(0, 0, 1, 1);
    balloon_->setVisible(false);
    auto weak = anchor_.weak();
    balloon_->onDraw = weakCallback(weak, [](Taskbar& t, Framebuffer& fb, Rect) {
        if (t.balloon_) t.paintBalloon(fb, t.balloon_->rect.w, t.balloon_->rect.h);
    });
    balloon_->onMouseDown = weakCallback(weak, [](Taskbar& t, int, int, int) { t.hideBalloon(); });
}

void Taskbar::showBalloon(const std::string& title, const std::string& message, std::int32_t timeoutMs)
{
    if (!windowManager_) return;
    ensureBalloonOverlay();
    balloonTitle = title;
    balloonText = message;
    balloonTimeout = timeoutMs;
    balloonStart = TickSource::now();
    balloonVisible = true;
    const int w = balloonWidth(), h = balloonHeight();
    balloon_->setBounds(Rect{std::max(0, 797 - w), std::max(0, Top - h), w, h});
    balloon_->setVisible(true);
    balloon_->invalidate();
}

void Taskbar::hideBalloon()
{
    if (!balloonVisible) return;
    balloonVisible = false;
    if (balloon_) balloon_->setVisible(false);
}

std::vector<std::string> Taskbar::wrapBalloonText(Font& font, const std::string& text, int wrapWidth,
                                                  std::size_t maxLines)
{
    std::vector<std::string> lines;
    std::string rest = text;
    while (!rest.empty() && lines.size() < maxLines) {
        std::size_t count = fittingPrefix(font, rest, wrapWidth);
        if (count == 0) count = Utf8Text::firstCharLength(rest);
        if (count < rest.size()) {
            for (std::size_t i = std::min(rest.size() - 1, count) + 1; i-- > 1;) {
                if (rest[i] == ' ') {
                    count = i + 1;
                    break;
                }
            }
        }
        lines.push_back(rest.substr(0, count));
        const std::size_t next = rest.find_first_not_of(' ', count);
        rest = next == std::string::npos ? std::string() : rest.substr(next);
    }
    return lines;
}

void Taskbar::paintBalloon(Framebuffer& fb, int w, int h)
{
    if (!balloonVisible) return;
    const Pixel fill = kBalloonFill, ink = kBalloonInk;
    // Body: the core, then the four rounded corners (outline pixel 4, 2, 1,
    // 1 and 0 columns in from the side on the five rows from the outer edge).
    fb.fillRect(4, 1, w - 5, h - 7, fill);
    fb.fillRect(1, 4, 3, h - 11, fill);
    fb.fillRect(w - 4, 4, w - 2, h - 11, fill);
    static constexpr int kInset[5] = {4, 2, 1, 1, 0};
    for (int k = 0; k < 5; ++k) {
        const int in = kInset[k];
        for (int row : {k, h - 7 - k}) {
            fb.setPixel(in, row, ink);
            fb.setPixel(w - 1 - in, row, ink);
            for (int x = in + 1; x <= 3; ++x) fb.setPixel(x, row, fill);
            for (int x = w - 4; x <= w - 2 - in; ++x) fb.setPixel(x, row, fill);
        }
    }
    const int t = std::max(8, w - 19);
    fb.drawHLine(4, w - 5, 0, ink);
    fb.drawVLine(0, 4, h - 11, ink);
    fb.drawVLine(w - 1, 4, h - 11, ink);
    if (t - 6 >= 4) fb.drawHLine(4, t - 6, h - 7, ink);
    if (w - 5 >= t + 6) fb.drawHLine(t + 6, w - 5, h - 7, ink);
    // The tail points down at the tray.
    for (int k = 0; k <= 5; ++k) {
        const int y = h - 6 + k;
        const int left = t - 5 + k, right = std::min(t + 5 - k, w - 2);
        if (right - left > 1) fb.drawHLine(left + 1, right - 1, y, fill);
        fb.setPixel(left, y, ink);
        fb.setPixel(right, y, ink);
    }

    if (boldFont_) boldFont_->drawText(fb, 8, 8, balloonTitle.c_str(), ink);
    if (!font_) return;
    const int lh = lineHeight(font_);
    int y = lineHeight(boldFont_) + 12;
    std::size_t fit = 0;
    for (std::int64_t ly = y; lh > 0 && ly + lh < h - 13; ly += lh) ++fit;
    for (const std::string& line : wrapBalloonText(*font_, balloonText, w - 16, fit)) {
        if (y + lh >= h - 13) break;
        font_->drawText(fb, 8, y, line.c_str(), ink);
        y += lh;
    }
}
