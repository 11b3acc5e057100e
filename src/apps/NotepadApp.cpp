#include "apps/NotepadApp.h"

#include <SDL.h>

#include <climits>
#include <utility>
#include <vector>

#include "apps/FileRequester.h"
#include "apps/IconCanvas.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/MessageBox.h"
#include "gui/TextEditWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "state/VirtualFS.h"

namespace {

std::int32_t gEditorIcon = -1;

constexpr Pixel kOutline = KorvelPalette::Accent;
constexpr Pixel kLines = KorvelPalette::Border;

} // namespace

// ---- icon ---------------------------------------------------------------------

IconCanvas NotepadApp::pagePicture(int size)
{
    IconCanvas c(size, size);
    if (size < 32) {
        c.outline(3, 2, 12, 13, kOutline);
        for (int y : {5, 7, 9}) c.hline(5, 10, y, kLines);
        c.hline(5, 8, 11, kLines);
        return c;
    }
    c.outline(6, 4, 25, 27, kOutline);
    for (int y : {9, 12, 15, 18, 21}) c.hline(9, 22, y, kLines);
    c.hline(9, 18, 24, kLines);
    return c;
}

std::int32_t NotepadApp::createSmallIcon(ResourceManager& resources)
{
    return pagePicture(16).addTo(resources);
}

std::int32_t NotepadApp::createLargeIcon(ResourceManager& resources)
{
    IconCanvas c = pagePicture(32);
    for (int k = 0; k < 4; ++k) c.set(24 - k, 5 + k, kOutline); // the folded corner
    return c.addTo(resources);
}

std::int32_t NotepadApp::registerIcon(ResourceManager& resources)
{
    if (gEditorIcon >= 0) return gEditorIcon;
    const std::int32_t small = createSmallIcon(resources);
    const std::int32_t large = createLargeIcon(resources);
    gEditorIcon = resources.addIcon(small, large);
    return gEditorIcon;
}

// ---- life ---------------------------------------------------------------------

NotepadApp::NotepadApp(std::int32_t icon, AppManager& apps, ResourceManager& res, VirtualFS& files)
    : Application(icon), appManager(&apps), resources(&res), fs(&files)
{
}

NotepadApp::~NotepadApp()
{
    if (moveWatcherId >= 0) fs->removeMoveWatcher(moveWatcherId);
}

void NotepadApp::start()
{
    moveWatcherId = fs->addMoveWatcher(weakCallback(
        weak_from_this(), [](NotepadApp& app, const std::string& from, const std::string& to) {
            app.onFileMoved(from, to);
        }));
}

void NotepadApp::launch(AppManager& apps, ResourceManager& resources, VirtualFS& fs,
                        const std::string& path)
{
    const std::int32_t icon = registerIcon(resources);
    auto app = std::make_shared<NotepadApp>(icon, apps, resources, fs);
    app->start();
    apps.start(app);
    std::weak_ptr<NotepadApp> weak = app;
    auto act = [&weak](void (*fn)(NotepadApp&)) { return weakCallback(weak, fn); };

    WindowStyle style;
    style.title = "EDIT";
    style.iconId = icon;
    MenuDef file{"&File", {}};
    file.items.emplace_back("&New", act([](NotepadApp& a) { a.newFile(); }));
    file.items.emplace_back("&Open...", act([](NotepadApp& a) { a.openFile(); }));
    file.items.emplace_back("&Save", act([](NotepadApp& a) { a.saveFile(); }));
    file.items.emplace_back("Save &As...", act([](NotepadApp& a) { a.saveFileAs(); }));
    MenuItem separator;
    separator.separator = true;
    file.items.push_back(separator);
    file.items.emplace_back("E&xit", act([](NotepadApp& a) {
        a.confirmThenDo(weakCallback(a.weak_from_this(), [](NotepadApp& b) { b.close(); }));
    }));
    MenuDef edit{"&Edit", {}};
    edit.items.emplace_back("&Undo", act([](NotepadApp& a) {
        if (a.editor) a.editor->undo();
    }));
    edit.items.push_back(separator);
    edit.items.emplace_back("Cu&t", act([](NotepadApp& a) { a.cutToClipboard(); }));
    edit.items.emplace_back("&Copy", act([](NotepadApp& a) { a.copyToClipboard(); }));
    edit.items.emplace_back("&Paste", act([](NotepadApp& a) { a.pasteFromClipboard(); }));
    edit.items.push_back(separator);
    edit.items.emplace_back("Select &All", act([](NotepadApp& a) {
        if (a.editor) a.editor->selectAll();
    }));
    style.menus = {std::move(file), std::move(edit)};

    Rect frame{0, 0, 500, 360};
    if (Theme* theme = app->theme()) frame = theme->frameRectForClient(500, 360, style, 0, 0);
    app->window = app->createWindow(-1, -1, frame.w, frame.h);
    if (!app->window) return;
    app->window->style = style;
    app->windowManager->restorePlacement(app->window, "EDIT:" + path);
    app->buildUI();
    if (!path.empty()) app->loadFile(path);
}

void NotepadApp::onWindowClosed(Window* closedWindow)
{
    if (closedWindow == window) {
        window = nullptr;
        editor = nullptr;
    }
    Application::onWindowClosed(closedWindow);
}

// ---- window -------------------------------------------------------------------

