#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/ContextMenu.h"
#include "gui/TrayIcons.h"

class Font;
class Framebuffer;
class ResourceManager;
class WindowManager;

// The notification area at the right end of the taskbar: a row of 16-px
// icons, each with an optional click action, menu and frame animation. It has
// no window of its own; the taskbar lays it out, paints it and forwards
// clicks to it.
class SystemTray : public TrayIcons {
public:
    struct TrayMenuItem {
        std::string label;
        bool separator = false;
        bool isDefault = false; // shown in the menu's bold font
        std::function<void()> action;
    };

    struct TrayEntry {
        std::int32_t id = 0;
        std::int32_t icon = -1; // IconStore image index; negative: no picture
        std::string tooltip;
        std::function<void()> clickAction;
        std::vector<std::int32_t> frames;
        std::int32_t frameInterval = 0;
        std::uint32_t lastFrameTick = 0; // 0: the animation has not started
        std::int32_t frameIndex = 0;
        bool animating = false;
        std::vector<TrayMenuItem> menuItems;
    };

    SystemTray(WindowManager& windowManager, ResourceManager& resources);

    int addEntry(int icon, const std::string& tooltip) override;
    void removeEntry(int id) override;
    void setIcon(int id, int icon);
    void setAnimation(int id, const std::vector<int>& frames, int intervalMs);
    void stopAnimation(int id);
    void setOnClick(int id, std::function<void()> action) override;
    void setTooltip(int id, const std::string& tooltip);
    void setMenu(int id, const std::vector<TrayMenuItem>& items);
    TrayEntry* findEntry(int id);

    // 0 with no entries, else 18 per entry minus the last gap.
    int width() const;
    void draw(Framebuffer& fb, int x, int top, int bottom);
    // Screen coordinates for the point and the tray's box; true when the
    // point is on an entry's icon.
    bool handleClick(int x, int y, int button, int trayX, int top, int bottom);
    bool isAnimating() const;
    void animate(std::uint32_t now);

private:
    std::vector<TrayEntry> entries_;
    std::int32_t nextId_ = 0;
    ResourceManager* resources_;
    Font* font_;
    // Shows the menu of the entry clicked last.
    ContextMenu menu_;
};
