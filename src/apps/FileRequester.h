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

    // Why a name typed in the folder cannot be taken, in words for the
    // player; empty when it can. A name is refused when one of its
    // '/'-separated parts is empty, "." or "..", or when some folder on the
    // way to it is a file. The empty name is not judged here.
    static std::string refusalOf(VirtualFS& fs, const std::string& folder, const std::string& name);

private:
    struct State;
    static void fill(State& state);
    static void select(State& state, int row);
    static void activate(State& state, int row);
    static void confirm(State& state);
    static void finish(State& state, const std::string& result);
    static void newFolder(State& state);
};
