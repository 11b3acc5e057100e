#!/usr/bin/env bash
# Drives the game's desktop in a real X window; run under Xvfb with a
# 1280x960 screen, the game's path and a data folder that already holds the
# save to continue. Starts the game with --dev, waits for the NightOwl
# balloon line in the game's log, takes a screenshot (F9 turns the CRT
# shader off first, F10 shoots) and ends the game with SIGTERM. The game's
# standard error goes to <data>/game.log. Exit status: the game's own, or 90
# and above when the session itself could not be driven.
set -u
game="$1"
data="$2"
log="$data/game.log"
shots="$data/Vornhaven/screenshots"

session="shell session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$log" &
pid=$!

focus_window
wait_log "[nightowl] Balloon: " 30 || stop "no NightOwl balloon" 92

xdotool key F9 F10
for _ in $(seq 1 300); do
    [ -n "$(find "$shots" -name '*_raw.png' 2>/dev/null)" ] && break
    sleep 0.1
done
[ -n "$(find "$shots" -name '*_raw.png' 2>/dev/null)" ] || stop "no screenshot" 93
sleep 0.5 # both files of the screenshot are written in one frame

kill -TERM "$pid"
wait "$pid"
exit $?
