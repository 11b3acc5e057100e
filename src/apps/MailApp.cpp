/*
 * The MAIL client: one window splits the shell's mail store into a folder pane, a message list and
 * a preview, with a draggable bar between each. A single client registers itself in gInstance, and
 * start() hooks the store's change and new-mail callbacks to it, so launch must create the client
 * through make_shared before calling start. Folder rows are rebuilt from the store into
 * folderRowMap, which maps each visible row to a store folder index or to -1 for a group heading.
 * Choosing a folder fills the message list, and choosing a message fills the preview and marks the
 * message read. Sorting reorders the store's own message vector in place.
 */
#include "apps/MailApp.h"

#include <algorithm>
#include <string>
#include <utility>

#include "apps/IconCanvas.h"
#include "core/KorvelPalette.h"
#include "core/ResourceManager.h"
#include "gui/Theme.h"
#include "core/WeakRef.h"
#include "gui/AppManager.h"
#include "gui/ListViewWidget.h"
#include "gui/RichTextWidget.h"
#include "gui/Window.h"
#include "gui/WindowManager.h"
#include "gui/AppHost.h"
#include "gui/TrayIcons.h"
#include "apps/BrowserApp.h"

namespace {

// Set by every constructor, so a newer client replaces an older one here; cleared only by the
// destructor of the client it still points at.
MailApp* gInstance = nullptr;
// Cached icon id, -1 until registerIcon first runs, so the icon bitmaps are added to the resources
// only once.
std::int32_t gMailIcon = -1;

constexpr Pixel kLight = 0xffd87090;
constexpr Pixel kDark = 0xff904860;
// Colour given to link spans in the preview, whatever the theme.
constexpr std::uint32_t kLinkColour = 0xffdd6688;

} // namespace

RichTextWidget::Line MailApp::bodyLine(const std::string& line, std::uint32_t plain)
{
    RichTextWidget::Line out;
    // Empty pieces are dropped, so a line that starts with a link or holds two links in a row gets
    // no empty spans.
    auto addPlain = [&](std::string text) {
        if (!text.empty()) out.spans.push_back({std::move(text), plain, std::string()});
    };
    std::size_t o = 0;
    while (o < line.size()) {
        const std::size_t open = line.find('[', o);
        if (open == std::string::npos) break;
        const std::size_t close = line.find(']', open + 1);
        // A link needs ']' immediately followed by '(' and some later ')'; "[a](b" without a
        // closing parenthesis stays plain text.
        const bool link = close != std::string::npos && close + 1 < line.size() && line[close + 1] == '(' &&
                          close + 2 < line.size() && line.find(')', close + 2) != std::string::npos;
        // For a bracket that starts no link, the text up to and including '[' is emitted and
        // scanning resumes after it; for example "[a] b" yields the plain spans "[" and "a] b".
        if (!link) {
            addPlain(line.substr(o, open + 1 - o));
            o = open + 1;
            continue;
        }
        // Example: "Read [docs](page) now" yields plain "Read ", a link span "docs" whose target
        // is "page", and then plain " now".
        const std::size_t end = line.find(')', close + 2);
        addPlain(line.substr(o, open - o));
        out.spans.push_back({line.substr(open + 1, close - open - 1), kLinkColour,
                             line.substr(close + 2, end - close - 2)});
        o = end + 1;
    }
    // What follows the last link, or the whole line when it has none, becomes one plain span.
    addPlain(line.substr(std::min(o, line.size())));
    return out;
}

// ---- icon ---------------------------------------------------------------------

std::int32_t MailApp::createSmallIcon(ResourceManager& resources)
{
    // 16x16 envelope: an outline with two diagonals, four pixels each, running inward from the top
    // corners to form the flap.
    IconCanvas c(16, 16);
    c.outline(2, 4, 13, 12, kLight);
    for (int k = 0; k <= 4; ++k) {
        c.set(3 + k, 5 + k, kDark);
        c.set(12 - k, 5 + k, kDark);
    }
    return c.addTo(resources);
}

