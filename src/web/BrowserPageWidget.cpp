#include "web/BrowserPageWidget.h"

#include <algorithm>

#include "core/Framebuffer.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "gui/ButtonWidget.h"
#include "gui/TextInputWidget.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "web/DisplayListPainter.h"

namespace {

constexpr int KeyHome = 74, KeyPageUp = 75, KeyEnd = 77, KeyPageDown = 78;
constexpr int KeyRight = 79, KeyLeft = 80, KeyDown = 81, KeyUp = 82;
constexpr int DefaultMarqueeDelay = 85;

bool contains(int x, int y, std::int64_t rx, std::int64_t ry, std::int64_t rw, std::int64_t rh)
{
    return x >= rx && y >= ry && x < rx + rw && y < ry + rh;
}

} // namespace

BrowserPageWidget::BrowserPageWidget(ResourceManager& res) : resources(&res) {}

BrowserPageWidget::~BrowserPageWidget() = default;

void BrowserPageWidget::attach(Window* w, WindowManager* manager)
{
    Widget::attach(w, manager);
    windowManager = manager;
}

std::int64_t BrowserPageWidget::pageWidth() const
{
    return std::max<std::int64_t>(shownLayoutWidth, contentWidth);
}

bool BrowserPageWidget::hasHorizontalBar() const
{
    return pageWidth() + 7 >= bounds.w;
}

int BrowserPageWidget::viewHeight() const
{
    return hasHorizontalBar() ? bounds.h - BarSize : bounds.h;
}

bool BrowserPageWidget::hasVerticalBar() const
{
    return std::int64_t(contentHeight) + 7 >= viewHeight();
}

int BrowserPageWidget::viewWidth() const
{
    return hasVerticalBar() ? bounds.w - BarSize : bounds.w;
}

Rect BrowserPageWidget::verticalBarRect() const
{
    return Rect{bounds.w - BarSize, 0, BarSize, viewHeight()};
}

Rect BrowserPageWidget::horizontalBarRect() const
{
    return Rect{0, bounds.h - BarSize, viewWidth(), BarSize};
}

int BrowserPageWidget::layoutWidth() const
{
    const int w = std::int64_t(contentHeight) + 7 < bounds.h ? bounds.w - 8 : bounds.w - 24;
    return std::max(w, MinLayoutWidth);
}

void BrowserPageWidget::clampScroll()
{
    vScroll.total = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(contentHeight) + 8, INT32_MAX));
    vScroll.visible = std::max(0, viewHeight());
    vScroll.position = clampScrollPosition(vScroll.position, vScroll);
    hScroll.total = static_cast<std::int32_t>(std::min<std::int64_t>(pageWidth() + 8, INT32_MAX));
    hScroll.visible = std::max(0, viewWidth());
    hScroll.position = clampScrollPosition(hScroll.position, hScroll);
}

void BrowserPageWidget::scrollTo(std::int64_t x, std::int64_t y)
{
    hScroll.position = clampScrollPosition(x, hScroll);
    vScroll.position = clampScrollPosition(y, vScroll);
    invalidate();
}

void BrowserPageWidget::setDocument(HtmlLayout::Result&& result, int width)
{
    marqueeCount = std::max(0, result.marqueeCount);
    marquees.assign(static_cast<std::size_t>(marqueeCount), MarqueeState{});
    marqueeOffsets_.assign(static_cast<std::size_t>(marqueeCount), 0);
    commands = std::move(result.commands);
    hasMarquee_ = std::any_of(commands.begin(), commands.end(),
                              [](const DrawCommand& c) { return c.kind == DrawCommand::Marquee; });
    contentHeight = result.contentHeight;
    contentWidth = result.contentWidth;
    background = result.background;
    title = std::move(result.title);
    shownLayoutWidth = width;
    vScroll.position = 0;
    hScroll.position = 0;
    clampScroll();
    focusedEmbedded = nullptr;
    pressedEmbedded = nullptr;
    embedded.clear();
    createEmbeddedWidgets();
    invalidate();
}