void NotepadApp::buildUI()
{
    if (!window) return;
    const Rect client = windowManager->clientRectOf(window);
    auto area = std::make_unique<TextEditWidget>(resources->regularFont);
    area->bounds = Rect{0, 0, client.w, client.h};
    area->onChange = weakCallback(weak_from_this(), [](NotepadApp& app) {
        app.modified = true;
        app.updateTitle();
    });
    editor = static_cast<TextEditWidget*>(window->addWidget(std::move(area)));
    window->setFocus(editor);
    window->onResize = weakCallback(weak_from_this(), [](NotepadApp& app, int w, int h) {
        if (!app.editor) return;
        app.editor->setBounds(Rect{0, 0, w, h});
        app.editor->invalidate();
    });
    window->onCloseRequest = weakCallback(weak_from_this(), [](NotepadApp& app) {
        app.confirmThenDo(weakCallback(app.weak_from_this(), [](NotepadApp& a) { a.close(); }));
    });
    updateTitle();
}

std::string NotepadApp::displayName() const
{
    return path.empty() ? std::string("Untitled") : VirtualFS::fileName(path);
}

void NotepadApp::updateTitle()
{
    if (!window) return;
    window->style.title = "EDIT";
    window->style.menuBarText = displayName() + (modified ? " *" : "");
    window->invalidate();
}

// ---- documents ----------------------------------------------------------------

void NotepadApp::confirmThenDo(std::function<void()> action)
{
    if (!modified) {
        if (action) action();
        return;
    }
    if (!windowManager) return;
    showMessageBox(*windowManager, *resources->regularFont, "EDIT",
                   "Save changes to " + displayName() + "?", MsgBoxType::YesNoCancel, MsgBoxIcon::None,
                   weakCallback(weak_from_this(), [action](NotepadApp& app, MsgBoxResult answer) {
                       switch (answer) {
                       case MsgBoxResult::Yes:
                           if (app.path.empty()) {
                               app.saveAsThen(action);
                           } else if (app.writeDocument()) {
                               if (action) action();
                           }
                           break;
                       case MsgBoxResult::No:
                           app.modified = false;
                           app.updateTitle();
                           if (action) action();
                           break;
                       default:
                           break;
                       }
                   }));
}

void NotepadApp::loadFile(const std::string& newPath)
{
    const std::string content = fs->readFile(newPath);
    path = newPath;
    modified = false;
    if (editor) {
        editor->text = content;
        editor->setCursor(0);
        editor->invalidate();
    }
    updateTitle();
}

void NotepadApp::newFile()
{
    confirmThenDo(weakCallback(weak_from_this(), [](NotepadApp& app) {
        app.path.clear();
        app.modified = false;
        if (app.editor) {
            app.editor->text.clear();
            app.editor->setCursor(0);
            app.editor->invalidate();
        }
        app.updateTitle();
    }));
}

void NotepadApp::openFile()
{
    confirmThenDo(weakCallback(weak_from_this(), [](NotepadApp& app) {
        if (!app.windowManager) return;
        FileRequester::show(*app.windowManager, *app.resources, *app.fs, FileRequester::Open, "",
                            weakCallback(app.weak_from_this(), [](NotepadApp& a, const std::string& chosen) {
                                if (!chosen.empty()) a.loadFile(chosen);
                            }));
    }));
}

void NotepadApp::saveFile()
{
    if (path.empty()) {
        saveAsThen({});
        return;
    }
    writeDocument();
}

void NotepadApp::saveFileAs() { saveAsThen({}); }

void NotepadApp::saveAsThen(std::function<void()> then)
{
    if (!windowManager) return;
    FileRequester::show(*windowManager, *resources, *fs, FileRequester::Save, "",
                        weakCallback(weak_from_this(), [then](NotepadApp& app, const std::string& chosen) {
                            if (chosen.empty()) return;
                            const std::string previous = app.path;
                            app.path = chosen;
                            if (!app.writeDocument()) {
                                // Not saved there: the document keeps its old name.
                                app.path = previous;
                                app.updateTitle();
                                return;
                            }
                            if (then) then();
                        }));
}

bool NotepadApp::writeDocument()
{
    if (editor && !fs->writeFile(path, editor->text)) {
        updateTitle();
        if (windowManager)
            showMessageBox(*windowManager, *resources->regularFont, "EDIT",
                           "The file " + VirtualFS::fileName(path) + " could not be saved.", MsgBoxType::OK,
                           MsgBoxIcon::Error, {});
        return false;
    }
    modified = false;
    updateTitle();
    return true;
}

void NotepadApp::onFileMoved(const std::string& oldPath, const std::string& newPath)
{
    if (path.empty()) return;
    std::string moved = VirtualFS::movedPath(path, oldPath, newPath);
    if (moved.empty()) return;
    path = std::move(moved);
    updateTitle();
}

// ---- clipboard ----------------------------------------------------------------

void NotepadApp::copyToClipboard()
{
    if (!editor) return;
    const std::string selected = editor->selectedText();
    if (!selected.empty()) SDL_SetClipboardText(selected.c_str());
}

void NotepadApp::cutToClipboard()
{
    if (!editor) return;
    copyToClipboard();
    editor->cut();
}

void NotepadApp::pasteFromClipboard()
{
    if (!editor) return;
    char* text = SDL_GetClipboardText();
    if (!text) return;
    // SDL hands back an empty text when the clipboard holds none.
    const std::size_t length = SDL_strlen(text);
    if (length > 0 && length <= static_cast<std::size_t>(INT_MAX))
        editor->paste(text, static_cast<int>(length));
    SDL_free(text);
}
