#!/usr/bin/env bash
# A scene file loaded on first request, in the running game; run under
# Xvfb with a 1280x960 screen, the game's path (an installation whose
# day script switches the renderer's profiling on, so that every finished
# scene is logged, and registers the terminal command "cam", which shows a
# feed in the terminal's image view) and a fresh data folder. Started with
# --dev:
#   the terminal runs "cam earth": the feed is not loaded yet, so the viewer
#   opens beside the terminal without a picture (screenshot 1, once the
#   scene has been handed over); once the scene has been rendered, "cam
#   earth" again copies its frame into the viewer (screenshot 2). Then the
#   terminal runs "cam portal_test", which starts another background load
#   (of a heavy scene), and the game is ended with SIGTERM while that load
#   runs.
# Every screenshot's raw picture is kept as <data>/deferred-<n>.png. The
# game's standard error goes to <data>/game.log. Exit status: the game's
# own, or 90 and above when the session itself could not be driven.
#
# Positions are framebuffer pixels: the start menu's TERMINAL row is at 419;
# the viewer covers the terminal's left part, (550, 150) is still the
# terminal.
set -u
game="$1"
data="$2"
log="$data/game.log"

session="deferred scene session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$log" &
pid=$!


phase=deferred
shown=0
cam() { # scene
    shown=$((shown + 1))
    xdotool type --delay 20 "cam $1"
    xdotool key Return
    for _ in $(seq 1 200); do
        [ "$(grep -c '^\[script\] shown ' "$log")" -ge "$shown" ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    stop "the script did not show $1" 95
}

await_dev_start
wait_log "[script] cams ready" 20 || stop "the day script did not run" 95

start_item 419                # TERMINAL
cam earth
wait_log "[webcam] Deferred scene ready: earth" 60 || stop "earth was not handed over" 96
shot                          # 1: the viewer, loading or already filled in
wait_log "(earth) complete" 90 || stop "earth was not rendered" 97
# the keyboard focus stays in the terminal
cam earth
sleep 0.3
shot                          # 2: the earth feed in the viewer

cam portal_test               # a heavy scene: its load is running now
kill -TERM "$pid"
wait "$pid"
exit $?
