#pragma once

// What the webcam fuzzers do with one input, shared with the test that
// replays their kept corpora (tests/webcam/FuzzCorpusTest.cpp) so that both
// run the same checks under the sanitizers.
//
// Besides crashes, overflows and leaks, each one checks what the readers
// promise: a loaded scene's faces index only existing vertices, its face
// groups list existing faces of that group, and a parsed KTX2 file's levels
// lie inside the file.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "webcam/Ktx2File.h"
#include "webcam/SceneLoader.h"

namespace webcamfuzz {

inline void checkScene(const SceneData& s)
{
    for (const SceneFace& f : s.faces)
        for (std::int32_t v : f.v)
            if (v < 0 || std::size_t(v) >= s.vertices.size()) std::abort();
    for (const auto& [group, faces] : s.group_faces) {
        if (group.empty()) std::abort();
        for (std::int32_t i : faces)
            if (i < 0 || std::size_t(i) >= s.faces.size() || s.faces[i].group != group) std::abort();
    }
}

// The scene reader on content as it comes from a file (JSON, or WCS2 when it
// begins so).
inline void sceneContent(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    SceneData scene;
    if (SceneLoader::parseContent(content, "fuzz.wcscene", "fuzz", scene)) checkScene(scene);
}

// The WCS2 reader: every input is given the magic.
inline void wcs2Content(const std::uint8_t* data, std::size_t size)
{
    const std::string content = "WCS2" + std::string(reinterpret_cast<const char*>(data), size);
    SceneData scene;
    if (SceneLoader::parseContent(content, "fuzz.wcscene", "fuzz", scene)) checkScene(scene);
}

// The ".lz4" companion: decompression (with a smaller bound than the game's,
// to keep the fuzzer quick), then the scene reader on what came out.
inline void lz4Companion(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!SceneLoader::decompressLz4(in, "fuzz.wcscene.lz4", out, 4u << 20)) {
        if (!out.empty()) std::abort();
        return;
    }
    if (out.size() > (4u << 20)) std::abort();
    SceneData scene;
    if (SceneLoader::parseContent(out, "fuzz.wcscene", "fuzz", scene)) checkScene(scene);
}

// The KTX2 header and level index, whole and first level only; every level
// the parser accepts is read through (the sum of its bytes is returned so
// that the reads stay).
inline unsigned ktx2Levels(const std::uint8_t* data, std::size_t size)
{
    unsigned sum = 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool firstOnly : {false, true}) {
        Ktx2File k;
        if (Ktx2File::parse(bytes, k, firstOnly) != Ktx2File::Status::Ok) continue;
        if (k.levels > Ktx2File::kMaxLevels || k.levelIndex.size() != (firstOnly ? 1u : k.levels)) std::abort();
        std::uint32_t w = k.pixelWidth;
        for (std::uint32_t i = 0; i < k.levelIndex.size(); ++i) {
            const std::string_view level = k.levelBytes(bytes, i);
            if (level.size() != k.levelIndex[i].length) std::abort();
            for (char c : level) sum += static_cast<unsigned char>(c);
            w = Ktx2File::nextLevelSide(w);
            if (w == 0) std::abort();
        }
    }
    return sum;
}

inline void ktx2File(const std::uint8_t* data, std::size_t size)
{
    static volatile unsigned sink;
    sink = sink + ktx2Levels(data, size);
}

} // namespace webcamfuzz
