#!/usr/bin/env bash
# Writes the webcam scene of the top landing (assets/webcam/landing.wcscene)
# with landing_scene.py. Returns at once when it exists.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=assets/webcam/landing.wcscene
[ -s "$out" ] && exit 0
command -v python3 >/dev/null || { echo "landing scene: python3 is not installed" >&2; exit 1; }
python3 scripts/assets/landing_scene.py "$out"
