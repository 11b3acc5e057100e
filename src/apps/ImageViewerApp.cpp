#include "apps/ImageViewerApp.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <stb/stb_image.h>

#include "apps/FileRequester.h"
#include "apps/IconCanvas.h"
#include "core/ConfinedRoot.h"
#include "core/PngEncode.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageViewWidget.h"
#include "gui/MessageBox.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "state/VirtualFS.h"
#include "web/BrowserImageCache.h"
#include "webcam/SceneRenderer.h"

namespace {

std::int32_t viewerIconId = -1;

constexpr std::string_view AssetsPrefix = "assets/";

// The part after the last '/', the whole text when there is none.
std::string lastComponent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The framed landscape of the viewer's icon, 16 or 32 pixels square.
void drawIcon(IconCanvas& icon)
{
    constexpr Pixel Frame = 0xffc06060, Sky = 0xfff0c080, Sun = 0xff40e0f0, Hill = 0xff509050;
    if (icon.width() == 32) {
        icon.outline(4, 4, 27, 27, Frame);
        icon.fill(5, 5, 26, 17, Sky);
        icon.fill(21, 7, 24, 10, Sun);
        for (int r = 14; r <= 26; ++r)
            icon.hline(std::max(5, 28 - r), std::min(26, r + 4), r, Hill);
    } else {
        icon.outline(2, 2, 13, 13, Frame);
        icon.fill(3, 3, 12, 8, Sky);
        icon.fill(10, 4, 11, 5, Sun);
        const int hill[][3] = {{7, 7, 9}, {8, 6, 10}, {9, 5, 11}, {10, 4, 12}, {11, 3, 12}, {12, 3, 12}};
        for (const auto& h : hill)
            icon.hline(h[1], h[2], h[0], Hill);
    }
}

} // namespace

std::int32_t ImageViewerApp::registerIcon(ResourceManager& resources)
{
    if (viewerIconId >= 0)
        return viewerIconId;
    IconCanvas small(16, 16);
    IconCanvas large(32, 32);
    drawIcon(small);
    drawIcon(large);
    const std::int32_t s = small.addTo(resources);
    viewerIconId = resources.addIcon(s, large.addTo(resources));
    return viewerIconId;
}

ImageViewerApp::ImageViewerApp(std::int32_t icon, AppManager& apps, ResourceManager& res, VirtualFS& fs)
    : Application(icon), appManager(&apps), resources(&res), vfs(&fs)
{
}

std::shared_ptr<ImageViewerApp> ImageViewerApp::create(AppManager& apps, ResourceManager& resources,
                                                       VirtualFS& vfs, const std::string& windowKey)
{
    auto app = std::make_shared<ImageViewerApp>(registerIcon(resources), apps, resources, vfs);
    apps.start(app);
    app->buildUI(windowKey);
    return app;
}

std::shared_ptr<ImageViewerApp> ImageViewerApp::launch(AppManager& apps, ResourceManager& resources,
                                                       VirtualFS& vfs, const std::string& path)
{
    auto app = create(apps, resources, vfs, "ImageViewer:" + path);
    if (!path.empty())
        app->loadFromVFS(path);
    return app;
}

std::shared_ptr<ImageViewerApp> ImageViewerApp::launchForTerminal(AppManager& apps,
                                                                  ResourceManager& resources,
                                                                  VirtualFS& vfs)
{
    return create(apps, resources, vfs, "ImageViewer:terminal");
}

