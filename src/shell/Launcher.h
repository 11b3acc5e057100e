#pragma once

// The start menu as the taskbar and the shell see it.
class Launcher {
public:
    virtual ~Launcher() = default;

    // Closes the menu when it is open, else opens it.
    virtual void toggle() = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};
