#pragma once

// A folder on a filesystem that is full after `bytes`, for tests of what
// happens when writes fail. As root it is a tmpfs of that size, mounted in a
// mount namespace of this test process's own: the mount is gone when the
// process ends, whatever happens to the test. Where mounting is not allowed,
// the folder is an ordinary one and a file-size limit (RLIMIT_FSIZE, with
// SIGXFSZ ignored) makes every write that would take a file past `bytes` fail
// instead. Either way real files see real write errors.

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

class FullDisk {
public:
    FullDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder))
    {
        std::filesystem::create_directories(folder_);
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ownNamespace &&
                   ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_) {
            ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
            rlimit limit = oldLimit_;
            limit.rlim_cur = bytes;
            oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    ~FullDisk() { release(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Ends the limit early (the tmpfs and what it holds go).
    void release()
    {
        if (released_) return;
        released_ = true;
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        } else {
            ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
            ::signal(SIGXFSZ, oldHandler_);
        }
    }

    const std::string& folder() const { return folder_; }
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool released_ = false;
    rlimit oldLimit_{};
    sighandler_t oldHandler_ = SIG_DFL;
};
