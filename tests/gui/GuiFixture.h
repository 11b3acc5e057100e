#pragma once

// WindowManager fixture: the shared drawing fixture's framebuffer and probe
// fonts, a KorvelTheme that records what it is asked to draw, a replaced
// clock, and fake widgets and applications that record what they receive.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/KorvelTheme.h"
#include "gui/AppManager.h"
#include "gui/Application.h"
#include "gui/TickSource.h"
#include "gui/Widget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "support/DrawFixture.h"

namespace guitest {

// The real theme, plus a log of the clip rectangle in force each time a
// window frame is drawn and of the styles it was drawn with.
class RecordingTheme : public KorvelTheme {
public:
    void drawWindowFrame(Framebuffer& fb, const Rect& window, const WindowStyle& style,
                         Font& boldFont, Font& font, ResourceManager& resources) override {
        const auto& s = fb.current();
        frames.push_back({window, Rect{s.clipX0, s.clipY0, s.clipX1 - s.clipX0 + 1, s.clipY1 - s.clipY0 + 1}});
        styles.push_back(style);
        KorvelTheme::drawWindowFrame(fb, window, style, boldFont, font, resources);
    }
    struct Frame {
        Rect window;
        Rect clip;
    };
    std::vector<Frame> frames;
    std::vector<WindowStyle> styles;
};

// Records every call as a line of text in a shared log.
class FakeWidget : public Widget {
public:
    FakeWidget(std::string name, std::vector<std::string>* log, Rect r) : name_(std::move(name)), log_(log) {
        bounds = r;
    }
    ~FakeWidget() override { note("destroyed"); }

    void detach() override { note("detach"); }
    void onResize() override { note("resize"); }
    bool isAnimating() override { return animating; }
    void draw(Framebuffer& fb) override {
        ++draws;
        drawnSize = Rect{0, 0, fb.current().width, fb.current().height};
    }
    bool onMouseDown(int x, int y, int button) override {
        note("down " + std::to_string(x) + "," + std::to_string(y) + " b" + std::to_string(button));
        if (onDown) onDown();
        return takesPress;
    }
    void onMouseUp(int x, int y, int) override { note("up " + std::to_string(x) + "," + std::to_string(y)); }
    void onMouseMove(int x, int y) override {
        note("move " + std::to_string(x) + "," + std::to_string(y));
        if (onMove) onMove();
    }
    void onMouseWheel(int, int dy) override { note("wheel " + std::to_string(dy)); }
    void onKeyDown(int scancode, int) override { note("key " + std::to_string(scancode)); }
    void onTextInput(const char* text) override { note(std::string("text ") + text); }
    bool isFocusable() override { return focusable; }
    void onFocusGained() override { note("gained"); }
    void onFocusLost() override { note("lost"); }
    int cursorAt(int, int) override { return cursor; }

    void note(const std::string& what) {
        if (log_) log_->push_back(name_ + ": " + what);
    }

    bool takesPress = true;
    bool focusable = false;
    bool animating = false;
    int cursor = 0;
    int draws = 0;
    Rect drawnSize{};
    std::function<void()> onDown;
    std::function<void()> onMove;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Records updates and closed windows.
class FakeApp : public Application {
public:
    void update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    void onWindowClosed(Window* w) override {
        closedWindows.push_back(w);
        if (onClosed) onClosed(w);
        Application::onWindowClosed(w);
    }
    int updates = 0;
    std::vector<Window*> closedWindows;
    std::function<void()> onUpdate;
    std::function<void(Window*)> onClosed;
};

class WmFixture : public drawtest::DrawFixture {
protected:
    WmFixture() {
        TickSource::set([this] { return now; }, [this](std::uint32_t ms) {
            now += ms;
            delays.push_back(ms);
        });
    }
    ~WmFixture() override { TickSource::reset(); }

    // A framed normal window without owner at a fixed place.
    Window* normal(int x = 100, int y = 100, int w = 300, int h = 200) {
        return wm.createWindow(nullptr, x, y, w, h);
    }
    Rect client(Window* w) { return wm.clientRectOf(w); }
    // Screen point of a client point.
    void press(Window* w, int cx, int cy, int button = 1) {
        const Rect c = client(w);
        wm.onMouseDown(c.x + cx, c.y + cy, button);
    }
    void release(Window* w, int cx, int cy, int button = 1) {
        const Rect c = client(w);
        wm.onMouseUp(c.x + cx, c.y + cy, button);
    }
    FakeWidget* addFake(Window* w, const std::string& name, Rect r) {
        return static_cast<FakeWidget*>(w->addWidget(std::make_unique<FakeWidget>(name, &log, r)));
    }
    // A point on the caption tab of a window at least 200 rows high.
    static int captionX(Window* w) { return w->rect.x + 10; }
    static int captionY(Window* w) { return w->rect.y + 100; }
    void key(int scancode, int mod = 0) {
        wm.onKeyDown(scancode, mod);
        wm.onKeyUp(scancode, mod);
    }

    std::uint32_t now = 100000;
    std::vector<std::uint32_t> delays;
    std::vector<std::string> log;
    RecordingTheme rtheme;
    WindowManager wm{boldFont, font, resources, rtheme};
};

}  // namespace guitest
