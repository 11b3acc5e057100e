#include "script/ScriptBinder.h"

#include <cstring>

const std::vector<ForeignMethodRow>& gameForeignMethods()
{
    static const std::vector<ForeignMethodRow> rows = [] {
        std::vector<ForeignMethodRow> all;
        for (auto group : {contentForeignMethods(), webForeignMethods(), systemForeignMethods()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return rows;
}

WrenForeignMethodFn bindForeignMethod(WrenVM*, const char* module, const char* className,
                                      bool isStatic, const char* signature)
{
    if (!isStatic || std::strcmp(module, "game") != 0) return nullptr;
    for (const ForeignMethodRow& row : gameForeignMethods()) {
        if (std::strcmp(row.className, className) == 0 && std::strcmp(row.signature, signature) == 0)
            return row.fn;
    }
    return nullptr;
}
