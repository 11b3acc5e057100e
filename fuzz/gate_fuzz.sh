#!/usr/bin/env bash
# Builds the gate expression fuzzer with clang and libFuzzer (not part of the
# normal build) and, with arguments, runs it over the kept corpus.
#   bash fuzz/gate_fuzz.sh                          build only
#   bash fuzz/gate_fuzz.sh -max_total_time=600      build, then fuzz for 10 minutes
# New interesting inputs are added to fuzz/corpus/gate, which the state tests
# run through the parser on every CI build.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc fuzz/gate_fuzz.cpp \
    src/state/GateExpression.cpp src/state/GateContext.cpp \
    src/state/Registry.cpp src/state/SaveDatabase.cpp src/state/SaveFileCheck.cpp \
    -lsqlite3 -o "$out/gate_fuzz"
if [ "$#" -gt 0 ]; then
    mkdir -p "$out/gate_corpus"
    "$out/gate_fuzz" "$out/gate_corpus" fuzz/corpus/gate -dict=fuzz/gate.dict -max_len=256 "$@"
fi
