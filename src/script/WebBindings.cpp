// Foreign methods of the classes Web and Terminal of module "game". The
// in-game web and the terminal application are not part of the game yet:
// every method stops the script with a runtime error that names it.

#include "script/ForeignCall.h"
#include "script/ScriptBinder.h"

namespace {

void unavailable(WrenVM* vm, const char* method, const char* missing)
{
    ForeignCall c(vm, method);
    c.fail(std::string("not available yet (") + missing + " is not built).");
}

#define VH_WEB(cls, sig, name)                                                                                 \
    {                                                                                                          \
        cls, sig, [](WrenVM* vm) { unavailable(vm, cls "." name, "the in-game web"); }                         \
    }
#define VH_TERMINAL(sig, name)                                                                                 \
    {                                                                                                          \
        "Terminal", sig, [](WrenVM* vm) { unavailable(vm, "Terminal." name, "the terminal"); }                 \
    }

const ForeignMethodRow kRows[] = {
    VH_WEB("Web", "serve(_,_)", "serve"),
    VH_WEB("Web", "load(_)", "load"),
    VH_WEB("Web", "homeUrl", "homeUrl"),
    VH_WEB("Web", "homeUrl=(_)", "homeUrl="),
    VH_WEB("Web", "addBookmark(_,_)", "addBookmark"),
    VH_TERMINAL("register(_,_)", "register"),
    VH_TERMINAL("pushContext(_,_)", "pushContext"),
    VH_TERMINAL("popContext()", "popContext"),
    VH_TERMINAL("setStatus(_)", "setStatus"),
    VH_TERMINAL("clearStatus()", "clearStatus"),
    VH_TERMINAL("move(_,_)", "move"),
    VH_TERMINAL("attrset(_,_)", "attrset"),
    VH_TERMINAL("addch(_)", "addch"),
    VH_TERMINAL("addstr(_)", "addstr"),
    VH_TERMINAL("clear()", "clear"),
    VH_TERMINAL("clrtoeol()", "clrtoeol"),
    VH_TERMINAL("cols", "cols"),
    VH_TERMINAL("rows", "rows"),
    VH_TERMINAL("enterTUI(_,_)", "enterTUI"),
    VH_TERMINAL("exitTUI()", "exitTUI"),
    VH_TERMINAL("showImage(_)", "showImage"),
};

#undef VH_WEB
#undef VH_TERMINAL

} // namespace

std::span<const ForeignMethodRow> webForeignMethods()
{
    return kRows;
}