void BrowserPageWidget::createEmbeddedWidgets()
{
    Font* font = resources ? resources->regularFont : nullptr;
    for (const DrawCommand& c : commands) {
        if (c.kind != DrawCommand::FormControl) continue;
        std::unique_ptr<Widget> widget;
        if (c.controlType == 1) {
            auto field = std::make_unique<TextInputWidget>(font);
            field->multiline = true;
            field->readOnly = true;
            field->text = c.value;
            widget = std::move(field);
        } else if (c.controlType == 2) {
            auto button = std::make_unique<ButtonWidget>(font, c.value);
            button->onClick = weakCallback(anchor.weak(), [action = c.formAction](BrowserPageWidget& page) {
                if (page.onLinkClick && !action.empty()) page.onLinkClick(action);
            });
            button->setBlinking(true);
            widget = std::move(button);
        } else {
            continue;
        }
        widget->bounds = Rect{0, 0, c.w, c.h};
        widget->attach(window, windowManager);
        embedded.push_back(EmbeddedWidget{std::move(widget), c.x, c.y, c.w, c.h, c.formAction});
    }
}

std::string BrowserPageWidget::linkAt(int x, int y) const
{
    const std::int64_t ox = std::int64_t(Margin) - hScroll.position;
    const std::int64_t oy = std::int64_t(Margin) - vScroll.position;
    for (const DrawCommand& c : commands)
        if (!c.href.empty() && contains(x, y, c.x + ox, c.y + oy, c.w, c.h)) return c.href;
    return {};
}

bool BrowserPageWidget::scrollByKey(int scancode)
{
    if (focusedEmbedded) return false;
    const std::int64_t view = std::max(0, viewHeight());
    std::int64_t x = hScroll.position, y = vScroll.position;
    switch (scancode) {
    case KeyHome: y = 0; break;
    case KeyPageUp: y -= view; break;
    case KeyEnd: y = vScroll.total; break;
    case KeyPageDown: y += view; break;
    case KeyRight: x += LineStep; break;
    case KeyLeft: x -= LineStep; break;
    case KeyDown: y += LineStep; break;
    case KeyUp: y -= LineStep; break;
    default: return false;
    }
    scrollTo(x, y);
    return true;
}

bool BrowserPageWidget::isEmbedded(const Widget* w) const
{
    return entryOf(w) != nullptr;
}

const BrowserPageWidget::EmbeddedWidget* BrowserPageWidget::entryOf(const Widget* w) const
{
    if (!w) return nullptr;
    for (const EmbeddedWidget& e : embedded)
        if (e.widget.get() == w) return &e;
    return nullptr;
}

void BrowserPageWidget::focusEmbedded(Widget* w)
{
    if (w == focusedEmbedded) return;
    if (focusedEmbedded) {
        focusedEmbedded->focused = false;
        focusedEmbedded->onFocusLost();
    }
    focusedEmbedded = w;
    if (w) {
        w->focused = true;
        w->onFocusGained();
    }
    invalidate();
}

bool BrowserPageWidget::onMouseDown(int x, int y, int button)
{
    const std::int64_t ox = std::int64_t(Margin) - hScroll.position;
    const std::int64_t oy = std::int64_t(Margin) - vScroll.position;
    if (button == 3) {
        for (const DrawCommand& c : commands) {
            if (c.kind != DrawCommand::Image || c.imageIndex < 0 || !contains(x, y, c.x + ox, c.y + oy, c.w, c.h))
                continue;
            if (onImageContextMenu) {
                const Rect screen = screenRect();
                onImageContextMenu(ImageHit{c.imageIndex, c.imageWidth, c.imageHeight}, screen.x + x, screen.y + y);
            }
            break;
        }
        return true;
    }
    if (button != 1) return false;

    if (hasVerticalBar()) {
        const Rect bar = verticalBarRect();
        const ScrollBarPart part = hitVerticalScrollBar(bar, vScroll, x, y);
        if (part == ScrollBarPart::Thumb) {
            draggingVertical = true;
            thumbGrab = y - verticalScrollThumb(bar, vScroll).y;
            return true;
        }
        if (part != ScrollBarPart::None) {
            stepScroll(vScroll, part, LineStep);
            invalidate();
            return true;
        }
    }
    if (hasHorizontalBar()) {
        const Rect bar = horizontalBarRect();
        const ScrollBarPart part = hitHorizontalScrollBar(bar, hScroll, x, y);
        if (part == ScrollBarPart::Thumb) {
            draggingHorizontal = true;
            thumbGrab = x - horizontalScrollThumb(bar, hScroll).x;
            return true;
        }
        if (part != ScrollBarPart::None) {
            stepScroll(hScroll, part, LineStep);
            invalidate();
            return true;
        }
    }
    for (auto it = embedded.rbegin(); it != embedded.rend(); ++it) {
        const std::int64_t ex = it->x + ox, ey = it->y + oy;
        if (!contains(x, y, ex, ey, it->w, it->h)) continue;
        Widget* w = it->widget.get();
        focusEmbedded(w);
        pressedEmbedded = w;
        w->onMouseDown(static_cast<int>(x - ex), static_cast<int>(y - ey), 1);
        return true;
    }
    if (focusedEmbedded) focusEmbedded(nullptr);
    const std::string href = linkAt(x, y);
    if (href.empty() || !onLinkClick) return false;
    onLinkClick(href);
    return true;
}

