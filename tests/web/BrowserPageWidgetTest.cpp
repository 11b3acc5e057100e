// The page widget on hand-made display lists: geometry and scrolling, clicks
// on links, images and embedded controls, marquee stepping, and painting.

#include <gtest/gtest.h>

#include "WebTestSupport.h"
#include "gui/GuiFixture.h"
#include "gui/MessageBox.h"
#include "gui/Window.h"
#include "gui/TextInputWidget.h"
#include "web/BrowserPageWidget.h"

namespace {

class PageWidget : public guitest::WmFixture {
protected:
    PageWidget() : page(resources)
    {
        resources.regularFont = &font;
        page.theme = &theme;
    }

    // Shows a page of that content height laid out at `width` in a widget of w x h.
    void show(int w, int h, int contentHeight, int width, std::vector<DrawCommand> commands = {}, int marquees = 0)
    {
        page.bounds = Rect{0, 0, w, h};
        HtmlLayout::Result r;
        r.contentHeight = contentHeight;
        r.commands = std::move(commands);
        r.marqueeCount = marquees;
        r.background = 0xff102030;
        page.setDocument(std::move(r), width);
    }
    static DrawCommand command(DrawCommand::Kind kind, int x, int y, int w, int h)
    {
        DrawCommand c;
        c.kind = kind;
        c.x = x;
        c.y = y;
        c.w = w;
        c.h = h;
        return c;
    }

