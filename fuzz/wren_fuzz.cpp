// libFuzzer target: arbitrary source through wrenInterpret. A broken script
// must end in a compile or runtime error; the sanitizers report anything
// else.
#include "WrenFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 8192) return 0;
  runFuzzedWren(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
