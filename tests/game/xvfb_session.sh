#!/usr/bin/env bash
# Drives the game in a real X window: run under Xvfb with the game's path
# and an empty per-user data folder. Starts the game with --dev, presses F10
# (screenshot with the CRT shader), then F9 and F10 (screenshot without it),
# and ends the game with SIGTERM. The game's standard error goes to
# <data>/game.log. Exit status: the game's own, or 90 and above when the
# session itself could not be driven.
set -u
game="$1"
data="$2"
shots="$data/Vornhaven/screenshots"

session="xvfb session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$data/game.log" &
pid=$!

shots_ready() { # count: wait until that many "_gl.png" files exist
    for _ in $(seq 1 600); do
        n=$(find "$shots" -name '*_gl.png' 2>/dev/null | wc -l)
        [ "$n" -ge "$1" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

focus_window

xdotool key F10
shots_ready 1 || stop "no screenshot after the first F10" 92
sleep 1.2 # screenshots are named by the second
xdotool key F9 F10
shots_ready 2 || stop "no screenshot after F9 and F10" 93
sleep 0.5 # both files of the second screenshot are written in one frame

kill -TERM "$pid"
wait "$pid"
exit $?
