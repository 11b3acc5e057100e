#pragma once

#include <memory>
#include <utility>

#include "core/Rect.h"
#include "gui/Window.h"

// Makes a widget, gives it its client rectangle and adds it to the window;
// returns the window's pointer to it.
template <class W, class... A>
W* addWidgetAt(Window* window, Rect bounds, A&&... args)
{
    auto widget = std::make_unique<W>(std::forward<A>(args)...);
    widget->bounds = bounds;
    return static_cast<W*>(window->addWidget(std::move(widget)));
}
