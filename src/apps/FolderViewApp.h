#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "gui/Application.h"

class AppManager;
class ContextMenu;
class IconViewWidget;
class LabelWidget;
class ResourceManager;
class UpArrowButton;
class VirtualFS;
class ViewModeButton;
class Window;

// A folder window: one folder of the in-game file tree shown as large icons
// or as a details table, with an up button, the path and two view-mode
// buttons. Subfolders open in the same window, files by their extension in
// the editor or the image viewer. It follows the tree through a change
// watcher (a refresh on the next frame) and a move watcher (the shown path
// follows renames and moves). Its file operations: a context menu shared by
// all folder windows, cut, copy and paste through the shell's file
// clipboard, delete after a question, rename in a small window, new folders
// and text documents, and the Delete and F2 keys.
class FolderViewApp : public Application, public std::enable_shared_from_this<FolderViewApp> {
public:
    static void launch(AppManager& apps, ResourceManager& resources, VirtualFS& fs,
                       const std::string& path);
    static std::int32_t registerFolderIcon(ResourceManager& resources);
    static std::int32_t registerDocumentIcon(ResourceManager& resources);
    // "0 B" .. "1023 B", then kilobytes rounded half up ("2 KB").
    static std::string sizeText(std::uint64_t bytes);
    // The one popup menu that every folder window fills and opens.
    static ContextMenu& contextMenu();

    FolderViewApp(AppManager& apps, ResourceManager& resources, VirtualFS& fs, const std::string& path);
    ~FolderViewApp() override;

    void update() override;

    void buildUI();
    void refresh();
    void updateTitle();
    void openItem(int index);
    std::string itemName(int index) const;
    void setViewMode(bool details);
    void goUp();
    void layout(int w, int h);

    // File operations.
    void onRightButton(int x, int y, int button);
    void onKey(int scancode, int modifiers);
    void showContextMenu(int x, int y);
    void cutSelected();
    void copySelected();
    void paste();
    void deleteSelected();
    void renameSelected();
    void newFolder();
    void newTextDocument();
    void dropOnItem(const std::set<int>& selection, int target);

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    VirtualFS* fs = nullptr;
    std::string path;
    Window* window = nullptr;
    IconViewWidget* view = nullptr;
    LabelWidget* pathLabel = nullptr;
    UpArrowButton* upButton = nullptr;
    ViewModeButton* iconsButton = nullptr;
    ViewModeButton* detailsButton = nullptr;
    std::int32_t folderIcon = -1;
    std::int32_t documentIcon = -1;
    bool refreshPending = false;
    std::int32_t changeWatcherId = -1;
    std::int32_t moveWatcherId = -1;

private:
    // Registers the watchers; needs the shared owner, so runs after construction.
    void start();
    void onFolderMoved(const std::string& oldPath, const std::string& newPath);
    void putOnClipboard(std::int32_t mode);
    // Creates the entry under the first free name of the pattern and starts
    // renaming it.
    void createAndRename(bool folder);
    bool hasFocusItem() const;
};
