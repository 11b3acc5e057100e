#pragma once

// The file-applications fixture plus what the terminal, the calculator, the
// media player and the image viewer tests need: clicks at client points and
// typed lines.

#include <string>

#include "FileAppsFixture.h"

namespace appstest {

class AppsFixture : public FileAppsFixture {
protected:
    using FileAppsFixture::click;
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
};

}  // namespace appstest
