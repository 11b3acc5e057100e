#include "gui/MessageBox.h"

#include <memory>
#include <utility>
#include <vector>

#include "gui/Theme.h"
#include "gui/ButtonWidget.h"
#include "gui/StaticTextWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"

namespace {

struct BoxButton {
    const char* label;
    MsgBoxResult result;
};

} // namespace

Window* showMessageBox(WindowManager& manager, Font& font, const std::string& title,
                       const std::string& text, MsgBoxType type, MsgBoxIcon,
                       std::function<void(MsgBoxResult)> callback)
{
    auto message = std::make_unique<StaticTextWidget>(&font, text, 0u);
    message->bounds = Rect{16, 16, 250, 0};
    const int h = message->wrappedHeight();
    message->bounds = Rect{16, 16, 250, h};

    std::vector<BoxButton> buttons;
    int x0 = 0;
    switch (type) {
    case MsgBoxType::OK:
        buttons = {{"OK", MsgBoxResult::OK}};
        x0 = 107;
        break;
    case MsgBoxType::OKCancel:
        buttons = {{"OK", MsgBoxResult::OK}, {"Cancel", MsgBoxResult::Cancel}};
        x0 = 66;
        break;
    case MsgBoxType::YesNo:
        buttons = {{"Yes", MsgBoxResult::Yes}, {"No", MsgBoxResult::No}};
        x0 = 66;
        break;
    case MsgBoxType::YesNoCancel:
        buttons = {{"Yes", MsgBoxResult::Yes}, {"No", MsgBoxResult::No}, {"Cancel", MsgBoxResult::Cancel}};
        x0 = 24;
        break;
    }

    Window* box = manager.createWindow(nullptr, -1, -1, 290, h + 83);
    box->style.title = title;
    box->style.closeButton = true;
    box->style.minimizeButton = false;
    box->style.resizable = false;
    box->addWidget(std::move(message));

    int rowY = h + 42;
    if (!box->style.frameless && !box->maximized && manager.theme)
        rowY -= 2 * manager.theme->metrics().fixedBorder;

    WindowManager* wm = &manager;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto button = std::make_unique<ButtonWidget>(&font, buttons[i].label);
        button->bounds = Rect{x0 + 83 * static_cast<int>(i), rowY, 75, 23};
        const MsgBoxResult result = buttons[i].result;
        button->onClick = [callback, result, box, wm] {
            if (callback)
                callback(result);
            wm->closeWindow(box);
        };
        box->addWidget(std::move(button));
    }
    return box;
}

Window* showErrorOverScreens(WindowManager& manager, Font& font, const std::string& title,
                             const std::string& text)
{
    Window* box = showMessageBox(manager, font, title, text, MsgBoxType::OK, MsgBoxIcon::Error, {});
    if (box) {
        box->aboveScreens = true;
        if (manager.desktopHidden()) {
            box->layer = WindowLayer::Fullscreen;
            box->z = manager.nextZ++;
        }
        box->invalidate();
    }
    return box;
}
