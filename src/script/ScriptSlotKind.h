#pragma once

#include "wren.h"

#ifdef __cplusplus
extern "C" {
#endif

// True when the slot holds a function (a closure made by `Fn.new` or a
// block argument); the embedding API has no type tag for functions.
bool scriptSlotIsFunction(WrenVM* vm, int slot);

#ifdef __cplusplus
}
#endif
