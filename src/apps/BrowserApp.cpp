/*
 * Runs a browser window with a toolbar, an address field, a favorites pane and a page widget.
 * Button, key and link callbacks only queue a navigation, and update() carries it out on the next
 * frame through loadAndDisplay. That fetches through WebResolver, parses and lays out the HTML,
 * then updates the history, the address field and the buttons. Back and forward set pendingScroll
 * and restoreScroll, which the next load uses once. Bookmarks live in one process-wide list shared
 * by every browser and every bookmark dialog, and a registry change reloads the shown page at a
 * limited rate.
 */
#include "apps/BrowserApp.h"

#include <algorithm>
#include <cstdio>


#include "apps/FileRequester.h"
#include "core/Framebuffer.h"
#include "core/PngEncode.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/ButtonWidget.h"
#include "gui/ContextMenu.h"
#include "gui/LabelWidget.h"
#include "gui/ListViewWidget.h"
#include "gui/MessageBox.h"
#include "gui/TickSource.h"
#include "gui/TextInputWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "gui/AppHost.h"
#include "state/VirtualFS.h"
#include "web/BrowserPageWidget.h"
#include "web/HtmlLayout.h"
#include "web/HtmlParser.h"
#include "web/WebResolver.h"

namespace {

// The onKeyDown handler compares scancodes against this to navigate to the address field's text.
constexpr int ScancodeReturn = 40;
// Text colour of the "*" button while the current address is bookmarked; 0 is set otherwise.
constexpr Pixel MarkedColor = 0xff00a0d0;
// Image sources with this prefix are mapped into the image cache's dynamic namespace;
// imageResolver hard-codes its length, 7.
constexpr const char* WebcamPrefix = "webcam:";
constexpr const char* PicturesFolder = "My Pictures";

// Shared by every BrowserApp instance; -1 until drawIcon first registers the images, which then
// happens only once per process.
std::int32_t browserIconId = -1;

// Splits at '/' into the non-empty parts.
std::vector<std::string> splitParts(const std::string& text)
{
    // Empty parts are dropped, so "a//b/" gives "a" and "b". The loop runs while start <= size so
    // that a trailing part is still read; after a trailing slash, start equals size, find gives
    // npos, nothing is pushed and the loop breaks.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t slash = text.find('/', start);
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        if (end > start) parts.push_back(text.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Fills every pixel whose squared distance from (centre, centre) is at most radiusSquared, with i
// as row and j as column. For the 16-pixel icon, centre 7.5 and radiusSquared 12.25 give a radius
// of 3.5.
void paintDot(std::vector<Pixel>& pixels, int size, double centre, double radiusSquared)
{
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            if ((i - centre) * (i - centre) + (j - centre) * (j - centre) <= radiusSquared)
                pixels[static_cast<std::size_t>(i) * size + j] = 0xffd87090;
}

} // namespace

BrowserApp::BrowserApp(std::int32_t icon, AppManager* apps, ResourceManager* res)
    : Application(icon), appManager(apps), resources(res)
{
}

BrowserApp::~BrowserApp() = default;

std::int32_t BrowserApp::drawIcon(ResourceManager& res)
{
    if (browserIconId >= 0) return browserIconId;
    std::vector<Pixel> small(16 * 16, 0), large(32 * 32, 0);
    paintDot(small, 16, 7.5, 12.25);
    paintDot(large, 32, 15.5, 16.0);
    // The small image id is taken first, then paired with the large image in one icon id, which is
    // cached for later calls.
    const std::int32_t s = res.addImage(16, 16, std::move(small));
    browserIconId = res.addIcon(s, res.addImage(32, 32, std::move(large)));
    return browserIconId;
}

std::shared_ptr<BrowserApp> BrowserApp::launch(AppManager& apps, ResourceManager& res, const std::string& url,
                                               int x, int y)
{
    // The app is registered with the manager before its window is created and built. The first
    // page is then loaded directly rather than queued, so it is already shown when the first frame
    // runs.
    auto app = std::make_shared<BrowserApp>(drawIcon(res), &apps, &res);
    apps.start(app);
    app->window = app->createWindow(x, y, WindowWidth, WindowHeight);
    app->buildWindow();
    // An empty url falls back to the resolver's home address; if that is empty too, the window
    // opens with no page.
    const std::string first = url.empty() ? WebResolver::instance().homeUrl : url;
    if (!first.empty() && app->pageWidget) app->loadAndDisplay(app->resolveLink(first), true);
    // The first page was fetched just now, after every setting changed so far
    // and with its own visit recorded: the first frame has nothing new to
    // show, and fetching it again would run its handler (and report any
    // refusal) twice for one load.
    if (AppHost* shell = apps.shell) app->lastRegistryChange = shell->registry.changeCounter;
    return app;
}

void BrowserApp::buildWindow()
{
    // Without a window or manager no widget is made; every widget pointer stays null, and the
    // methods below check them before use.
    if (!window || !windowManager) return;
    window->style.title = "DAVAZED";
    windowManager->restorePlacement(window, "DAVAZED");
    window->style.iconId = iconId;
    window->style.closeButton = true;
    window->style.minimizeButton = true;
    window->style.resizable = true;
    if (Theme* th = theme()) window->style.background = th->colors().face;
    window->style.minWidth = 320;
    window->style.minHeight = 200;

    // Widgets and the window keep these callbacks, so each one goes through weakCallback with this
    // weak reference rather than capturing this.
    const std::weak_ptr<BrowserApp> self = weak_from_this();
    Font* font = resources ? resources->regularFont : nullptr;
    // Captures window by reference; the window owns the button, and the raw pointer returned is
    // kept for layout and state updates.
    auto addButton = [&](const char* label, std::function<void()> action) {
        auto button = std::make_unique<ButtonWidget>(font, label);
        button->onClick = std::move(action);
        return static_cast<ButtonWidget*>(window->addWidget(std::move(button)));
    };
    backButton = addButton("Back", weakCallback(self, [](BrowserApp& b) { b.goBack(); }));
    forwardButton = addButton("Fwd", weakCallback(self, [](BrowserApp& b) { b.goForward(); }));
    homeButton = addButton("Home", weakCallback(self, [](BrowserApp& b) {
                               b.queueNavigation(WebResolver::instance().homeUrl, true);
                           }));
    favoritesButton = addButton("Favs", weakCallback(self, [](BrowserApp& b) { b.toggleFavorites(); }));
    // Shared by the Go button and the address field's submit, so both queue the same navigation to
    // the typed text.
    auto go = weakCallback(self, [](BrowserApp& b) {
        if (b.addressBar) b.queueNavigation(b.addressBar->text, true);
    });
    goButton = addButton("Go", go);
    bookmarkButton = addButton("*", weakCallback(self, [](BrowserApp& b) { b.toggleCurrentBookmark(); }));

    auto field = std::make_unique<TextInputWidget>(font);
    field->onSubmit = go;
    // Leaving the field empty puts the shown address back, so the field is never left blank after
    // focus moves away.
    field->onFocusOut = weakCallback(self, [](BrowserApp& b) {
        if (b.addressBar && b.addressBar->text.empty()) {
            b.addressBar->text = b.currentUrl;
            b.addressBar->invalidate();
        }
    });
    addressBar = static_cast<TextInputWidget*>(window->addWidget(std::move(field)));

    auto list = std::make_unique<ListViewWidget>(font);
    list->showHeader = false;
    list->columns.push_back({"Name", 170});
    // Rows index the shared bookmark list directly; the range check covers a list that changed
    // since the rows were built.
    list->onSelect = weakCallback(self, [](BrowserApp& b, int row) {
        if (row >= 0 && static_cast<std::size_t>(row) < bookmarks().size())
            b.queueNavigation(bookmarks()[static_cast<std::size_t>(row)].url, true);
    });
    list->onActivate = weakCallback(self, [](BrowserApp& b, int row) { b.showBookmarkDialog(row); });
    favoritesList = static_cast<ListViewWidget*>(window->addWidget(std::move(list)));

    addBookmarkButton = addButton("Add", weakCallback(self, [](BrowserApp& b) { b.showBookmarkDialog(-1); }));
    editBookmarkButton = addButton("Edit", weakCallback(self, [](BrowserApp& b) {
                                       b.showBookmarkDialog(b.favoritesList ? b.favoritesList->selectedRow : -1);
                                   }));
    deleteBookmarkButton =
        addButton("Del", weakCallback(self, [](BrowserApp& b) { b.deleteSelectedBookmark(); }));

    // With no resources there is no page widget, and loadAndDisplay and relayout return early.
    if (!resources) return;
    auto page = std::make_unique<BrowserPageWidget>(*resources);
    page->onLinkClick = weakCallback(self, [](BrowserApp& b, const std::string& link) { b.followLink(link); });
    page->onRelayoutNeeded = weakCallback(self, [](BrowserApp& b) { b.relayout(); });
    page->onImageContextMenu = weakCallback(self, [](BrowserApp& b, BrowserPageWidget::ImageHit hit, int x, int y) {
        b.showImageContextMenu(hit.imageIndex, hit.width, hit.height, x, y);
    });
    pageWidget = static_cast<BrowserPageWidget*>(window->addWidget(std::move(page)));

    // Paints the toolbar strip (rows 0 to 25), the address strip (26 to 49) with separator lines,
    // and the favorites pane when shown. It then lays out the widgets for the current client size,
    // which is how a resize reaches them.
    window->onDraw = weakCallback(self, [](BrowserApp& b, Framebuffer& fb, Rect client) {
        Theme* th = b.theme();
        if (!th) return;
        const ThemeColors& c = th->colors();
        const int x = client.x, y = client.y, w = client.w, h = client.h;
        fb.fillRect(x, y, x + w - 1, y + 25, c.face);
        fb.drawHLine(x, x + w - 1, y + 25, c.shadow);
        fb.fillRect(x, y + 26, x + w - 1, y + 49, c.face);
        // Centres the label in the 24-pixel address strip: baseline offset is (24 + descent -
        // ascent) / 2 below row 26.
        if (Font* f = b.resources ? b.resources->regularFont : nullptr)
            f->drawText(fb, x + 4, y + 26 + (24 + f->descent - f->ascent) / 2, "Address:", c.labelText);
        fb.drawHLine(x, x + w - 1, y + 49, c.shadow);
        if (b.favoritesShown) {
            fb.fillRect(x, y + 50, x + PaneWidth - 1, y + h - 1, c.face);
            if (Font* f = b.resources ? b.resources->regularFont : nullptr)
                f->drawText(fb, x + 4, y + 54, "Favorites", c.labelText);
            fb.drawVLine(x + PaneWidth - 1, y + 50, y + h - 1, c.shadow);
        }
        b.layoutWidgets(w, h);
    });
    // Return navigates to the field's text wherever focus is; any other key goes to the page for
    // scrolling.
    window->onKeyDown = weakCallback(self, [](BrowserApp& b, int scancode, int) {
        if (scancode == ScancodeReturn) {
            if (b.addressBar) b.queueNavigation(b.addressBar->text, true);
            return;
        }
        if (b.pageWidget) b.pageWidget->scrollByKey(scancode);
    });
    window->onMouseWheel = weakCallback(self, [](BrowserApp& b, int dx, int dy) {
        if (b.pageWidget) b.pageWidget->onMouseWheel(dx, dy);
    });
    window->onCloseRequest = weakCallback(self, [](BrowserApp& b) { b.close(); });
    // Laid out once here, before the first draw, so widgets have bounds at once.
    const Rect client = windowManager->clientRectOf(window);
    layoutWidgets(client.w, client.h);
    updateNavButtons();
    updateFavoriteMark();
}

void BrowserApp::layoutWidgets(int w, int h)
{
    // Calls setBounds only when the rectangle differs, so the layout run by every draw leaves
    // unchanged widgets alone.
    auto place = [](Widget* widget, Rect r) {
        if (widget && !(widget->bounds == r)) widget->setBounds(r);
    };
    ButtonWidget* toolbar[] = {backButton, forwardButton, homeButton, favoritesButton};
    // Buttons 52 wide on a 54-pixel stride: x = 2, 56, 110, 164.
    for (int i = 0; i < 4; ++i) place(toolbar[i], Rect{2 + 54 * i, 2, 52, 22});
    Font* f = resources ? resources->regularFont : nullptr;
    const int label = f ? f->measureText("Address:") : 0;
    place(goButton, Rect{w - 34, 28, 32, 20});
    place(bookmarkButton, Rect{w - 58, 28, 22, 20});
    // The field runs from label + 8 to w - 64, leaving a 6-pixel gap before the "*" button at w -
    // 58 and the Go button at w - 34.
    place(addressBar, Rect{label + 8, 28, w - label - 72, 20});
    if (favoritesShown) {
        place(addBookmarkButton, Rect{4, 68, 36, 18});
        place(editBookmarkButton, Rect{42, 68, 36, 18});
        place(deleteBookmarkButton, Rect{80, 68, 36, 18});
        // The list sits under the Add/Edit/Del row (y 68 to 86) and is one pixel narrower than the
        // pane, leaving room for the divider drawn at PaneWidth - 1.
        place(favoritesList, Rect{0, 88, PaneWidth - 1, h - 88});
        place(pageWidget, Rect{PaneWidth, 50, w - PaneWidth, h - 50});
    } else {
        // Hidden pane widgets stay in the window but get zero-size bounds.
        for (Widget* widget : {static_cast<Widget*>(addBookmarkButton), static_cast<Widget*>(editBookmarkButton),
                               static_cast<Widget*>(deleteBookmarkButton), static_cast<Widget*>(favoritesList)})
            place(widget, Rect{0, 0, 0, 0});
        place(pageWidget, Rect{0, 50, w, h - 50});
    }
}

std::function<std::string(const std::string&)> BrowserApp::imageResolver(const std::string& pageUrl) const
{
    // pageUrl is captured by value, so the resolver stays valid after currentUrl changes.
    // "webcam:cam1" becomes DynamicPrefix + "cam1"; any other source is resolved against the page
    // address.
    return [pageUrl](const std::string& src) -> std::string {
        if (src.compare(0, 7, WebcamPrefix) == 0) return BrowserImageCache::DynamicPrefix + src.substr(7);
        return WebResolver::instance().resolveImageSource(pageUrl, src);
    };
}

void BrowserApp::recordVisit(const std::string& url)
{
    AppHost* shell = appManager ? appManager->shell : nullptr;
    if (!shell) return;
    // Only the host is recorded; an address without a host records nothing.
    const std::string host = WebResolver::normalizeUrl(url).host;
    if (host.empty()) return;
    const std::string key = "browsed_" + host;
    // Sets the per-host flag only when it is not already "true". The game state then stores the
    // elapsed seconds as that host's last visit.
    if (shell->registry.get("PlayerActions", key, "") != "true") shell->registry.set("PlayerActions", key, "true");
    if (shell->database)
        shell->database->setGameState("browsed_last:" + host,
                                      std::to_string(static_cast<long long>(shell->elapsedSeconds())));
}

void BrowserApp::loadAndDisplay(const std::string& requested, bool addHistory, bool keepAddress)
{
    if (!pageWidget) return;
    WebResolver& web = WebResolver::instance();
    // Follows "redirect:" answers (a bounded chain); the redirecting
    // addresses never reach the history, the records or the address field.
    WebResolver::Page page = web.fetchPage(requested);
    // The address reached after any redirects; history, records, currentUrl and the address field
    // all use this rather than requested.
    const std::string url = page.url;
    // A page with an error is still shown, but it does not count as a visit.
    if (!page.error) recordVisit(url);

    if (addHistory) {
        if (historyIndex < 0) {
            history.push_back({url, 0});
            historyIndex = static_cast<int>(history.size()) - 1;
        } else {
            HistoryEntry& current = history[static_cast<std::size_t>(historyIndex)];
            // Saves the scroll of the page being left, so Back can return to it.
            current.scroll = pageWidget->scrollY();
            // The shown address loaded again keeps the entries ahead of it.
            // Any other address is a new navigation, also one that comes
            // back to the shown page (a posted form redirects to its thread):
            // the entries ahead go, and the page is not entered twice.
            const bool samePage = current.url == url;
            // With history [A, B] at index 0: reloading A erases nothing; C redirecting to A
            // erases B and keeps index 0; C landing on C erases B, then pushes C at index 1.
            if (!samePage || requested != url) history.erase(history.begin() + historyIndex + 1, history.end());
            if (!samePage) {
                history.push_back({url, 0});
                historyIndex = static_cast<int>(history.size()) - 1;
            }
        }
    }
    currentUrl = url;
    // The parsed document is kept so relayout can re-lay it at a new width without fetching again.
    document = HtmlParser::parse(page.content);
    const int width = pageWidget->layoutWidth();
    HtmlLayout::Result result = HtmlLayout::layout(*document, width, *resources, imageResolver(url),
                                                   &pageWidget->imageCache());
    pageTitle = result.title;
    if (window) {
        window->style.title = "DAVAZED";
        window->invalidate();
    }
    // Registry-driven reloads pass keepAddress so the text being typed is not overwritten.
    if (addressBar && !keepAddress) {
        addressBar->text = url;
        addressBar->caret = addressBar->anchor = 0;
        addressBar->scrollX = 0;
        addressBar->invalidate();
    }
    pageWidget->setDocument(std::move(result), width);

    // Set by goBack and goForward, and cleared after one use so later loads do not reuse
    // pendingScroll.
    if (restoreScroll) {
        pageWidget->setScrollY(pendingScroll);
        pageWidget->clampScroll();
        restoreScroll = false;
    } else if (addHistory && historyIndex >= 0) {
        const HistoryEntry& current = history[static_cast<std::size_t>(historyIndex)];
        if (current.scroll > 0 && current.url == url) {
            pageWidget->setScrollY(current.scroll);
            pageWidget->clampScroll();
        }
    }
    updateNavButtons();
    updateFavoriteMark();
}

void BrowserApp::relayout()
{
    if (!document || !pageWidget || !resources) return;
    // Re-lays out the kept document at the page's current width, such as after the favorites pane
    // opens or closes. The scroll is restored and clamped to the new height.
    const int scroll = pageWidget->scrollY();
    const int width = pageWidget->layoutWidth();
    HtmlLayout::Result result = HtmlLayout::layout(*document, width, *resources, imageResolver(currentUrl),
                                                   &pageWidget->imageCache());
    pageWidget->setDocument(std::move(result), width);
    pageWidget->setScrollY(scroll);
    pageWidget->clampScroll();
}

void BrowserApp::queueNavigation(const std::string& url, bool addHistory)
{
    // Only the last navigation queued before the next update runs.
    pendingUrl = url;
    pendingAddHistory = addHistory;
    pendingNavigation = true;
}

void BrowserApp::followLink(const std::string& link)
{
    // Queued: a submit button's click handler is still running inside the
    // page that the load would replace.
    if (!link.empty()) queueNavigation(resolveLink(link), true);
}

void BrowserApp::update()
{
    if (pageWidget) pageWidget->onFrame(); // the page's animated images run on by this frame
    // Cleared before loading, so a navigation queued during this load is kept for the next frame.
    if (pendingNavigation) {
        pendingNavigation = false;
        loadAndDisplay(pendingUrl, pendingAddHistory);
    }
    AppHost* shell = appManager ? appManager->shell : nullptr;
    if (currentUrl.empty() || !pageWidget || !shell) return;
    // Nothing to do until the registry's change counter moves past the one last handled.
    if (shell->registry.changeCounter == lastRegistryChange) return;
    // A change that comes too soon after the last reload waits for a later
    // frame; it is never dropped.
    const std::uint32_t now = TickSource::now();
    // Unsigned subtraction keeps the interval right across tick wrap-around. The first change
    // after launch reloads at once because reloadedForRegistry starts false.
    if (reloadedForRegistry && now - lastRegistryReload < RegistryReloadMs) return;
    reloadedForRegistry = true;
    lastRegistryReload = now;
    // The counter is recorded only when a reload happens, so a change skipped by the rate limit is
    // picked up on a later frame.
    lastRegistryChange = shell->registry.changeCounter;
    const int scroll = pageWidget->scrollY();
    // The same page shown again: the address field stays as the player left
    // it, who may be typing another address into it.
    loadAndDisplay(currentUrl, false, true);
    // A load without history does not restore scroll, so the position saved before the reload is
    // put back here.
    pageWidget->setScrollY(scroll);
    pageWidget->clampScroll();
}

void BrowserApp::goBack()
{
    // At index 0 or with no history there is nothing earlier.
    if (historyIndex <= 0) return;
    if (pageWidget && static_cast<std::size_t>(historyIndex) < history.size())
        history[static_cast<std::size_t>(historyIndex)].scroll = pageWidget->scrollY();
    // The index moves now although the load waits for update; the buttons are updated only after
    // that load.
    --historyIndex;
    const HistoryEntry& entry = history[static_cast<std::size_t>(historyIndex)];
    queueNavigation(entry.url, false);
    pendingScroll = entry.scroll;
    restoreScroll = true;
}

void BrowserApp::goForward()
{
    // Does nothing when no page is shown or the shown entry is the last one.
    if (historyIndex < 0 || static_cast<std::size_t>(historyIndex) + 1 >= history.size()) return;
    if (pageWidget) history[static_cast<std::size_t>(historyIndex)].scroll = pageWidget->scrollY();
    ++historyIndex;
    const HistoryEntry& entry = history[static_cast<std::size_t>(historyIndex)];
    queueNavigation(entry.url, false);
    pendingScroll = entry.scroll;
    restoreScroll = true;
}

void BrowserApp::updateNavButtons()
{
    // Invalidates a button only when its state actually changes.
    auto setDisabled = [](ButtonWidget* button, bool disabled) {
        if (!button || button->disabled == disabled) return;
        button->disabled = disabled;
        button->invalidate();
    };
    setDisabled(backButton, historyIndex < 1);
    setDisabled(forwardButton, historyIndex < 0 || static_cast<std::size_t>(historyIndex) + 1 >= history.size());
}

std::string BrowserApp::resolveLink(const std::string& link) const
{
    if (link.empty()) return {};
    // A link with neither '.' nor '/' is taken as a full address, and so is any link when no page
    // is shown.
    if (link.find_first_of("./") == std::string::npos || currentUrl.empty()) return link;
    const WebResolver::UrlParts current = WebResolver::normalizeUrl(currentUrl);
    const std::string& host = current.host;
    if (host.empty()) return link;
    // A link that begins with the current host, followed by '/' or nothing, is already absolute.
    if (link.compare(0, host.size(), host) == 0 && (link.size() == host.size() || link[host.size()] == '/'))
        return link;
    const std::size_t slash = current.path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : current.path.substr(0, slash);
    std::string joined = host;
    if (!folder.empty()) joined += "/" + folder;
    joined += "/" + link;
    std::vector<std::string> kept;
    // With host "site" and path "a/b.html", "../c.html" joins to "site/a/../c.html" and resolves
    // to "site/c.html". ".." never removes the host, and a trailing slash on the link is kept.
    for (std::string& part : splitParts(joined)) {
        if (part == ".") continue;
        if (part == "..") {
            if (kept.size() > 1) kept.pop_back();
            continue;
        }
        kept.push_back(std::move(part));
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? "/" : "") + kept[i];
    if (link.back() == '/') out += '/';
    return out;
}

// --- favorites ---

std::vector<Bookmark>& BrowserApp::bookmarks()
{
    // One list for the whole process, shared by every browser window and bookmark dialog.
    static std::vector<Bookmark> list;
    return list;
}

void BrowserApp::addBookmark(const std::string& name, const std::string& url)
{
    // An address already bookmarked is not added again, whatever the name.
    if (findBookmark(url) >= 0) return;
    bookmarks().push_back({name, url});
}

// Returns the index of the first bookmark with this exact address, or -1.
int BrowserApp::findBookmark(const std::string& url)
{
    const auto& list = bookmarks();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].url == url) return static_cast<int>(i);
    return -1;
}

