#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The folder where webcam frames that nobody looks at are parked on disk, one
// file per scene: width and height as little-endian 32-bit integers, then the
// pixels, top row first.
//
// The folder is private to the user: it is made with mode 0700 when the first
// frame is written and used only while it is a real folder (not a link) owned
// by the user. Files are opened without following links, and their names come
// from the scene name with anything but letters, digits, '_' and '-' encoded,
// so a scene name can never point outside the folder. Every file written in
// this run is removed again by removeAll(), then the folder if it is empty.
class FrameCache {
public:
    // Longest file name made from a scene name; longer names are not cached.
    static constexpr std::size_t kMaxFileName = 200;

    explicit FrameCache(std::string folder = {});

    // The folder for a TMPDIR value: null or empty counts as unset ("/tmp").
    static std::string folderFor(const char* tmpdir);
    // "<name>.raw" when the name has only letters, digits, '_' and '-';
    // otherwise "=" and the name's bytes in hex, then ".raw". Empty when the
    // result would be longer than kMaxFileName.
    static std::string fileNameFor(const std::string& sceneName);

    const std::string& folder() const { return folder_; }
    std::string pathFor(const std::string& sceneName) const;

    // Writes a width x height frame; false (with one "[scene] failed to write
    // cache" line) when the folder or the file cannot be used.
    bool write(const std::string& sceneName, int width, int height, const std::vector<std::uint32_t>& pixels);

    enum class ReadResult { Ok, Missing, Failed };
    // Reads the scene's frame back into `pixels`. Missing: no file. Failed:
    // the file is short or its header is not width x height; `pixels` is
    // then empty.
    ReadResult read(const std::string& sceneName, int width, int height, std::vector<std::uint32_t>& pixels) const;

    // Removes every file written in this run, then the folder when empty.
    void removeAll();

private:
    bool ensureFolder() const;
    bool folderUsable() const;

    std::string folder_;
    std::set<std::string> written_;
};
