#pragma once

// Applications fixture: the window-manager fixture with a Shell (which owns
// the application manager and the file tree) and helpers that click and
// type into application windows through the window manager.

#include <memory>
#include <string>

#include "gui/GuiFixture.h"
#include "gui/AppManager.h"
#include "gui/Window.h"
#include "shell/Shell.h"
#include "state/GameClock.h"

namespace appstest {

class AppsFixture : public guitest::WmFixture {
protected:
    AppsFixture() { resources.regularFont = &font; }

    AppManager& apps() { return shell.appManager(); }
    // A client-area click with the left button.
    void click(Window* w, int cx, int cy) {
        press(w, cx, cy);
        release(w, cx, cy);
    }
    // Text typed into the focused window, then Return.
    void typeLine(const std::string& text) {
        if (!text.empty()) wm.onTextInput(text.c_str());
        key(40);
    }
    // Destroys the windows closed this frame and drops closed applications.
    void nextFrame() {
        wm.destroyClosedWindows();
        apps().update();
    }

    GameClock clock;
    Shell shell{wm, resources, clock};
};

}  // namespace appstest
