#!/usr/bin/env bash
# Builds one of the webcam scene file fuzzers with clang and libFuzzer (not
# part of the normal build) and, with further arguments, runs it over its
# kept corpus:
#   scene_json  the scene reader on file content (JSON, or WCS2 by its magic)
#   wcs2        the WCS2 binary scene reader
#   scene_lz4   the ".lz4" companion: decompression, then the scene reader
#   ktx2        the KTX2 header and level index parser
#
#   bash fuzz/webcam_fuzz.sh wcs2                                         build only
#   bash fuzz/webcam_fuzz.sh wcs2 -max_total_time=600 -rss_limit_mb=1024  build, then fuzz for 10 minutes
# New interesting inputs go to build/fuzz/<target>_corpus; merge the useful
# ones into fuzz/corpus/<target> (-merge=1), which the webcam tests replay on
# every CI build.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?target: scene_json, wcs2, scene_lz4 or ktx2}"
shift
case "$target" in
    scene_json) fn=sceneContent ;;
    wcs2) fn=wcs2Content ;;
    scene_lz4) fn=lz4Companion ;;
    ktx2) fn=ktx2File ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
esac
out=build/fuzz
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DWEBCAM_FUZZ_TARGET="$fn" -Isrc fuzz/webcam_fuzz.cpp \
    src/webcam/SceneLoader.cpp src/webcam/JsonValue.cpp src/webcam/Ktx2File.cpp src/core/ConfinedRoot.cpp \
    -llz4 -o "$out/${target}_fuzz"
if [ "$#" -gt 0 ]; then
    mkdir -p "$out/${target}_corpus" "fuzz/corpus/$target"
    # The readers' diagnostic lines would drown the fuzzer's own output.
    "$out/${target}_fuzz" "$out/${target}_corpus" "fuzz/corpus/$target" -max_len=8192 -close_fd_mask=2 "$@"
fi
