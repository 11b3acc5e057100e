#include "script/ScriptSlotKind.h"

#include "wren_vm.h"

bool scriptSlotIsFunction(WrenVM* vm, int slot)
{
    return IS_CLOSURE(vm->apiStack[slot]);
}