std::int32_t MailApp::registerIcon(ResourceManager& resources)
{
    // Returns the cached id, so the small and large bitmaps are created once per process.
    if (gMailIcon >= 0) return gMailIcon;
    const std::int32_t small = createSmallIcon(resources);
    IconCanvas c(32, 32);
    c.outline(4, 8, 27, 24, kLight);
    for (int k = 0; k <= 7; ++k) {
        c.set(5 + k, 9 + k, kDark);
        c.set(26 - k, 9 + k, kDark);
    }
    const std::int32_t large = c.addTo(resources);
    // Joins the small and large bitmaps under a single icon id, which windows and the taskbar use.
    gMailIcon = resources.addIcon(small, large);
    return gMailIcon;
}

// ---- life ---------------------------------------------------------------------

MailApp* MailApp::instance() { return gInstance; }

MailApp::MailApp(std::int32_t icon, AppManager& apps, ResourceManager& res, MailStore& mail)
    : Application(icon), appManager(&apps), resources(&res), store(&mail)
{
    // The most recently constructed client becomes the one that instance() returns and launch
    // reuses.
    gInstance = this;
}

MailApp::~MailApp()
{
    // A newer client may already have taken over the store's callbacks.
    if (gInstance != this) return;
    // Detaches the store so that it stops calling into this client once the client is gone.
    gInstance = nullptr;
    store->onChange = nullptr;
    store->onNewMail = nullptr;
}

void MailApp::start()
{
    // Both callbacks go through weak_from_this, which is empty until a shared_ptr owns the client;
    // this is why start runs only after make_shared.
    store->onChange = weakCallback(weak_from_this(), [](MailApp& app) { app.onStoreChanged(); });
    store->onNewMail = weakCallback(weak_from_this(), [](MailApp& app) { app.notifyNewMail(); });
}

void MailApp::launch(AppManager& apps, ResourceManager& resources)
{
    // A live client only brings its window forward; a closed one is replaced by a new client.
    if (gInstance && !gInstance->closed) {
        gInstance->bringForward();
        return;
    }
    if (!apps.shell) return; // the mailbox belongs to the shell
    const std::int32_t icon = registerIcon(resources);
    // The client works on the shell's own mail store, not on a copy.
    auto app = std::make_shared<MailApp>(icon, apps, resources, apps.shell->mailStore);
    app->start();
    apps.start(app);

    if (app->tray) {
        // The tray entry gets its own small bitmap instead of the registered icon id.
        const int image = createSmallIcon(resources);
        const int entry = app->tray->addEntry(image, "Mail");
        app->trackTrayEntry(entry);
        app->tray->setOnClick(entry, weakCallback(app->weak_from_this(), [](MailApp& a) { a.bringForward(); }));
    }

    // Only the folder whose id is "inbox" is checked; the loop stops at the first match.
    for (const MailStore::Folder& folder : app->store->folders) {
        if (folder.id != "inbox") continue;
        const bool unread = std::any_of(folder.messages.begin(), folder.messages.end(),
                                        [](const Email& m) { return !m.read; });
        if (unread) app->announce();
        break;
    }
}

void MailApp::bringForward()
{
    if (!window) {
        openWindow();
    } else if (window->minimized) {
        windowManager->restoreWindow(window);
    } else {
        windowManager->focusWindow(window);
    }
}

void MailApp::announce()
{
    if (!window) {
        openWindow();
        // openWindow may create nothing, for example when there is no window manager.
        if (!window) return;
        windowManager->minimizeWithoutAnimation(window);
    }
    // Flashing starts only when this window is neither active nor the window manager's active
    // window.
    if (!window->active && windowManager->activeWindow != window) window->setFlashing(true);
}

void MailApp::notifyNewMail() { announce(); }

