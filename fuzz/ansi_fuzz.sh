#!/usr/bin/env bash
# Builds the terminal escape interpreter fuzzer with clang and libFuzzer (not
# part of the normal build) and, with arguments, runs it.
#   bash fuzz/ansi_fuzz.sh                          build only
#   bash fuzz/ansi_fuzz.sh -max_total_time=600      build, then fuzz for 10 minutes
# The widget sits on the window system, so the core and gui sources are
# compiled into an archive and the linker takes what the widget reaches.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
objs="$out/ansi_objs"
mkdir -p "$objs"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -Isrc $(pkg-config --cflags sdl2))
rm -f "$out/libansi_deps.a"
for src in src/core/*.cpp src/gui/*.cpp; do
    echo "clang++ ${flags[*]} -c $src -o $objs/$(basename "${src%.cpp}").o"
done | xargs -P "$(nproc)" -I{} sh -c '{}'
ar rcs "$out/libansi_deps.a" "$objs"/*.o
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc fuzz/ansi_fuzz.cpp "$out/libansi_deps.a" \
    $(pkg-config --libs sdl2) -lstb -lGL -o "$out/ansi_fuzz"
if [ "$#" -gt 0 ]; then
    mkdir -p "$out/ansi_corpus"
    printf 'plain text\r\n\x1b[1;31mred\x1b[0m \x1b[5;200H\x1b[2J\x1b[K\x1b[?25l\xc3\xa9\x1bc' \
        > "$out/ansi_corpus/seed_mixed"
    "$out/ansi_fuzz" "$out/ansi_corpus" -max_len=4096 "$@"
fi
