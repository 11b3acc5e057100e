#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Pixel.h"
#include "core/Rect.h"
#include "gui/MenuItem.h"
#include "gui/WindowStyle.h"

class Font;
class Framebuffer;
class ResourceManager;

// Sizes published by a theme. Entries without a name are kept for their
// position; nothing reads them.
struct ThemeMetrics {
    std::int32_t captionHeight = 0;
    std::int32_t menuBarHeight = 0;
    std::int32_t statusBarHeight = 0;
    std::int32_t resizeBorder = 0;
    std::int32_t fixedBorder = 0;
    std::int32_t unused5 = 0;
    std::int32_t unused6 = 0;
    std::int32_t unused7 = 0;
    std::int32_t unused8 = 0;
    std::int32_t unused9 = 0;
    std::int32_t unused10 = 0;
    std::int32_t checkBoxSize = 0;
    std::int32_t radioButtonSize = 0;
    std::int32_t unused13 = 0;
    std::int32_t menuItemHeight = 0;
    std::int32_t menuSeparatorHeight = 0;
    std::int32_t menuTopPadding = 0; // above the first and below the last menu item
    std::int32_t menuMinWidth = 0;
};

// Colours by role, as pixels.
struct ThemeColors {
    Pixel face = 0;
    Pixel highlight = 0;
    Pixel unused2 = 0;
    Pixel shadow = 0;
    Pixel buttonText = 0;
    Pixel unused5 = 0;
    Pixel unused6 = 0;
    Pixel unused7 = 0;
    Pixel unused8 = 0;
    Pixel unused9 = 0;
    Pixel unused10 = 0;
    Pixel unused11 = 0;
    Pixel unused12 = 0;
    Pixel desktop = 0;
    Pixel unused14 = 0;
    Pixel labelText = 0;
    Pixel viewBackground = 0;
    Pixel selection = 0;
    Pixel selectedText = 0;
};

// The UI font files; an empty path means none.
struct ThemeFonts {
    std::string regularPath;
    std::string boldPath;
    float size = 0.0f; // of both the regular and the bold font
    std::string smallPath;
    float smallSize = 0.0f;
    std::string extraPath;
    float extraSize = 0.0f;
};

// Codes of Theme::hitTest.
struct FrameHit {
    enum : std::int32_t {
        None = 0,
        Caption = 1,
        CloseButton = 2,
        MaximizeButton = 3,
        MinimizeButton = 4,
        SystemIcon = 6,
        MenuBar = 7,
        Client = 8,
        StatusBar = 9,
        ResizeTop = 10,
        ResizeBottom = 11,
        ResizeLeft = 12,
        ResizeRight = 13,
        ResizeTopLeft = 14,
        ResizeTopRight = 15,
        ResizeBottomLeft = 16,
        ResizeBottomRight = 17,
    };
};

// The look and feel: draws window chrome and control faces, and gives frame
// geometry to the window manager. Control states: 0 normal, 1 hover or
// focus, 2 pressed, 3 disabled.
class Theme {
public:
    virtual ~Theme();

    virtual const ThemeMetrics& metrics() const = 0;
    virtual const ThemeColors& colors() const = 0;
    virtual const ThemeFonts& fonts() const = 0;
    virtual std::int32_t style() const;
    // Screen rows kept free for panels at the top and the bottom.
    virtual std::int32_t reservedTop() const;
    virtual std::int32_t reservedBottom() const;

    virtual void drawButton(Framebuffer& fb, const Rect& r, std::int32_t state) = 0;
    virtual void drawBorder(Framebuffer& fb, const Rect& r) = 0;
    virtual void fillBackground(Framebuffer& fb, const Rect& r) = 0;
    virtual void drawCheckBox(Framebuffer& fb, std::int32_t x, std::int32_t y, bool checked,
                              std::int32_t state) = 0;
    virtual void drawRadioButton(Framebuffer& fb, std::int32_t x, std::int32_t y, bool checked,
                                 std::int32_t state) = 0;
    virtual void drawGroupBox(Framebuffer& fb, const Rect& r, const std::string& caption,
                              Font& font) = 0;
    // direction: 0 up, 1 down, 2 left, 3 right.
    virtual void drawScrollArrow(Framebuffer& fb, const Rect& r, std::int32_t direction,
                                 std::int32_t state) = 0;
    virtual void drawScrollTrack(Framebuffer& fb, const Rect& r) = 0;
    virtual void drawScrollThumb(Framebuffer& fb, const Rect& r) = 0;
    virtual void drawField(Framebuffer& fb, const Rect& r, std::int32_t state) = 0;
    virtual void fillSelection(Framebuffer& fb, const Rect& r) = 0;
    // glyph: 0 close, 1 minimize, 2 maximize, 3 restore, 4 disabled maximize,
    // 5 a narrow vertical mark.
    virtual void drawCaptionButton(Framebuffer& fb, const Rect& r, std::int32_t glyph,
                                   std::int32_t state) = 0;
    // Nothing calls it.
    virtual void spareHook();
    virtual void fillItemSelection(Framebuffer& fb, const Rect& r, bool focused) = 0;
    virtual void drawMenu(Framebuffer& fb, const Rect& r, const std::vector<MenuItem>& items,
                          std::int32_t hoverIndex, Font& boldFont, Font& font,
                          ResourceManager& resources) = 0;
    virtual std::int32_t menuWidth(const std::vector<MenuItem>& items, Font& font) = 0;
    virtual void drawWindowFrame(Framebuffer& fb, const Rect& window, const WindowStyle& style,
                                 Font& boldFont, Font& font, ResourceManager& resources) = 0;
    // Drawn after a window's client area when the window is not maximized.
    virtual void drawFrameOverlay(Framebuffer& fb, const Rect& window, const WindowStyle& style) = 0;
    virtual Rect clientRect(const Rect& window, const WindowStyle& style) = 0;
    // A FrameHit code for a point inside the window rectangle.
    virtual std::int32_t hitTest(const Rect& window, const WindowStyle& style, std::int32_t x,
                                 std::int32_t y) = 0;
    // The window rectangle at (x, y) whose client area has the given size.
    virtual Rect frameRectForClient(std::int32_t clientWidth, std::int32_t clientHeight,
                                    const WindowStyle& style, std::int32_t x, std::int32_t y) = 0;
    virtual std::vector<Rect> menuBarItemRects(const Rect& window, const WindowStyle& style,
                                               Font& font) = 0;
    virtual std::int32_t menuBarItemAt(const Rect& window, const WindowStyle& style, Font& font,
                                       std::int32_t x, std::int32_t y) = 0;
    virtual Rect menuDropdownRect(const Rect& window, const WindowStyle& style, Font& font,
                                  std::int32_t menuIndex) = 0;
    virtual std::int32_t menuDropdownItemAt(const Rect& window, const WindowStyle& style,
                                            Font& font, std::int32_t menuIndex, std::int32_t x,
                                            std::int32_t y) = 0;
    // Caption colour of a button in a state.
    virtual Pixel textColor(std::int32_t state);
};