void MailApp::onWindowClosed(Window* closedWindow)
{
    // The widgets belonged to the closed window, so their pointers are dropped; the horizontal
    // split returns to half height and any drag ends. The folder pane width is kept for the next
    // window.
    if (closedWindow == window) {
        window = nullptr;
        folderList = nullptr;
        messageList = nullptr;
        preview = nullptr;
        currentFolder = 0;
        split = -1;
        dragState = 0;
    }
    Application::onWindowClosed(closedWindow);
}

// ---- window -------------------------------------------------------------------

void MailApp::openWindow()
{
    // At most one window at a time, and none without a window manager.
    if (window || !windowManager) return;
    WindowStyle style;
    style.title = "MAIL";
    style.iconId = iconId;
    style.statusText = "0 messages";
    style.minWidth = 400;
    style.minHeight = 250;
    Rect frame{0, 0, 620, 380};
    // With a theme, the frame is sized so that the client area is 620x380; without one, the frame
    // itself gets that size.
    if (Theme* t = theme()) frame = t->frameRectForClient(620, 380, style, 0, 0);
    window = createWindow(120, -1, frame.w, frame.h);
    if (!window) return;
    window->style = style;
    windowManager->restorePlacement(window, "MAIL");
    // The close button goes through the window manager, which then reports back through
    // onWindowClosed.
    window->onCloseRequest = weakCallback(weak_from_this(), [](MailApp& app) {
        if (app.window) app.windowManager->closeWindow(app.window);
    });
    buildUI();
}

void MailApp::buildUI()
{
    if (!window) return;
    auto weak = weak_from_this();
    Font* font = resources->regularFont;

    auto folders = std::make_unique<ListViewWidget>(font);
    folders->showHeader = false;
    // The single column fills the pane minus four pixels; layout keeps this width in step when the
    // pane is resized.
    folders->columns = {{"Folder", std::max(folderPaneWidth - 4, 0)}};
    folders->onSelect = weakCallback(weak, [](MailApp& app, int row) { app.selectFolder(row); });
    folderList = static_cast<ListViewWidget*>(window->addWidget(std::move(folders)));

    auto messages = std::make_unique<ListViewWidget>(font);
    messages->columns = {{"From", 120}, {"Subject", 200}, {"Date", 120}};
    messages->onSelect = weakCallback(weak, [](MailApp& app, int row) { app.selectMessage(row); });
    messages->onHeaderClick = weakCallback(weak, [](MailApp& app, int column) { app.sortByColumn(column); });
    messageList = static_cast<ListViewWidget*>(window->addWidget(std::move(messages)));

    // The preview uses the extra font when it is loaded, and otherwise the regular font.
    auto text = std::make_unique<RichTextWidget>(resources->extraFont ? resources->extraFont : font);
    text->onLinkClick = weakCallback(weak, [](MailApp& app, const std::string& link) {
        BrowserApp::launch(*app.appManager, *app.resources, link, -1, -1);
    });
    preview = static_cast<RichTextWidget*>(window->addWidget(std::move(text)));

    window->onDraw = weakCallback(weak, [](MailApp& app, Framebuffer& fb, Rect area) { app.drawSplitters(fb, area); });
    window->onResize = weakCallback(weak, [](MailApp& app, int w, int h) { app.layout(w, h); });
    window->onCursor = weakCallback(weak, [](MailApp& app, int x, int y) { return app.splitterAt(x, y); });
    // A press on a splitter starts a drag of that bar; a press anywhere else sets 0, so mouse
    // moves do nothing.
    window->onMouseDown = weakCallback(weak, [](MailApp& app, int x, int y, int) { app.dragState = app.splitterAt(x, y); });
    window->onMouseUp = weakCallback(weak, [](MailApp& app, int, int, int) { app.dragState = 0; });
    window->onMouseMove = weakCallback(weak, [](MailApp& app, int x, int y) { app.dragTo(x, y); });

    // The window may have come back at a remembered size.
    const Rect client = windowManager->clientRectOf(window);
    layout(client.w, client.h);
    refreshFolderList();

    // Only the sort indicator is set here, to Date descending; the messages stay in store order
    // until a header is clicked.
    sortColumn = 2;
    sortAscending = false;
    messageList->sortColumn = 2;
    messageList->sortAscending = false;

    // The first row is a group heading (-1) only when the store has no top-level folder, and then
    // nothing is selected.
    if (!folderRowMap.empty() && folderRowMap[0] != -1) {
        currentFolder = folderRowMap[0];
        folderList->selectRow(0);
        refreshMessageList();
        preview->clear();
        preview->invalidate();
    }
}

