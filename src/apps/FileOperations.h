#pragma once

#include <string>

class Font;
class VirtualFS;
class Window;
class WindowManager;

// The file operations that the desktop and the folder windows share: the
// name of a new or pasted entry, the delete question and the small rename
// window. They work on full paths of the file tree and keep nothing of the
// view that started them, so a question or a rename window goes on working
// after that view has closed (the tree lives as long as the shell).
class FileOperations {
public:
    // The name itself when the folder has no entry of that name, else the
    // first free one of base + " (2)" + ext, " (3)" and so on, where ext is
    // the name from its last '.' on (".profile" is all extension).
    static std::string freeName(VirtualFS& fs, const std::string& folder, const std::string& name);

    // Copies the entry at `source` into the folder under freeName: a file
    // with its content, a folder with copies of everything below it. A copy
    // the tree refuses leaves nothing behind and is reported in a message
    // box. Nothing when the source is missing.
    static void pasteCopy(WindowManager& windowManager, Font& font, VirtualFS& fs, const std::string& source,
                          const std::string& folder);

    // "Confirm Delete" for the entry's name; Yes removes the entry (a
    // refused removal, such as of a protected entry, is silent).
    static void confirmDelete(WindowManager& windowManager, Font& font, VirtualFS& fs, const std::string& path);

    // The "Rename" window, cascaded, with the entry's name selected in its
    // field. OK and Return rename to the field's text when it is not empty
    // and differs (names the tree refuses are ignored), then close the
    // window; Cancel and the close button only close it.
    static Window* openRenameWindow(WindowManager& windowManager, Font& font, VirtualFS& fs,
                                    const std::string& path);
};
