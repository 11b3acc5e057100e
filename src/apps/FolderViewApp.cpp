#include "apps/FolderViewApp.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "apps/FileOperations.h"
#include "apps/IconCanvas.h"
#include "apps/ImageViewerApp.h"
#include "apps/NotepadApp.h"
#include "apps/UpArrowButton.h"
#include "apps/ViewModeButton.h"
#include "apps/WidgetPlacement.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/ButtonWidget.h"
#include "gui/ContextMenu.h"
#include "gui/IconViewWidget.h"
#include "gui/LabelWidget.h"
#include "gui/MessageBox.h"
#include "gui/TextInputWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "gui/AppHost.h"
#include "state/VirtualFS.h"

namespace {

std::int32_t gFolderIcon = -1;
std::int32_t gDocumentIcon = -1;

constexpr Pixel kLight = KorvelPalette::Accent;
constexpr Pixel kDark = KorvelPalette::Border;

constexpr int kScancodeDelete = 76;
constexpr int kScancodeF2 = 59;
constexpr int kRightButton = 3;

std::string lowerAscii(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isOneOf(const std::string& ext, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}

} // namespace

// ---- icons --------------------------------------------------------------------

std::int32_t FolderViewApp::registerFolderIcon(ResourceManager& resources)
{
    if (gFolderIcon >= 0) return gFolderIcon;
    IconCanvas small(16, 16);
    small.hline(2, 6, 3, kLight);
    small.outline(2, 4, 13, 12, kLight);
    small.fill(3, 5, 12, 11, kDark);
    IconCanvas large(32, 32);
    large.fill(4, 6, 12, 7, kLight);
    large.outline(4, 8, 27, 25, kLight);
    large.fill(5, 9, 26, 24, kDark);
    const std::int32_t s = small.addTo(resources);
    const std::int32_t l = large.addTo(resources);
    gFolderIcon = resources.addIcon(s, l);
    return gFolderIcon;
}

std::int32_t FolderViewApp::registerDocumentIcon(ResourceManager& resources)
{
    if (gDocumentIcon >= 0) return gDocumentIcon;
    const std::int32_t s = NotepadApp::pagePicture(16).addTo(resources);
    const std::int32_t l = NotepadApp::pagePicture(32).addTo(resources);
    gDocumentIcon = resources.addIcon(s, l);
    return gDocumentIcon;
}

ContextMenu& FolderViewApp::contextMenu()
{
    static ContextMenu menu; // kept for the program's life
    return menu;
}

std::string FolderViewApp::sizeText(std::uint64_t n)
{
    if (n <= 1023) return std::to_string(n) + " B";
    return std::to_string((n + 512) / 1024) + " KB";
}

// ---- life ---------------------------------------------------------------------

FolderViewApp::FolderViewApp(AppManager& apps, ResourceManager& res, VirtualFS& files, const std::string& folder)
    : appManager(&apps), resources(&res), fs(&files), path(folder)
{
    folderIcon = registerFolderIcon(res);
    documentIcon = registerDocumentIcon(res);
    iconId = folderIcon;
}

FolderViewApp::~FolderViewApp()
{
    if (changeWatcherId >= 0) fs->removeChangeWatcher(changeWatcherId);
    if (moveWatcherId >= 0) fs->removeMoveWatcher(moveWatcherId);
}

void FolderViewApp::start()
{
    changeWatcherId = fs->addChangeWatcher(
        weakCallback(weak_from_this(), [](FolderViewApp& app) { app.refreshPending = true; }));
    moveWatcherId = fs->addMoveWatcher(weakCallback(
        weak_from_this(), [](FolderViewApp& app, const std::string& from, const std::string& to) {
            app.onFolderMoved(from, to);
        }));
}

void FolderViewApp::launch(AppManager& apps, ResourceManager& resources, VirtualFS& fs, const std::string& path)
{
    auto app = std::make_shared<FolderViewApp>(apps, resources, fs, path);
    app->start();
    apps.start(app);

    WindowStyle style;
    style.title = "Folder";
    style.iconId = registerFolderIcon(resources);
    Rect frame{0, 0, 400, 320};
    if (Theme* theme = app->theme()) frame = theme->frameRectForClient(400, 320, style, 0, 0);
    app->window = app->createWindow(-1, -1, frame.w, frame.h);
    if (!app->window) return;
    app->window->style = style;
    app->windowManager->restorePlacement(app->window, "FOLDER:" + path);
    app->buildUI();
}

void FolderViewApp::update()
{
    if (!refreshPending) return;
    refreshPending = false;
    refresh();
}

void FolderViewApp::onFolderMoved(const std::string& oldPath, const std::string& newPath)
{
    if (path.empty()) return;
    std::string moved = VirtualFS::movedPath(path, oldPath, newPath);
    if (moved.empty()) return;
    path = std::move(moved);
    refreshPending = true;
}

// ---- window -------------------------------------------------------------------

void FolderViewApp::buildUI()
{
    if (!window) return;
    auto weak = weak_from_this();

    upButton = addWidgetAt<UpArrowButton>(window, Rect{});
    upButton->action = weakCallback(weak, [](FolderViewApp& app) { app.goUp(); });
    iconsButton = addWidgetAt<ViewModeButton>(window, Rect{}, 0);
    iconsButton->action = weakCallback(weak, [](FolderViewApp& app) { app.setViewMode(false); });
    detailsButton = addWidgetAt<ViewModeButton>(window, Rect{}, 1);
    detailsButton->action = weakCallback(weak, [](FolderViewApp& app) { app.setViewMode(true); });
    pathLabel = addWidgetAt<LabelWidget>(window, Rect{}, resources->regularFont, "", 0u);
    Font* viewFont = resources->smallFont ? resources->smallFont : resources->regularFont;
    view = addWidgetAt<IconViewWidget>(window, Rect{}, viewFont, resources);
    view->viewMode = IconViewWidget::LargeIcons;
    view->columns = {{"Name", 160}, {"Size", 70}, {"Date Modified", 120}};
    view->onActivate = weakCallback(weak, [](FolderViewApp& app, int index) { app.openItem(index); });
    view->onDropOnItem = weakCallback(
        weak, [](FolderViewApp& app, const std::set<int>& selection, int target) { app.dropOnItem(selection, target); });
    view->showBorder = true;
    view->iconBackdrop = true;
    view->dragEnabled = false;

    const Rect client = windowManager->clientRectOf(window);
    layout(client.w, client.h);

    window->onMouseDown = weakCallback(weak, [](FolderViewApp& app, int x, int y, int button) {
        app.onRightButton(x, y, button);
    });
    window->onResize = weakCallback(weak, [](FolderViewApp& app, int w, int h) {
        app.layout(w, h);
        if (app.view) app.view->invalidate();
    });
    // The view holds the keyboard after a click on an item: the keys it does
    // not use itself (Delete, F2) come here as well.
    const auto keys = weakCallback(weak, [](FolderViewApp& app, int scancode, int mod) { app.onKey(scancode, mod); });
    window->onKeyDown = keys;
    view->onOtherKey = keys;

    iconsButton->selected = true;
    detailsButton->selected = false;
    refresh();
}

void FolderViewApp::layout(int w, int h)
{
    if (upButton) upButton->setBounds(Rect{2, 1, 24, 20});
    if (pathLabel) pathLabel->setBounds(Rect{30, 3, w - 82, 18});
    if (iconsButton) iconsButton->setBounds(Rect{w - 48, 1, 22, 20});
    if (detailsButton) detailsButton->setBounds(Rect{w - 25, 1, 22, 20});
    if (view) view->setBounds(Rect{0, 22, w, h - 22});
}

void FolderViewApp::refresh()
{
    if (!view) return;
    view->clear();
    const std::vector<VirtualFS::Node*> children = fs->list(path);
    for (const VirtualFS::Node* child : children) {
        if (child->type != VirtualFS::Folder) continue;
        IconViewWidget::Item item;
        item.icon = folderIcon;
        item.label = child->name;
        item.columnTexts = {"", child->date};
        view->addItem(std::move(item));
    }
    for (const VirtualFS::Node* child : children) {
        if (child->type != VirtualFS::File) continue;
        IconViewWidget::Item item;
        item.icon = documentIcon;
        item.label = child->name;
        item.columnTexts = {sizeText(child->content.size()), child->date};
        view->addItem(std::move(item));
    }
    view->arrangeInRows(8, 8, 0, 0);
    view->invalidate();
    updateTitle();
    if (upButton) {
        upButton->disabled = path.empty();
        upButton->invalidate();
    }
}

void FolderViewApp::updateTitle()
{
    if (!window) return;
    window->style.title = path.empty() ? std::string("Desktop") : path;
    window->invalidate();
    if (pathLabel) {
        pathLabel->text = path.empty() ? std::string("Desktop") : "Desktop/" + path;
        pathLabel->invalidate();
    }
}

void FolderViewApp::goUp()
{
    if (path.empty()) return;
    path = VirtualFS::parentPath(path);
    refresh();
}

void FolderViewApp::setViewMode(bool details)
{
    if (!view) return;
    view->viewMode = details ? IconViewWidget::Details : IconViewWidget::LargeIcons;
    view->iconBackdrop = !details;
    iconsButton->selected = !details;
    detailsButton->selected = details;
    view->arrangeInRows(8, 8, 0, 0);
    view->invalidate();
    iconsButton->invalidate();
    detailsButton->invalidate();
    if (window) window->invalidate();
}

std::string FolderViewApp::itemName(int index) const
{
    if (!view || index < 0 || index >= static_cast<int>(view->items.size())) return std::string();
    return view->items[static_cast<std::size_t>(index)].label;
}

void FolderViewApp::openItem(int index)
{
    const std::string name = itemName(index);
    if (name.empty()) return;
    const std::string full = VirtualFS::joinPath(path, name);
    const VirtualFS::Node* node = fs->resolve(full);
    if (!node) return;
    if (node->type == VirtualFS::Folder) {
        path = full;
        refresh();
        return;
    }
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return;
    const std::string ext = lowerAscii(name.substr(dot));
    if (isOneOf(ext, {".txt", ".log", ".cfg", ".ini", ".conf", ".sh", ".bat", ".htm", ".html"})) {
        NotepadApp::launch(*appManager, *resources, *fs, full);
        return;
    }
    if (isOneOf(ext, {".png", ".jpg", ".jpeg", ".gif", ".bmp"})) {
        ImageViewerApp::launch(*appManager, *resources, *fs, full);
        return;
    }
    if (!windowManager) return;
    if (isOneOf(ext, {".exe", ".com"})) {
        showMessageBox(*windowManager, *resources->regularFont, "Error",
                       name + " is not a valid executable file.\nThe file may be corrupted or incomplete.",
                       MsgBoxType::OK, MsgBoxIcon::Error, {});
        return;
    }
    showMessageBox(*windowManager, *resources->regularFont, "Open", "No program is associated with this file type.",
                   MsgBoxType::OK, MsgBoxIcon::Warning, {});
}

// ---- file operations ------------------------------------------------------------

void FolderViewApp::onRightButton(int x, int y, int button)
{
    if (button != kRightButton || !window) return;
    if (view && y >= view->bounds.y) {
        view->onMouseDown(x - view->bounds.x, y - view->bounds.y, kRightButton);
        view->invalidate();
    }
    const Rect client = windowManager->clientRectOf(window);
    showContextMenu(x + client.x, y + client.y);
}

bool FolderViewApp::hasFocusItem() const
{
    return view && view->focusItem >= 0 && view->focusItem < static_cast<int>(view->items.size());
}

void FolderViewApp::showContextMenu(int x, int y)
{
    if (!windowManager) return;
    ContextMenu& menu = contextMenu();
    if (!menu.overlay) menu.createOverlay(*windowManager, *resources->regularFont);
    menu.clear();
    auto weak = weak_from_this();
    if (view && view->focusItem >= 0) {
        const int item = view->focusItem;
        menu.addItem("Open", weakCallback(weak, [item](FolderViewApp& app) { app.openItem(item); }), true);
        menu.addSeparator();
        menu.addItem("Cut", weakCallback(weak, [](FolderViewApp& app) { app.cutSelected(); }));
        menu.addItem("Copy", weakCallback(weak, [](FolderViewApp& app) { app.copySelected(); }));
        menu.addSeparator();
        menu.addItem("Rename", weakCallback(weak, [](FolderViewApp& app) { app.renameSelected(); }));
        menu.addItem("Delete", weakCallback(weak, [](FolderViewApp& app) { app.deleteSelected(); }));
    } else {
        menu.addItem("New Folder", weakCallback(weak, [](FolderViewApp& app) { app.newFolder(); }));
        menu.addItem("New Text Document", weakCallback(weak, [](FolderViewApp& app) { app.newTextDocument(); }));
        menu.addSeparator();
        AppHost* shell = appManager->shell;
        std::function<void()> pasteAction;
        if (shell && shell->clipboardMode != 0)
            pasteAction = weakCallback(weak, [](FolderViewApp& app) { app.paste(); });
        menu.addItem("Paste", std::move(pasteAction));
    }
    menu.open(x, y);
}

void FolderViewApp::putOnClipboard(std::int32_t mode)
{
    if (!hasFocusItem()) return;
    const std::string name = itemName(view->focusItem);
    AppHost* shell = appManager->shell;
    if (!shell || name.empty()) return;
    shell->clipboardMode = mode;
    shell->clipboardPath = VirtualFS::joinPath(path, name);
}

void FolderViewApp::cutSelected() { putOnClipboard(1); }

void FolderViewApp::copySelected() { putOnClipboard(2); }

void FolderViewApp::paste()
{
    AppHost* shell = appManager->shell;
    if (!shell || shell->clipboardMode == 0 || shell->clipboardPath.empty()) return;
    if (shell->clipboardMode == 1) {
        fs->move(shell->clipboardPath, path);
        shell->clipboardMode = 0;
        shell->clipboardPath.clear();
        return;
    }
    if (windowManager)
        FileOperations::pasteCopy(*windowManager, *resources->regularFont, *fs, shell->clipboardPath, path);
}

void FolderViewApp::deleteSelected()
{
    if (!hasFocusItem() || !windowManager) return;
    const std::string name = itemName(view->focusItem);
    if (name.empty()) return;
    FileOperations::confirmDelete(*windowManager, *resources->regularFont, *fs, VirtualFS::joinPath(path, name));
}

void FolderViewApp::renameSelected()
{
    if (!hasFocusItem() || !windowManager) return;
    const std::string name = itemName(view->focusItem);
    if (name.empty()) return;
    FileOperations::openRenameWindow(*windowManager, *resources->regularFont, *fs, VirtualFS::joinPath(path, name));
}

void FolderViewApp::createAndRename(bool folder)
{
    const std::string candidate = FileOperations::freeName(*fs, path, folder ? "New Folder" : "New Document.txt");
    const std::string target = VirtualFS::joinPath(path, candidate);
    if (folder)
        fs->create(target, VirtualFS::Folder);
    else
        fs->writeFile(target, "");
    refreshPending = false;
    refresh();
    if (!view) return;
    for (std::size_t i = 0; i < view->items.size(); ++i) {
        if (view->items[i].label != candidate) continue;
        view->selection = {static_cast<int>(i)};
        view->focusItem = static_cast<int>(i);
        view->invalidate();
        break;
    }
    renameSelected();
}

void FolderViewApp::newFolder() { createAndRename(true); }

void FolderViewApp::newTextDocument() { createAndRename(false); }

void FolderViewApp::onKey(int scancode, int)
{
    if (!hasFocusItem()) return;
    if (scancode == kScancodeDelete)
        deleteSelected();
    else if (scancode == kScancodeF2)
        renameSelected();
}

void FolderViewApp::dropOnItem(const std::set<int>& selection, int target)
{
    const std::string targetName = itemName(target);
    if (targetName.empty()) return;
    const std::string folder = VirtualFS::joinPath(path, targetName);
    const VirtualFS::Node* node = fs->resolve(folder);
    if (!node || node->type != VirtualFS::Folder) return;
    std::vector<std::string> names;
    for (int index : selection) names.push_back(itemName(index));
    for (const std::string& name : names)
        if (!name.empty()) fs->move(VirtualFS::joinPath(path, name), folder);
}
