#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Font;
class Window;
class WindowManager;

// The button set of a message box; any other value gives a box without
// buttons, closed only through its frame.
enum class MsgBoxType : std::int32_t {
    OK = 0,          // "OK"
    OKCancel = 1,    // "OK", "Cancel"
    YesNo = 2,       // "Yes", "No"
    YesNoCancel = 3, // "Yes", "No", "Cancel"
};

// What a clicked button reports.
enum class MsgBoxResult : std::int32_t {
    OK = 0,
    Cancel = 1,
    Yes = 2,
    No = 3,
};

// The kind of message; the box draws no icon for any of them.
enum class MsgBoxIcon : std::int32_t {
    None = 0,
    Info = 1,
    Warning = 2,
    Error = 3,
    Question = 4,
};

// Opens a small window of its own with the title, the word-wrapped text and
// a row of push buttons. A click on a button reports its result to the
// callback (which may be empty) and then closes the box. Closing the box
// through its frame reports nothing. The box does not block other windows.
Window* showMessageBox(WindowManager& manager, Font& font, const std::string& title,
                       const std::string& text, MsgBoxType type, MsgBoxIcon icon,
                       std::function<void(MsgBoxResult)> callback);
// An error box with an OK button that is read wherever the player is: over
// the desktop a window among the others (the taskbar, the start menu and the
// other windows answer while it is open); over a full-screen screen (title,
// boot, shutdown), which takes every input otherwise, in front of it, until
// the desktop shows again.
Window* showErrorOverScreens(WindowManager& manager, Font& font, const std::string& title,
                             const std::string& text);
