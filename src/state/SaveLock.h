#pragma once

#include <string>

// The claim of one running copy of the game on one save: an exclusive lock
// on a file beside it ("<save>.lock"), held while the save is open. The
// system drops the lock when the process ends, however it ends, so a game
// that was killed never leaves a stale one. The lock file itself stays; it
// holds nothing.
class SaveLock {
public:
    enum class Result {
        Held,   // this object holds the save
        InUse,  // another holder (a second running copy) has it
        Free,   // no lock file can be made or read there: nothing to hold
    };

    SaveLock() = default;
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Lets go of any lock held, then tries to take the one of the save at
    // `savePath` without waiting.
    Result acquire(const std::string& savePath);
    void release();
    bool held() const { return fd_ >= 0; }

    // The lock file of the save at `savePath`.
    static std::string lockPath(const std::string& savePath);

private:
    int fd_ = -1;
};
