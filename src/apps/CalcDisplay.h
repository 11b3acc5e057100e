#pragma once

#include <string>

#include "gui/Widget.h"

class Font;

// The calculator's one-line read-out: right-aligned text in a field.
class CalcDisplay : public Widget {
public:
    void attach(Window* window, WindowManager* manager) override;
    void draw(Framebuffer& fb) override;

    std::string text = "0";
    Font* font = nullptr;
};
