#pragma once

#include <cstdint>
#include <string>

// A bar along a screen edge, updated once a frame by the shell. The taskbar
// implements every operation; the status bar only its height and update and
// keeps the empty bodies of the others.
class Panel {
public:
    virtual ~Panel() = default;

    virtual std::int32_t height() const = 0;
    virtual void update(float dt) = 0;
    // The blinking start-button hint.
    virtual void flashStart() {}
    virtual void stopFlashStart() {}
    // The player has opened the start menu (or activated a desktop icon).
    virtual void markStartOpened() {}
    // A notification balloon; a timeout of 0 keeps it up until hidden.
    virtual void showBalloon(const std::string& title, const std::string& message,
                             std::int32_t timeoutMs) {}
    virtual void hideBalloon() {}
};
