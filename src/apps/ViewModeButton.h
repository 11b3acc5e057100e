#pragma once

#include <cstdint>
#include <functional>

#include "gui/Widget.h"

// One of the folder window's two view-mode buttons: kind 0 shows four small
// squares (large icons), kind 1 three lines (details). The button of the
// current mode is drawn pushed in. The action runs on release after a press.
class ViewModeButton : public Widget {
public:
    explicit ViewModeButton(std::int32_t kind) : kind(kind) {}

    void draw(Framebuffer& fb) override;
    bool onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;

    std::int32_t kind = 0;
    std::function<void()> action;
    bool selected = false;
    bool pressed = false;
};
