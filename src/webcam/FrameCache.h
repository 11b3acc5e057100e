#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The folder where webcam frames that nobody looks at are parked on disk, one
// file per scene: width and height as little-endian 32-bit integers, then the
// pixels, top row first.
//
// Each running game has a folder of its own, made under a parent folder when
// the first frame is written: "vornhaven_scene_cache." and six random
// characters, made new (never an existing one) with mode 0700. It is used
// only while it is a real folder (not a link) owned by the user and closed to
// everyone else. Files are opened without following links, and their names
// come from the scene name with anything but letters, digits, '_' and '-'
// encoded, so a scene name can never point outside the folder. Every file
// written in this run is removed again by removeAll(), then the folder if it
// is empty.
class FrameCache {
public:
    // Longest file name made from a scene name; longer names are not cached.
    static constexpr std::size_t kMaxFileName = 200;

    // `parent` is where the game's own folder is made; empty: nothing is cached.
    explicit FrameCache(std::string parent = {});

    // The parent folder for a TMPDIR value: null or empty counts as unset ("/tmp").
    static std::string parentFor(const char* tmpdir);
    // "<name>.raw" when the name has only letters, digits, '_' and '-';
    // otherwise "=" and the name's bytes in hex, then ".raw". Empty when the
    // result would be longer than kMaxFileName.
    static std::string fileNameFor(const std::string& sceneName);

    // The game's own folder; empty until the first frame is written.
    const std::string& folder() const { return folder_; }
    std::string pathFor(const std::string& sceneName) const;

    // Writes a width x height frame, checking every write; false when the
    // folder or the file cannot be used or a write fails (a full disk), and
    // the file is then removed. The first failure is one "[scene] failed to
    // write cache: <path>: <reason>" line; later ones stay quiet until a
    // write succeeds again.
    bool write(const std::string& sceneName, int width, int height, const std::vector<std::uint32_t>& pixels);

    enum class ReadResult { Ok, Missing, Failed };
    // Reads the scene's frame back into `pixels`. Missing: no file. Failed:
    // the file is short or its header is not width x height; `pixels` is
    // then empty.
    ReadResult read(const std::string& sceneName, int width, int height, std::vector<std::uint32_t>& pixels) const;

    // Removes every file written in this run, then the folder when empty.
    void removeAll();

private:
    bool ensureFolder();
    bool folderUsable() const;

    std::string parent_;
    std::string folder_;
    std::set<std::string> written_;
    bool failing_ = false;
};
