#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>

// Writes a whole file from pieces of memory, one after the other, checking
// every write and the close, so that a full disk is a failure and not a
// short file. The file is created with `mode` (or emptied when it exists);
// with `noFollow` a link at `path` is refused rather than followed. On any
// failure the file is removed again, `error` holds the reason and the
// result is false.
bool writeFileChecked(const std::string& path, std::initializer_list<std::string_view> pieces, mode_t mode,
                      bool noFollow, std::string& error);
