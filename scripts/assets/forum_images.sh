#!/usr/bin/env bash
# Draws the forum sites' pictures (assets/www/<site>/img) with
# forum_images.py. Returns at once when they all exist.
set -euo pipefail
cd "$(dirname "$0")/../.."

www=assets/www
if [ -s "$www/lateshift/img/star.png" ] && [ -s "$www/lateshift/img/pin.png" ] &&
   [ -s "$www/falsememory/img/new.png" ] && [ -s "$www/nightwatch/img/folder.png" ]; then
  exit 0
fi
command -v python3 >/dev/null || { echo "forum images: python3 is not installed" >&2; exit 1; }
python3 scripts/assets/forum_images.py "$www"
