// Runs one arbitrary Wren source in a fresh VM with the limits used for
// fuzzing: a small heap and a step budget, so scripts that loop forever or
// allocate without end stop with a runtime error. Shared by the fuzzer and
// the test that replays its kept corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include "wren.h"
#include "wren_vm.h"
}

// Without the step budget a looping input would never stop.
#ifndef WREN_STEP_LIMIT
#error "link the fuzzed VM against wren_steplimit (or build it with WREN_STEP_LIMIT)"
#endif

// A script that declares `class Host { foreign static nested(fn) }` gets
// Host.nested, which calls fn() from inside the foreign method through a
// re-entrant wrenCall, as the game's bindings call back into scripts.
inline void fuzzHostNested(WrenVM* vm)
{
  WrenHandle* call = static_cast<WrenHandle*>(wrenGetUserData(vm));
  WrenHandle* fn = wrenGetSlotHandle(vm, 1);
  wrenSetSlotHandle(vm, 0, fn);
  wrenReleaseHandle(vm, fn);
  // The result (null after an error) is left in slot 0.
  wrenCall(vm, call);
}

inline WrenInterpretResult runFuzzedWren(const std::string& source)
{
  WrenConfiguration config;
  wrenInitConfiguration(&config);
  config.writeFn = [](WrenVM*, const char*) {};
  config.errorFn = [](WrenVM*, WrenErrorType, const char*, int, const char*) {};
  config.bindForeignMethodFn = [](WrenVM*, const char* module, const char* className, bool isStatic,
                                  const char* signature) -> WrenForeignMethodFn {
    if (isStatic && std::strcmp(module, "main") == 0 && std::strcmp(className, "Host") == 0 &&
        std::strcmp(signature, "nested(_)") == 0)
      return fuzzHostNested;
    return nullptr;
  };
  // Only the VM's own modules ("meta", "random") can be imported.
  config.loadModuleFn = [](WrenVM*, const char*) {
    WrenLoadModuleResult result = {};
    return result;
  };
  WrenVM* vm = wrenNewVM(&config);
  WrenHandle* call = wrenMakeCallHandle(vm, "call()");
  wrenSetUserData(vm, call);
  // With a collection before every allocation each step costs far more, so
  // the budget shrinks to keep every input well inside the fuzzer's timeout.
  const char* stress = std::getenv("WREN_GC_STRESS");
  bool stressed = stress != nullptr && stress[0] != '\0' && std::strcmp(stress, "0") != 0;
  wrenSetLimits(vm, stressed ? (size_t)16 << 20 : (size_t)64 << 20, stressed ? 2000 : 100000);
  // Everything up to the first NUL byte is the source.
  WrenInterpretResult result = wrenInterpret(vm, "main", source.c_str());
  wrenReleaseHandle(vm, call);
  wrenFreeVM(vm);
  return result;
}
