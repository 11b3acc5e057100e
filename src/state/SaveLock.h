#pragma once

#include <string>

// The claim of one running copy of the game on one save: an exclusive lock
// on a file beside it ("<save>.lock"), held while the save is open. The
// system drops the lock when the process ends, however it ends, so a game
// that was killed never leaves a stale one. The lock file itself stays; it
// holds nothing. Where no lock file can be made or read (a folder that
// cannot be written, something else in its place), the lock is taken on the
// save file itself.
//
// The lock is an flock() lock on a descriptor of its own, apart from SQLite's
// record locks. Closing any descriptor of the save file drops every record
// lock this process holds on it, so the lock on the save file must be let go
// only after the save's connection has closed.
class SaveLock {
public:
    enum class Result {
        Held,   // this object holds the save
        InUse,  // another holder (a second running copy) has it
        Free,   // neither a lock file nor the save file can be locked: nothing to hold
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
    // The lock is held on the save file itself: a new file made at its path
    // (a new game) is not covered by it.
    bool onSaveFile() const { return held() && onSaveFile_; }

    // The lock file of the save at `savePath`.
    static std::string lockPath(const std::string& savePath);

private:
    int fd_ = -1;
    bool onSaveFile_ = false;
};
