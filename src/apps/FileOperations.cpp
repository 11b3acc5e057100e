#include "apps/FileOperations.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "gui/Theme.h"
#include "gui/ButtonWidget.h"
#include "gui/LabelWidget.h"
#include "gui/MessageBox.h"
#include "gui/TextInputWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "state/VirtualFS.h"

std::string FileOperations::freeName(VirtualFS& fs, const std::string& folder, const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    // A folder holds finitely many entries, so a free name comes up.
    std::string candidate = name;
    for (std::uint64_t n = 2; fs.exists(folder, candidate); ++n)
        candidate = base + " (" + std::to_string(n) + ")" + ext;
    return candidate;
}

void FileOperations::pasteCopy(WindowManager& windowManager, Font& font, VirtualFS& fs, const std::string& source,
                               const std::string& folder)
{
    const VirtualFS::Node* node = fs.resolve(source);
    if (!node || source.empty()) return;
    const std::string name = node->name;
    if (fs.copy(source, folder, freeName(fs, folder, name)).empty())
        showMessageBox(windowManager, font, "Error", "\"" + name + "\" could not be copied.", MsgBoxType::OK,
                       MsgBoxIcon::Error, {});
}

void FileOperations::confirmDelete(WindowManager& windowManager, Font& font, VirtualFS& fs, const std::string& path)
{
    VirtualFS* files = &fs;
    showMessageBox(windowManager, font, "Confirm Delete", "Delete \"" + VirtualFS::fileName(path) + "\"?",
                   MsgBoxType::YesNo, MsgBoxIcon::Question, [files, path](MsgBoxResult answer) {
                       if (answer == MsgBoxResult::Yes) files->remove(path);
                   });
}

Window* FileOperations::openRenameWindow(WindowManager& windowManager, Font& font, VirtualFS& fs,
                                         const std::string& path)
{
    WindowStyle style;
    style.title = "Rename";
    style.iconId = -1;
    style.minimizeButton = false;
    style.resizable = false;
    style.closeButton = true;
    style.showInTaskbar = true;
    WindowManager* wm = &windowManager;
    Rect frame{0, 0, 240, 80};
    if (wm->theme) frame = wm->theme->frameRectForClient(240, 80, style, 0, 0);
    Window* box = wm->createWindow(nullptr, -1, -1, frame.w, frame.h);
    if (!box) return nullptr;
    box->style = style;

    auto place = [box](std::unique_ptr<Widget> widget, Rect r) {
        widget->bounds = r;
        return box->addWidget(std::move(widget));
    };
    place(std::make_unique<LabelWidget>(&font, "New name:", 0u), Rect{8, 8, 60, 14});
    auto* field = static_cast<TextInputWidget*>(place(std::make_unique<TextInputWidget>(&font), Rect{8, 26, 224, 20}));
    field->text = VirtualFS::fileName(path);
    auto* ok = static_cast<ButtonWidget*>(place(std::make_unique<ButtonWidget>(&font, "OK"), Rect{104, 52, 60, 22}));
    auto* cancel =
        static_cast<ButtonWidget*>(place(std::make_unique<ButtonWidget>(&font, "Cancel"), Rect{172, 52, 60, 22}));

    // The widgets belong to the window, so while their callbacks run the
    // window and the field exist.
    VirtualFS* files = &fs;
    auto accept = [files, path, field, box, wm] {
        if (!wm->findWindow(box) || !box->visible) return; // already answered
        const std::string newName = field->text;
        if (!newName.empty() && newName != VirtualFS::fileName(path)) files->rename(path, newName);
        wm->closeWindow(box);
    };
    ok->onClick = accept;
    field->onSubmit = accept;
    cancel->onClick = [box, wm] { wm->closeWindow(box); };
    box->setFocus(field);
    return box;
}
