#include "shell/Desktop.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "apps/FileOperations.h"
#include "apps/FolderViewApp.h"
#include "apps/NotepadApp.h"
#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "core/RgbaImage.h"
#include "gui/Theme.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/Shell.h"
#include "shell/Wallpaper.h"
#include "state/Registry.h"
#include "state/VirtualFS.h"

namespace {

constexpr const char* kRoot = "";
constexpr int kScancodeDelete = 76;
constexpr int kScancodeF2 = 59;
// Wallpapers are pictures in the assets folder, at most this large.
constexpr std::uint64_t kMaxWallpaperBytes = 64ull << 20;
constexpr std::int32_t kMaxWallpaperSide = 8192;

// A stored position "x,y": both parts read as decimal integers the way
// strtol does (leading blanks and a sign accepted, trailing text ignored).
bool parsePosition(const std::string& text, int& x, int& y)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    auto readInt = [](const char* s, int& out) {
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s, &end, 10);
        if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
        out = static_cast<int>(v);
        return true;
    };
    const std::string first = text.substr(0, comma);
    int px = 0, py = 0;
    if (!readInt(first.c_str(), px) || !readInt(text.c_str() + comma + 1, py)) return false;
    x = px;
    y = py;
    return true;
}

} // namespace

Desktop::Desktop(WindowManager& windowManager, ResourceManager& resources, AppManager& apps, VirtualFS& vfs)
    : font_(resources.regularFont), theme_(windowManager.theme), windowManager_(&windowManager),
      apps_(&apps), resources_(&resources), vfs_(&vfs),
      iconView_(resources.smallFont ? resources.smallFont : resources.regularFont, &resources)
{
    folderIcon_ = FolderViewApp::registerFolderIcon(resources);
    documentIcon_ = FolderViewApp::registerDocumentIcon(resources);

    const int top = theme_ ? theme_->reservedTop() : 0;
    const int bottom = theme_ ? theme_->reservedBottom() : 0;
    iconView_.bounds = Rect{0, top, WindowManager::ScreenWidth, WindowManager::ScreenHeight - top - bottom};
    iconView_.viewMode = IconViewWidget::LargeIcons;
    iconView_.showBorder = false;
    iconView_.background = 0;
    iconView_.dragEnabled = true;
    iconView_.iconBackdrop = true;
    // The seventh row of icons reaches past the bottom of the view, and the
    // desktop does not scroll: no scroll bars.
    iconView_.scrollBars = false;
    auto weak = anchor_.weak();
    iconView_.onActivate = weakCallback(weak, [](Desktop& d, int index) { d.activate(index); });
    iconView_.onDropOnItem = weakCallback(
        weak, [](Desktop& d, const std::set<int>& selected, int target) { d.dropOnItem(selected, target); });

    fixedCount_ = static_cast<std::int32_t>(iconView_.items.size());
    refreshVFSIcons();

    changeWatcher_ = vfs.addChangeWatcher(weakCallback(weak, [](Desktop& d) { d.refreshVFSIcons(); }));
    moveWatcher_ = vfs.addMoveWatcher(weakCallback(
        weak, [](Desktop& d, const std::string& from, const std::string& to) { d.positionMoved(from, to); }));
    iconView_.onItemsMoved = weakCallback(weak, [](Desktop& d) { d.storePositions(); });

    if (font_) menu_.createOverlay(windowManager, *font_);

    Window* window = windowManager.createDesktopWindow(0, 0, WindowManager::ScreenWidth, WindowManager::ScreenHeight);
    iconView_.attach(window, &windowManager);
    window->onDraw = weakCallback(weak, [](Desktop& d, Framebuffer& fb, Rect) { d.paint(fb); });
    window->onMouseDown = weakCallback(weak, [](Desktop& d, int x, int y, int button) { d.mouseDown(x, y, button); });
    window->onMouseUp = weakCallback(weak, [](Desktop& d, int x, int y, int) { d.mouseUp(x, y); });
    window->onMouseMove = weakCallback(weak, [](Desktop& d, int x, int y) { d.mouseMove(x, y); });
    window->onKeyDown = weakCallback(weak, [](Desktop& d, int scancode, int) { d.keyDown(scancode); });
}

