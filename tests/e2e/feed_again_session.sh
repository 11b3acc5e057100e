#!/usr/bin/env bash
# A page's webcam feeds shown again after a while; run under Xvfb with a
# 1280x960 screen, the game's path (an installation whose day script runs
# the clock at a game minute a second, logs "clock H M" every second and
# switches the renderer's profiling on, so that every finished scene is
# logged) and a fresh data folder. Started with --dev:
#   DAVAZED opens "home.korvel/webcams" with the garage and lab feeds side
#   by side (the portal lab's below them is not looked at); once
#   both have been rendered after that, a screenshot; then the home page for
#   some seconds (the feeds are not shown); then the feeds' page again, and
#   once the lab's feed has been rendered after that (or 15 s later), a
#   screenshot. The log's line count when the page was asked for again goes
#   to <data>/again.txt.
# Every screenshot's raw picture is kept as <data>/again-<n>.png; the game is
# ended with SIGTERM. The game's standard error goes to <data>/game.log.
#
# Positions are framebuffer pixels (see browser_session.sh): the address
# field at (150, 58); the start menu's row DAVAZED 387.
set -u
game="$1"
data="$2"
log="$data/game.log"

session="feed shown again session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$log" &
pid=$!

phase=again

# Waits until every named feed has been rendered completely after log line $1.
rendered_after() { # line seconds feed...
    local from="$1" seconds="$2" all feed
    shift 2
    for _ in $(seq 1 $((seconds * 10))); do
        all=1
        for feed in "$@"; do
            tail -n +"$from" "$log" | grep -qF "($feed) complete" || all=0
        done
        [ "$all" = 1 ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

go() { # address
    click 150 58
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
}

await_dev_start
wait_log "[script] feeds ready" 20 || stop "the day script did not run" 95

start_item 387                # DAVAZED on the home page
asked=$(($(wc -l <"$log") + 1))
go "home.korvel/webcams"
rendered_after "$asked" 60 parking_lot glass_test || stop "the feeds were not rendered" 96
sleep 0.5
shot                          # 1: both feeds as the page first showed them

go "home.korvel"              # the feeds leave the screen
sleep 6
asked=$(($(wc -l <"$log") + 1))
echo "$asked" >"$data/again.txt"
go "home.korvel/webcams"
# A render takes a few seconds; the lab's timerless feed is not due again
# for any other reason for most of a minute.
rendered_after "$asked" 15 glass_test
sleep 0.5
shot                          # 2: the feeds shown again

kill -TERM "$pid"
wait "$pid"
exit $?
