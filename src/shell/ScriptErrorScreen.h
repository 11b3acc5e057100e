#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Font.h"
#include "gui/Application.h"
#include "gui/ScrollState.h"
#include "shell/ScreenButton.h"

class AppManager;
class Framebuffer;
class Window;

// The full-screen report shown when the day's scripts failed: the collected
// error text in a scrolling box, the log file it was also written to, "Copy
// to Clipboard" and "OK". OK calls the completion callback and closes the
// screen; no key does anything here.
class ScriptErrorScreen : public Application, public std::enable_shared_from_this<ScriptErrorScreen> {
public:
    using Button = ScreenButton;

    static void launch(AppManager& apps, const std::string& text, std::function<void()> done);

    ScriptErrorScreen(AppManager& apps, std::string text, std::function<void()> done);
    void init();
    void update() override;
    void draw(Framebuffer& fb);
    void mouseMove(int x, int y);
    void mouseDown(int x, int y, int button);
    void mouseUp(int x, int y, int button);
    void mouseWheel(int dx, int dy);

    // The text split at newlines: a trailing newline adds no empty line.
    static std::vector<std::string> splitLines(const std::string& text);
    // The line under the text box: where the log was saved, or that it
    // could not be written.
    std::string logLine() const;

    AppManager* apps = nullptr;
    Window* window = nullptr;
    std::string text;
    std::function<void()> done;
    Font titleFont;
    Font textFont;
    std::int32_t lineHeight = 14;
    std::vector<std::string> lines;
    ScrollState scroll;
    bool dragging = false;
    std::int32_t grabOffset = 0;
    std::array<Button, 2> buttons{}; // "Copy to Clipboard", "OK"
    std::int32_t hoveredButton = -1;
    std::int32_t pressedButton = -1;
    std::string logPath;
    bool logWritten = false;

private:
    void setPosition(std::int64_t position);
    bool writeLog() const;
};
