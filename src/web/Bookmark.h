#pragma once

#include <string>

// One favorite of the browser: the text shown in the list and the address
// it opens.
struct Bookmark {
    std::string name;
    std::string url;
};
