#!/usr/bin/env bash
# The first camera page of a fresh game while its feeds are still being
# rendered; run under Xvfb with a 1280x960 screen, the game's path (an
# installation with the story's scripts whose first day also switches the
# renderer's profiling on, so that every finished scene is logged) and a
# fresh data folder. Started with --dev --fresh, the CRT shader left on:
#   once the webcam shaders are warmed up, DAVAZED opens on the home page
#   (screenshot 1); the address "works.korvel/cams" is typed and Return
#   pressed, and at once the browser window is dragged by its caption tab
#   60 pixels right and 40 down and F10 pressed (screenshot 2). The seconds
#   from the last of that input to the second screenshot's line in the log
#   are written to <data>/answer.txt (xdotool itself can take a while on a
#   busy machine); then the session waits for the page's three feeds to be
#   rendered.
# Every screenshot's raw picture is kept as <data>/cams-<n>.png; the game is
# ended with SIGTERM. The game's standard error goes to <data>/game.log.
#
# Positions are framebuffer pixels (see browser_session.sh): the browser
# window at (10, 19) with its caption tab from x 10 to 32; the address field
# at (150, 58); the start menu's row DAVAZED at 387.
set -u
game="$1"
data="$2"
log="$data/game.log"

session="camera page session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev --fresh 2>"$log" &
pid=$!

phase=cams
now() { date +%s.%N; }

focus_window
wait_log "[webcam] Shaders warmed up" 120 || stop "the webcam shaders were not warmed up" 95
start_item 387                # DAVAZED on the home page
shot                          # 1: the browser where it opened

click 150 58                  # the address field
xdotool key ctrl+a
xdotool type --delay 20 "works.korvel/cams"
shots_before=$(grep -c 'Screenshot saved: .*_raw\.png' "$log")
xdotool key Return
xdotool mousemove "$(wx 21)" "$(wx 200)" mousedown 1 mousemove "$(wx 51)" "$(wx 220)" \
    mousemove "$(wx 81)" "$(wx 240)" mouseup 1 key F10
sent=$(now)
for _ in $(seq 1 600); do
    [ "$(grep -c 'Screenshot saved: .*_raw\.png' "$log")" -gt "$shots_before" ] && break
    kill -0 "$pid" 2>/dev/null || stop "game ended before the drag was shown" 92
    sleep 0.02
done
answered=$(now)
awk "BEGIN { print $answered - $sent }" > "$data/answer.txt"
take_shot                     # 2: the window where the drag left it

for _ in $(seq 1 900); do
    grep -qF '(parking_lot) complete' "$log" && grep -qF '(server_room) complete' "$log" &&
        grep -qF '(hallway) complete' "$log" && break
    kill -0 "$pid" 2>/dev/null || stop "game ended before the feeds were rendered" 96
    sleep 0.1
done

kill -TERM "$pid"
wait "$pid"
exit $?
