#!/usr/bin/env bash
# Starts the game in a real X window (run under Xvfb with a 1280x960
# screen, the game's path and an empty data folder) with --dev, waits until
# the webcam set-up has registered its scene files and the desktop window is
# up, lets the renderer draw its scenes between the desktop's frames for a
# while, takes a screenshot with the CRT shader off (F9, then F10) and ends
# the game with SIGTERM. The game's standard error goes to
# <data>/game.log. Exit status: the game's own, or 90 and above when the
# session itself could not be driven.
set -u
game="$1"
data="$2"
log="$data/game.log"
shots="$data/Vornhaven/screenshots"

session="webcam session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$log" &
pid=$!

focus_window
for _ in $(seq 1 300); do
    grep -qF "[webcam] Registered deferred scene: earth " "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || stop "the game ended" 92
    sleep 0.1
done

sleep 6 # the renderer's first sweep draws every scene once
xdotool key F9 F10
for _ in $(seq 1 300); do
    [ -n "$(find "$shots" -name '*_gl.png' 2>/dev/null)" ] && break
    sleep 0.1
done
[ -n "$(find "$shots" -name '*_gl.png' 2>/dev/null)" ] || stop "no screenshot" 93
sleep 0.5 # both files of the screenshot are written in one frame

kill -TERM "$pid"
wait "$pid"
exit $?
