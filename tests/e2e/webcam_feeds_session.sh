#!/usr/bin/env bash
# Live webcam feeds in a page of the home site; run under Xvfb with a
# 1280x960 screen, the game's path (an installation whose day script stops
# the clock at a known date and time, switches the renderer's profiling on
# so that every finished scene is logged, and registers the terminal
# commands "camdate" and "camhide") and a fresh data folder. Started with
# --dev:
#   DAVAZED opens "home.korvel/webcams" with the garage and lab feeds side
#   by side (the portal lab's below them is not looked at); once
#   both have been rendered, a screenshot; the terminal sets a new date, and
#   once both feeds have been rendered again, a screenshot; the terminal hides
#   the garage's cars, and again a screenshot.
# Every screenshot's raw picture is kept as <data>/feeds-<n>.png; the game is
# ended with SIGTERM. The game's standard error goes to <data>/game.log.
#
# Positions are framebuffer pixels (see browser_session.sh): the address
# field at (150, 58); the start menu's rows DAVAZED 387 and TERMINAL 419.
set -u
game="$1"
data="$2"
log="$data/game.log"

session="webcam feeds session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$log" &
pid=$!


phase=feeds

# Waits until both feeds have been rendered completely after log line $1.
rendered_after() { # line seconds
    for _ in $(seq 1 $(( $2 * 10 ))); do
        tail -n +"$1" "$log" | grep -qF '(parking_lot) complete' &&
            tail -n +"$1" "$log" | grep -qF '(glass_test) complete' && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
log_line() { grep -nF "$1" "$log" | tail -n 1 | cut -d: -f1; }

# Runs a terminal command and closes the terminal again; waits for the
# script's answer in the log and for both feeds to be rendered after it.
terminal_command() { # command logged-text
    start_item 419
    xdotool type --delay 20 "$1"
    xdotool key Return
    wait_log "$2" 20 || stop "the script did not run \"$1\"" 95
    local at
    at=$(log_line "$2")
    xdotool key ctrl+d        # end of input on an empty line closes the terminal
    sleep 0.5
    rendered_after "$at" 60 || stop "the feeds were not rendered again after \"$1\"" 96
}

await_dev_start
wait_log "[script] feeds ready" 20 || stop "the day script did not run" 95
start=$(log_line "[script] feeds ready")

start_item 387                # DAVAZED on the home page
click 150 58                  # the address field
xdotool key ctrl+a
xdotool type --delay 20 "home.korvel/webcams"
xdotool key Return
rendered_after "$start" 60 || stop "the feeds were not rendered" 96
sleep 0.5
shot                          # 1: both feeds on 1999-03-14

terminal_command "camdate 1999-03-15" "[script] date 1999-03-15"
sleep 0.5
shot                          # 2: both feeds on the new date

terminal_command "camhide" "[script] cars hidden"
sleep 0.5
shot                          # 3: the garage without its cars

kill -TERM "$pid"
wait "$pid"
exit $?
