#!/usr/bin/env bash
# Drives the story scripts of a test installation in a real X window; run
# under Xvfb with a 1280x960 screen, the game's path and a data folder.
# Starts `vornhaven --dev --fresh`, waits for the day script's first timer,
# clicks the start button (the taskbar records it in the registry, which a
# script watches), waits for the watcher, the flag timer it arms and the
# script's own shut-down, takes a screenshot of the shutdown screen and ends
# the game with SIGTERM. The game's standard error goes to
# <data>/game-script.log. Exit status: the game's own, or 90 and above when
# the session could not be driven. Positions are framebuffer pixels (window
# x = framebuffer x * 1.6).
set -u
game="$1"
data="$2"
phase=script
log="$data/game-$phase.log"

session="script session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev --fresh 2>"$log" &
pid=$!


focus_window
wait_log "[script] first frame" 60 || stop "the day script's timer did not run" 94
xdotool key F9 # frames are cheaper without the CRT shader
xdotool mousemove "$(wx 20)" "$(wx 585)"
sleep 0.1
xdotool click 1
wait_log "[script] start menu seen 1" 20 || stop "the registry watcher did not run" 95
wait_log "[shutdown] windingDown=0" 20 || stop "the script did not shut the machine down" 96
sleep 0.5
take_shot

kill -TERM "$pid"
wait "$pid"
exit $?
