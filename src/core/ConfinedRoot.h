#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A folder on disk that content may read below and never leave: web pages,
// page images, scene files, textures and script asset loads all name their
// files relative to one of these.
//
// A relative path is refused when it is empty, absolute or in a drive form
// ("C:..."), holds a backslash or a NUL, or has an empty, "." or ".."
// segment; it is also refused when its resolved form (links followed) does
// not lie under the resolved root. Each refusal writes one line to stderr:
//     [tag] Refused path "<path>": <reason>
class ConfinedRoot {
public:
    // `tag` names the component in diagnostics ("web", "webcam", ...).
    ConfinedRoot(std::string root, std::string tag);

    // The reason a relative path is malformed, or null when it is well formed
    // (no disk access).
    static const char* malformedReason(std::string_view relative);

    // The full path of `relative` under the root, or nothing (with the one
    // diagnostic line) when it is refused.
    std::optional<std::string> resolve(std::string_view relative) const;

    // Reads the whole file at `relative` into `out`. Fails (one line) when
    // the path is refused, the file cannot be opened or read, or it is larger
    // than `maxBytes`; the size is checked before anything is allocated.
    bool readFile(std::string_view relative, std::uint64_t maxBytes, std::string& out) const;

    // True when `relative` names an existing regular file; refusals are
    // reported as in resolve().
    bool isFile(std::string_view relative) const;

    const std::string& root() const { return root_; }
    const std::string& tag() const { return tag_; }

private:
    void refuse(std::string_view relative, const char* reason) const;

    std::string root_;
    std::string tag_;
};
