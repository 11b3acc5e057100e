#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Pixel.h"
#include "core/Rect.h"
#include "gui/ScrollState.h"
#include "gui/Widget.h"

class Font;
class ResourceManager;

// A list of items, each an icon with a caption, shown in one of four modes:
// large icons (a 90 x 80 grid, a column flow, or free positions the user
// can drag), small icons, a multi-column list and a details table with
// resizable columns. Every size is recomputed from the items, the bounds and
// the font when needed; nothing is cached. Selection is an ordered set of
// item indices with a focus item that anchors ranges. Coordinates of the
// pointer operations and hit tests are relative to the widget.
class IconViewWidget : public Widget {
public:
    enum ViewMode : std::int32_t { LargeIcons = 0, SmallIcons = 1, List = 2, Details = 3 };

    struct Item {
        std::int32_t icon = -1; // icon id; -1 none
        std::string label;
        std::vector<std::string> columnTexts; // entry k is details column k + 1
        std::int32_t x = -1;                  // free position; negative x: none
        std::int32_t y = 0;
    };

    struct Column {
        std::string title;
        std::int32_t width = 0;
    };

    struct DragOffset {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
    };

    static constexpr int CellWidth = 90;
    static constexpr int CellHeight = 80;
    static constexpr int CaptionWidth = 86;

    IconViewWidget(Font* font, ResourceManager* resources);

    Item& addItem(Item&& item);
    void insertItem(int index, Item&& item);
    void removeItem(int index);
    void setItemLabel(int index, const std::string& label);
    void setItemIcon(int index, int icon);
    void clear();
    void setSelection(const std::set<int>& selection);
    void selectAll();

    Pixel backgroundColor() const;
    Pixel labelColor() const;
    Pixel highlightColor() const;

    bool usesFreePositions() const;
    int freeContentWidth() const;
    int freeContentHeight() const;
    void autoPlaceItems(int left, int top, int rows, int cellWidth, int cellHeight);
    void arrangeInColumns(int left, int top, int cellWidth, int cellHeight);
    void arrangeInRows(int left, int top, int cellWidth, int cellHeight);
    void snapItemsToGrid(int originX, int originY, int cellWidth, int cellHeight);

    int contentTop() const;
    int gridRows() const;
    int listColumnWidth() const;
    int visibleListRows() const;
    int totalColumnWidth() const;

    bool needsVerticalScroll() const;
    bool needsHorizontalScroll() const;
    int viewWidth() const;
    int viewHeight() const;
    int gridColumns() const;
    int contentWidth() const;
    int contentHeight() const;
    void updateScrollState();

    int itemAt(int x, int y) const;
    int itemAtFreePosition(int x, int y) const;
    bool itemIntersects(int index, int left, int top, int right, int bottom) const;
    int columnBorderAt(int x) const;

    void drawSmallIcon(Framebuffer& fb, int x, int y, int icon) const;
    void drawLargeIcon(Framebuffer& fb, int x, int y, int icon, bool selected) const;
    void drawCaption(Framebuffer& fb, int centreX, int top, const std::string& label,
                     bool selected) const;
    static std::vector<std::string> wrapCaption(Font* font, const std::string& label);
    void drawIconGrid(Framebuffer& fb);
    void drawFreeIcons(Framebuffer& fb);
    void drawSmallIcons(Framebuffer& fb);
    void drawList(Framebuffer& fb);
    void drawDetails(Framebuffer& fb);
    void drawRubberBand(Framebuffer& fb) const;
    void selectInRubberBand();

    void draw(Framebuffer& fb) override;
    bool onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y) override;
    void onMouseWheel(int dx, int dy) override;
    void onKeyDown(int scancode, int modifiers) override;
    bool isFocusable() override;
    int cursorAt(int x, int y) override;

    ViewMode viewMode = LargeIcons;
    std::vector<Item> items;
    std::vector<Column> columns;
    std::set<int> selection;
    std::int32_t focusItem = -1;
    std::uint32_t background = 0;
    bool showBorder = true;
    bool darkCaptions = false;
    bool captionBackdrop = false;
    bool dragEnabled = false;
    bool columnFlow = false;
    bool iconBackdrop = false;
    // False: the view never scrolls and shows no scroll bars, whatever lies
    // beyond its edges (the desktop).
    bool scrollBars = true;
    Font* font = nullptr;
    ResourceManager* resources = nullptr;
    ScrollState vScroll;
    ScrollState hScroll;

    // Interaction state.
    bool vThumbDrag = false;
    int vThumbGrab = 0;
    bool hThumbDrag = false;
    int hThumbGrab = 0;
    int resizeColumn = -1;
    int resizePressX = 0;
    int resizeStartWidth = 0;
    int dragItem = -1;
    int dragX = 0; // where the drag item would be placed now
    int dragY = 0;
    int grabX = 0; // press point minus the item's position
    int grabY = 0;
    bool dragStarted = false;
    int pressX = 0;
    int pressY = 0;
    bool pendingSingle = false;
    int pendingItem = -1;
    bool rubberBand = false;
    int bandAnchorX = 0;
    int bandAnchorY = 0;
    int bandX = 0;
    int bandY = 0;
    std::set<int> bandBase;
    int lastClickItem = -1;
    std::uint32_t lastClickTick = 0;

    std::function<void(int)> onSelect;
    std::function<void(int)> onActivate;
    std::function<void(const std::set<int>&, int)> onDropOnItem;
    std::function<void()> onItemsMoved;
    // Keys the view does not use itself, passed on to its owner.
    std::function<void(int scancode, int modifiers)> onOtherKey;

    std::vector<DragOffset> dragOffsets;

private:
    int inset() const { return showBorder ? 2 : 0; }
    int headerHeight() const { return viewMode == Details ? 18 : 0; }
    int count() const { return static_cast<int>(items.size()); }
    int lineHeight() const;
    int measure(const std::string& text) const;
    bool flowsInColumns() const;
    int maxFreeRight() const;
    int maxFreeBottom() const;
    Rect verticalBarRect() const;
    Rect horizontalBarRect() const;
    void clampScroll();
    void drawRowCell(Framebuffer& fb, int cx, int cy, const Item& item, bool selected) const;
    void resetInteraction();
};
