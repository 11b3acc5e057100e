#include "apps/TerminalApp.h"

#include <algorithm>
#include <cstdio>

#include "apps/IconCanvas.h"
#include "apps/ImageViewerApp.h"
#include "core/Font.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AnsiTextWidget.h"
#include "gui/AppManager.h"
#include "gui/TickSource.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "apps/TerminalCommands.h"
#include "gui/AppHost.h"
#include "webcam/SceneRenderer.h"

namespace {

std::int32_t terminalIconId = -1;

enum Colour { Banner = 2, Normal = 7, NotFound = 9, Prompt = 10, Heading = 14 };

bool usable(Font* font)
{
    return font && font->loaded && font->charAdvance('A') > 0 && font->ascent - font->descent > 0;
}

} // namespace

std::int32_t TerminalApp::registerIcon(ResourceManager& resources)
{
    if (terminalIconId >= 0)
        return terminalIconId;
    IconCanvas icon(16, 16);
    icon.fill(0, 0, 15, 15, 0xff000000u);
    const int runs[][3] = {{5, 2, 3}, {6, 3, 4}, {7, 4, 5}, {8, 5, 6},  {8, 8, 9},
                           {9, 4, 5}, {9, 8, 9}, {10, 3, 4}, {10, 8, 9}, {11, 2, 3}, {11, 8, 12}};
    for (const auto& run : runs)
        icon.hline(run[1], run[2], run[0], 0xff55ff55u);
    terminalIconId = resources.addIcon(icon.addTo(resources), -1);
    return terminalIconId;
}

TerminalApp::TerminalApp(std::int32_t icon, AppManager& apps, ResourceManager& res, TerminalCommands* scripts)
    : Application(icon), appManager(&apps), resources(&res)
{
    if (scripts)
        engine = scripts->weakCommands();
}

TerminalApp::~TerminalApp() { detachFromEngine(false); }

std::shared_ptr<TerminalApp> TerminalApp::launch(AppManager& apps, ResourceManager& resources,
                                                 TerminalCommands* scripts)
{
    const std::int32_t icon = registerIcon(resources);
    auto app = std::make_shared<TerminalApp>(icon, apps, resources, scripts);
    apps.start(app);
    Theme* theme = app->theme();
    if (!theme)
        return app;
    Font* font = resources.getFont(FontPath, 0.0f);
    if (!usable(font)) {
        std::fprintf(stderr, "[terminal] Cannot load %s; using the regular font\n", FontPath);
        font = usable(resources.regularFont) ? resources.regularFont : app->windowManager->font;
    }
    if (!usable(font))
        return app;
    WindowStyle style;
    style.title = "TERMINAL";
    style.iconId = icon;
    style.minimizeButton = true;
    style.resizable = false;
    style.closeButton = true;
    const int cellWidth = font->charAdvance('A');
    const int cellHeight = font->ascent - font->descent;
    const Rect outer = theme->frameRectForClient(Columns * cellWidth + 6, Rows * cellHeight + 8, style, -1, -1);
    app->window = app->createWindow(-1, -1, outer.w, outer.h);
    if (!app->window)
        return app;
    app->window->style = style;
    app->windowManager->restorePlacement(app->window, "TERMINAL");

    app->font = font;
    app->buildUI();
    if (scripts)
        scripts->connectTerminal(app.get(), app->terminal);
    return app;
}

void TerminalApp::buildUI()
{
    if (!window || !font)
        return;
    const int cellWidth = font->charAdvance('A');
    const int cellHeight = font->ascent - font->descent;
    auto grid = std::make_unique<AnsiTextWidget>(font, Columns, Rows);
    grid->bounds = Rect{3, 3, Columns * cellWidth, Rows * cellHeight};
    const std::weak_ptr<TerminalApp> self = weak_from_this();
    grid->onSubmit = weakCallback(self, [](TerminalApp& t, const std::string& line) { t.executeCommand(line); });
    grid->onEndOfInput = weakCallback(self, [](TerminalApp& t) { t.endOfInput(); });
    grid->onKey = weakCallback(self, [](TerminalApp& t, int scancode, int mod) { return t.onTuiKey(scancode, mod); });
    grid->onText = weakCallback(self, [](TerminalApp& t, const char* text) { return t.onTuiText(text); });
    terminal = static_cast<AnsiTextWidget*>(window->addWidget(std::move(grid)));
    window->setFocus(terminal);
    terminal->setColors(Banner, 0);
    terminal->write("\r\n\r\nKOR-NET Shell v1.0  [Nov  8 1999]\r\n");
    terminal->write("Type 'help' for a list of commands.\r\n\r\n");
    terminal->setColors(Normal, 0);
    showPrompt();
}

void TerminalApp::showPrompt()
{
    const auto scripts = engine.lock();
    if (!terminal || (scripts && scripts->fullScreenOpen()))
        return;
    const std::string& prompt = scripts ? scripts->currentPrompt() : std::string();
    terminal->setColors(Prompt, 0);
    terminal->write(prompt.empty() ? "$ " : prompt);
    terminal->setColors(Normal, 0);
    terminal->beginInput();
}

