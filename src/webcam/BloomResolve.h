#pragma once

#include <cstdint>
#include <vector>

#include "webcam/SceneData.h"

class SceneGLResources;

// After the main pass: bright parts of the HDR image extracted at half the
// frame size, blurred, and composited back with exposure and AgX tone mapping
// into the output target; then the supersampled output halved by linear
// blits down to the frame size and read back into pixels.
class BloomResolve {
public:
    explicit BloomResolve(SceneGLResources& gl) : gl(gl) {}

    // Size of the bloom images for a frame: half of it, at least 1.
    static int bloomSide(int side) { return side > 1 ? side / 2 : 1; }
    // A GL row (bottom first, RGBA bytes) into frame pixels (top row first).
    static void convertRows(const std::uint8_t* rgba, int width, int height, std::vector<std::uint32_t>& frame);

    // The bright parts of the HDR image at half size, blurred both ways.
    void brightAndBlur(const SceneData& scene, int ssaaFactor);
    // The HDR image with the blurred bright parts, tone mapped into the
    // output target (within the scissor when it is on). Without the three
    // bloom programs the HDR image is copied untouched.
    void composite(const SceneData& scene, int ssaaFactor);
    // Milliseconds until the pixels were read, and for their conversion.
    struct ReadTimes {
        double readMs = 0.0;
        double convMs = 0.0;
    };
    // Halves the output down to the frame size and reads it into `frame`
    // (resized to width x height).
    ReadTimes readBackFrame(const SceneData& scene, int ssaaFactor, std::vector<std::uint32_t>& frame);

private:
    bool hasPrograms() const;

    SceneGLResources& gl;
    std::vector<std::uint8_t> readBuffer;
};
