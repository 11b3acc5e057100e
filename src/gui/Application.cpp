#include "gui/Application.h"

#include <algorithm>

#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "gui/TrayIcons.h"

Application::Application(std::int32_t icon) : iconId(icon) {}

Application::~Application() = default;

void Application::update() {}

void Application::onWindowClosed(Window* window) {
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    if (windows.empty() && trayIds.empty()) close();
}

Window* Application::adopt(Window* w) {
    if (!w) return nullptr;
    w->owner = this;
    windows.push_back(w);
    return w;
}

Window* Application::createWindow(int x, int y, int w, int h) {
    if (!windowManager) return nullptr;
    return adopt(windowManager->createWindow(this, x, y, w, h));
}

Window* Application::createFullscreenWindow() {
    if (!windowManager) return nullptr;
    return adopt(windowManager->createFullscreenWindow());
}

Window* Application::createPanelWindow(int x, int y, int w, int h) {
    if (!windowManager) return nullptr;
    return adopt(windowManager->createPanelWindow(x, y, w, h));
}

void Application::trackTrayEntry(int id) { trayIds.push_back(id); }

Theme* Application::theme() const { return windowManager ? windowManager->theme : nullptr; }

void Application::close() {
    if (closed) return;
    closed = true;
    const std::vector<Window*> copy = windows;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (!windowManager) {
            for (std::size_t j = i; j < copy.size(); ++j) copy[j]->owner = nullptr;
            break;
        }
        // A window destroyed meanwhile (a subclass that skipped the base
        // onWindowClosed) is no longer ours to touch.
        if (Window* w = windowManager->findWindow(copy[i])) {
            windowManager->closeWindow(w);
            w->owner = nullptr;
        }
    }
    windows.clear();
    const std::vector<int> ids = trayIds;
    trayIds.clear();
    if (tray)
        for (int id : ids) tray->removeEntry(id);
}
