#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Rect.h"
#include "gui/Application.h"
#include "gui/RichTextWidget.h"
#include "state/MailStore.h"

class AppManager;
class Framebuffer;
class ListViewWidget;
class ResourceManager;
class RichTextWidget;
class Window;

// The mail reader "MAIL": one window with a folder list, a message list and
// a preview, split by two draggable bars, over the shell's mailbox. One
// instance per game; once started it keeps a tray icon and lives on without
// its window, so that new mail can open the window minimised and flash its
// taskbar button. Opening an unread message marks it read with the play time.
class MailApp : public Application, public std::enable_shared_from_this<MailApp> {
public:
    // The first start adds the tray entry and opens the window only when
    // unread inbox mail waits: minimised, its taskbar button flashing. Any
    // later start opens, restores or focuses the window.
    static void launch(AppManager& apps, ResourceManager& resources);
    static std::int32_t registerIcon(ResourceManager& resources);
    static std::int32_t createSmallIcon(ResourceManager& resources);
    // The running client, or null.
    static MailApp* instance();
    // One body line as the message view shows it: "[text](link)" becomes a
    // link span (opened in DAVAZED), everything else plain text.
    static RichTextWidget::Line bodyLine(const std::string& line, std::uint32_t plain);

    MailApp(std::int32_t iconId, AppManager& apps, ResourceManager& resources, MailStore& store);
    ~MailApp() override;

    void onWindowClosed(Window* window) override;

    void openWindow();
    void buildUI();
    void layout(int width, int height);
    void refreshFolderList();
    void refreshMessageList();
    void selectFolder(int row);
    void selectMessage(int row);
    void showMessage(const Email& message);
    void sortByColumn(int column);
    bool compareMessages(const Email& a, const Email& b) const;
    void onStoreChanged();
    void notifyNewMail();
    // The tray entry's click: opens, restores or focuses the window.
    void bringForward();

    AppManager* appManager = nullptr;
    ResourceManager* resources = nullptr;
    MailStore* store = nullptr;
    Window* window = nullptr;
    ListViewWidget* folderList = nullptr;
    ListViewWidget* messageList = nullptr;
    RichTextWidget* preview = nullptr;
    int currentFolder = 0;
    std::vector<int> folderRowMap;
    int folderPaneWidth = 100;
    int split = -1;
    int clientWidth = 620;
    int clientHeight = 380;
    int dragState = 0; // 0 none, 1 vertical bar, 3 horizontal bar
    int sortColumn = -1;
    bool sortAscending = true;

private:
    // Installs the store callbacks; needs the shared owner, so runs after
    // construction.
    void start();
    // Pane width and split as laid out: kept inside the client area so that
    // no pane gets a negative size.
    int paneWidth(int width) const;
    int splitY(int height) const;
    // 0 none, 1 the vertical bar, 3 the horizontal bar.
    int splitterAt(int x, int y) const;
    void drawSplitters(Framebuffer& fb, Rect area);
    void dragTo(int x, int y);
    // Opens the window minimised (when it has none) and flashes it unless active.
    void announce();
};