std::vector<std::string> TerminalApp::tokenize(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
            quoted = false;
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

void TerminalApp::reportResult(const std::string& command, const std::optional<std::string>& result)
{
    if (!terminal)
        return;
    if (result) {
        if (!result->empty())
            terminal->write(*result + "\r\n");
        return;
    }
    terminal->setColors(NotFound, 0);
    terminal->write(command + ": command not found\r\n");
    terminal->setColors(Normal, 0);
}

void TerminalApp::executeCommand(const std::string& line)
{
    if (!terminal)
        return;
    const std::vector<std::string> words = tokenize(line);
    if (words.empty()) {
        showPrompt();
        return;
    }
    const std::string& command = words.front();
    const auto scripts = engine.lock();
    if (scripts && scripts->contextOpen()) {
        reportResult(command, scripts->runCommand(command, words));
    } else if (command == "clear" || command == "cls") {
        terminal->clear();
    } else if (runHelp(words) || runEcho(words)) {
    } else if (command == "exit" || command == "logout" || command == "quit") {
    } else {
        reportResult(command, scripts ? scripts->runCommand(command, words) : std::nullopt);
    }
    showPrompt();
}

bool TerminalApp::runHelp(const std::vector<std::string>& words)
{
    if (words.empty() || (words[0] != "help" && words[0] != "?"))
        return false;
    terminal->setColors(Heading, 0);
    terminal->write("Built-in commands:\r\n");
    terminal->setColors(Normal, 0);
    terminal->write("  clear / cls    Clear the screen\r\n");
    terminal->write("  echo [text]    Print text\r\n");
    terminal->write("  exit           Leave a command's own prompt\r\n");
    terminal->write("  help           This message\r\n");
    if (const auto scripts = engine.lock()) {
        terminal->setColors(Heading, 0);
        terminal->write("System commands:\r\n");
        terminal->setColors(Normal, 0);
        // In the built-ins' columns; a name too long for them keeps one
        // blank before its description.
        for (const TerminalCommands::CommandHelp& command : scripts->commandHelp()) {
            std::string line = "  " + command.name;
            if (!command.description.empty())
                line += std::string(line.size() < 17 ? 17 - line.size() : 1, ' ') + command.description;
            terminal->write(line + "\r\n");
        }
    }
    return true;
}

bool TerminalApp::runEcho(const std::vector<std::string>& words)
{
    if (words.empty() || words[0] != "echo")
        return false;
    std::string text;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i > 1)
            text += ' ';
        text += words[i];
    }
    terminal->write(text + "\r\n");
    return true;
}

void TerminalApp::endOfInput()
{
    const auto scripts = engine.lock();
    if (scripts && scripts->contextOpen())
        executeCommand("exit");
    else if (window && windowManager)
        windowManager->closeWindow(window);
}

const char* TerminalApp::tuiKeyName(int scancode)
{
    static const char* const letters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                            "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    static const char* const digits[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    static const char* const functionKeys[12] = {"f1", "f2", "f3", "f4", "f5",  "f6",
                                                 "f7", "f8", "f9", "f10", "f11", "f12"};
    static const char* const navigation[9] = {"home", "pageup", "delete", "end", "pagedown",
                                              "right", "left", "down", "up"};
    if (scancode >= 4 && scancode <= 29)
        return letters[scancode - 4];
    if (scancode >= 30 && scancode <= 39)
        return digits[scancode - 30];
    if (scancode >= 58 && scancode <= 69)
        return functionKeys[scancode - 58];
    if (scancode >= 74 && scancode <= 82)
        return navigation[scancode - 74];
    switch (scancode) {
    case 40:
    case 88: return "enter";
    case 41: return "escape";
    case 42: return "backspace";
    case 43: return "tab";
    case 44: return "space";
    default: return nullptr;
    }
}

std::string TerminalApp::tuiModifiers(int modifiers)
{
    std::string text;
    auto add = [&text](const char* name) {
        if (!text.empty())
            text += '+';
        text += name;
    };
    if (modifiers & 0x00C0)
        add("ctrl");
    if (modifiers & 0x0003)
        add("shift");
    if (modifiers & 0x0300)
        add("alt");
    return text;
}

bool TerminalApp::onTuiKey(int scancode, int modifiers)
{
    const auto scripts = engine.lock();
    if (!scripts || !scripts->fullScreenOpen())
        return false;
    if (const char* name = tuiKeyName(scancode))
        scripts->handleTUIKey(name, tuiModifiers(modifiers));
    return true;
}

bool TerminalApp::onTuiText(const char* text)
{
    const auto scripts = engine.lock();
    if (!scripts || !scripts->fullScreenOpen())
        return false;
    for (const char* p = text; p && *p; ++p)
        scripts->handleTUIKey(std::string(1, *p), std::string());
    return true;
}

