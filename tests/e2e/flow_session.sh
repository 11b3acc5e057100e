#!/usr/bin/env bash
# Drives the game's course in a real X window; run under xvfb-run with a
# 1280x960 screen, the game's path and a data folder holding a file "phase":
#   play   `vornhaven`: the title screen, New Game, the boot screen, the
#          desktop with the first day's mail, the pause screen and Resume,
#          SHUT DOWN from the start menu and the question's "Shut Down", the
#          shutdown screen, Power On and the second day's desktop.
#   error  `vornhaven` with a failing day script: New Game leads to the
#          script error screen, whose OK leads back to the title screen.
# Screenshots are kept as <data>/<phase>-<n>.png; the game's standard error
# goes to <data>/game-<phase>.log and it is ended with SIGTERM, which saves.
# Exit status: the game's own, or 90 and above when the session could not be
# driven. Positions are framebuffer pixels (window x = framebuffer x * 1.6).
set -u
game="$1"
data="$2"
phase=$(cat "$data/phase")
log="$data/game-$phase.log"

session="flow session ($phase)"
. "$(dirname "$0")/../support/session_common.sh"

"$game" 2>"$log" &
pid=$!

click_pause=0.2

shot() { take_shot; }

focus_window
wait_log "[steam] timeline mode: 3" 60 || stop "no title screen" 94
xdotool key F9 # frames are cheaper without the CRT shader
sleep 0.5
shot                                  # 1: the title screen
click 400 423                         # New Game (no save yet: no question)
wait_log "[steam] timeline mode: 4" 20 || stop "no boot screen" 95
sleep 1
shot                                  # 2: the boot screen, or the error screen over it

case "$phase" in
play)
    wait_log "[steam] timeline mode: 1" 20 || stop "the boot screen did not end" 96
    sleep 0.5
    shot                              # 3: the first day's desktop
    xdotool key Escape
    sleep 0.5
    shot                              # 4: the pause screen
    click 400 333                     # Resume
    click 20 585                      # the start button
    click 60 553                      # SHUT DOWN, the last row
    sleep 0.3
    shot                              # 5: the question
    click 366 314                     # its "Shut Down"
    wait_log "[shutdown] windingDown=" 10 || stop "no shutdown" 97
    sleep 7                           # the power-off, then the choice
    shot                              # 6: the shutdown screen's choice
    click 400 333                     # Power On
    wait_log "day 2 begins" 10 || stop "the second day did not start" 98
    for _ in $(seq 1 200); do         # the second boot screen has ended
        [ "$(grep -c 'timeline mode: 1' "$log")" -ge 2 ] && break
        sleep 0.1
    done
    sleep 0.5
    shot                              # 7: the second day's desktop
    ;;
error)
    click 475 557                     # the error screen's OK
    sleep 0.5
    shot                              # 3: the title screen again
    ;;
esac

kill -TERM "$pid"
wait "$pid"
exit $?
