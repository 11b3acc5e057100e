#pragma once

#include <cstdint>
#include <vector>

#include "core/Rect.h"
#include "core/WeakRef.h"
#include "gui/MenuItem.h"
#include "shell/Launcher.h"

class Font;
class Framebuffer;
class ResourceManager;
class Theme;
class Window;
class WindowManager;

// The menu above the taskbar's start button: a column of 32-pixel rows (the
// top level of an item tree) and, for every item with children, a submenu
// of 22-pixel rows to its right, to any depth. Every part is a popup panel
// window created hidden at construction; opening and hovering only show and
// hide them. Choosing a leaf runs its action and closes the whole menu; a
// press outside the menu closes it through the window manager's popup rule.
// There is no keyboard handling.
class StartMenu : public Launcher {
public:
    struct SubMenu {
        Window* overlay = nullptr;
        const std::vector<MenuItem>* items = nullptr; // the children of its parent item
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 160;
        std::int32_t height = 0;
        std::int32_t hovered = -1;
        std::int32_t openChild = -1;        // its item whose submenu is open
        std::vector<std::int32_t> subIndex; // per item: index into the submenus, -1 none
    };

    static constexpr int ButtonTop = 575; // the start button's top row
    static constexpr int MainWidth = 145;
    static constexpr int SubWidth = 160;

    StartMenu(WindowManager& windowManager, ResourceManager& resources, std::vector<MenuItem> items);
    StartMenu(const StartMenu&) = delete;
    StartMenu& operator=(const StartMenu&) = delete;
    ~StartMenu() override;

    void toggle() override;
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }

    // Geometry in screen pixels.
    Rect itemRect(int i) const;
    Rect subItemRect(int submenu, int i) const;
    int menuHeight() const;
    static int subMenuHeight(const std::vector<MenuItem>& items);
    int menuTop() const { return ButtonTop - menuHeight(); }

    void closeSubMenu(int submenu);
    void closeOpenSubMenu();

    // Pointer handlers, screen coordinates.
    bool onMenuMouseDown(int x, int y);
    bool onSubMenuMouseDown(int x, int y, int submenu);
    void onMenuMouseMove(int x, int y);
    void onSubMenuMouseMove(int x, int y, int submenu);

    void drawMenu(Framebuffer& fb);
    void drawSubMenu(Framebuffer& fb, int submenu);
    void drawItem(Framebuffer& fb, const MenuItem& item, int x0, int x1, int y, int height, bool highlighted);

    const std::vector<MenuItem>& items() const { return items_; }
    const std::vector<SubMenu>& subMenus() const { return subMenus_; }
    Window* mainOverlay() const { return main_; }
    int hoveredItem() const { return hovered_; }
    int openSubMenuItem() const { return openItem_; }

private:
    void createOverlays(WindowManager& windowManager);
    int createSubOverlays(WindowManager& windowManager, const std::vector<MenuItem>& items, int x, int y);
    void installCallbacks(Window* overlay, int submenu);

    // One column of rows: the main menu (submenu -1) or a submenu.
    struct Column {
        const std::vector<MenuItem>* items;
        std::int32_t* hovered;
        std::int32_t* openItem;
        const std::vector<std::int32_t>* subIndex;
        Window* overlay;
    };
    Column column(int submenu);
    Rect rowRect(int submenu, int i) const;
    bool columnMouseDown(int submenu, int x, int y);
    void columnMouseMove(int submenu, int x, int y);
    void showSubMenu(int submenu);
    void drawRows(Framebuffer& fb, const std::vector<MenuItem>& items, int x1, int separatorEnd, int rowHeight,
                  int hovered);

    Font* boldFont_;
    Font* font_;
    ResourceManager* resources_;
    Theme* theme_;
    WindowManager* windowManager_;
    Window* main_ = nullptr;
    std::vector<SubMenu> subMenus_;
    std::vector<MenuItem> items_;
    bool open_ = false;
    std::int32_t hovered_ = -1;
    std::int32_t openItem_ = -1;
    std::vector<std::int32_t> subIndex_;
    LifetimeAnchor<StartMenu> anchor_{this};
};