void TerminalApp::update()
{
    const auto scripts = engine.lock();
    if (!scripts)
        return;
    if (scripts->fullScreenOpen()) {
        const std::uint32_t now = TickSource::now();
        if (lastTuiTick == 0 && terminal) {
            screenBeforeTui = terminal->cells;
            cursorRowBeforeTui = terminal->cursorRow;
        }
        const float dt = lastTuiTick == 0 ? 1.0f / 60.0f : static_cast<float>(now - lastTuiTick) / 1000.0f;
        lastTuiTick = now;
        scripts->tickTUI(dt);
        // What the tick drew is on screen in the next frame.
        if (terminal)
            terminal->invalidate();
    } else if (lastTuiTick != 0) {
        lastTuiTick = 0;
        std::vector<AnsiTextWidget::Cell> before = std::move(screenBeforeTui);
        screenBeforeTui.clear();
        if (!terminal)
            return;
        if (before.size() == terminal->cells.size()) {
            // The lines from before the mode come back; the prompt follows them.
            terminal->cells = std::move(before);
            terminal->setColors(Normal, 0);
            terminal->moveCursor(cursorRowBeforeTui, 0);
            terminal->invalidate();
        } else {
            terminal->clear();
            if (terminal->statusVisible)
                terminal->moveCursor(1, 0);
            terminal->write("\r\n\r\n");
        }
        showPrompt();
    }
}

void TerminalApp::detachFromEngine(bool always)
{
    const auto scripts = engine.lock();
    if (!scripts)
        return;
    scripts->disconnectTerminal(this, terminal, always);
}

void TerminalApp::onWindowClosed(Window* closedWindow)
{
    if (closedWindow == window) {
        detachFromEngine(true);
        window = nullptr;
        terminal = nullptr;
        if (auto viewer = imageViewer.lock(); viewer && !viewer->closed)
            viewer->close();
        imageViewer.reset();
    }
    Application::onWindowClosed(closedWindow);
}

void TerminalApp::showImage(const std::string& path)
{
    if (!appManager || !appManager->shell || !resources)
        return;
    auto viewer = imageViewer.lock();
    if (!viewer || viewer->closed) {
        viewer = ImageViewerApp::launchForTerminal(*appManager, *resources, appManager->shell->vfs);
        imageViewer = viewer;
    }
    int width = 0, height = 0;
    const std::uint32_t* frame = SceneRenderer::findFeed(path, width, height);
    if (frame && SceneRenderer::isFeedRendered(path))
        viewer->setPixels(frame, width, height, path);
    else if (width > 0 || SceneRenderer::isFeedLoading(path))
        viewer->waitForFeed(path, width, height); // a feed that has no frame yet
    else
        viewer->loadFromDisk(path);
    if (!window || !viewer->window)
        return;
    placeViewer(*viewer->window);
    // The next command is typed into the terminal; the picture stays in
    // front of it.
    windowManager->focusWindow(window);
    windowManager->raiseWindow(viewer->window);
}

void TerminalApp::placeViewer(Window& viewerWindow)
{
    constexpr int Gap = 4;
    constexpr int ScreenWidth = WindowManager::ScreenWidth;
    const Rect t = window->rect;
    Rect v = viewerWindow.rect;
    if (t.x + t.w + Gap + v.w <= ScreenWidth) {
        v.x = t.x + t.w + Gap;
        v.y = t.y;
    } else if (t.x - Gap - v.w >= 0) {
        v.x = t.x - Gap - v.w;
        v.y = t.y;
    } else {
        // No room beside: over the terminal at its right edge, clear of its
        // last lines (the cursor's row and the two above it), above them
        // when it fits there, else below; shortened to the larger of the two
        // spaces when it fits neither.
        v.x = std::clamp(t.x + t.w - v.w, 0, std::max(0, ScreenWidth - v.w));
        const Theme* th = theme();
        const int top = th ? th->reservedTop() : 0;
        const int bottom = WindowManager::ScreenHeight - (th ? th->reservedBottom() : 0);
        int linesTop = t.y + t.h, linesBottom = t.y + t.h;
        if (terminal) {
            const Rect grid = terminal->screenRect();
            linesTop = grid.y + std::max(0, terminal->cursorRow - 2) * terminal->cellHeight;
            linesBottom = grid.y + (terminal->cursorRow + 1) * terminal->cellHeight;
        }
        const int above = linesTop - top, below = bottom - linesBottom;
        if (v.h <= above) {
            v.y = linesTop - v.h;
        } else if (v.h <= below) {
            v.y = linesBottom;
        } else if (above >= below) {
            v.h = std::max(above, MinViewerHeight);
            v.y = linesTop - v.h;
        } else {
            v.h = std::max(below, MinViewerHeight);
            v.y = linesBottom;
        }
    }
    const bool resized = v.h != viewerWindow.rect.h;
    viewerWindow.setBounds(v);
    if (resized) windowManager->notifyResize(&viewerWindow);
}
