#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/Panel.h"

class Font;
class Framebuffer;
class ResourceManager;
class Shell;
class Theme;
class Window;
class WindowManager;
struct Rect;

// The 14-pixel strip across the top of the screen: the system's name, the
// network indicator, the game clock's time and the game date.
class KorvelStatusBar : public Panel {
public:
    KorvelStatusBar(WindowManager& windowManager, ResourceManager& resources);
    ~KorvelStatusBar() override;

    // The theme's reserved height at the top (14 with the KORVEL theme).
    std::int32_t height() const override;
    // Repaints when the clock's minute of the day or its date changed (the
    // story turns the date just after midnight, within the minute).
    void update(float dt) override;

    // "HH:MM     DDD DD MON YYYY" of the shell's clock, cut to the buffer.
    void formatDateTime(char* buffer, std::size_t size) const;
    void draw(Framebuffer& fb, Rect client);

    Font* font = nullptr;
    Theme* theme = nullptr;
    Shell* shell = nullptr;
    Window* window = nullptr;
    std::int32_t lastMinuteOfDay = -1;
    std::string lastDate;
};
