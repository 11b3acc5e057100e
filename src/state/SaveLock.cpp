#include "state/SaveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The save files this process holds locks on. Another holder in this
// process is told from these without opening the file: closing a
// descriptor of it would drop the record locks of this process's SQLite
// connection to it.
std::set<FileId>& lockedSaveFiles() {
    static std::set<FileId> files;
    return files;
}

enum class Lock { Taken, Busy, Unsupported };

// An exclusive flock() on fd without waiting.
Lock lockExclusive(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unsupported;
}

}  // namespace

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
    if (fd >= 0) {
        const Lock lock = lockExclusive(fd);
        if (lock == Lock::Taken) {
            fd_ = fd;
            onSaveFile_ = false;
            return Result::Held;
        }
        ::close(fd);
        if (lock == Lock::Busy) return Result::InUse;
    }
    // No lock file: every copy that finds none there locks the save file
    // itself (through a link to it, as SQLite follows one), made empty when
    // missing as SQLite would make it.
    struct stat st {};
    if (::stat(savePath.c_str(), &st) == 0 && lockedSaveFiles().count({st.st_dev, st.st_ino}) != 0)
        return Result::InUse;
    fd = ::open(savePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = ::open(savePath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Result::Free;
    const Lock lock = lockExclusive(fd);
    if (lock == Lock::Taken && ::fstat(fd, &st) == 0) {
        fd_ = fd;
        onSaveFile_ = true;
        lockedSaveFiles().insert({st.st_dev, st.st_ino});
        return Result::Held;
    }
    ::close(fd);
    return lock == Lock::Busy ? Result::InUse : Result::Free;
}

void SaveLock::release() {
    if (fd_ < 0) return;
    struct stat st {};
    if (onSaveFile_ && ::fstat(fd_, &st) == 0) lockedSaveFiles().erase({st.st_dev, st.st_ino});
    ::close(fd_);
    fd_ = -1;
    onSaveFile_ = false;
}
