#!/usr/bin/env bash
# Builds the Wren VM fuzzer with clang and libFuzzer (not part of the normal
# build) and, with arguments, runs it over the kept corpus.
#   bash fuzz/wren_fuzz.sh                          build only
#   bash fuzz/wren_fuzz.sh -max_total_time=1800     build, then fuzz for 30 minutes
#   WREN_GC_STRESS=1 bash fuzz/wren_fuzz.sh ...     the same with a collection
#                                                   before every allocation
# Inputs worth keeping go to fuzz/corpus/wren (copy them there, or merge with
# -merge=1 fuzz/corpus/wren DIR); test_wren_api replays that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
mkdir -p "$out/wren_obj"
flags=(-g -O1 -DWREN_STEP_LIMIT=1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
objs=()
for src in src/wren/*.c; do
    obj="$out/wren_obj/$(basename "$src" .c).o"
    clang -std=c11 "${flags[@]}" -Isrc/wren -c "$src" -o "$obj"
    objs+=("$obj")
done
clang++ -std=c++20 -g -O1 -DWREN_STEP_LIMIT=1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc/wren fuzz/wren_fuzz.cpp "${objs[@]}" -lm -o "$out/wren_fuzz"
if [ "$#" -gt 0 ]; then
    work="$out/wren_corpus${WREN_GC_STRESS:+_gc}"
    mkdir -p "$work"
    "$out/wren_fuzz" "$work" fuzz/corpus/wren -dict=fuzz/wren.dict -max_len=2048 \
        -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$out/" "$@"
fi
