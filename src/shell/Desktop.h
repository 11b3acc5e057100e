#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Pixel.h"
#include "core/WeakRef.h"

class AppManager;
class Framebuffer;
class ResourceManager;
class Theme;
class VirtualFS;
class Window;
class WindowManager;
struct Rect;

// The surface behind every window: one frameless full-screen window in the
// desktop layer.
//
// Stand-in until the real desktop arrives: it paints the backdrop colour and
// checks that a wallpaper decodes, and shows no wallpaper, icons or context
// menu. The interface is the real one.
class Desktop {
public:
    Desktop(WindowManager& windowManager, ResourceManager& resources, AppManager& apps, VirtualFS& vfs);
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();

    // 0 means the theme's desktop colour.
    void setBackgroundColor(Pixel colour);
    void setWallpaperMode(int mode);
    // Stores the path (null counts as empty); false only when the image
    // cannot be read or decoded.
    bool loadWallpaper(const char* path);
    bool loadWallpaper(const std::string& path) { return loadWallpaper(path.c_str()); }
    void refreshVFSIcons();
    void addShortcut(int iconId, const std::string& label, std::function<void()> action);

    // Run after an icon's action (the shell marks the start hint as done).
    std::function<void()> activationHook;

    Pixel backgroundColor = 0;
    std::int32_t wallpaperMode = 4;
    std::string wallpaperPath;

private:
    void paint(Framebuffer& fb, Rect client);

    Theme* theme_;
    Window* window_ = nullptr;
    LifetimeAnchor<Desktop> anchor_{this};
};
