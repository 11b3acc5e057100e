#include "shell/StartMenu.h"

#include <utility>

StartMenu::StartMenu(WindowManager&, ResourceManager&, std::vector<MenuItem> items)
    : items_(std::move(items))
{
}

StartMenu::~StartMenu() = default;

void StartMenu::toggle()
{
    if (isOpen())
        close();
    else
        open();
}

void StartMenu::open()
{
    open_ = true;
}

void StartMenu::close()
{
    open_ = false;
}
