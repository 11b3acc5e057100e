#include "core/CheckedWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// All of `piece`, however many writes it takes; false (errno set) when one fails.
bool writeAll(int fd, std::string_view piece)
{
    while (!piece.empty()) {
        const ssize_t n = ::write(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool writeFileChecked(const std::string& path, std::initializer_list<std::string_view> pieces, mode_t mode,
                      bool noFollow, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0), mode);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (std::string_view piece : pieces)
        if (!(ok = writeAll(fd, piece))) break;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok) return true;
    error = std::strerror(saved);
    ::unlink(path.c_str());
    return false;
}
