#pragma once

#include <functional>
#include <string>

#include "gui/Widget.h"

class Font;

// One key of the calculator. It acts on release, wherever the release
// happens (the window gives it the capture on the press).
class CalcButton : public Widget {
public:
    CalcButton(std::string label, std::function<void()> action, bool isFunctionKey);

    void attach(Window* window, WindowManager* manager) override;
    void draw(Framebuffer& fb) override;
    bool onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;

    std::string label;
    std::function<void()> action;
    bool isFunctionKey = false; // every key but the digits and "."
    bool pressed = false;
    Font* font = nullptr;
};