int MailApp::paneWidth(int width) const
{
    // Example: with folderPaneWidth 100 and a client 50 wide, the pane is laid out 46 wide, so the
    // 4-pixel bar still fits.
    return std::clamp(folderPaneWidth, 0, std::max(width - 4, 0));
}

int MailApp::splitY(int height) const
{
    // A negative split means half the height; for example a client 380 high puts the bar at 190.
    const int s = split < 0 ? height / 2 : split;
    return std::clamp(s, 0, std::max(height - 4, 0));
}

// The folder pane fills the left side to full height, then comes a 4-pixel bar, then the message
// list at the top right down to the split, a 4-pixel bar, and the preview below. Example: at
// 620x380 with p 100 and s 190, the message list is at x 104, 516 wide and 190 high.
void MailApp::layout(int width, int height)
{
    clientWidth = width;
    clientHeight = height;
    const int p = paneWidth(width);
    const int s = splitY(height);
    if (folderList) {
        folderList->setBounds(Rect{0, 0, p, height});
        if (!folderList->columns.empty()) folderList->columns[0].width = std::max(p - 4, 0);
        folderList->invalidate();
    }
    if (messageList) {
        messageList->setBounds(Rect{p + 4, 0, width - p - 4, s});
        messageList->invalidate();
    }
    if (preview) {
        preview->setBounds(Rect{p + 4, s + 4, width - p - 4, std::max(height - s - 4, 0)});
        preview->invalidate();
    }
    if (window) window->invalidate();
}

void MailApp::drawSplitters(Framebuffer& fb, Rect area)
{
    Theme* t = theme();
    if (!t) return;
    const int p = paneWidth(area.w);
    // Uses the stored client height and the area's width, matching what layout used.
    const int s = splitY(clientHeight);
    t->drawBorder(fb, Rect{p, 0, 4, area.h});
    t->drawBorder(fb, Rect{p + 4, s, area.w - p - 4, 4});
}

// Example: with p 100 and s 190, x 102 hits the vertical bar (1), and x 300 at y 192 hits the
// horizontal bar (3). Each bar has one pixel of slack on the left or top side.
int MailApp::splitterAt(int x, int y) const
{
    const int p = paneWidth(clientWidth);
    const int s = splitY(clientHeight);
    if (x < p - 1) return 0;
    if (x <= p + 4) return 1;
    if (y >= s - 1 && y <= s + 4) return 3;
    return 0;
}

void MailApp::dragTo(int x, int y)
{
    if (dragState == 1) {
        // The pane is at least 60 wide and leaves 64 for the right side; the upper limit is
        // applied last, so on a client 100 wide a drag to x 80 gives 36.
        folderPaneWidth = std::max(x, 60);
        if (folderPaneWidth > clientWidth - 64) folderPaneWidth = clientWidth - 64;
    } else if (dragState == 3) {
        split = std::max(y, 60);
        if (split > clientHeight - 64) split = clientHeight - 64;
    } else {
        return;
    }
    layout(clientWidth, clientHeight);
}

// ---- lists --------------------------------------------------------------------

