#!/usr/bin/env bash
# Makes the generated webcam assets under assets/webcam/: the earth scene
# (WCS2 with its LZ4 companion), the globe's texture, the starfield cube map
# and the portal test's floor tiles. A small C++ program does the drawing and
# the BC1 compression (stb_dxt); it is built into a temporary folder and run
# once. Returns at once when every output exists; each file is written under a
# temporary name and renamed when complete.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=assets/webcam
all_there=1
for f in earth.wcscene earth.wcscene.lz4 earth/earth.png earth/stars.ktx2 portal_test/tiles.ktx2; do
    [ -s "$out/$f" ] || all_there=0
done
[ "$all_there" = 1 ] && exit 0

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -Isrc scripts/assets/webcam_assets.cpp -o "$tmp/webcam_assets" -lstb -llz4
"$tmp/webcam_assets" "$out"
