// Runs one arbitrary Wren source in a fresh VM with the limits used for
// fuzzing: a small heap and a step budget, so scripts that loop forever or
// allocate without end stop with a runtime error. Shared by the fuzzer and
// the test that replays its kept corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include "wren.h"
#include "wren_vm.h"
}

inline WrenInterpretResult runFuzzedWren(const std::string& source)
{
  WrenConfiguration config;
  wrenInitConfiguration(&config);
  config.writeFn = [](WrenVM*, const char*) {};
  config.errorFn = [](WrenVM*, WrenErrorType, const char*, int, const char*) {};
  // Only the VM's own modules ("meta", "random") can be imported.
  config.loadModuleFn = [](WrenVM*, const char*) {
    WrenLoadModuleResult result = {};
    return result;
  };
  WrenVM* vm = wrenNewVM(&config);
  wrenSetLimits(vm, (size_t)64 << 20, 200000);
  // Everything up to the first NUL byte is the source.
  WrenInterpretResult result = wrenInterpret(vm, "main", source.c_str());
  wrenFreeVM(vm);
  return result;
}
