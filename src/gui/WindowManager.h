#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Rect.h"
#include "gui/InputRouter.h"
#include "gui/WindowPlacement.h"
#include "gui/WindowStyle.h"

class Application;
class Font;
class Framebuffer;
struct MenuItem;
class ResourceManager;
class Theme;
class Window;

// Owner of every window: stacking by layer and z, activation and focus,
// deferred closing, minimise and maximise with placement memory, menu bars
// with their drop-downs, and the repainting of dirty screen rectangles. Input
// is routed, and drags and resizes run, by its InputRouter; the state of a
// gesture in progress stays here, where painting and closing see it.
// All coordinates here are framebuffer (screen) coordinates.
class WindowManager {
public:
    static constexpr int ScreenWidth = 800;
    static constexpr int ScreenHeight = 600;

    WindowManager(Font& boldFont, Font& font, ResourceManager& resources, Theme& theme);
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager();

    // --- creation, layers, focus and closing ---
    Window* createWindow(Application* owner, int x, int y, int w, int h);
    Window* createFullscreenWindow();
    Window* createDesktopWindow(int x, int y, int w, int h);
    Window* createPanelWindow(int x, int y, int w, int h);
    // Hides the window and queues it; it is destroyed by the next
    // destroyClosedWindows. Any callback may close any window, its own too.
    void closeWindow(Window* window);
    // Destroys queued windows, also those closed while the queue drains.
    void destroyClosedWindows();
    void destroyWindow(Window* window);
    void focusWindow(Window* window);
    // Brings the window to the front of its layer; the keyboard stays where
    // it was.
    void raiseWindow(Window* window);
    void deactivateAllWindows();
    Window* topFullscreenWindow() const;
    // True while a full-screen screen (boot, title, pause, shutdown, script
    // error) hides the desktop. Boxes raised onto the full-screen layer to
    // stand above such screens hide nothing and do not count.
    bool desktopHidden() const;
    // The window when the manager still holds it (closed but not yet
    // destroyed included), else null. Compares pointers only.
    Window* findWindow(const Window* window) const;
    // Indices of `windows` by layer, then z, lowest first.
    std::vector<int> drawOrder() const;

    // --- input routing, dragging and resizing (by the InputRouter) ---
    void onMouseDown(int x, int y, int button);
    void onMouseUp(int x, int y, int button);
    void onMouseMove(int x, int y);
    void onMouseWheel(int x, int y, int dx, int dy);
    void onKeyDown(int scancode, int mod);
    void onKeyUp(int scancode, int mod);
    void onTextInput(const char* text);
    Window* windowAt(int x, int y) const;
    int hitTestAt(int x, int y) const;
    int cursorAt(int x, int y) const;
    void beginDrag(Window* window, int offsetX, int offsetY);
    // Tells a window whose size changed its new client size (onResize).
    void notifyResize(Window* window);

    // --- minimise, maximise, restore and placement memory ---
    void minimizeWindow(Window* window);
    void minimizeWithoutAnimation(Window* window);
    void restoreWindow(Window* window);
    void toggleMaximize(Window* window);
    void animateOutline(Rect start, Rect end);
    void restorePlacement(Window* window, const std::string& key);
    // The maximized rectangle: the screen between the reserved rows.
    Rect workArea() const;

    // --- menu bar and drop-down menus ---
    void openMenuDropdown(Window* window, int menuIndex);
    void closeMenuDropdown();
    void openMenuFromKeyboard(Window* window, int menuIndex);
    void moveMenuHighlight(int delta);
    void activateMenuHighlight();
    void enterMenuBarMode(Window* window, int index);
    void exitMenuBarMode();
    bool isMenuPopupVisible() const;
    // The mnemonic letter (lowercase) of a title or label, or 0. "&&" is a
    // literal '&', scanned in pairs as the theme draws it.
    static char mnemonicOf(const std::string& text);

    // --- dirty rectangles and repainting ---
    void invalidateRect(Rect r);
    void invalidateWindow(Window* window);
    void invalidateAll();
    bool needsRedraw() const;
    WindowStyle styleForDrawing(const Window* window) const;
    void render(Framebuffer& fb);
    void drawWindow(Framebuffer& fb, Window* window);

    // Style copy with the live active and maximized flags, for layout and
    // hit tests, and the client rectangle it gives.
    WindowStyle layoutStyle(const Window* window) const;
    Rect clientRectOf(const Window* window) const;

    std::vector<std::unique_ptr<Window>> windows;
    Font* boldFont;
    Font* font;
    ResourceManager* resources;
    Theme* theme;
    Window* activeWindow = nullptr;
    Window* dragWindow = nullptr;
    std::int32_t dragOffsetX = 0;
    std::int32_t dragOffsetY = 0;
    std::int32_t nextZ = 0;
    std::int32_t cascadeCount = 0;
    std::vector<Rect> dirtyRects;
    bool fullRedraw = true;
    Window* resizeWindow = nullptr;
    std::int32_t resizeEdge = 0;
    Rect resizeStartRect{};
    Rect resizeRect{};
    std::int32_t resizeStartX = 0;
    std::int32_t resizeStartY = 0;
    Framebuffer* framebuffer = nullptr;
    std::function<void()> present;
    Window* menuPopup = nullptr;
    bool menuPopupReady = false;
    Window* dropdownWindow = nullptr;
    std::int32_t dropdownMenu = -1;
    std::int32_t dropdownItem = -1;
    Window* lastClosedMenuWindow = nullptr;
    std::int32_t lastClosedMenu = -1;
    bool altDown = false;
    bool altUsed = false;
    Window* menuBarWindow = nullptr;
    std::int32_t menuBarIndex = -1;
    std::map<std::string, WindowPlacement> placements;
    Window* desktopCapture = nullptr;
    Window* pressedButtonWindow = nullptr;
    std::int32_t pressedButton = 0;
    bool pressedButtonHot = false;
    std::vector<Window*> closeQueue;

private:
    friend class InputRouter;

    // Calls a callback through a copy, so that a callback which replaces or
    // clears itself (or destroys its owner's state) does not free the code
    // that is running.
    template <class F, class... A>
    static void fire(const F& f, A&&... args) {
        if (!f) return;
        F copy = f;
        copy(std::forward<A>(args)...);
    }

    Window* newWindow(int layer, Rect r);
    void forgetWindow(Window* window);
    // Once no screen hides the desktop any more, the boxes that stood in
    // front of the screens are windows among the others again.
    void returnBoxesAmongTheWindows();
    void clearLastClosedMenu();
    void hideDropdownRemembering();
    int hitTestWindow(const Window* window, int x, int y) const;
    // The index of the menu-bar title at screen (x, y), or -1.
    int menuBarItemAt(const Window* window, int x, int y) const;
    static bool selectable(const MenuItem& item);
    const std::vector<MenuItem>* openMenuItems() const;
    void ensureMenuPopup();
    // No drop-down open: clears its owner window, menu and highlighted item.
    void forgetDropdown();
    void drawResizeOutline(Framebuffer& fb);

    InputRouter input_{*this};
};
