// The inputs the webcam fuzzers keep under fuzz/corpus/<target> run here
// through the same checks as in the fuzzers, where the sanitizers watch.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../fuzz/WebcamFuzzInputs.h"

namespace {

int replay(const char* target, void (*run)(const std::uint8_t*, std::size_t))
{
    const char* source = std::getenv("VH_SOURCE_DIR");
    const std::filesystem::path dir = std::filesystem::path(source ? source : ".") / "fuzz" / "corpus" / target;
    int files = 0;
    ::testing::internal::CaptureStderr();   // the readers' diagnostics
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        run(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        ++files;
    }
    ::testing::internal::GetCapturedStderr();
    return files;
}

} // namespace

TEST(FuzzCorpus, WebcamReadersRunClean)
{
    EXPECT_GT(replay("scene_json", webcamfuzz::sceneContent), 0);
    EXPECT_GT(replay("wcs2", webcamfuzz::wcs2Content), 0);
    EXPECT_GT(replay("scene_lz4", webcamfuzz::lz4Companion), 0);
    EXPECT_GT(replay("ktx2", webcamfuzz::ktx2File), 0);
}
