// The inputs the Wren fuzzer keeps under fuzz/corpus/wren run here, with
// the fuzzer's heap and step limits, where the sanitizers watch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../../fuzz/WrenFuzzRun.h"

TEST(WrenFuzzCorpus, EveryKeptInputEndsWithoutACrash)
{
  const char* source = std::getenv("VH_SOURCE_DIR");
  std::filesystem::path dir = std::filesystem::path(source ? source : "../..") / "fuzz" / "corpus" / "wren";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    WrenInterpretResult result = runFuzzedWren(bytes.str());
    EXPECT_TRUE(result == WREN_RESULT_SUCCESS || result == WREN_RESULT_COMPILE_ERROR ||
                result == WREN_RESULT_RUNTIME_ERROR)
        << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}
