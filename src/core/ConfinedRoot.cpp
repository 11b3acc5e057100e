#include "core/ConfinedRoot.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

ConfinedRoot::ConfinedRoot(std::string root, std::string tag)
    : root_(std::move(root)), tag_(std::move(tag))
{
}

const char* ConfinedRoot::malformedReason(std::string_view relative)
{
    if (relative.empty()) return "empty";
    if (relative.front() == '/') return "absolute";
    if (relative.size() >= 2 && relative[1] == ':') return "drive form";
    for (char c : relative) {
        if (c == '\\') return "backslash";
        if (c == '\0') return "NUL byte";
    }
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view segment = relative.substr(start, end - start);
        if (segment.empty()) return "empty segment";
        if (segment == "." || segment == "..") return "dot segment";
        start = end + 1;
    }
    return nullptr;
}

void ConfinedRoot::refuse(std::string_view relative, const char* reason) const
{
    std::string shown;
    shown.reserve(relative.size() < 200 ? relative.size() : 200);
    for (char c : relative.substr(0, 200)) {
        const unsigned char u = static_cast<unsigned char>(c);
        shown.push_back(u < 0x20 || u == 0x7f || c == '"' ? '?' : c);
    }
    std::fprintf(stderr, "[%s] Refused path \"%s\": %s\n", tag_.c_str(), shown.c_str(), reason);
}

std::optional<std::string> ConfinedRoot::resolve(std::string_view relative) const
{
    if (const char* reason = malformedReason(relative)) {
        refuse(relative, reason);
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(root_.empty() ? "." : root_), ec);
    if (ec) {
        refuse(relative, "root cannot be resolved");
        return std::nullopt;
    }
    const fs::path full = fs::weakly_canonical(root / fs::path(std::string(relative)), ec);
    if (ec) {
        refuse(relative, "cannot be resolved");
        return std::nullopt;
    }
    // The resolved path must continue the root segment by segment.
    auto r = root.begin();
    auto f = full.begin();
    for (; r != root.end(); ++r, ++f) {
        if (r->empty() && std::next(r) == root.end()) break; // trailing separator of the root
        if (f == full.end() || *r != *f) {
            refuse(relative, "outside its folder");
            return std::nullopt;
        }
    }
    return full.string();
}

bool ConfinedRoot::isFile(std::string_view relative) const
{
    const auto full = resolve(relative);
    if (!full) return false;
    struct stat st {};
    return ::stat(full->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ConfinedRoot::readFile(std::string_view relative, std::uint64_t maxBytes, std::string& out) const
{
    const auto full = resolve(relative);
    if (!full) return false;
    std::FILE* f = std::fopen(full->c_str(), "rb");
    if (!f) {
        refuse(relative, "cannot be opened");
        return false;
    }
    struct stat st {};
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        refuse(relative, "not a regular file");
        return false;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes) {
        std::fclose(f);
        refuse(relative, "too large");
        return false;
    }
    std::string data(static_cast<std::size_t>(size), '\0');
    const std::size_t got = size ? std::fread(data.data(), 1, data.size(), f) : 0;
    const bool failed = std::ferror(f) != 0 || got != data.size();
    std::fclose(f);
    if (failed) {
        refuse(relative, "cannot be read");
        return false;
    }
    out = std::move(data);
    return true;
}
