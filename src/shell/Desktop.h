#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Pixel.h"
#include "core/WeakRef.h"
#include "gui/ContextMenu.h"
#include "gui/IconViewWidget.h"

class AppManager;
class Font;
class Registry;
class ResourceManager;
class AppHost;
class Theme;
class VirtualFS;
class Window;
class WindowManager;

// The surface behind every window: one frameless full-screen window in the
// desktop layer that paints the backdrop (a plain colour or a wallpaper
// rendered once into an 800x600 picture) and, over it, one icon for every
// entry of the in-game file tree's root folder. Icons sit at free positions
// that the player drags and that are kept in the registry; a double click
// opens an entry, dropping icons on a folder moves the entries into it, and
// a right click opens the desktop's menu of file operations. The file
// clipboard is the shell's, shared with the folder windows.
class Desktop {
public:
    static constexpr const char* PositionSection = "DesktopIcons";

    Desktop(WindowManager& windowManager, ResourceManager& resources, AppManager& apps,
            VirtualFS& vfs);
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();

    // --- backdrop ---
    // 0 means the theme's desktop colour. Re-renders a set wallpaper.
    void setBackgroundColor(Pixel colour);
    void setWallpaperMode(std::int32_t mode);
    // Stores the path (null counts as empty) and renders the backdrop from
    // the picture at that path, relative to the game's folder. An empty path
    // gives the plain colour. False when the picture cannot be read.
    bool loadWallpaper(const char* path);
    bool loadWallpaper(const std::string& path) { return loadWallpaper(path.c_str()); }

    // --- icons ---
    // Rebuilds the icons of the file tree's root from the tree, keeping
    // in-memory positions and taking stored ones over them.
    void refreshVFSIcons();
    // Appends an icon with its own action; it is placed automatically.
    void addShortcut(std::int32_t iconId, const std::string& label, std::function<void()> action);

    // --- context menu and file operations ---
    // (x, y): the desktop-window point of the right click.
    void showContextMenu(int x, int y);
    void deleteSelected();
    void renameSelected();

    // Runs after an icon's action was started by a double click.
    std::function<void()> activationHook;

    // Read them; change them through the setters above.
    Pixel backgroundColor = 0; // 0: the theme's desktop colour
    std::int32_t wallpaperMode = 4;
    std::string wallpaperPath;

    // The desktop's parts, for the shell and for tests.
    IconViewWidget& iconView() { return iconView_; }
    ContextMenu& contextMenu() { return menu_; }
    Window* window() const { return iconView_.window; }
    const std::vector<Pixel>& backdrop() const { return backdrop_; }
    std::int32_t fixedIconCount() const { return fixedCount_; }
    std::int32_t folderIconId() const { return folderIcon_; }
    std::int32_t documentIconId() const { return documentIcon_; }

private:
    AppHost* shell() const;
    // The focus item when it is an icon of the file tree, else -1.
    int selectedIcon() const;
    Pixel paintColour() const;
    void renderBackdrop();

    void paint(Framebuffer& fb);
    void mouseDown(int x, int y, int button);
    void mouseUp(int x, int y);
    void mouseMove(int x, int y);
    void keyDown(int scancode);

    void activate(int index);
    void dropOnItem(const std::set<int>& selected, int target);
    void storePositions();
    void positionMoved(const std::string& oldPath, const std::string& newPath);

    void setClipboard(std::int32_t mode);
    void paste();
    void arrangeIcons();
    void createEntry(const std::string& name, bool folder);

    Font* font_;
    Theme* theme_;
    WindowManager* windowManager_;
    AppManager* apps_;
    ResourceManager* resources_;
    VirtualFS* vfs_;
    IconViewWidget iconView_;
    ContextMenu menu_;
    std::int32_t fixedCount_ = 0;
    std::vector<std::function<void()>> actions_;
    std::vector<Pixel> backdrop_;
    std::int32_t folderIcon_ = -1;
    std::int32_t documentIcon_ = -1;
    int changeWatcher_ = -1;
    int moveWatcher_ = -1;
    LifetimeAnchor<Desktop> anchor_{this};
};