Desktop::~Desktop()
{
    vfs_->removeChangeWatcher(changeWatcher_);
    vfs_->removeMoveWatcher(moveWatcher_);
    if (Window* w = windowManager_->findWindow(iconView_.window)) windowManager_->closeWindow(w);
}

AppHost* Desktop::shell() const { return apps_->shell; }

int Desktop::selectedIcon() const
{
    const int n = iconView_.focusItem;
    if (n < fixedCount_ || n >= static_cast<int>(iconView_.items.size())) return -1;
    return n;
}

// --- backdrop ---

Pixel Desktop::paintColour() const
{
    if (backgroundColor != 0) return backgroundColor;
    return theme_ ? theme_->colors().desktop : 0xff000000u;
}

void Desktop::setBackgroundColor(Pixel colour)
{
    if (colour == backgroundColor) return;
    backgroundColor = colour;
    if (!wallpaperPath.empty()) loadWallpaper(wallpaperPath.c_str());
}

void Desktop::setWallpaperMode(std::int32_t mode)
{
    if (mode == wallpaperMode) return;
    wallpaperMode = mode;
    if (!wallpaperPath.empty()) loadWallpaper(wallpaperPath.c_str());
}

bool Desktop::loadWallpaper(const char* path)
{
    wallpaperPath = path ? path : "";
    backdrop_.clear();
    if (wallpaperPath.empty()) return true;
    RgbaImage image;
    std::string reason;
    if (!image.loadAsset(wallpaperPath, "desktop", kMaxWallpaperBytes, kMaxWallpaperSide, reason)) {
        // A path that is refused or cannot be read has been reported.
        if (reason.empty()) return false;
        std::fprintf(stderr, "[desktop] Failed to load wallpaper: %s (reason: %s)\n", wallpaperPath.c_str(),
                     reason.c_str());
        return false;
    }
    std::fprintf(stderr, "[desktop] Loaded wallpaper: %s (%dx%d)\n", wallpaperPath.c_str(), image.w, image.h);
    backdrop_ = Wallpaper::render(image, wallpaperMode, paintColour());
    return true;
}

void Desktop::paint(Framebuffer& fb)
{
    if (backdrop_.size() == std::size_t(Wallpaper::Width) * Wallpaper::Height)
        fb.blit(backdrop_.data(), Wallpaper::Width, Wallpaper::Height, 0, 0);
    else
        fb.fillRect(0, 0, WindowManager::ScreenWidth - 1, WindowManager::ScreenHeight - 1, paintColour());
    const Rect& b = iconView_.bounds;
    fb.pushRegion(b.x, b.y, b.w, b.h);
    iconView_.draw(fb);
    fb.popRegion();
}

// --- icons ---

void Desktop::refreshVFSIcons()
{
    std::map<std::string, std::pair<int, int>> cache;
    for (const IconViewWidget::Item& it : iconView_.items)
        if (it.x >= 0 && it.y >= 0) cache[it.label] = {it.x, it.y};

    const std::vector<VirtualFS::Node*> children = vfs_->list(kRoot);
    if (AppHost* s = shell()) {
        for (const VirtualFS::Node* node : children) {
            int x = 0, y = 0;
            if (parsePosition(s->registry.get(PositionSection, "pos_" + node->name, ""), x, y))
                cache[node->name] = {x, y};
        }
    }

    for (int i = static_cast<int>(iconView_.items.size()) - 1; i >= fixedCount_; --i) {
        iconView_.removeItem(i);
        if (i < static_cast<int>(actions_.size())) actions_.erase(actions_.begin() + i);
    }

    for (const VirtualFS::Node* node : children) {
        IconViewWidget::Item item;
        const bool folder = node->type == VirtualFS::Folder;
        item.icon = folder ? folderIcon_ : documentIcon_;
        item.label = node->name;
        const auto found = cache.find(node->name);
        if (found != cache.end()) {
            item.x = found->second.first;
            item.y = found->second.second;
        }
        iconView_.addItem(std::move(item));
        const std::string path = node->name;
        AppManager* apps = apps_;
        ResourceManager* resources = resources_;
        VirtualFS* vfs = vfs_;
        actions_.push_back([apps, resources, vfs, path, folder] {
            if (folder)
                FolderViewApp::launch(*apps, *resources, *vfs, path);
            else
                NotepadApp::launch(*apps, *resources, *vfs, path);
        });
    }

    iconView_.autoPlaceItems(8, 8, 7, IconViewWidget::CellWidth, IconViewWidget::CellHeight);
    iconView_.invalidate();
}

