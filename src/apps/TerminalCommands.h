#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AnsiTextWidget;
class TerminalApp;

// What the terminal asks of whoever adds commands to it (the story's
// scripts): the commands and their prompt, the full-screen text mode, and
// which terminal's grid they draw to. Provided at start-up; a terminal holds
// it weakly, as it may outlive it.
class TerminalCommands {
public:
    virtual ~TerminalCommands() = default;

    virtual std::weak_ptr<TerminalCommands> weakCommands() const = 0;
    // The text a command prints for a line, or nothing when no command
    // handles it; `tokens` holds the whole line, the command first.
    virtual std::optional<std::string> runCommand(const std::string& command,
                                                  const std::vector<std::string>& tokens) = 0;
    // The prompt of the pushed context; empty without one.
    virtual const std::string& currentPrompt() const = 0;
    // True while a pushed context takes every line.
    virtual bool contextOpen() const = 0;
    // A command as help lists it; the description may be empty.
    struct CommandHelp {
        std::string name;
        std::string description;
    };
    // The commands in registration order.
    virtual std::vector<CommandHelp> commandHelp() const = 0;
    // The full-screen text mode: whether it is up, its tick and its keys.
    virtual bool fullScreenOpen() const = 0;
    virtual void tickTUI(float dt) = 0;
    virtual void handleTUIKey(const std::string& key, const std::string& modifiers) = 0;
    // The terminal (and its grid) that commands print and draw to.
    virtual void connectTerminal(TerminalApp* app, AnsiTextWidget* widget) = 0;
    // Lets go of the terminal when it is the connected one (or always).
    virtual void disconnectTerminal(const TerminalApp* app, const AnsiTextWidget* widget, bool always) = 0;
};