void BrowserPageWidget::onMouseUp(int x, int y, int button)
{
    if (pressedEmbedded) {
        Widget* w = pressedEmbedded;
        pressedEmbedded = nullptr;
        if (const EmbeddedWidget* e = entryOf(w))
            w->onMouseUp(static_cast<int>(x - (std::int64_t(e->x) + Margin - hScroll.position)),
                         static_cast<int>(y - (std::int64_t(e->y) + Margin - vScroll.position)), button);
        invalidate();
        return;
    }
    draggingVertical = false;
    draggingHorizontal = false;
}

void BrowserPageWidget::onMouseMove(int x, int y)
{
    const std::int64_t ox = std::int64_t(Margin) - hScroll.position;
    const std::int64_t oy = std::int64_t(Margin) - vScroll.position;
    if (pressedEmbedded) {
        if (const EmbeddedWidget* e = entryOf(pressedEmbedded))
            pressedEmbedded->onMouseMove(static_cast<int>(x - (e->x + ox)), static_cast<int>(y - (e->y + oy)));
        invalidate();
        return;
    }
    for (EmbeddedWidget& e : embedded)
        e.widget->onMouseMove(static_cast<int>(x - (e.x + ox)), static_cast<int>(y - (e.y + oy)));
    if (!embedded.empty()) invalidate();
    if (draggingVertical && hasVerticalBar()) {
        vScroll.position = clampScrollPosition(dragVerticalScrollThumb(verticalBarRect(), vScroll, y, thumbGrab), vScroll);
        invalidate();
    }
    if (draggingHorizontal && hasHorizontalBar()) {
        hScroll.position =
            clampScrollPosition(dragHorizontalScrollThumb(horizontalBarRect(), hScroll, x, thumbGrab), hScroll);
        invalidate();
    }
}

void BrowserPageWidget::onMouseWheel(int, int steps)
{
    scrollTo(hScroll.position, std::int64_t(vScroll.position) - std::int64_t(LineStep) * steps);
}

void BrowserPageWidget::onKeyDown(int scancode, int modifiers)
{
    if (focusedEmbedded) {
        focusedEmbedded->onKeyDown(scancode, modifiers);
        invalidate();
        return;
    }
    scrollByKey(scancode);
}

void BrowserPageWidget::onTextInput(const char* text)
{
    if (!focusedEmbedded) return;
    focusedEmbedded->onTextInput(text);
    invalidate();
}

void BrowserPageWidget::onFocusLost()
{
    if (focusedEmbedded) {
        focusedEmbedded->focused = false;
        focusedEmbedded->onFocusLost();
        focusedEmbedded = nullptr;
    }
    invalidate();
}

int BrowserPageWidget::cursorAt(int x, int y)
{
    const std::int64_t ox = std::int64_t(Margin) - hScroll.position;
    const std::int64_t oy = std::int64_t(Margin) - vScroll.position;
    for (EmbeddedWidget& e : embedded)
        if (contains(x, y, e.x + ox, e.y + oy, e.w, e.h))
            return e.widget->cursorAt(static_cast<int>(x - (e.x + ox)), static_cast<int>(y - (e.y + oy)));
    return linkAt(x, y).empty() ? 0 : 2;
}

bool BrowserPageWidget::isAnimating()
{
    // An animated image in view is repainted every frame; one scrolled out
    // of view or of a page shown before costs nothing, and shows the frame
    // the window's animation clock says when it is painted again. A feed is
    // rendered only while it is asked for: asked once a frame while the page
    // is on screen, it is painted again only when a feed has a new frame, so
    // a page of still feeds costs no repaint.
    if (images.showsAnimation()) return true;
    if (images.hasDynamic) {
        images.requestShownFeeds();
        if (images.newFramesPending()) return true;
    }
    if (hasMarquee_) return true;
    for (EmbeddedWidget& e : embedded)
        if (e.widget->isAnimating()) return true;
    return false;
}

