#pragma once

#include <cstdint>

class IconStore;

// The folder and document pictures of the file views, drawn in code in the
// theme's two accent colours: a 16x16 and a 32x32 image each, registered as
// one icon (small, large).
class FileIcons {
public:
    // Registers the pictures and returns the new icon id.
    static std::int32_t addFolderIcon(IconStore& store);
    static std::int32_t addDocumentIcon(IconStore& store);
};
