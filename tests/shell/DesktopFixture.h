#pragma once

// A Shell over the probe fonts with a save of its own for the registry (the
// file tree stays in memory), a replaced clock, and helpers that drive the
// desktop with the pointer through the window manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gui/ButtonWidget.h"
#include "gui/TextInputWidget.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "shell/Desktop.h"
#include "shell/Shell.h"
#include "state/GameClock.h"
#include "state/StoreTestSupport.h"
#include "support/DrawFixture.h"

namespace desktoptest {

class DesktopFixture : public drawtest::DrawFixture {
protected:
    DesktopFixture() {
        TickSource::set([this] { return now; }, [this](std::uint32_t ms) { now += ms; });
        resources.regularFont = &font;
        resources.boldFont = &boldFont;
        wm = std::make_unique<WindowManager>(boldFont, font, resources, theme);
        shell = std::make_unique<Shell>(*wm, resources, clock);
        shell->registry.database = &save.db;
    }
    ~DesktopFixture() override {
        shell.reset();
        wm.reset();
        TickSource::reset();
    }

    Desktop& desktop() { return shell->desktop(); }
    VirtualFS& vfs() { return shell->vfs; }
    IconViewWidget& view() { return desktop().iconView(); }

    int icon(const std::string& label) {
        for (std::size_t i = 0; i < view().items.size(); ++i)
            if (view().items[i].label == label) return static_cast<int>(i);
        return -1;
    }
    // Screen point on an icon's picture.
    int iconX(const std::string& label) { return view().items[icon(label)].x + 45; }
    int iconY(const std::string& label) { return view().items[icon(label)].y + 18 + view().bounds.y; }

    void click(int x, int y, int button = 1) {
        wm->onMouseDown(x, y, button);
        wm->onMouseUp(x, y, button);
        now += 1000; // never part of a double click
    }
    void drag(int x0, int y0, int x1, int y1) {
        wm->onMouseDown(x0, y0, 1);
        wm->onMouseMove((x0 + x1) / 2, (y0 + y1) / 2);
        wm->onMouseMove(x1, y1);
        wm->onMouseUp(x1, y1, 1);
        now += 1000;
    }
    // Right-clicks at the point and chooses the menu entry with that label.
    void menu(int x, int y, const std::string& label) {
        click(x, y, 3);
        ContextMenu& m = desktop().contextMenu();
        ASSERT_TRUE(m.shown);
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            if (m.items[i].label != label) continue;
            const Rect r = m.itemRect(static_cast<int>(i));
            click(r.x + r.w / 2, r.y + r.h / 2);
            return;
        }
        FAIL() << "no menu entry " << label;
    }
    std::string position(const std::string& name) {
        return shell->registry.get(Desktop::PositionSection, "pos_" + name, "");
    }

    // The newest visible window with that title, and its widgets by kind.
    Window* window(const std::string& title) {
        for (auto it = wm->windows.rbegin(); it != wm->windows.rend(); ++it)
            if ((*it)->visible && (*it)->style.title == title) return it->get();
        return nullptr;
    }
    template <class W>
    W* widget(Window* w, int nth = 0) {
        for (auto& p : w->widgets)
            if (auto* found = dynamic_cast<W*>(p.get()))
                if (nth-- == 0) return found;
        return nullptr;
    }
    ButtonWidget* button(Window* w, const std::string& label) {
        for (auto& p : w->widgets)
            if (auto* b = dynamic_cast<ButtonWidget*>(p.get()); b && b->label == label) return b;
        return nullptr;
    }

    std::uint32_t now = 100000;
    FreshSave save;
    GameClock clock;
    std::unique_ptr<WindowManager> wm;
    std::unique_ptr<Shell> shell;
};

} // namespace desktoptest
