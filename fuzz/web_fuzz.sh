#!/usr/bin/env bash
# Builds the page engine fuzzer (HTML parser, layout and painter) with clang
# and libFuzzer (not part of the normal build) and, with arguments, runs it
# over the kept corpus.
#   bash fuzz/web_fuzz.sh                          build only
#   bash fuzz/web_fuzz.sh -max_total_time=600      build, then fuzz for 10 minutes
# Inputs may reach 1 MB from the start (-max_len, -len_control=0): the target
# builds long pages of repeated constructs itself. Later arguments override.
# New interesting inputs go to build/fuzz/web_corpus; fuzz/corpus/web is the
# kept corpus, which the web tests lay out on every CI build.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
objs="$out/web_objs"
mkdir -p "$objs"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -Isrc $(pkg-config --cflags sdl2))
rm -f "$out/libweb_deps.a"
for src in src/web/HtmlNode.cpp src/web/HtmlParser.cpp src/web/HtmlLayout.cpp src/web/HtmlTableLayout.cpp src/web/DrawCommand.cpp \
           src/web/BrowserImageCache.cpp src/web/DisplayListPainter.cpp src/web/WebResolver.cpp \
           src/core/Font.cpp src/core/ResourceManager.cpp src/core/IconStore.cpp src/core/Framebuffer.cpp \
           src/core/ConfinedRoot.cpp; do
    echo "clang++ ${flags[*]} -c $src -o $objs/$(basename "${src%.cpp}").o"
done | xargs -P 3 -I{} sh -c '{}'
ar rcs "$out/libweb_deps.a" "$objs"/*.o
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc fuzz/web_fuzz.cpp "$out/libweb_deps.a" $(pkg-config --libs sdl2) -lstb -o "$out/web_fuzz"
if [ "$#" -gt 0 ]; then
    mkdir -p "$out/web_corpus"
    "$out/web_fuzz" "$out/web_corpus" fuzz/corpus/web -dict=fuzz/web.dict -max_len=1048576 -len_control=0 "$@"
fi