    BrowserPageWidget page;
};

TEST_F(PageWidget, GeometryFollowsContentAndWidth)
{
    struct Case {
        int w, h, content, width;
        bool vBar, hBar;
        int viewW, viewH, layoutWidth, maxScroll;
    };
    const Case cases[] = {
        {600, 400, 1000, 576, true, false, 584, 400, 576, 608},
        {600, 400, 392, 592, false, false, 600, 400, 592, 0},
        {600, 400, 393, 576, true, false, 584, 400, 576, 1},
        {300, 400, 1000, 400, true, true, 284, 384, 400, 624},
    };
    for (const Case& c : cases) {
        show(c.w, c.h, c.content, c.width);
        SCOPED_TRACE(c.content);
        EXPECT_EQ(page.hasVerticalBar(), c.vBar);
        EXPECT_EQ(page.hasHorizontalBar(), c.hBar);
        EXPECT_EQ(page.viewWidth(), c.viewW);
        EXPECT_EQ(page.viewHeight(), c.viewH);
        EXPECT_EQ(page.layoutWidth(), c.layoutWidth);
        page.scrollByKey(77); // End
        EXPECT_EQ(page.scrollY(), c.maxScroll);
    }
}

// Content reaching past the layout width (a table too wide for the page)
// gives a horizontal bar, and the page scrolls sideways as far as it reaches.
TEST_F(PageWidget, ContentWiderThanTheLayoutScrollsSideways)
{
    page.bounds = Rect{0, 0, 600, 400};
    HtmlLayout::Result r;
    r.contentHeight = 300;
    r.contentWidth = 900;
    r.commands.push_back(command(DrawCommand::Box, 0, 0, 900, 300));
    page.setDocument(std::move(r), 592);
    EXPECT_TRUE(page.hasHorizontalBar());
    EXPECT_FALSE(page.hasVerticalBar());
    EXPECT_EQ(page.viewHeight(), 384);
    page.onKeyDown(79, 0); // Right
    EXPECT_EQ(page.scrollX(), 20);
    for (int i = 0; i < 30; ++i) page.onKeyDown(79, 0);
    EXPECT_EQ(page.scrollX(), 900 + 8 - 600);
    // Content within the layout width scrolls no further than before.
    show(600, 400, 300, 592, {command(DrawCommand::Box, 0, 0, 592, 300)});
    EXPECT_FALSE(page.hasHorizontalBar());
}

TEST_F(PageWidget, WheelKeysAndScrollBarMoveThePage)
{
    show(600, 400, 1000, 576);
    page.setScrollY(10);
    page.onMouseWheel(0, 1);
    EXPECT_EQ(page.scrollY(), 0);
    page.onMouseWheel(0, -2);
    EXPECT_EQ(page.scrollY(), 40);
    page.onKeyDown(78, 0); // Page Down
    EXPECT_EQ(page.scrollY(), 440);
    page.onKeyDown(78, 0);
    EXPECT_EQ(page.scrollY(), 608);
    page.onKeyDown(74, 0); // Home
    EXPECT_EQ(page.scrollY(), 0);
    EXPECT_FALSE(page.scrollByKey(4));
    // Down arrow of the bar, then a thumb drag to the bottom.
    EXPECT_TRUE(page.onMouseDown(590, 395, 1));
    page.onMouseUp(590, 395, 1);
    EXPECT_EQ(page.scrollY(), 20);
    const Rect thumb = verticalScrollThumb(page.verticalBarRect(), page.vScroll);
    EXPECT_TRUE(page.onMouseDown(590, thumb.y + 2, 1));
    page.onMouseMove(590, 399);
    page.onMouseUp(590, 399, 1);
    EXPECT_EQ(page.scrollY(), 608);
    // A new page starts at the top.
    show(600, 400, 1000, 576);
    EXPECT_EQ(page.scrollY(), 0);
}

TEST_F(PageWidget, ClicksReachLinksImagesAndSubmitButtons)
{
    DrawCommand link = command(DrawCommand::Text, 10, 10, 50, 12);
    link.href = "next.html";
    DrawCommand image = command(DrawCommand::Image, 10, 40, 32, 16);
    image.imageIndex = 0;
    image.imageWidth = 64;
    image.imageHeight = 32;
    DrawCommand submit = command(DrawCommand::FormControl, 20, 100, 60, 20);
    submit.controlType = 2;
    submit.value = "Post";
    submit.formAction = "site/post?x=1";
    DrawCommand noAction = submit;
    noAction.y = 140;
    noAction.formAction.clear();
    DrawCommand field = command(DrawCommand::FormControl, 20, 180, 100, 40);
    field.controlType = 1;
    field.value = "quoted";
    show(600, 400, 300, 592, {link, image, submit, noAction, field});
    page.bounds.x = 7;
    page.bounds.y = 9;

    std::vector<std::string> links;
    std::vector<int> hits;
    page.onLinkClick = [&](const std::string& href) { links.push_back(href); };
    page.onImageContextMenu = [&](BrowserPageWidget::ImageHit hit, int x, int y) {
        hits.insert(hits.end(), {hit.imageIndex, hit.width, hit.height, x, y});
    };
    EXPECT_TRUE(page.onMouseDown(15, 15, 1));
    EXPECT_FALSE(page.onMouseDown(300, 15, 1));
    EXPECT_EQ(page.cursorAt(15, 15), 2);
    EXPECT_TRUE(page.onMouseDown(15, 45, 3));
    EXPECT_TRUE(page.onMouseDown(300, 300, 3));
    EXPECT_EQ(hits, (std::vector<int>{0, 64, 32, 7 + 15, 9 + 45}));

    ASSERT_EQ(page.embedded.size(), 3u);
    EXPECT_TRUE(page.isAnimating());
    for (int y : {110, 150}) {
        EXPECT_TRUE(page.onMouseDown(30, y, 1));
        page.onMouseUp(30, y, 1);
    }
    EXPECT_EQ(links, (std::vector<std::string>{"next.html", "site/post?x=1"}));

    // The read-only field takes the focus but no typing; a click elsewhere ends it.
    EXPECT_TRUE(page.onMouseDown(30, 190, 1));
    page.onMouseUp(30, 190, 1);
    auto* text = static_cast<TextInputWidget*>(page.embedded[2].widget.get());
    EXPECT_TRUE(text->focused);
    page.onTextInput("x");
    EXPECT_EQ(text->text, "quoted");
    EXPECT_FALSE(page.scrollByKey(81));
    page.onMouseDown(400, 300, 1);
    EXPECT_FALSE(text->focused);
    EXPECT_TRUE(page.scrollByKey(81));
}

TEST_F(PageWidget, MarqueesStepWrapAndFreezeAfterAPause)
{
    DrawCommand m = command(DrawCommand::Marquee, 0, 0, 200, 20);
    m.marqueeIndex = 0;
    m.marqueeContentWidth = 100;
    DrawCommand slow = m;
    slow.marqueeIndex = 1;
    slow.scrollDelay = 0;
    slow.scrollRight = true;
    show(600, 400, 100, 592, {m, slow}, 2);
    EXPECT_TRUE(page.isAnimating());
    page.stepMarquees(84);
    EXPECT_EQ(page.marquees[0].offset, 0);
    page.stepMarquees(1);
    EXPECT_EQ(page.marquees[0].offset, 6);
    EXPECT_EQ(page.marquees[1].offset, 294); // default delay; backwards wraps
    page.stepMarquees(85 * 49);
    EXPECT_EQ(page.marquees[0].offset, 0);

    // Painting drives the same tick; a pause of a second or more moves nothing.
    fb.pushRegion(0, 0, 600, 400);
    page.draw(fb);
    now += 85;
    page.draw(fb);
    EXPECT_EQ(page.marquees[0].offset, 6);
    now += 2000;
    page.draw(fb);
    EXPECT_EQ(page.marquees[0].offset, 6);
    now += 85;
    page.draw(fb);
    EXPECT_EQ(page.marquees[0].offset, 12);
    fb.popRegion();
}

// Animated images run on their window's animation clock: frame by frame
// while the window is shown, also scrolled out of view or on another page,
// but not over a stall of a second or more, while the window is minimised or
// while a full-screen screen hides the desktop (an error box raised above the
// screens hides nothing). Away from view nothing is asked or painted for them.
TEST_F(PageWidget, AnimatedImagesRunOnTheWindowsClockAndCostNothingOutOfView)
{
    webtest::ScratchFolder dir;
    dir.write("www/anim.gif", webtest::makeGif(8, 8, {50, 0, 120}));
    const auto frameAt = [](std::int64_t ms) { // one round is 50 + 100 + 120 ms
        const std::int64_t t = ms % 270;
        return t < 50 ? 0 : t < 150 ? 1 : 2;
    };
    Window* w = normal(50, 50, 400, 300);
    const Rect c = client(w);
    auto* shown = static_cast<BrowserPageWidget*>(w->addWidget(std::make_unique<BrowserPageWidget>(resources)));
    shown->bounds = Rect{0, 0, c.w, c.h};
    shown->images = BrowserImageCache(dir.str() + "/www");
    DrawCommand gif = command(DrawCommand::Image, 0, 0, 8, 8);
    gif.imageIndex = shown->images.load(dir.str() + "/www/anim.gif"); // at clock 0
    gif.imageWidth = gif.imageHeight = 8;
    ASSERT_GE(gif.imageIndex, 0);
    const auto showPage = [&](bool withGif) {
        HtmlLayout::Result r;
        r.contentHeight = 2000;
        if (withGif) r.commands.push_back(gif);
        shown->setDocument(std::move(r), shown->layoutWidth());
    };
    const auto shownFrame = [&] {
        return fb.pixelAt(c.x + BrowserPageWidget::Margin, c.y + BrowserPageWidget::Margin);
    };
    // One frame of the main loop: the application's update, then the paint.
    const auto frame = [&](std::uint32_t ms) {
        now += ms;
        shown->onFrame();
        wm.render(fb);
    };
    Window* cover = nullptr;

    enum Away { Stall, Minimized, FullScreen, ErrorBox, Scrolled, OtherPage };
    struct Case {
        const char* name;
        Away away;
        int frames;
        std::uint32_t frameMs;
        bool runs; // the clock runs meanwhile
    };
    const Case cases[] = {
        {"a stall of 2.05 s", Stall, 1, 2050, false},
        {"window minimised for an hour", Minimized, 225000, 16, false},
        {"desktop under a full-screen screen", FullScreen, 90, 16, false},
        {"an error box over the desktop, beside the page", ErrorBox, 75, 16, true},
        {"scrolled out of view", Scrolled, 110, 16, true},
        {"on another page", OtherPage, 200, 16, true},
    };
    std::int64_t clock = 0; // what the window's clock reads
    showPage(true);
    frame(16);              // the first call only takes the time
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        frame(16);
        clock += 16;
        EXPECT_EQ(shownFrame(), webtest::gifFrameColour(frameAt(clock)));
        EXPECT_TRUE(wm.needsRedraw()); // in view: painted every frame
        const std::int64_t away = std::int64_t(k.frames) * k.frameMs;
        ASSERT_NE(frameAt(clock + away), frameAt(clock)); // a running and a stopped clock differ
        switch (k.away) {
        case Stall: break;
        case Minimized: wm.minimizeWithoutAnimation(w); break;
        case FullScreen: cover = wm.createFullscreenWindow(); break;
        case ErrorBox:
            cover = showErrorOverScreens(wm, font, "Save", "The game could not be saved: disk full.");
            ASSERT_NE(cover, nullptr);
            ASSERT_FALSE(wm.desktopHidden());
            cover->rect.x = 800 - cover->rect.w; // clear of the picture
            cover->rect.y = 400;
            break;
        case Scrolled: shown->onMouseWheel(0, -10); break;
        case OtherPage: showPage(false); break;
        }
        bool asked = false;
        for (int i = 0; i < k.frames; ++i) {
            frame(k.frameMs);
            asked = asked || wm.needsRedraw();
        }
        if (k.runs) clock += away;
        if (k.away == Stall || k.away == ErrorBox) {
            EXPECT_EQ(shownFrame(), webtest::gifFrameColour(frameAt(clock))); // painted where the clock is
        } else if (k.away != FullScreen) {
            EXPECT_FALSE(asked); // out of view: no repaint
        }
        switch (k.away) {
        case Stall: break;
        case Minimized:
            w->minimized = false;
            w->setVisible(true);
            break;
        case FullScreen:
        case ErrorBox: wm.destroyWindow(cover); break;
        case Scrolled: shown->onMouseWheel(0, 10); break;
        case OtherPage: showPage(true); break;
        }
        frame(16); // the next frame resumes
        clock += 16;
        EXPECT_EQ(shownFrame(), webtest::gifFrameColour(frameAt(clock)));
        EXPECT_TRUE(wm.needsRedraw());
    }
}

TEST_F(PageWidget, PaintsBackgroundBarsAndCornerOrAsksForRelayout)
{
    show(300, 200, 1000, 400, {command(DrawCommand::Box, 0, 0, 20, 20)});
    int relayouts = 0;
    page.onRelayoutNeeded = [&] { ++relayouts; };
    fb.clear(0xff000000);
    fb.pushRegion(0, 0, 300, 200);
    page.draw(fb);
    EXPECT_EQ(relayouts, 0);
    EXPECT_EQ(px(100, 100), 0xff102030u);
    EXPECT_EQ(px(299, 199), theme.colors().face); // both bars: the corner square
    EXPECT_EQ(px(5, 5), 0u);                        // the box's colour 0 at the margin
    // A narrower page than the widget wants paints nothing and asks for a relayout.
    page.bounds.w = 640;
    fb.clear(0xff000000);
    page.draw(fb);
    page.draw(fb);
    EXPECT_EQ(relayouts, 2);
    EXPECT_EQ(px(100, 100), 0xff000000u);
    fb.popRegion();
}

} // namespace