void BrowserApp::refreshBookmarkList()
{
    if (favoritesList) {
        // Rows are rebuilt in list order, so a row number is a bookmark index until the list
        // changes elsewhere.
        favoritesList->clear();
        for (const Bookmark& b : bookmarks()) favoritesList->addRow({b.name});
    }
    if (window) window->invalidate();
}

void BrowserApp::updateFavoriteMark()
{
    if (!bookmarkButton) return;
    bookmarkButton->label = "*";
    bookmarkButton->textColor = findBookmark(currentUrl) >= 0 ? MarkedColor : 0;
    bookmarkButton->invalidate();
}

void BrowserApp::toggleFavorites()
{
    favoritesShown = !favoritesShown;
    // The list is refreshed only when the pane opens, picking up changes made while it was hidden.
    if (favoritesShown) refreshBookmarkList();
    if (window && windowManager) {
        const Rect client = windowManager->clientRectOf(window);
        layoutWidgets(client.w, client.h);
    }
    // The page area's width changed, so the page is laid out again.
    relayout();
    if (window) window->invalidate();
}

void BrowserApp::toggleCurrentBookmark()
{
    const int found = findBookmark(currentUrl);
    // Uses the page title as the name, or the address when the title is empty.
    if (found < 0)
        addBookmark(pageTitle.empty() ? currentUrl : pageTitle, currentUrl);
    else
        bookmarks().erase(bookmarks().begin() + found);
    updateFavoriteMark();
    refreshBookmarkList();
}

