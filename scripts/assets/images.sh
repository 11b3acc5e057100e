#!/usr/bin/env bash
# Draws the desktop's default wallpaper (assets/wallpapers/qbert.png) and the
# start button's icon (assets/icons/cube16.png) with draw_images.c, built
# against Debian's stb. Returns at once when both exist; each file is written
# under a temporary name and renamed when complete.
set -euo pipefail
cd "$(dirname "$0")/../.."

wall=assets/wallpapers/qbert.png
icon=assets/icons/cube16.png
[ -s "$wall" ] && [ -s "$icon" ] && exit 0

mkdir -p "$(dirname "$wall")" "$(dirname "$icon")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -std=c11 -o "$work/draw_images" scripts/assets/draw_images.c $(pkg-config --cflags --libs stb) -lm
"$work/draw_images" "$work/wall.png" "$work/icon.png"
mv "$work/wall.png" "$wall"
mv "$work/icon.png" "$icon"
echo "images: drew $wall and $icon"