void BrowserPageWidget::onFrame()
{
    // Called once a frame: the time since the last call is the frame's.
    const std::uint32_t now = TickSource::now();
    const std::uint32_t elapsed = now - frameStamp_;
    const bool first = !frameSeen_;
    frameStamp_ = now;
    frameSeen_ = true;
    if (first || !window || !window->visible || window->minimized) return;
    // A full-screen screen (pause, title, boot) hides the whole desktop; an
    // error box above the screens does not, and the page runs on under it.
    if (windowManager && windowManager->desktopHidden()) return;
    images.runClock(elapsed);
}

void BrowserPageWidget::stepMarquees(int elapsedMs)
{
    for (const DrawCommand& c : commands) {
        if (c.kind != DrawCommand::Marquee || c.marqueeIndex < 0 ||
            static_cast<std::size_t>(c.marqueeIndex) >= marquees.size())
            continue;
        MarqueeState& m = marquees[static_cast<std::size_t>(c.marqueeIndex)];
        m.elapsed += elapsedMs;
        const int delay = c.scrollDelay > 0 ? c.scrollDelay : DefaultMarqueeDelay;
        const std::int64_t period = std::int64_t(c.marqueeContentWidth) + c.w;
        std::int64_t offset = m.offset;
        while (m.elapsed >= delay) {
            m.elapsed -= delay;
            offset += c.scrollRight ? -std::int64_t(c.scrollAmount) : std::int64_t(c.scrollAmount);
            if (period > 0) {
                if (offset >= period) offset -= period;
                else if (offset < 0) offset += period;
            }
        }
        // A step larger than the period would leave the range: keep it inside.
        if (period > 0) offset = ((offset % period) + period) % period;
        m.offset = static_cast<int>(offset);
        marqueeOffsets_[static_cast<std::size_t>(c.marqueeIndex)] = m.offset;
    }
}

void BrowserPageWidget::draw(Framebuffer& fb)
{
    if (shownLayoutWidth != layoutWidth() && onRelayoutNeeded) {
        onRelayoutNeeded();
        // An owner that laid the page out again at once (the browser does)
        // has it painted now, not a frame later: a page taller than its view
        // comes here on its first paint, which must not leave it empty.
        if (shownLayoutWidth != layoutWidth()) return;
    }
    if (images.hasNewFrames()) invalidate();
    // Marquees move by the time since any page was painted last, and stand
    // still over a pause of a second or more; animated images show the frame
    // the window's animation clock says, however long they were not painted.
    static std::uint32_t stamp = TickSource::now();
    const std::uint32_t now = TickSource::now();
    const std::uint32_t elapsed = now - stamp;
    stamp = now;
    if (elapsed >= 1 && elapsed <= BrowserImageCache::MaxFrameMs) stepMarquees(static_cast<int>(elapsed));
    images.followClock();

    fb.fillRect(0, 0, bounds.w - 1, bounds.h - 1, background);
    const int vw = viewWidth(), vh = viewHeight();
    fb.pushRegion(0, 0, std::max(0, vw), std::max(0, vh));
    const std::int64_t ox = std::int64_t(Margin) - hScroll.position;
    const std::int64_t oy = std::int64_t(Margin) - vScroll.position;
    images.beginPaint();
    DisplayListPainter::paint(fb, commands, static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy), vw, vh,
                              &images, marqueeOffsets_);
    for (EmbeddedWidget& e : embedded) {
        const std::int64_t sx = e.x + ox, sy = e.y + oy;
        if (sy + e.h < 0 || sy > vh || sx > vw || sx + e.w < 0) continue;
        fb.pushRegion(static_cast<int>(sx), static_cast<int>(sy), e.w, e.h);
        e.widget->draw(fb);
        fb.popRegion();
    }
    fb.popRegion();
    const bool vBar = hasVerticalBar(), hBar = hasHorizontalBar();
    if (theme) {
        if (vBar) drawVerticalScrollBar(fb, *theme, verticalBarRect(), vScroll);
        if (hBar) drawHorizontalScrollBar(fb, *theme, horizontalBarRect(), hScroll);
        if (vBar && hBar)
            fb.fillRect(bounds.w - BarSize, bounds.h - BarSize, bounds.w - 1, bounds.h - 1, theme->colors().face);
    }
}