void BrowserApp::deleteSelectedBookmark()
{
    if (!favoritesList) return;
    const int row = favoritesList->selectedRow;
    // Nothing happens with no selection or a stale row.
    if (row < 0 || static_cast<std::size_t>(row) >= bookmarks().size()) return;
    bookmarks().erase(bookmarks().begin() + row);
    refreshBookmarkList();
    updateFavoriteMark();
}

void BrowserApp::showBookmarkDialog(int index)
{
    if (!windowManager || !resources) return;
    // An index outside the list opens the dialog in add mode, prefilled with the current page.
    const bool edit = index >= 0 && static_cast<std::size_t>(index) < bookmarks().size();
    std::string name, url;
    if (edit) {
        name = bookmarks()[static_cast<std::size_t>(index)].name;
        url = bookmarks()[static_cast<std::size_t>(index)].url;
    } else {
        name = pageTitle.empty() ? currentUrl : pageTitle;
        url = currentUrl;
    }
    Window* dialog = windowManager->createWindow(nullptr, -1, -1, 300, 140);
    if (!dialog) return;
    dialog->style.title = edit ? "Edit Bookmark" : "Add Bookmark";
    dialog->style.closeButton = true;
    dialog->style.minimizeButton = false;
    dialog->style.resizable = false;
    Font* font = resources->regularFont;
    auto add = [dialog](std::unique_ptr<Widget> w, Rect r) {
        w->bounds = r;
        return dialog->addWidget(std::move(w));
    };
    add(std::make_unique<LabelWidget>(font, "Name:", 0), Rect{10, 12, 50, 22});
    auto nameField = std::make_unique<TextInputWidget>(font);
    nameField->text = name;
    auto* nameInput = static_cast<TextInputWidget*>(add(std::move(nameField), Rect{62, 10, 222, 22}));
    add(std::make_unique<LabelWidget>(font, "URL:", 0), Rect{10, 42, 50, 22});
    auto urlField = std::make_unique<TextInputWidget>(font);
    urlField->text = url;
    auto* urlInput = static_cast<TextInputWidget*>(add(std::move(urlField), Rect{62, 40, 222, 22}));
    auto ok = std::make_unique<ButtonWidget>(font, "OK");
    WindowManager* manager = windowManager;
    // The dialog belongs to no application and may outlive this browser: it
    // reaches the browser only through a weak reference.
    ok->onClick = [manager, dialog, nameInput, urlInput, index, browser = weak_from_this()] {
        const std::string newName = nameInput->text, newUrl = urlInput->text;
        // An empty name or address closes the dialog without changing the list.
        if (!newName.empty() && !newUrl.empty()) {
            auto& list = bookmarks();
            if (index >= 0 && static_cast<std::size_t>(index) < list.size())
                list[static_cast<std::size_t>(index)] = {newName, newUrl};
            else
                list.push_back({newName, newUrl});
            if (auto b = browser.lock(); b && !b->closed) {
                b->refreshBookmarkList();
                b->updateFavoriteMark();
            }
        }
        // The dialog closes whether or not anything was saved.
        manager->closeWindow(dialog);
    };
    add(std::move(ok), Rect{71, 95, 75, 23});
    auto cancel = std::make_unique<ButtonWidget>(font, "Cancel");
    cancel->onClick = [manager, dialog] { manager->closeWindow(dialog); };
    add(std::move(cancel), Rect{154, 95, 75, 23});
    dialog->onCloseRequest = [manager, dialog] { manager->closeWindow(dialog); };
    dialog->setFocus(nameInput);
}

