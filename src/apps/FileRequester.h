#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ResourceManager;
class VirtualFS;
class WindowManager;

// The open and save dialog over the in-game file tree: a small window of its
// own that lists one folder and lets the player pick a file, or type a name
// to save under. show returns at once; the chosen full path (or the empty
// text for Cancel) reaches the caller through its callback, after which the
// dialog closes itself. Its close button ends it without a call. The dialog
// belongs to no application and may outlive the one that opened it.
class FileRequester {
public:
    enum Mode : std::int32_t { Open = 0, Save = 1 };

    static void show(WindowManager& windowManager, ResourceManager& resources, VirtualFS& fs,
                     Mode mode, const std::string& startFolder,
                     std::function<void(const std::string&)> done);

    // A typed name is taken when it is not empty and none of its
    // '/'-separated parts is empty, "." or "..".
    static bool isAcceptableName(const std::string& name);
    // True when some folder on the way to the path is a file (the path would
    // walk through it).
    static bool passesThroughFile(VirtualFS& fs, const std::string& path);

private:
    struct State;
    static void fill(State& state);
    static void select(State& state, int row);
    static void activate(State& state, int row);
    static void confirm(State& state);
    static void finish(State& state, const std::string& result);
    static void newFolder(State& state);
};
