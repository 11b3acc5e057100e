#pragma once

// A running shell over the window manager fixture, for the applications
// that work on the file tree and the mailbox: helpers find their windows and
// widgets, click and type into them, and run frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/AppManager.h"
#include "gui/ButtonWidget.h"
#include "gui/GuiFixture.h"
#include "gui/TextInputWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/Shell.h"
#include "state/GameClock.h"

namespace appstest {

class FileAppsFixture : public guitest::WmFixture {
protected:
    FileAppsFixture()
    {
        resources.regularFont = &font;
        resources.boldFont = &boldFont;
        shell = std::make_unique<Shell>(wm, resources, clock);
    }
    ~FileAppsFixture() override
    {
        shell.reset();
    }

    AppManager& apps() { return shell->appManager(); }
    VirtualFS& fs() { return shell->vfs; }

    // One frame of the main loop as far as windows and applications go.
    void frame()
    {
        wm.destroyClosedWindows();
        apps().update();
    }

    // The newest visible window with that title, or null.
    Window* windowTitled(const std::string& title) const
    {
        for (auto it = wm.windows.rbegin(); it != wm.windows.rend(); ++it)
            if ((*it)->visible && (*it)->style.title == title) return it->get();
        return nullptr;
    }
    int countTitled(const std::string& title) const
    {
        int n = 0;
        for (const auto& w : wm.windows)
            if (w->visible && w->style.title == title) ++n;
        return n;
    }

    // The n-th widget of a type in a window, or null.
    template <class W>
    static W* widget(Window* w, int n = 0)
    {
        if (!w) return nullptr;
        for (const auto& p : w->widgets)
            if (auto* found = dynamic_cast<W*>(p.get()))
                if (n-- == 0) return found;
        return nullptr;
    }
    static ButtonWidget* button(Window* w, const std::string& label)
    {
        if (!w) return nullptr;
        for (const auto& p : w->widgets)
            if (auto* b = dynamic_cast<ButtonWidget*>(p.get()))
                if (b->label == label) return b;
        return nullptr;
    }
    // A press and release in the middle of a widget, through the window
    // manager, after bringing its window to the front.
    void click(Widget* target)
    {
        ASSERT_NE(target, nullptr);
        if (target->window && target->window != wm.activeWindow) wm.focusWindow(target->window);
        const Rect r = target->screenRect();
        wm.onMouseDown(r.x + r.w / 2, r.y + r.h / 2, 1);
        wm.onMouseUp(r.x + r.w / 2, r.y + r.h / 2, 1);
    }
    void clickButton(Window* w, const std::string& label) { click(button(w, label)); }
    // Answers the newest message box with that title.
    void answer(const std::string& title, const std::string& label)
    {
        Window* box = windowTitled(title);
        ASSERT_NE(box, nullptr) << title;
        clickButton(box, label);
    }

    GameClock clock;
    std::unique_ptr<Shell> shell;
};

} // namespace appstest
