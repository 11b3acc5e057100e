#pragma once

#include <functional>

#include "gui/Widget.h"

// The folder window's "up one level" button: a button face with an upward
// triangle, drawn in the disabled colour while disabled. The action runs on
// release after a press on the button, wherever the pointer is released.
class UpArrowButton : public Widget {
public:
    void draw(Framebuffer& fb) override;
    bool onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;

    std::function<void()> action;
    bool pressed = false;
    bool disabled = false;
};
