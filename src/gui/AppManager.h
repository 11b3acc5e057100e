#pragma once

#include <memory>
#include <vector>

class Application;
class AppHost;
class TrayIcons;
class WindowManager;

// Holds the running applications and screens, updates them once per frame
// and drops them once they are closed.
class AppManager {
public:
    explicit AppManager(WindowManager* windowManager = nullptr);
    AppManager(const AppManager&) = delete;
    AppManager& operator=(const AppManager&) = delete;
    ~AppManager();

    // The launch step shared by every launcher: hands the application the
    // window manager and the tray and appends it to the running list.
    void start(std::shared_ptr<Application> app);
    // Once per frame from the main loop.
    void update();
    // Closes every application and empties the list. The references are
    // released at the next update, so a screen that calls this from one of
    // its own callbacks is not destroyed while that callback runs.
    void closeAll();

    WindowManager* windowManager = nullptr;
    TrayIcons* tray = nullptr;
    AppHost* shell = nullptr;
    std::vector<std::shared_ptr<Application>> apps;

private:
    std::vector<std::shared_ptr<Application>> released_;
};
