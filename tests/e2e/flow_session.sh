#!/usr/bin/env bash
# Drives the game's course in a real X window; run under Xvfb with a
# 1280x960 screen, the game's path and a data folder holding a file "phase":
#   play   `vornhaven`: the title screen, New Game, the boot screen, the
#          pause screen held past a day-script timer, Resume and the first
#          day's desktop, SHUT DOWN twice from the start menu and one
#          question's "Shut Down", the shutdown screen, Power On and the
#          second day's desktop (a click where the other question stood),
#          then SHUT DOWN again, Exit to Title and a wait at the title while
#          the second day's timers would tick.
#   error  `vornhaven` with a failing day script: New Game leads to the
#          script error screen, whose OK leads back to the title screen.
#   full   `vornhaven` with its saves on a small disk of their own: once the
#          first day's desktop is up the disk is filled and stays full; the
#          box of the first failed save, the start menu and its SHUT DOWN
#          with the box open, the box's OK, two more failed periodic saves,
#          then the question's "Shut Down", and the shutdown screen's
#          message and choice.
#   fullpage `vornhaven` with its saves on a small disk of their own, filled
#          once the first day's desktop is up: the box's OK, then DAVAZED on
#          its home page and a typed address on a site not visited before;
#          the page's loads and the failed saves are counted 2 and 12
#          seconds after it was first served.
# Screenshots are kept as <data>/<phase>-<n>.png; counts taken while the
# session runs go to <data>/marks as "name count" lines; the game's standard
# error goes to <data>/game-<phase>.log and it is ended with SIGTERM, which
# saves. Exit status: the game's own, or 90 and above when the session could
# not be driven. Positions are framebuffer pixels (window x = framebuffer x * 1.6).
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
# Records how many lines of the log hold the text.
mark() { echo "$1 $(grep -cF "$2" "$log")" >>"$data/marks"; }

focus_window
wait_log "[steam] timeline mode: 3" 60 || stop "no title screen" 94
xdotool key F9 # frames are cheaper without the CRT shader
sleep 0.5
shot                                  # 1: the title screen
click 400 423                         # New Game (no save yet: no question)
wait_log "[steam] timeline mode: 4" 20 || stop "no boot screen" 95
day_start=$(date +%s)
sleep 1
shot                                  # 2: the boot screen, or the error screen over it

case "$phase" in
play)
    wait_log "[steam] timeline mode: 1" 20 || stop "the boot screen did not end" 96
    mark timer-before-pause "flow timer at"
    xdotool key Escape
    sleep 0.5
    shot                              # 3: the pause screen
    # Held until the first day's 12-second timer is well past due.
    while [ $(( $(date +%s) - day_start )) -lt 16 ]; do sleep 0.2; done
    mark timer-under-pause "flow timer at"
    click 400 333                     # Resume
    move 799 599
    sleep 0.3
    shot                              # 4: the first day's desktop
    wait_log "flow timer at" 20 || stop "the timer did not fire after Resume" 99
    click 20 585                      # SHUT DOWN twice: two questions,
    click 60 553
    click 20 585
    click 60 553
    sleep 0.3
    shot                              # 5: the question
    click 366 314                     # and one of them answered
    wait_count "[shutdown] windingDown=" 1 10 || stop "no shutdown" 97
    sleep 7                           # the power-off, then the choice
    shot                              # 6: the shutdown screen's choice
    click 400 333                     # Power On
    wait_log "day 2 begins" 10 || stop "the second day did not start" 98
    wait_count "timeline mode: 1" 2 20 || stop "the second boot screen did not end" 96
    move 799 599
    sleep 0.5
    shot                              # 7: the second day's desktop
    click 366 314                     # where the other question's "Shut Down" was
    sleep 1.5
    mark shutdowns-after-stray-click "[shutdown] windingDown="
    click 20 585                      # the start button
    click 60 553                      # SHUT DOWN, the last row
    sleep 0.3
    click 366 314                     # the question's "Shut Down"
    wait_count "[shutdown] windingDown=" 2 10 || stop "no second shutdown" 97
    sleep 7
    click 400 367                     # Exit to Title
    wait_count "timeline mode: 3" 2 10 || stop "no title screen after Exit to Title" 100
    mark ticks-at-title "flow tick"
    sleep 4
    shot                              # 8: still the title screen
    mark ticks-after-waiting "flow tick"
    ;;
full)
    wait_log "[steam] timeline mode: 1" 20 || stop "the boot screen did not end" 96
    move 799 599
    cat /dev/zero >"$data/Vornhaven/saves/filler" 2>/dev/null
    wait_log "[save] Could not save: " 20 || stop "the save did not fail" 101
    sleep 0.5
    shot                              # 3: the box that says so
    click 20 585                      # the start button, the box still open
    sleep 0.3
    shot                              # 4: the start menu beside the box
    click 60 553                      # SHUT DOWN, the last row
    sleep 0.3
    shot                              # 5: the question, the box still open
    click 177 119                     # the box's OK
    wait_count "[save] Could not save: " 3 20 || stop "the periodic save stopped failing" 102
    move 799 599
    sleep 0.3
    shot                              # 6: the desktop and the question, no box back
    mark failed-before-shutdown "[save] Could not save: "
    click 366 314                     # the question's "Shut Down"
    wait_log "[shutdown] windingDown=" 10 || stop "no shutdown" 97
    sleep 0.8
    shot                              # 7: the shutdown screen's message
    sleep 7
    shot                              # 8: and its choice
    ;;
fullpage)
    wait_log "[steam] timeline mode: 1" 20 || stop "the boot screen did not end" 96
    move 799 599
    cat /dev/zero >"$data/Vornhaven/saves/filler" 2>/dev/null
    wait_log "[save] Could not save: " 20 || stop "the save did not fail" 101
    sleep 0.5
    click 177 119                     # the box's OK
    start_item 387                    # DAVAZED on its home page
    click 150 58                      # the address field
    xdotool key ctrl+a
    xdotool type --delay 20 "fresh.test"
    xdotool key Return
    wait_log "fresh.test served" 10 || stop "the page was not served" 103
    sleep 2
    mark served-after-2s "fresh.test served"
    mark failed-after-2s "[save] Could not save: "
    sleep 10
    mark served-after-12s "fresh.test served"
    mark failed-after-12s "[save] Could not save: "
    shot                              # 3: the page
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