// --- page images ---

void BrowserApp::showImageContextMenu(int imageIndex, int, int, int x, int y)
{
    if (!windowManager || !resources || !resources->regularFont) return;
    // One menu shared by all browsers, cleared and refilled each time it opens. The hit's width
    // and height are not used.
    static ContextMenu menu;
    menu.createOverlay(*windowManager, *resources->regularFont);
    menu.clear();
    menu.addItem("Save Image As...", weakCallback(weak_from_this(), [imageIndex](BrowserApp& b) {
                     if (!b.closed) b.saveImage(imageIndex);
                 }));
    menu.open(x, y);
}

std::vector<std::uint8_t> BrowserApp::encodeImage(int imageIndex) const
{
    if (!pageWidget) return {};
    // A feed's frame keeps its own size: one that was registered with the
    // loading placeholder's 480 x 360 may deliver frames of another size.
    const BrowserImageCache::Frame frame = pageWidget->images.currentFrame(imageIndex);
    if (!frame.pixels || frame.width < 1 || frame.height < 1) return {};
    // Computed in size_t so a large width times height does not overflow int.
    const std::size_t count = std::size_t(frame.width) * std::size_t(frame.height);
    return encodePngPixels(frame.pixels, count, frame.width, frame.height);
}

void BrowserApp::saveImage(int imageIndex)
{
    std::vector<std::uint8_t> png = encodeImage(imageIndex);
    AppHost* shell = appManager ? appManager->shell : nullptr;
    // An image that cannot be encoded, or a missing shell, manager or resources, saves nothing and
    // shows no message.
    if (png.empty() || !shell || !windowManager || !resources) return;
    VirtualFS& fs = shell->vfs;
    // The default save folder is created when missing, so the file requester can open in it.
    if (!fs.resolve(PicturesFolder)) fs.create(PicturesFolder, VirtualFS::Folder);
    WindowManager* manager = windowManager;
    FileRequester::show(*windowManager, *resources, fs, FileRequester::Save, PicturesFolder,
                        [manager, &fs, png = std::move(png)](const std::string& path) {
                            if (!path.empty()) writePng(manager, fs, path, png);
                        });
}

std::string BrowserApp::pngPathFor(const std::string& chosen)
{
    std::string path = chosen;
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // Only a dot after the last slash counts as an extension: "pic.jpg" becomes "pic.png",
    // "dir.v2/pic" becomes "dir.v2/pic.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".png";
}

bool BrowserApp::writePng(WindowManager* manager, VirtualFS& fs, const std::string& chosen,
                          const std::vector<std::uint8_t>& png)
{
    const std::string path = pngPathFor(chosen);
    if (fs.writeFile(path, std::string(png.begin(), png.end()))) return true;
    // A failed write is logged, and shown in an error box when the manager has a font; the caller
    // gets false.
    std::fprintf(stderr, "[web] Cannot save %s\n", path.c_str());
    if (manager && manager->font)
        showMessageBox(*manager, *manager->font, "DAVAZED", "The picture could not be saved as " + path + ".",
                       MsgBoxType::OK, MsgBoxIcon::Error, {});
    return false;
}
