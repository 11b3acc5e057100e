#!/usr/bin/env bash
# Plays the shipped three-night story in a real X window from the title
# screen; run under xvfb-run with a 1280x960 screen, the game's path (an
# installation of the shipped scripts whose common.wren also switches the
# webcam renderer's profiling on) and a data folder holding a file "phase":
#   play   New Game, then each night's work with the mouse and keyboard:
#          night 1 reads the handover mail, follows its link to the camera
#          page, posts the forum reply, reboots and views camera 3 from the
#          terminal; night 2 reads the mail, lists the multiplexer's
#          inputs in its console, watches its full-screen view until the
#          fourth input comes up, views it, posts on the camera forum;
#          night 3 reads the letter that opens the
#          camera page by itself, watches it, and reboots camera 4, which
#          shuts the machine down. Nights 1 and 2 end with the start menu's
#          SHUT DOWN and Power On. A screenshot at each night's end.
#   day2, day3   `vornhaven --day N`: the day starts; a screenshot.
# The script waits on the game's log lines (the story logs each step), not
# on fixed times. Screenshots are kept as <data>/<phase>-<n>.png; the
# game's standard error goes to <data>/game-<phase>.log; the game is ended
# with SIGTERM (or ends itself). Exit status: the game's own, or 90 and
# above when the session could not be driven. Positions are framebuffer
# pixels (window x = framebuffer x * 1.6).
set -u
game="$1"
data="$2"
phase=$(cat "$data/phase")
log="$data/game-$phase.log"

session="playthrough session ($phase)"
. "$(dirname "$0")/../support/session_common.sh"

click_pause=0.3
shot() { move 799 599; take_shot; }
# Watching the feeds: every scene renders once when a day starts and then
# about once a minute. Waits until the garage feed has been rendered after
# the log line holding the text (the installation switches the renderer's
# profiling on, which logs every finished scene), then a screenshot.
watch_after() { # text
    local at
    at=$(grep -nF "$1" "$log" | tail -n 1 | cut -d: -f1)
    for _ in $(seq 1 600); do
        tail -n +"$at" "$log" | grep -qF '(parking_lot) complete' && break
        kill -0 "$pid" 2>/dev/null || stop "game ended while the feeds rendered" 92
        sleep 0.1
    done
    sleep 0.3
    shot
}
# Waits for a log line; without it, keeps a picture of the screen as
# <data>/<phase>-failed.png and stops.
need() {
    wait_log "$1" "$2" && return 0
    take_shot 2>/dev/null && mv "$data/$phase-$shot_count.png" "$data/$phase-failed.png"
    stop "$3" "$4"
}
# The start menu's rows are 32 high from y 339.
mail() { start_item 355; click 785 586; sleep 0.3; }
terminal() { start_item 419; }
run() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.3; }
# Types an address into DAVAZED's address field (at the given height).
open_address() {
    click 400 "$2"
    xdotool key End
    xdotool key --repeat 80 --delay 5 BackSpace
    xdotool type --delay 20 "$1"
    xdotool key Return
    sleep 1
}
# The n-th line holding the text in the log.
wait_count() { # text n seconds
    for _ in $(seq 1 $(( $3 * 10 ))); do
        [ "$(grep -cF "$1" "$log")" -ge "$2" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
shut_down_and_power_on() { # the next night's first log line
    start_item 553                     # SHUT DOWN, the last row
    click 366 314                      # the question's "Shut Down"
    need "[shutdown] windingDown=1" 10 "no shutdown" 97
    sleep 7                            # the power-off, then the choice
    click 400 333                      # Power On
    need "$1" 20 "the next night did not start" 98
}

case "$phase" in
day2 | day3)
    "$game" --day "${phase#day}" 2>"$log" &
    pid=$!
    await_dev_start
    need "day ${phase#day} begins" 20 "the day did not start" 95
    sleep 2
    shot
    kill -TERM "$pid"
    wait "$pid"
    exit $?
    ;;
esac

"$game" 2>"$log" &
pid=$!
focus_window
need "[steam] timeline mode: 3" 60 "no title screen" 94
xdotool key F9 # frames are cheaper without the CRT shader
sleep 0.5
click 400 423                          # New Game
need "[steam] timeline mode: 1" 30 "no desktop" 95

# ---- Night 1 ----
mail
click 300 48                           # the handover, the newest mail
need "desk: read_handover" 10 "the handover was not read" 100
click 350 296                          # its link to the camera page
need "desk: camera page seen" 10 "the camera page did not open" 101
watch_after "New game created"         # 1: the camera page
open_address lateshift/thread/ls_camera3 58
open_address lateshift/reply/1 58      # the reply form's address
need "grey porter answered" 15 "no answer on the forum" 102
terminal
run "camctl reboot 3"
run "camctl view 3"                    # the feed beside the terminal takes the keyboard
need "desk: viewed_cam3" 10 "camera 3 was not shown" 103
need "[nightowl] Fired reminder for 23:30" 20 "no reminder" 104
need "[session] Advanced to session 2" 20 "the first night did not end" 105
sleep 0.5
shot                                   # 2: the end of night 1
shut_down_and_power_on "day 2 begins"
wait_count "[steam] timeline mode: 1" 2 30 || stop "no second desktop" 106

# ---- Night 2 ----
mail
click 300 48                           # "About last night"
terminal
run "mux"                              # the multiplexer's console, a prompt of its own
run "inputs"
run "exit"
need "mux console closed" 10 "the mux console did not close" 117
run "muxview"
need "desk: saw_cam4" 20 "input 4 did not come up" 107
sleep 0.5
shot                                   # 3: the multiplexer's view
xdotool key q
need "muxview closed" 10 "muxview did not close" 108
run "camctl view 4"
need "desk: viewed_cam4" 10 "camera 4 was not shown" 109
start_item 387                         # DAVAZED
open_address nightwatch/thread/nw_desk3 58
open_address nightwatch/reply/3 58
need "multiplex answered" 15 "no answer on nightwatch" 110
need "[session] Advanced to session 3" 20 "the second night did not end" 111
sleep 0.5
shot                                   # 4: the end of night 2
shut_down_and_power_on "day 3 begins"
wait_count "[steam] timeline mode: 1" 3 30 || stop "no third desktop" 112

# ---- Night 3 ----
need "day3_vance" 10 "the last letter did not come" 113
mail
click 300 48                           # "About L."
need "the camera page opens by itself" 10 "the camera page did not open" 114
need "motion on the landing" 15 "nothing moved" 115
watch_after "day 3 begins"             # 5: the camera page on the third night
terminal
run "camctl reboot 4"
need "[shutdown] windingDown=1" 20 "the machine did not shut itself down" 116
sleep 7
shot                                   # 6: the end
kill -TERM "$pid"
wait "$pid"
exit $?
