#include "state/SaveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

SaveLock::~SaveLock() {
    release();
}

std::string SaveLock::lockPath(const std::string& savePath) {
    return savePath + ".lock";
}

// flock() locks belong to the open file: a second open of the same save, in
// this process as in any other, is refused; the lock is never handed on
// through exec.
SaveLock::Result SaveLock::acquire(const std::string& savePath) {
    release();
    const std::string path = lockPath(savePath);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A folder that cannot be written may still hold the lock file of a
    // copy that could.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Result::Free;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd_ = fd;
        return Result::Held;
    }
    const bool inUse = errno == EWOULDBLOCK;
    ::close(fd);
    return inUse ? Result::InUse : Result::Free;
}

void SaveLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}
