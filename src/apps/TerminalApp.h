#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/AnsiTextWidget.h"
#include "gui/Application.h"

class AppManager;
class Font;
class ImageViewerApp;
class ResourceManager;
class TerminalCommands;
class Window;

// The "KOR-NET Shell": an 80 x 25 character grid with line input. clear,
// help, echo and exit are built in; every other command, pushed command
// contexts and the full-screen text mode belong to the story scripts
// through the commands the story adds. No command of the host system is ever run.
class TerminalApp : public Application, public std::enable_shared_from_this<TerminalApp> {
public:
    static constexpr const char* FontPath = "assets/fonts/Bm437_IBM_BIOS.bdf";
    static constexpr int Columns = 80;
    static constexpr int Rows = 25;

    // Opens a new terminal; `engine` may be null (built-ins only). The engine
    // serves the terminal launched last.
    static std::shared_ptr<TerminalApp> launch(AppManager& apps, ResourceManager& resources,
                                               TerminalCommands* engine);
    static std::int32_t registerIcon(ResourceManager& resources);

    TerminalApp(std::int32_t iconId, AppManager& apps, ResourceManager& resources, TerminalCommands* engine);
    ~TerminalApp() override;

    void update() override;
    void onWindowClosed(Window* closedWindow) override;

    // Shows a webcam frame (the loading placeholder until the feed has been
    // rendered), or else an image file under assets/, in the viewer kept
    // beside the terminal (made again when it has closed). The terminal
    // keeps the keyboard.
    void showImage(const std::string& path);
    // Puts the viewer's window beside the terminal, or over it with the
    // terminal's last lines left free.
    void placeViewer(Window& viewerWindow);
    static constexpr int MinViewerHeight = 120;

    void buildUI();
    void showPrompt();
    void executeCommand(const std::string& line);
    static std::vector<std::string> tokenize(const std::string& line);
    bool runHelp(const std::vector<std::string>& words);
    bool runEcho(const std::vector<std::string>& words);

    // The full-screen text mode's name of a key (null: not passed on) and
    // the modifier text ("ctrl+shift+alt" order, empty for none).
    static const char* tuiKeyName(int scancode);
    static std::string tuiModifiers(int modifiers);

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    std::weak_ptr<TerminalCommands> engine; // empty: no scripts
    Window* window = nullptr;
    AnsiTextWidget* terminal = nullptr;
    std::uint32_t lastTuiTick = 0;
    // The grid and cursor as the full-screen text mode found them, put back
    // when it ends.
    std::vector<AnsiTextWidget::Cell> screenBeforeTui;
    int cursorRowBeforeTui = 0;
    std::weak_ptr<ImageViewerApp> imageViewer;
    Font* font = nullptr; // the grid's font

private:
    void reportResult(const std::string& command, const std::optional<std::string>& result);
    void endOfInput();
    bool onTuiKey(int scancode, int modifiers);
    bool onTuiText(const char* text);
    // Clears the engine's links when they still name this terminal.
    void detachFromEngine(bool always);
};
