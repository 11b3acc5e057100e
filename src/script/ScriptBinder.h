#pragma once

#include <span>
#include <vector>

#include "wren.h"

// One foreign method of module "game": the class, the signature under which
// the VM asks for it, and its implementation.
struct ForeignMethodRow {
    const char* className;
    const char* signature;
    WrenForeignMethodFn fn;
};

// The text of module "game" (static; never read from disk).
const char* gameModuleSource();

// Every foreign method of module "game", class by class.
const std::vector<ForeignMethodRow>& gameForeignMethods();

// The VM's foreign-method binder: only static methods of module "game" bind,
// by exact class and signature; anything else gets none.
WrenForeignMethodFn bindForeignMethod(WrenVM* vm, const char* module, const char* className,
                                      bool isStatic, const char* signature);

// The rows of each group of classes, defined beside their implementations.
std::span<const ForeignMethodRow> contentForeignMethods(); // Mail, Forum, Blog
std::span<const ForeignMethodRow> webForeignMethods();     // Web, Terminal
std::span<const ForeignMethodRow> systemForeignMethods();  // Registry, FS, Game, Webcam, NightOwl, Steam
