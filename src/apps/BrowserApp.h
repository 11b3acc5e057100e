#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/Application.h"
#include "web/Bookmark.h"
#include "web/HtmlNode.h"

class AppManager;
class ButtonWidget;
class BrowserPageWidget;
class ListViewWidget;
class ResourceManager;
class TextInputWidget;
class VirtualFS;
class Window;
class WindowManager;

// "DAVAZED", the in-game web browser: one window with a toolbar, an address
// row, a favorites pane and the page widget. Pages are fetched through the
// WebResolver (script routes first, then static files), parsed, laid out
// for the page widget's width and shown; every navigation fetches again.
//
// Navigations started from the toolbar, the address field and the favorites
// are queued and run in the next update. Link and submit clicks are queued
// too: the click's handler (a submit button the page owns) must not see its
// page replaced under it. Pages served by scripts are reloaded, keeping the
// scroll position, when a setting changes; such reloads come at most once
// every RegistryReloadMs, so a page whose handler changes a setting itself
// is not fetched, parsed and laid out again every frame.
class BrowserApp : public Application, public std::enable_shared_from_this<BrowserApp> {
public:
    struct HistoryEntry {
        std::string url;
        int scroll = 0;
    };

    static constexpr int WindowWidth = 750;
    static constexpr int WindowHeight = 550;
    static constexpr int PaneWidth = 180;
    static constexpr std::uint32_t RegistryReloadMs = 250;

    BrowserApp(std::int32_t iconId, AppManager* appManager, ResourceManager* resources);
    ~BrowserApp() override;

    // Opens a new browser window at `url` (the home address when empty).
    static std::shared_ptr<BrowserApp> launch(AppManager& appManager, ResourceManager& resources,
                                              const std::string& url, int x = -1, int y = -1);
    static std::int32_t drawIcon(ResourceManager& resources);

    void update() override;

    // keepAddress leaves the address field as it is (the same page shown
    // again).
    void loadAndDisplay(const std::string& url, bool addHistory, bool keepAddress = false);
    void relayout();
    void queueNavigation(const std::string& url, bool addHistory);
    void followLink(const std::string& link);
    void goBack();
    void goForward();
    void updateNavButtons();
    std::string resolveLink(const std::string& link) const;

    // Favorites, shared by every browser for the whole run.
    static std::vector<Bookmark>& bookmarks();
    // Appends a favorite unless one with that address is there already.
    static void addBookmark(const std::string& name, const std::string& url);
    static int findBookmark(const std::string& url);
    void refreshBookmarkList();
    void updateFavoriteMark();
    void toggleFavorites();
    void toggleCurrentBookmark();
    void deleteSelectedBookmark();
    void showBookmarkDialog(int index);

    // Page images.
    void showImageContextMenu(int imageIndex, int imageWidth, int imageHeight, int x, int y);
    // The PNG of the image as shown now, or nothing.
    std::vector<std::uint8_t> encodeImage(int imageIndex) const;
    void saveImage(int imageIndex);
    // The path a chosen name is saved under: its extension replaced by ".png".
    static std::string pngPathFor(const std::string& chosen);
    // Writes the PNG; a refused write is reported in a message box.
    static bool writePng(WindowManager* windowManager, VirtualFS& fs, const std::string& chosen,
                         const std::vector<std::uint8_t>& png);

    // Lays the toolbar, address row, pane and page out for a client area.
    void layoutWidgets(int w, int h);

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    Window* window = nullptr;
    TextInputWidget* addressBar = nullptr;
    BrowserPageWidget* pageWidget = nullptr;
    ButtonWidget* backButton = nullptr;
    ButtonWidget* forwardButton = nullptr;
    ButtonWidget* homeButton = nullptr;
    ButtonWidget* favoritesButton = nullptr;
    ButtonWidget* goButton = nullptr;
    ButtonWidget* bookmarkButton = nullptr;
    bool favoritesShown = false;
    ListViewWidget* favoritesList = nullptr;
    ButtonWidget* addBookmarkButton = nullptr;
    ButtonWidget* editBookmarkButton = nullptr;
    ButtonWidget* deleteBookmarkButton = nullptr;
    std::unique_ptr<HtmlNode> document;
    std::vector<HistoryEntry> history;
    int historyIndex = -1;
    std::string currentUrl;
    std::string pageTitle;
    int lastRegistryChange = 0;
    bool reloadedForRegistry = false;        // lastRegistryReload is set
    std::uint32_t lastRegistryReload = 0;    // TickSource time of the last such reload
    std::string pendingUrl;
    bool pendingAddHistory = false;
    bool pendingNavigation = false;
    int pendingScroll = 0;
    bool restoreScroll = false;

private:
    void buildWindow();
    void recordVisit(const std::string& url);
    std::function<std::string(const std::string&)> imageResolver(const std::string& pageUrl) const;
};
