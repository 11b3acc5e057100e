#include "shell/Desktop.h"

#include <stb/stb_image.h>

#include <climits>

#include "core/ConfinedRoot.h"
#include "core/Framebuffer.h"
#include "core/Theme.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {
constexpr std::uint64_t MaxWallpaperBytes = 32u << 20;
}

Desktop::Desktop(WindowManager& windowManager, ResourceManager&, AppManager&, VirtualFS&)
    : theme_(windowManager.theme)
{
    window_ = windowManager.createDesktopWindow(0, 0, 800, 600);
    window_->onDraw = weakCallback(anchor_.weak(),
                                   [](Desktop& d, Framebuffer& fb, Rect client) { d.paint(fb, client); });
}

Desktop::~Desktop() = default;

void Desktop::setBackgroundColor(Pixel colour)
{
    if (colour == backgroundColor) return;
    backgroundColor = colour;
    if (!wallpaperPath.empty()) loadWallpaper(wallpaperPath);
}

void Desktop::setWallpaperMode(int mode)
{
    if (mode == wallpaperMode) return;
    wallpaperMode = mode;
    if (!wallpaperPath.empty()) loadWallpaper(wallpaperPath);
}

bool Desktop::loadWallpaper(const char* path)
{
    wallpaperPath = path ? path : "";
    if (wallpaperPath.empty()) return true;
    static const ConfinedRoot root(".", "desktop");
    std::string bytes;
    if (!root.readFile(wallpaperPath, MaxWallpaperBytes, bytes) || bytes.size() > INT_MAX) return false;
    int w = 0, h = 0, channels = 0;
    return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                 static_cast<int>(bytes.size()), &w, &h, &channels) != 0;
}

void Desktop::refreshVFSIcons()
{
}

void Desktop::addShortcut(int, const std::string&, std::function<void()>)
{
}

void Desktop::paint(Framebuffer& fb, Rect client)
{
    const Pixel colour = backgroundColor ? backgroundColor : (theme_ ? theme_->colors().desktop : 0xff000000u);
    fb.fillRect(0, 0, client.w - 1, client.h - 1, colour);
}