void Desktop::addShortcut(std::int32_t iconId, const std::string& label, std::function<void()> action)
{
    IconViewWidget::Item item;
    item.icon = iconId;
    item.label = label;
    iconView_.addItem(std::move(item));
    actions_.push_back(std::move(action));
    iconView_.autoPlaceItems(8, 8, 7, IconViewWidget::CellWidth, IconViewWidget::CellHeight);
    iconView_.invalidate();
}

void Desktop::activate(int index)
{
    if (index < 0 || index >= static_cast<int>(actions_.size()) || !actions_[index]) return;
    // The action may change the icons: run a copy.
    const std::function<void()> action = actions_[index];
    action();
    if (activationHook) activationHook();
}

void Desktop::dropOnItem(const std::set<int>& selected, int target)
{
    if (target < fixedCount_ || target >= static_cast<int>(iconView_.items.size())) return;
    const std::string folder = iconView_.items[target].label;
    const VirtualFS::Node* node = vfs_->resolve(folder);
    if (!node || node->type != VirtualFS::Folder) return;
    // Every move rebuilds the icons: take the names first.
    std::vector<std::string> names;
    for (int n : selected)
        if (n >= fixedCount_ && n < static_cast<int>(iconView_.items.size()))
            names.push_back(iconView_.items[n].label);
    for (const std::string& name : names) vfs_->move(name, folder);
}

void Desktop::storePositions()
{
    AppHost* s = shell();
    if (!s) return;
    for (std::size_t i = std::size_t(fixedCount_); i < iconView_.items.size(); ++i) {
        const IconViewWidget::Item& it = iconView_.items[i];
        if (it.x < 0 || it.y < 0) continue;
        s->registry.set(PositionSection, "pos_" + it.label, std::to_string(it.x) + "," + std::to_string(it.y));
    }
}

void Desktop::positionMoved(const std::string& oldPath, const std::string& newPath)
{
    AppHost* s = shell();
    if (!s) return;
    // Only entries that were or are now on the desktop have a position.
    if (!VirtualFS::parentPath(oldPath).empty() && !VirtualFS::parentPath(newPath).empty()) return;
    const std::string oldKey = "pos_" + VirtualFS::fileName(oldPath);
    const std::string newKey = "pos_" + VirtualFS::fileName(newPath);
    const std::string value = s->registry.get(PositionSection, oldKey, "");
    if (value.empty()) return;
    s->registry.set(PositionSection, newKey, value);
    s->registry.set(PositionSection, oldKey, "");
}

// --- input ---

void Desktop::mouseDown(int x, int y, int button)
{
    const Rect& b = iconView_.bounds;
    if (button == 3) {
        iconView_.onMouseDown(x - b.x, y - b.y, 3);
        iconView_.invalidate();
        showContextMenu(x, y);
        return;
    }
    iconView_.onMouseDown(x - b.x, y - b.y, 0);
    iconView_.invalidate();
}

void Desktop::mouseUp(int x, int y)
{
    const Rect& b = iconView_.bounds;
    iconView_.onMouseUp(x - b.x, y - b.y, 0);
    iconView_.invalidate();
}

void Desktop::mouseMove(int x, int y)
{
    const Rect& b = iconView_.bounds;
    iconView_.onMouseMove(x - b.x, y - b.y);
    iconView_.invalidate();
}

