#!/usr/bin/env bash
# Draws the home site's pictures (assets/www/home.korvel/img) and the camera
# page's lost signal (assets/www/works.korvel/img) with web_images.py.
# Returns at once when they all exist.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=assets/www/home.korvel/img
cams=assets/www/works.korvel/img
if [ -s "$out/banner.png" ] && [ -s "$out/lake.png" ] && [ -s "$out/globe.gif" ] && [ -s "$cams/snow.gif" ]; then
  exit 0
fi
command -v python3 >/dev/null || { echo "web images: python3 is not installed" >&2; exit 1; }
python3 scripts/assets/web_images.py "$out" "$cams"
