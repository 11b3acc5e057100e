#!/usr/bin/env bash
# Lives through parts of the first night in a real X window; run under
# Xvfb with a 1280x960 screen, the game's path (an installation of the
# shipped scripts whose first night runs its clock ten minutes a second)
# and a data folder holding a file "phase":
#   alone  `vornhaven --fresh`: the night is left alone, no input at all,
#          until the 23:30 reminder's balloon; a screenshot; then the
#          reminders half an hour apart that follow it.
#   balloons  `vornhaven --fresh`, with an installation whose first night
#          runs its clock a minute a second: the night played from the
#          balloons alone, no mail opened: camera 3 goes quiet (its
#          balloon), `camctl reboot 3` in the TERMINAL, the 23:30 reminder of
#          what is left (a screenshot), the reply on The Late Shift's
#          camera thread (DAVAZED, Favs); the night winds down (a
#          screenshot) and the machine shuts itself down.
#   quit   `vornhaven`: New Game; the night runs past midnight and its
#          01:00 reminder; Escape and the pause screen's Quit end the
#          program (the save is kept as <data>/quit.db). Started again:
#          Continue; the night goes on; a screenshot; SIGTERM.
#   again  `vornhaven --fresh`, with the clock a minute a second: the
#          handover read in MAIL and its link to the camera page, where
#          camera 3 goes quiet (a screenshot); not rebooted, the machine is
#          shut down from the start menu and powered on: the night starts
#          again. MAIL (a screenshot) and the camera page, opened by its
#          address (a screenshot), show nothing of the first try.
# Screenshots are kept as <data>/<phase>-<n>.png; the game's standard error
# goes to <data>/game-<phase>.log (the second run's to
# <data>/game-continue.log). Exit status: the game's own, or 90 and above
# when the session could not be driven. Positions are framebuffer pixels
# (window x = framebuffer x * 1.6).
set -u
game="$1"
data="$2"
phase=$(cat "$data/phase")
log="$data/game-$phase.log"
save="$data/Vornhaven/saves/save_0.db"

session="night session ($phase)"
. "$(dirname "$0")/../support/session_common.sh"

click_pause=0.3
need() { wait_log "$1" "$2" || stop "$3" "$4"; }

case "$phase" in
alone)
    "$game" --fresh 2>"$log" &
    pid=$!
    await_dev_start
    need "[nightowl] Balloon: It is 23:30." 60 "no reminder at 23:30" 95
    sleep 0.5
    shot                               # 1: the reminder over the desktop
    need "[nightowl] Balloon: It is 00:30." 30 "no reminder after 23:30" 96
    ;;
balloons)
    "$game" --fresh 2>"$log" &
    pid=$!
    await_dev_start
    need "[nightowl] Balloon: Camera 3 (Hall B) has gone quiet." 60 "camera 3 did not go quiet" 95
    start_item 419                     # TERMINAL
    xdotool type --delay 20 "camctl reboot 3"
    xdotool key Return
    need "[nightowl] Balloon: Camera 3 is back. Now tell" 10 "no word of what is next" 96
    need "[nightowl] Balloon: It is 23:30." 60 "no reminder at 23:30" 97
    sleep 0.5
    shot                               # 1: the reminder of what is left
    start_item 387                     # DAVAZED, at its home page
    click 222 33                       # Favs
    click 87 118                       # The Late Shift
    click 222 33                       # the favorites put away
    click 117 249                      # Gatehouse
    click 200 191                      # the camera thread
    move 400 300
    xdotool click --repeat 30 --delay 15 5
    sleep 0.4
    click 89 517                       # Post Reply
    need "night 1 winds down" 30 "the night did not end" 98
    sleep 1
    shot                               # 2: the farewell on the desktop
    need "[shutdown] windingDown=1" 70 "the machine did not shut down" 99
    sleep 1
    ;;
again)
    "$game" --fresh 2>"$log" &
    pid=$!
    await_dev_start
    need "Balloon: Marguerite Vance has mailed you" 20 "nothing pointed at the first mail" 95
    click 104 586                      # MAIL, flashing on the taskbar
    click 300 48                       # the handover
    need "desk: read_handover" 10 "the handover was not read" 96
    click 350 296                      # its link to the camera page
    need "camera 3 goes quiet" 30 "camera 3 did not go quiet" 97
    sleep 2
    shot                               # 1: camera 3 lost in the first try
    start_item 553                     # SHUT DOWN, the last row
    click 366 314                      # the question's "Shut Down"
    need "[shutdown] windingDown=0" 10 "no shutdown" 98
    sleep 7                            # the power-off, then the choice
    click 400 333                      # Power On
    need "night 1 starts again" 30 "the night did not start again" 99
    # (the developer start went to the desktop without the start-up screen)
    wait_count "[steam] timeline mode: 1" 1 30 || stop "no desktop after the night started again" 100
    need "still open:" 20 "the desk did not say what is still open" 101
    sleep 0.5
    click 104 586                      # MAIL, waiting on the taskbar with it
    sleep 0.5
    shot                               # 2: the mail of the new try
    pages=$(grep -ac "camera page:" "$log")
    start_item 387                     # DAVAZED
    click 400 58                       # its address field
    xdotool key ctrl+a
    xdotool type --delay 20 "works.korvel/cams"
    xdotool key Return
    wait_count "camera page:" $((pages + 1)) 20 || stop "no camera page" 102
    sleep 2
    shot                               # 3: the camera page of the new try
    ;;
quit)
    "$game" 2>"$log" &
    pid=$!
    focus_window
    need "[steam] timeline mode: 3" 60 "no title screen" 94
    xdotool key F9
    sleep 0.3
    click 400 423                      # New Game
    need "[steam] timeline mode: 1" 30 "no desktop" 95
    need "[nightowl] Fired reminder for 01:00" 60 "the night did not reach 01:00" 96
    xdotool key Escape
    sleep 0.5
    click 400 367                      # the pause screen's Quit
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$pid" || stop "the game failed at Quit" 97
    cp "$save" "$data/quit.db"
    log="$data/game-continue.log"
    shot_count=0
    "$game" 2>"$log" &
    pid=$!
    focus_window
    need "[steam] timeline mode: 3" 60 "no title screen" 98
    xdotool key F9
    sleep 0.3
    click 400 457                      # Continue
    need "night 1 goes on at" 30 "the night did not go on" 99
    need "[steam] timeline mode: 1" 30 "no desktop" 100
    sleep 1
    shot                               # 1: the night as it was left
    ;;
esac

kill -TERM "$pid"
wait "$pid"
exit $?
