#pragma once

#include <vector>

#include "gui/MenuItem.h"
#include "shell/Launcher.h"

class ResourceManager;
class WindowManager;

// The menu above the taskbar's start button.
//
// Stand-in until the real start menu arrives: it keeps the items and the
// open state and shows nothing. The interface is the real one.
class StartMenu : public Launcher {
public:
    StartMenu(WindowManager& windowManager, ResourceManager& resources, std::vector<MenuItem> items);
    ~StartMenu() override;

    void toggle() override;
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }

    const std::vector<MenuItem>& items() const { return items_; }

private:
    std::vector<MenuItem> items_;
    bool open_ = false;
};