void MailApp::refreshFolderList()
{
    if (!folderList) return;
    // The list is rebuilt from scratch, with row i showing the folder folderRowMap[i], or a group
    // heading when that entry is -1.
    folderRowMap.clear();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::int32_t> indents;
    const auto& folders = store->folders;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Folders whose id has no '/' come first, in store order, without indent.
        if (folders[i].id.find('/') != std::string::npos) continue;
        rows.push_back({folders[i].displayName});
        indents.push_back(0);
        folderRowMap.push_back(static_cast<int>(i));
    }
    // Groups are the id parts before the first '/', kept in order of first appearance and without
    // duplicates.
    std::vector<std::string> groups;
    for (const MailStore::Folder& f : folders) {
        const std::size_t slash = f.id.find('/');
        if (slash == std::string::npos) continue;
        const std::string group = f.id.substr(0, slash);
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    for (const std::string& group : groups) {
        std::string title = group;
        // Example: the ids "work/projects" and "work/notes" give a heading "Work" followed by
        // "projects" and "notes", each indented 12 pixels.
        if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
        rows.push_back({title});
        indents.push_back(0);
        folderRowMap.push_back(-1);
        const std::string prefix = group + "/";
        for (std::size_t i = 0; i < folders.size(); ++i) {
            if (folders[i].id.compare(0, prefix.size(), prefix) != 0) continue;
            rows.push_back({folders[i].id.substr(prefix.size())});
            indents.push_back(12);
            folderRowMap.push_back(static_cast<int>(i));
        }
    }
    folderList->rows = std::move(rows);
    // Row fonts and the selection are cleared so that nothing stale carries over; callers reselect
    // a row themselves.
    folderList->rowFonts.clear();
    folderList->clearSelection();
    folderList->rowIndents = std::move(indents);
    folderList->updateScrollState();
    folderList->invalidate();
}

void MailApp::refreshMessageList()
{
    // An out-of-range folder index leaves the list unchanged.
    if (!messageList || currentFolder < 0 || currentFolder >= static_cast<int>(store->folders.size())) return;
    const MailStore::Folder& folder = store->folders[static_cast<std::size_t>(currentFolder)];
    std::vector<std::vector<std::string>> rows;
    std::vector<Font*> fonts;
    int unread = 0;
    for (const Email& m : folder.messages) {
        rows.push_back({m.from, m.subject, m.date});
        // Unread messages are shown in the bold font.
        fonts.push_back(m.read ? messageList->font : resources->boldFont);
        if (!m.read) ++unread;
    }
    const std::size_t count = folder.messages.size();
    messageList->rows = std::move(rows);
    messageList->rowFonts = std::move(fonts);
    messageList->clearSelection();
    messageList->updateScrollState();
    messageList->invalidate();
    if (!window) return;
    // Example: one read message gives "1 message", and three messages with two unread give "3
    // messages, 2 unread".
    std::string status = std::to_string(count) + " message" + (count == 1 ? "" : "s");
    if (unread > 0) status += ", " + std::to_string(unread) + " unread";
    window->style.statusText = status;
    window->invalidate();
}

void MailApp::selectFolder(int row)
{
    if (row < 0 || row >= static_cast<int>(folderRowMap.size())) return;
    const int index = folderRowMap[static_cast<std::size_t>(row)];
    // A heading row maps to -1, so clicking it keeps the current folder and its list.
    if (index < 0) return;
    currentFolder = index;
    if (folderList) {
        folderList->selectRow(row);
        folderList->invalidate();
    }
    refreshMessageList();
    if (preview) {
        preview->clear();
        preview->invalidate();
    }
}

