#include "apps/FileRequester.h"
#include "apps/WidgetPlacement.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "gui/ButtonWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ListViewWidget.h"
#include "gui/MessageBox.h"
#include "gui/TextInputWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "state/VirtualFS.h"

// Everything one open dialog knows. The window's callbacks share it; it goes
// when the window, and with it the last callback, is destroyed.
struct FileRequester::State {
    VirtualFS* fs = nullptr;
    std::int32_t mode = Open;
    std::function<void(const std::string&)> done;
    std::string folder;
    Window* window = nullptr;
    ListViewWidget* list = nullptr;
    TextInputWidget* nameField = nullptr;
    LabelWidget* pathLabel = nullptr;
    WindowManager* windowManager = nullptr;
    ResourceManager* resources = nullptr;
    bool finished = false; // answered: the window is closing

    bool hasParentRow() const { return !folder.empty(); }
};

std::string FileRequester::refusalOf(VirtualFS& fs, const std::string& folder, const std::string& name)
{
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "." || part == "..")
            return "The file name is not valid: \".\" and \"..\" cannot name a file or folder.";
        if (part.empty()) return "The file name is not valid: each \"/\" must stand between two names.";
        start = end + 1;
    }
    // Missing folders are made on the way; a file cannot hold anything.
    const std::vector<std::string> parts = VirtualFS::splitPath(VirtualFS::joinPath(folder, name));
    std::string prefix;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        prefix = VirtualFS::joinPath(prefix, parts[i]);
        const VirtualFS::Node* node = fs.resolve(prefix);
        if (!node) break;
        if (node->type != VirtualFS::Folder)
            return "The file cannot be saved there: " + prefix + " is a file, not a folder.";
    }
    return std::string();
}

void FileRequester::show(WindowManager& windowManager, ResourceManager& resources, VirtualFS& fs,
                         Mode mode, const std::string& startFolder,
                         std::function<void(const std::string&)> done)
{
    WindowStyle style;
    style.title = mode == Open ? "Open" : "Save As";
    style.minimizeButton = false;
    style.resizable = false;
    style.closeButton = true;
    style.iconId = -1;
    style.showInTaskbar = true;

    Rect frame{0, 0, 320, 260};
    if (windowManager.theme) frame = windowManager.theme->frameRectForClient(320, 260, style, 0, 0);
    Window* window = windowManager.createWindow(nullptr, -1, -1, frame.w, frame.h);
    if (!window) return;
    window->style = style;

    auto state = std::make_shared<State>();
    state->fs = &fs;
    state->mode = mode;
    state->done = std::move(done);
    state->folder = startFolder;
    state->window = window;
    state->windowManager = &windowManager;
    state->resources = &resources;

    Font* font = resources.regularFont;
    state->pathLabel = addWidgetAt<LabelWidget>(window, Rect{8, 8, 304, 14}, font, "Desktop", 0u);
    ListViewWidget* list = addWidgetAt<ListViewWidget>(window, Rect{8, 24, 304, 152}, font);
    list->columns = {{"Name", 180}, {"Size", 80}};
    list->onSelect = [state](int row) { select(*state, row); };
    list->onActivate = [state](int row) { activate(*state, row); };
    state->list = list;
    addWidgetAt<LabelWidget>(window, Rect{8, 180, 70, 14}, font, "File name:", 0u);
    TextInputWidget* name = addWidgetAt<TextInputWidget>(window, Rect{8, 196, 232, 20}, font);
    name->onSubmit = [state] { confirm(*state); };
    state->nameField = name;
    ButtonWidget* ok = addWidgetAt<ButtonWidget>(window, Rect{248, 196, 64, 22}, font, mode == Open ? "Open" : "Save");
    ok->onClick = [state] { confirm(*state); };
    ButtonWidget* cancel = addWidgetAt<ButtonWidget>(window, Rect{248, 222, 64, 22}, font, "Cancel");
    cancel->onClick = [state] { finish(*state, std::string()); };
    ButtonWidget* folderButton = addWidgetAt<ButtonWidget>(window, Rect{8, 222, 80, 22}, font, "New Folder");
    folderButton->onClick = [state] { newFolder(*state); };

    window->setFocus(name);
    fill(*state);
}

void FileRequester::fill(State& state)
{
    ListViewWidget* list = state.list;
    list->clear();
    if (state.hasParentRow()) list->addRow({"..", "<DIR>"});
    const std::vector<VirtualFS::Node*> children = state.fs->list(state.folder);
    for (const VirtualFS::Node* child : children)
        if (child->type == VirtualFS::Folder) list->addRow({child->name, "<DIR>"});
    for (const VirtualFS::Node* child : children)
        if (child->type == VirtualFS::File)
            list->addRow({child->name, std::to_string(child->content.size()) + " B"});
    state.pathLabel->text = state.folder.empty() ? std::string("Desktop") : "Desktop/" + state.folder;
    state.pathLabel->invalidate();
    list->clearSelection();
    list->invalidate();
}

void FileRequester::select(State& state, int row)
{
    const auto& rows = state.list->rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    if (row == 0 && state.hasParentRow()) return;
    const std::string& name = rows[static_cast<std::size_t>(row)][0];
    const VirtualFS::Node* node = state.fs->resolve(VirtualFS::joinPath(state.folder, name));
    if (!node || node->type != VirtualFS::File) return;
    state.nameField->text = name;
    state.nameField->invalidate();
}

void FileRequester::activate(State& state, int row)
{
    const auto& rows = state.list->rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    if (row == 0 && state.hasParentRow()) {
        state.folder = VirtualFS::parentPath(state.folder);
        fill(state);
        return;
    }
    const std::string name = rows[static_cast<std::size_t>(row)][0];
    const std::string path = VirtualFS::joinPath(state.folder, name);
    const VirtualFS::Node* node = state.fs->resolve(path);
    if (!node) return;
    if (node->type == VirtualFS::Folder) {
        state.folder = path;
        fill(state);
        return;
    }
    state.nameField->text = name;
    state.nameField->invalidate();
    confirm(state);
}

void FileRequester::confirm(State& state)
{
    const std::string& name = state.nameField->text;
    if (name.empty()) return;
    const std::string refusal = refusalOf(*state.fs, state.folder, name);
    if (!refusal.empty()) {
        // A name to save under is answered; the dialog stays for another.
        if (state.mode != Open && state.resources->regularFont)
            showMessageBox(*state.windowManager, *state.resources->regularFont, "Save As", refusal,
                           MsgBoxType::OK, MsgBoxIcon::Error, {});
        return;
    }
    const std::string path = VirtualFS::joinPath(state.folder, name);
    if (state.mode == Open) {
        const VirtualFS::Node* node = state.fs->resolve(path);
        if (!node || node->type != VirtualFS::File) return;
    }
    finish(state, path);
}

void FileRequester::finish(State& state, const std::string& result)
{
    if (state.finished) return;
    state.finished = true;
    if (state.done) {
        // The caller may open another dialog or close windows from here.
        const auto done = state.done;
        done(result);
    }
    state.windowManager->closeWindow(state.window);
}

void FileRequester::newFolder(State& state)
{
    std::string name = "New Folder";
    for (std::int64_t n = 2; state.fs->exists(state.folder, name); ++n)
        name = "New Folder (" + std::to_string(n) + ")";
    state.fs->create(VirtualFS::joinPath(state.folder, name), VirtualFS::Folder);
    fill(state);
}
