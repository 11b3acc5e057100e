// Foreign methods of the classes Web and Terminal of module "game": script
// page routes and the browser's home address and favorites, and script
// commands, contexts, drawing and the full-screen text mode of the terminal.

#include "apps/TerminalApp.h"
#include "gui/AnsiTextWidget.h"
#include "script/ForeignCall.h"
#include "script/ScriptBinder.h"
#include "script/ScriptEngine.h"
#include "apps/BrowserApp.h"
#include "web/WebResolver.h"

namespace {

void webServe(WrenVM* vm)
{
    ForeignCall c(vm, "Web.serve");
    std::string prefix = c.string(1);
    if (WrenHandle* fn = c.function(2)) c.engine().pageRoutes.push_back({std::move(prefix), fn});
}

void webLoad(WrenVM* vm)
{
    ForeignCall c(vm, "Web.load");
    const std::string url = c.string(1);
    if (c.ok()) c.returnString(WebResolver::instance().loadStaticPage(url));
}

void webHomeUrl(WrenVM* vm)
{
    ForeignCall c(vm, "Web.homeUrl");
    c.returnString(WebResolver::instance().homeUrl);
}

void webSetHomeUrl(WrenVM* vm)
{
    ForeignCall c(vm, "Web.homeUrl=");
    std::string url = c.string(1);
    if (c.ok()) WebResolver::instance().homeUrl = std::move(url);
}

void webAddBookmark(WrenVM* vm)
{
    ForeignCall c(vm, "Web.addBookmark");
    const std::string name = c.string(1), url = c.string(2);
    if (c.ok()) BrowserApp::addBookmark(name, url);
}

// Terminal.register(command, fn) and register(command, description, fn):
// the function is the last argument.
void addCommand(WrenVM* vm, int fnArg)
{
    ForeignCall c(vm, "Terminal.register");
    std::string name = c.string(1);
    std::string description = fnArg > 2 ? c.string(2) : std::string();
    if (WrenHandle* fn = c.function(fnArg))
        c.engine().commandRoutes.push_back({std::move(name), fn, std::move(description)});
}

void terminalRegister(WrenVM* vm) { addCommand(vm, 2); }
void terminalRegisterDescribed(WrenVM* vm) { addCommand(vm, 3); }

void terminalPushContext(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.pushContext");
    const std::string prompt = c.string(1);
    if (WrenHandle* fn = c.function(2)) c.engine().pushContext(prompt, fn);
}

void terminalPopContext(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.popContext");
    c.engine().popRequested = true;
}

void terminalSetStatus(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.setStatus");
    std::string text = c.string(1);
    if (!c.ok()) return;
    ScriptEngine& e = c.engine();
    e.statusText = std::move(text);
    if (e.terminal && !e.tuiActive) e.terminal->setStatus(e.statusText);
}

void terminalClearStatus(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.clearStatus");
    ScriptEngine& e = c.engine();
    e.statusText.clear();
    if (e.terminal && !e.tuiActive) e.terminal->clearStatus();
}

void terminalMove(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.move");
    const int row = c.integer(1), col = c.integer(2);
    if (c.ok() && c.engine().terminal) c.engine().terminal->moveCursor(row, col);
}

void terminalAttrset(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.attrset");
    const int fg = c.integer(1), bg = c.integer(2);
    if (c.ok() && c.engine().terminal) c.engine().terminal->setColors(fg & 0xff, bg & 0xff);
}

void terminalAddch(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.addch");
    const int ch = c.integer(1);
    if (c.ok() && c.engine().terminal) c.engine().terminal->putChar(static_cast<std::uint32_t>(ch));
}

void terminalAddstr(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.addstr");
    const std::string text = c.string(1);
    if (c.ok() && c.engine().terminal) c.engine().terminal->putString(text);
}

void terminalClear(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.clear");
    if (c.engine().terminal) c.engine().terminal->clear();
}

void terminalClrtoeol(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.clrtoeol");
    if (c.engine().terminal) c.engine().terminal->clearToEndOfLine();
}

void terminalCols(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.cols");
    c.returnNumber(c.engine().terminal ? c.engine().terminal->columns : 80);
}

void terminalRows(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.rows");
    c.returnNumber(c.engine().terminal ? c.engine().terminal->rows : 25);
}

void terminalEnterTUI(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.enterTUI");
    WrenHandle* onKey = c.function(1);
    WrenHandle* onTick = c.function(2);
    if (onKey && onTick) {
        c.engine().enterTUI(onKey, onTick);
        return;
    }
    c.engine().releaseHandle(onKey);
    c.engine().releaseHandle(onTick);
}

void terminalExitTUI(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.exitTUI");
    c.engine().tuiExitRequested = true;
}

void terminalShowImage(WrenVM* vm)
{
    ForeignCall c(vm, "Terminal.showImage");
    const std::string path = c.string(1);
    if (c.ok() && c.engine().terminalApp) c.engine().terminalApp->showImage(path);
}

const ForeignMethodRow kRows[] = {
    {"Web", "serve(_,_)", webServe},
    {"Web", "load(_)", webLoad},
    {"Web", "homeUrl", webHomeUrl},
    {"Web", "homeUrl=(_)", webSetHomeUrl},
    {"Web", "addBookmark(_,_)", webAddBookmark},
    {"Terminal", "register(_,_)", terminalRegister},
    {"Terminal", "register(_,_,_)", terminalRegisterDescribed},
    {"Terminal", "pushContext(_,_)", terminalPushContext},
    {"Terminal", "popContext()", terminalPopContext},
    {"Terminal", "setStatus(_)", terminalSetStatus},
    {"Terminal", "clearStatus()", terminalClearStatus},
    {"Terminal", "move(_,_)", terminalMove},
    {"Terminal", "attrset(_,_)", terminalAttrset},
    {"Terminal", "addch(_)", terminalAddch},
    {"Terminal", "addstr(_)", terminalAddstr},
    {"Terminal", "clear()", terminalClear},
    {"Terminal", "clrtoeol()", terminalClrtoeol},
    {"Terminal", "cols", terminalCols},
    {"Terminal", "rows", terminalRows},
    {"Terminal", "enterTUI(_,_)", terminalEnterTUI},
    {"Terminal", "exitTUI()", terminalExitTUI},
    {"Terminal", "showImage(_)", terminalShowImage},
};

} // namespace

std::span<const ForeignMethodRow> webForeignMethods()
{
    return kRows;
}