void Desktop::keyDown(int scancode)
{
    if (selectedIcon() < 0) return;
    if (scancode == kScancodeDelete)
        deleteSelected();
    else if (scancode == kScancodeF2)
        renameSelected();
}

// --- context menu and file operations ---

void Desktop::showContextMenu(int x, int y)
{
    menu_.clear();
    auto weak = anchor_.weak();
    const int n = selectedIcon();
    if (n < 0) {
        menu_.addItem("New Folder", weakCallback(weak, [](Desktop& d) { d.createEntry("New Folder", true); }));
        menu_.addItem("New Text Document",
                      weakCallback(weak, [](Desktop& d) { d.createEntry("New Document.txt", false); }));
        menu_.addSeparator();
        AppHost* s = shell();
        std::function<void()> paste;
        if (s && s->clipboardMode != 0) paste = weakCallback(weak, [](Desktop& d) { d.paste(); });
        menu_.addItem("Paste", std::move(paste));
        menu_.addSeparator();
        menu_.addItem("Arrange Icons", weakCallback(weak, [](Desktop& d) { d.arrangeIcons(); }));
    } else {
        menu_.addItem(
            "Open",
            weakCallback(weak,
                         [n](Desktop& d) {
                             if (n >= static_cast<int>(d.actions_.size()) || !d.actions_[n]) return;
                             const std::function<void()> action = d.actions_[n];
                             action();
                         }),
            true);
        menu_.addSeparator();
        menu_.addItem("Cut", weakCallback(weak, [](Desktop& d) { d.setClipboard(1); }));
        menu_.addItem("Copy", weakCallback(weak, [](Desktop& d) { d.setClipboard(2); }));
        menu_.addSeparator();
        menu_.addItem("Rename", weakCallback(weak, [](Desktop& d) { d.renameSelected(); }));
        menu_.addItem("Delete", weakCallback(weak, [](Desktop& d) { d.deleteSelected(); }));
    }
    menu_.open(x, y);
}

void Desktop::setClipboard(std::int32_t mode)
{
    AppHost* s = shell();
    const int n = selectedIcon();
    if (!s || n < 0) return;
    s->clipboardMode = mode;
    s->clipboardPath = iconView_.items[n].label;
}

void Desktop::paste()
{
    AppHost* s = shell();
    if (!s || s->clipboardMode == 0 || s->clipboardPath.empty()) return;
    const std::string path = s->clipboardPath;
    if (s->clipboardMode == 1) {
        if (VirtualFS::parentPath(path).empty()) return; // already on the desktop
        vfs_->move(path, kRoot);
        s->clipboardMode = 0;
        s->clipboardPath.clear();
        return;
    }
    if (font_) FileOperations::pasteCopy(*windowManager_, *font_, *vfs_, path, kRoot);
}

void Desktop::arrangeIcons()
{
    iconView_.arrangeInColumns(8, 8, IconViewWidget::CellWidth, IconViewWidget::CellHeight);
    iconView_.invalidate();
}

void Desktop::createEntry(const std::string& name, bool folder)
{
    const std::string candidate = FileOperations::freeName(*vfs_, kRoot, name);
    if (folder)
        vfs_->create(candidate, VirtualFS::Folder);
    else
        vfs_->writeFile(candidate, "");
    for (int i = fixedCount_; i < static_cast<int>(iconView_.items.size()); ++i) {
        if (iconView_.items[i].label != candidate) continue;
        iconView_.selection = {i};
        iconView_.focusItem = i;
        iconView_.invalidate();
        renameSelected();
        return;
    }
}

void Desktop::deleteSelected()
{
    const int n = selectedIcon();
    if (n < 0 || !font_) return;
    FileOperations::confirmDelete(*windowManager_, *font_, *vfs_, iconView_.items[n].label);
}

void Desktop::renameSelected()
{
    const int n = selectedIcon();
    if (n < 0 || !font_) return;
    FileOperations::openRenameWindow(*windowManager_, *font_, *vfs_, iconView_.items[n].label);
}
