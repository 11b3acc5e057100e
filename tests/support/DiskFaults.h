#pragma once

// Disks that fail writes, for tests of what happens then, with real files.
//
// As root, each test process gets a mount namespace of its own: a full disk is
// a tmpfs of a given size and a read-only file is a read-only bind mount of
// it; whatever happens to the test, the mounts go with the process. Without
// the right to mount, a read-only file is one without write permission, and
// there is no full disk: FullDisk::mounted() is false and the test skips
// (GTEST_SKIP_WITHOUT_FULL_DISK).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace diskfaults {

// True when this process may mount in a namespace of its own (made once).
inline bool privateMounts()
{
    static const bool own =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

}  // namespace diskfaults

// A folder whose disk holds `bytes` (made when missing; what it held is hidden
// while the tmpfs is mounted).
class FullDisk {
public:
    FullDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder))
    {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = diskfaults::privateMounts() &&
                   ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~FullDisk()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Takes what room is left: no file can grow any more.
    void fill()
    {
        const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::vector<char> block(4096, 'f');
        for (std::size_t n = block.size(); fd >= 0 && n > 0; n /= 2)
            while (::write(fd, block.data(), n) > 0) {
            }
        if (fd >= 0) ::close(fd);
    }
    // Gives the room taken by fill() back.
    void unfill() { ::unlink((folder_ + "/filler").c_str()); }

    const std::string& folder() const { return folder_; }
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

#define GTEST_SKIP_WITHOUT_FULL_DISK(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << "a full disk needs the right to mount a tmpfs (root)"

// An existing file that cannot be written (also by root), in a folder that can.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path))
    {
        mounted_ = diskfaults::privateMounts() &&
                   ::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_) {
            ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        } else {
            ::chmod(path_.c_str(), 0444);
        }
    }
    ~ReadOnlyFile()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        else
            ::chmod(path_.c_str(), 0644);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

private:
    std::string path_;
    bool mounted_ = false;
};

// A folder that cannot be written (no file made, renamed or deleted in it,
// also by root) while the files named stay writable.
class ReadOnlyFolder {
public:
    ReadOnlyFolder(std::string folder, std::vector<std::string> writable)
        : folder_(std::move(folder)), writable_(std::move(writable))
    {
        mounted_ = diskfaults::privateMounts();
        if (mounted_) {
            // Each file a mount of its own, kept writable inside the folder's
            // read-only one.
            for (const std::string& file : writable_) ::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr);
            ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND | MS_REC, nullptr);
            ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        } else {
            ::chmod(folder_.c_str(), 0555);
        }
    }
    ~ReadOnlyFolder()
    {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
            for (const std::string& file : writable_) ::umount2(file.c_str(), MNT_DETACH);
        } else {
            ::chmod(folder_.c_str(), 0755);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string folder_;
    std::vector<std::string> writable_;
    bool mounted_ = false;
};
