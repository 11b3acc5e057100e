// libFuzzer targets for the webcam scene files, one binary per target:
// WEBCAM_FUZZ_TARGET names one of the functions of WebcamFuzzInputs.h
// (sceneContent, wcs2Content, lz4Companion, ktx2File). Build and run with
// fuzz/webcam_fuzz.sh.

#include "WebcamFuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    webcamfuzz::WEBCAM_FUZZ_TARGET(data, size);
    return 0;
}