void MailApp::selectMessage(int row)
{
    if (currentFolder < 0 || currentFolder >= static_cast<int>(store->folders.size())) return;
    const auto& messages = store->folders[static_cast<std::size_t>(currentFolder)].messages;
    if (row < 0 || row >= static_cast<int>(messages.size())) return;
    // A copy, so the message shown does not depend on the folder's vector while markRead changes
    // the store.
    const Email message = messages[static_cast<std::size_t>(row)];
    showMessage(message);
    if (message.read) return;
    // The read time is the shell's elapsed play time, or -1 when there is no shell.
    const float seconds = appManager->shell ? appManager->shell->elapsedSeconds() : -1.0f;
    // The store's change callback rebuilds the list, dropping its selection.
    store->markRead(message.id, seconds);
    if (messageList) {
        messageList->selectRow(row);
        messageList->invalidate();
    }
}

void MailApp::showMessage(const Email& message)
{
    if (!preview) return;
    preview->clear();
    Theme* t = theme();
    // The header lines take the theme's selection colour and the body takes its label colour, with
    // palette colours when no theme is set.
    const std::uint32_t header = t ? t->colors().selection : KorvelPalette::Accent;
    const std::uint32_t plain = t ? t->colors().labelText : KorvelPalette::Text;
    for (const std::string& line : {"From: " + message.from, "To: " + message.to, "Date: " + message.date,
                                    "Subject: " + message.subject})
        preview->addLine(RichTextWidget::Line{{{line, header, std::string()}}});
    // An empty line of one space separates the headers from the body; empty body lines are written
    // the same way.
    preview->addLine(RichTextWidget::Line{{{" ", plain, std::string()}}});
    const std::string& body = message.body;
    std::size_t start = 0;
    // The body is split at '\n'; a trailing newline adds no extra line, because the loop ends when
    // start reaches the end.
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        const std::string line = body.substr(start, end - start);
        preview->addLine(line.empty() ? RichTextWidget::Line{{{" ", plain, std::string()}}} : bodyLine(line, plain));
        start = end + 1;
    }
    preview->scrollToTop();
    preview->invalidate();
}

// ---- sorting ------------------------------------------------------------------

bool MailApp::compareMessages(const Email& a, const Email& b) const
{
    // An unknown column gives no key, and then every pair compares as equal.
    auto key = [this](const Email& m) -> const std::string* {
        switch (sortColumn) {
        case 0: return &m.from;
        case 1: return &m.subject;
        case 2: return &m.date;
        default: return nullptr;
        }
    };
    const std::string* ka = key(a);
    const std::string* kb = key(b);
    if (!ka || !kb) return false;
    // std::string compares bytes as unsigned characters.
    return sortAscending ? *ka < *kb : *kb < *ka;
}

void MailApp::sortByColumn(int column)
{
    // Clicking the current column flips the direction; a new column starts ascending.
    if (column == sortColumn) {
        sortAscending = !sortAscending;
    } else {
        sortColumn = column;
        sortAscending = true;
    }
    // The sort state is updated even when no folder is valid, so it applies to the next sort.
    if (currentFolder < 0 || currentFolder >= static_cast<int>(store->folders.size())) return;
    auto& messages = store->folders[static_cast<std::size_t>(currentFolder)].messages;
    // Sorts the store's own vector, so the new order stays in the store and every later refresh
    // shows it.
    std::sort(messages.begin(), messages.end(),
              [this](const Email& a, const Email& b) { return compareMessages(a, b); });
    if (messageList) {
        messageList->sortColumn = sortColumn;
        messageList->sortAscending = sortAscending;
        messageList->invalidate();
    }
    refreshMessageList();
}

// ---- store --------------------------------------------------------------------

void MailApp::onStoreChanged()
{
    if (!window) return;
    const int remembered = currentFolder;
    // Rebuilding the list clears its selection; the remembered folder's row is selected again when
    // it still exists, and otherwise the list stays unselected and the message list is left as it
    // was.
    refreshFolderList();
    for (std::size_t row = 0; row < folderRowMap.size(); ++row) {
        if (folderRowMap[row] != remembered) continue;
        folderList->selectRow(static_cast<int>(row));
        folderList->invalidate();
        currentFolder = remembered;
        refreshMessageList();
        return;
    }
}
