#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/WeakRef.h"
#include "gui/ScrollState.h"
#include "gui/Widget.h"
#include "web/BrowserImageCache.h"
#include "web/DrawCommand.h"
#include "web/HtmlLayout.h"

class ResourceManager;

// Shows one laid-out page inside a browser window: the display list at the
// scroll offset with a 4-pixel margin, scroll bars, marquees and animated
// images, and the page's form controls as live embedded widgets (read-only
// text fields and blinking submit buttons) that this widget owns, routes
// input to and paints itself. Link clicks, right clicks on images and the
// need to lay the page out again for a new width go to the owner through
// the three callbacks; the owner installs them through weak references.
class BrowserPageWidget : public Widget {
public:
    struct MarqueeState {
        int offset = 0;
        int elapsed = 0;
    };
    struct EmbeddedWidget {
        std::unique_ptr<Widget> widget;
        int x = 0, y = 0, w = 0, h = 0;
        std::string formAction;
    };
    struct ImageHit {
        int imageIndex = -1;
        int width = 0;
        int height = 0;
    };

    static constexpr int Margin = 4;
    static constexpr int BarSize = 16;
    static constexpr int LineStep = 20;
    static constexpr int MinLayoutWidth = 400;

    explicit BrowserPageWidget(ResourceManager& resources);
    ~BrowserPageWidget() override;

    void attach(Window* window, WindowManager* manager) override;
    bool isAnimating() override;
    void draw(Framebuffer& fb) override;
    bool onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y) override;
    void onMouseWheel(int dx, int dy) override;
    void onKeyDown(int scancode, int modifiers) override;
    void onTextInput(const char* text) override;
    bool isFocusable() override { return true; }
    void onFocusLost() override;
    int cursorAt(int x, int y) override;

    void setDocument(HtmlLayout::Result&& result, int layoutWidth);
    int layoutWidth() const;
    void clampScroll();
    BrowserImageCache& imageCache() { return images; }
    std::string linkAt(int x, int y) const;
    bool scrollByKey(int scancode);
    void createEmbeddedWidgets();
    // Once a frame, from the window's application: the animated images'
    // clock (BrowserImageCache::runClock) runs by the frame's time while the
    // window is shown, not minimised, and the desktop is drawn (no
    // full-screen screen over it). It only counts: an image out of view
    // costs no repaint, and shows the clock's frame when painted again.
    void onFrame();
    // Moves the marquees on by `elapsedMs` (one animation tick). Animated
    // images follow their clock on their own (BrowserImageCache::followClock).
    void stepMarquees(int elapsedMs);

    // Geometry from the current bounds, layout width and content size.
    // The page is as wide as the layout width or its content, whichever is
    // wider.
    std::int64_t pageWidth() const;
    bool hasHorizontalBar() const;
    bool hasVerticalBar() const;
    int viewHeight() const;
    int viewWidth() const;
    Rect verticalBarRect() const;
    Rect horizontalBarRect() const;

    int scrollY() const { return vScroll.position; }
    void setScrollY(int y) { vScroll.position = y; }
    int scrollX() const { return hScroll.position; }

    ResourceManager* resources = nullptr;
    WindowManager* windowManager = nullptr;
    BrowserImageCache images;
    std::vector<DrawCommand> commands;
    int contentHeight = 0;
    int contentWidth = 0; // beyond the layout width, the page scrolls sideways
    Pixel background = 0;
    std::string title;
    int marqueeCount = 0;
    ScrollState vScroll;
    ScrollState hScroll;
    int shownLayoutWidth = 0;
    std::function<void(const std::string&)> onLinkClick;
    std::function<void()> onRelayoutNeeded;
    std::function<void(ImageHit, int, int)> onImageContextMenu;
    std::vector<MarqueeState> marquees;
    std::vector<EmbeddedWidget> embedded;
    Widget* focusedEmbedded = nullptr;
    Widget* pressedEmbedded = nullptr;
    bool draggingVertical = false;
    bool draggingHorizontal = false;
    int thumbGrab = 0;

    // Keeps the submit buttons' actions from reaching a destroyed widget.
    LifetimeAnchor<BrowserPageWidget> anchor{this};

private:
    void scrollTo(std::int64_t x, std::int64_t y);
    void focusEmbedded(Widget* w);
    bool isEmbedded(const Widget* w) const;
    const EmbeddedWidget* entryOf(const Widget* w) const;

    std::vector<std::int32_t> marqueeOffsets_; // the offsets as the painter takes them
    bool hasMarquee_ = false; // a marquee among the commands: moves every frame
    bool frameSeen_ = false;          // onFrame has run
    std::uint32_t frameStamp_ = 0;    // the window system's clock at its last run
};