void ImageViewerApp::buildUI(const std::string& windowKey)
{
    const std::weak_ptr<ImageViewerApp> self = weak_from_this();
    // Menu and button actions act on the view only while it exists.
    auto onView = [&self](void (ImageViewWidget::*op)()) -> std::function<void()> {
        return weakCallback(self, [op](ImageViewerApp& a) {
            if (a.view)
                (a.view->*op)();
        });
    };

    WindowStyle style;
    style.title = "Image Viewer";
    style.iconId = iconId;
    style.minimizeButton = true;
    style.resizable = true;
    style.closeButton = true;
    MenuDef file{"&File", {}};
    file.items.emplace_back("Save &As...", weakCallback(self, [](ImageViewerApp& a) { a.saveAs(); }));
    MenuItem separator;
    separator.separator = true;
    file.items.push_back(separator);
    file.items.emplace_back("E&xit", weakCallback(self, [](ImageViewerApp& a) { a.close(); }));
    MenuDef viewMenu{"&View", {}};
    viewMenu.items.emplace_back("Zoom &In", onView(&ImageViewWidget::zoomIn));
    viewMenu.items.emplace_back("Zoom &Out", onView(&ImageViewWidget::zoomOut));
    viewMenu.items.push_back(separator);
    viewMenu.items.emplace_back("&Actual Size", onView(&ImageViewWidget::actualSize));
    viewMenu.items.emplace_back("&Fit to Window", onView(&ImageViewWidget::fitToWindow));
    style.menus = {file, viewMenu};

    Theme* th = theme();
    if (!th)
        return;
    const Rect outer = th->frameRectForClient(400, 374, style, -1, -1);
    window = createWindow(-1, -1, outer.w, outer.h);
    if (!window)
        return;
    window->style = style;
    windowManager->restorePlacement(window, windowKey);

    view = static_cast<ImageViewWidget*>(window->addWidget(std::make_unique<ImageViewWidget>()));
    window->setFocus(view);
    Font* font = resources ? resources->regularFont : nullptr;
    auto addButton = [&](const char* label, void (ImageViewWidget::*op)()) {
        auto button = std::make_unique<ButtonWidget>(font, label);
        button->onClick = onView(op);
        return static_cast<ButtonWidget*>(window->addWidget(std::move(button)));
    };
    zoomInButton = addButton("+", &ImageViewWidget::zoomIn);
    zoomOutButton = addButton("-", &ImageViewWidget::zoomOut);
    actualSizeButton = addButton("1:1", &ImageViewWidget::actualSize);
    fitButton = addButton("Fit", &ImageViewWidget::fitToWindow);

    const Rect client = windowManager->clientRectOf(window);
    layout(client.w, client.h);
    view->setBounds(Rect{0, 0, client.w, client.h - 24});
    window->onResize = weakCallback(self, [](ImageViewerApp& a, int w, int h) {
        a.layout(w, h);
        if (a.view) {
            a.view->setBounds(Rect{0, 0, w, h - 24});
            a.view->invalidate();
        }
    });
    window->onCloseRequest = weakCallback(self, [](ImageViewerApp& a) { a.close(); });
    updateTitle();
}

void ImageViewerApp::layout(int, int clientHeight)
{
    const int y = clientHeight - 22;
    if (zoomOutButton)
        zoomOutButton->setBounds(Rect{2, y, 24, 20});
    if (zoomInButton)
        zoomInButton->setBounds(Rect{27, y, 24, 20});
    if (actualSizeButton)
        actualSizeButton->setBounds(Rect{52, y, 32, 20});
    if (fitButton)
        fitButton->setBounds(Rect{85, y, 32, 20});
}

void ImageViewerApp::updateTitle()
{
    if (!window)
        return;
    window->style.title = "Image Viewer";
    window->style.menuBarText = name;
    window->invalidate();
}

void ImageViewerApp::loadFromVFS(const std::string& path)
{
    awaitedFeed.clear(); // a new picture replaces a feed still awaited
    if (!vfs)
        return;
    const std::string content = vfs->readFile(path);
    if (content.empty())
        return;
    encoded.assign(content.begin(), content.end());
    loadEncoded(encoded.data(), encoded.size(), lastComponent(path));
}

void ImageViewerApp::loadFromDisk(const std::string& path)
{
    awaitedFeed.clear(); // a new picture replaces a feed still awaited
    static const ConfinedRoot assets("assets", "viewer");
    if (path.compare(0, AssetsPrefix.size(), AssetsPrefix) != 0) {
        std::fprintf(stderr, "[viewer] Refused path \"%s\": not under assets/\n", path.c_str());
        return;
    }
    std::string bytes;
    if (!assets.readFile(std::string_view(path).substr(AssetsPrefix.size()), MaxFileBytes, bytes) ||
        bytes.empty())
        return;
    encoded.assign(bytes.begin(), bytes.end());
    loadEncoded(encoded.data(), encoded.size(), lastComponent(path));
}

