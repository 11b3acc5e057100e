#!/usr/bin/env bash
# Starts the game in a real X window (run under xvfb-run with a 1280x960
# screen, the game's path and an empty data folder) with --dev, waits until
# the webcam set-up has registered its scene files and the desktop window is
# up, and ends the game with SIGTERM. The game's standard error goes to
# <data>/game.log. Exit status: the game's own, or 90 and above when the
# session itself could not be driven.
set -u
game="$1"
data="$2"
log="$data/game.log"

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

kill -TERM "$pid"
wait "$pid"
exit $?
