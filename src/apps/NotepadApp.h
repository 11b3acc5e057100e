#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/IconCanvas.h"
#include "gui/Application.h"

class AppManager;
class ResourceManager;
class TextEditWidget;
class VirtualFS;
class Window;

// The plain-text editor "EDIT": one file of the in-game file tree in a text
// area, with unsaved changes tracked, a question before they are thrown
// away, opening and saving through the file dialog, and the path kept up
// to date when the file or a folder above it is renamed or moved.
class NotepadApp : public Application, public std::enable_shared_from_this<NotepadApp> {
public:
    // A new editor on the path (empty: an untitled, empty document).
    static void launch(AppManager& apps, ResourceManager& resources, VirtualFS& fs,
                       const std::string& path);
    static std::int32_t registerIcon(ResourceManager& resources);
    static std::int32_t createSmallIcon(ResourceManager& resources);
    static std::int32_t createLargeIcon(ResourceManager& resources);
    // A written page, 16 x 16 (size below 32) or 32 x 32, without the folded
    // corner of the large editor icon; folder windows show documents with it.
    static IconCanvas pagePicture(int size);

    NotepadApp(std::int32_t iconId, AppManager& apps, ResourceManager& resources, VirtualFS& fs);
    ~NotepadApp() override;

    void onWindowClosed(Window* window) override;

    void buildUI();
    void updateTitle();
    // Runs the action at once when nothing is unsaved, else after the save
    // question (and, for an untitled document, after a successful Save As).
    void confirmThenDo(std::function<void()> action);
    void loadFile(const std::string& path);
    void newFile();
    void openFile();
    void saveFile();
    void saveFileAs();
    void onFileMoved(const std::string& oldPath, const std::string& newPath);

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    VirtualFS* fs = nullptr;
    Window* window = nullptr;
    TextEditWidget* editor = nullptr;
    std::string path;
    bool modified = false;
    std::int32_t moveWatcherId = -1;

private:
    // Registers the move watcher; needs the shared owner, so runs after
    // construction.
    void start();
    // Save As, then the follow-up once the file has been written.
    void saveAsThen(std::function<void()> then);
    // Writes the text under the current path. A refused write shows an
    // error box and leaves the document modified; true when written.
    bool writeDocument();
    void copyToClipboard();
    // Copies the selection to the clipboard, then removes it.
    void cutToClipboard();
    void pasteFromClipboard();
    std::string displayName() const;
};