void ImageViewerApp::loadEncoded(const std::uint8_t* bytes, std::size_t count, const std::string& newName)
{
    int w = 0, h = 0, channels = 0;
    stbi_uc* decoded = nullptr;
    if (bytes && count > 0 && count <= MaxFileBytes) {
        const int n = static_cast<int>(count);
        if (stbi_info_from_memory(bytes, n, &w, &h, &channels) && w > 0 && h > 0 && w <= MaxSide &&
            h <= MaxSide && static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) <= MaxPixels)
            decoded = stbi_load_from_memory(bytes, n, &w, &h, &channels, 4);
        else if (w > 0 && h > 0)
            std::fprintf(stderr, "[viewer] Picture %s of %dx%d is too large\n", newName.c_str(), w, h);
    }
    if (!decoded) {
        encoded.clear();
        return;
    }
    if (view)
        view->setImage(decoded, w, h);
    stbi_image_free(decoded);
    name = newName;
    updateTitle();
}

void ImageViewerApp::setPixels(const std::uint32_t* pixels, int width, int height, const std::string& newName)
{
    awaitedFeed.clear(); // a new picture replaces a feed still awaited
    if (!pixels || width < 1 || height < 1)
        return;
    if (view)
        view->setImage(reinterpret_cast<const std::uint8_t*>(pixels), width, height);
    encoded.clear();
    name = newName;
    updateTitle();
}

void ImageViewerApp::waitForFeed(const std::string& feed, int width, int height)
{
    if (width < 1 || height < 1 || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxPixels) {
        width = BrowserImageCache::PlaceholderWidth;
        height = BrowserImageCache::PlaceholderHeight;
    }
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                           0xff000000u);
    setPixels(black.data(), width, height, feed);
    awaitedFeed = feed;
}

void ImageViewerApp::update()
{
    if (awaitedFeed.empty()) return;
    int width = 0, height = 0;
    const std::uint32_t* frame = SceneRenderer::findFeed(awaitedFeed, width, height);
    if (!frame || !SceneRenderer::isFeedRendered(awaitedFeed)) {
        // No feed of that name after all: the name is a file's.
        if (!SceneRenderer::isFeedLoading(awaitedFeed) && width < 1) loadFromDisk(std::string(awaitedFeed));
        return;
    }
    const std::string feed = std::move(awaitedFeed);
    awaitedFeed.clear();
    setPixels(frame, width, height, feed);
}

void ImageViewerApp::encodePng()
{
    if (!encoded.empty() || !view || view->imageWidth < 1 || view->imageHeight < 1)
        return;
    encoded = encodePngPixels(view->pixels.data(), view->pixels.size(), view->imageWidth, view->imageHeight);
}

void ImageViewerApp::saveAs()
{
    if (!view || view->pixels.empty())
        return;
    encodePng();
    if (encoded.empty() || !windowManager || !resources || !vfs)
        return;
    // The dialog may outlive the viewer: its answer reaches it only while
    // it is still there.
    FileRequester::show(*windowManager, *resources, *vfs, FileRequester::Save, "",
                        weakCallback(weak_from_this(), [](ImageViewerApp& a, const std::string& path) {
                            if (!a.closed)
                                a.saveToPath(path);
                        }));
}

void ImageViewerApp::saveToPath(const std::string& chosen)
{
    if (chosen.empty() || encoded.empty())
        return;
    std::string path = chosen;
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    path += ".png";
    if (!vfs || !vfs->writeFile(path, std::string(encoded.begin(), encoded.end()))) {
        std::fprintf(stderr, "[viewer] Cannot save %s\n", path.c_str());
        if (windowManager && windowManager->font)
            showMessageBox(*windowManager, *windowManager->font, "Image Viewer",
                           "The picture could not be saved as " + path + ".", MsgBoxType::OK,
                           MsgBoxIcon::Error, {});
        return;
    }
    name = lastComponent(path);
    updateTitle();
}
