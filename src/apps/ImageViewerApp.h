#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/Application.h"

class AppManager;
class ButtonWidget;
class ImageViewWidget;
class ResourceManager;
class VirtualFS;
class Window;

// "Image Viewer": one picture in a zoomable view with a row of zoom buttons
// and a File menu that saves it into the in-game file tree. A picture comes
// from a file of the file tree, from an image file under assets/ on disk, or
// as raw pixels (a webcam frame), which are copied at once.
class ImageViewerApp : public Application, public std::enable_shared_from_this<ImageViewerApp> {
public:
    // Largest image file read from disk or decoded, and largest decoded
    // picture (pixels, and either side).
    static constexpr std::uint64_t MaxFileBytes = 16ull * 1024 * 1024;
    static constexpr std::uint64_t MaxPixels = 4096ull * 4096;
    static constexpr int MaxSide = 16384;

    // A new viewer keyed "ImageViewer:" + path; a non-empty path is loaded
    // from the file tree.
    static std::shared_ptr<ImageViewerApp> launch(AppManager& apps, ResourceManager& resources,
                                                  VirtualFS& vfs, const std::string& path);
    // A new, empty viewer keyed "ImageViewer:terminal".
    static std::shared_ptr<ImageViewerApp> launchForTerminal(AppManager& apps,
                                                             ResourceManager& resources, VirtualFS& vfs);
    static std::int32_t registerIcon(ResourceManager& resources);

    ImageViewerApp(std::int32_t iconId, AppManager& apps, ResourceManager& resources, VirtualFS& vfs);

    void buildUI(const std::string& windowKey);
    void layout(int clientWidth, int clientHeight);
    void updateTitle();

    void loadFromVFS(const std::string& path);
    // `path` must lie under assets/ ("assets/..."); anything else is refused
    // with one diagnostic line, as is a file above MaxFileBytes.
    void loadFromDisk(const std::string& path);
    void loadEncoded(const std::uint8_t* bytes, std::size_t count, const std::string& name);
    void setPixels(const std::uint32_t* pixels, int width, int height, const std::string& name);
    // Shows the loading placeholder (the feed's size when known) under the
    // feed's name, and the feed's frame once it has been rendered.
    void waitForFeed(const std::string& feed, int width, int height);
    // Takes the awaited feed's frame once it is there.
    void update() override;

    // File "Save As...": asks for a name, then saveToPath.
    void saveAs();
    // Writes the encoded picture to `path` with its extension replaced by
    // ".png"; a write the file tree refuses keeps the name and shows an
    // error. An empty path does nothing.
    void saveToPath(const std::string& path);
    void encodePng();

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    VirtualFS* vfs = nullptr;
    Window* window = nullptr;
    ImageViewWidget* view = nullptr;
    ButtonWidget* zoomInButton = nullptr;
    ButtonWidget* zoomOutButton = nullptr;
    ButtonWidget* actualSizeButton = nullptr;
    ButtonWidget* fitButton = nullptr;
    std::string name;
    std::vector<std::uint8_t> encoded;
    std::string awaitedFeed; // empty unless the placeholder stands for a feed

private:
    static std::shared_ptr<ImageViewerApp> create(AppManager& apps, ResourceManager& resources,
                                                  VirtualFS& vfs, const std::string& windowKey);
};
