#!/usr/bin/env bash
# Drives DAVAZED in a real X window; run under Xvfb with a 1280x960
# screen, the game's path (an installation whose day script serves the
# pages of "script.test" and registers the terminal command "hello") and a
# fresh data folder. Started with --dev:
#   DAVAZED opens from the start menu on the home page; an address is typed;
#   a link is followed; Back and Fwd; the page scrolls with the wheel and
#   with the scroll bar; "*" makes it a favorite; the window is closed and
#   DAVAZED opened again, where the favorite opens it from the pane; the
#   terminal runs the script's command.
# Every screenshot's raw picture is kept as <data>/browser-<n>.png; the game
# is ended with SIGTERM. The game's standard error goes to <data>/game.log.
#
# Positions are framebuffer pixels (window x = framebuffer x * 1.6). The
# browser window lies at (10, 19), 750 x 550; its client area at (33, 20),
# 726 x 548: toolbar buttons at client (2 + 54 i, 2), 52 x 22; the address
# field at client y 28; "*" at client (668, 28); the page at client (0, 50);
# the favorites list at client (0, 88). The close button sits in the caption
# tab at (21, 45). The start menu's rows are 32 high from y 339: DAVAZED 371,
# TERMINAL 403.
set -u
game="$1"
data="$2"
log="$data/game.log"

session="browser session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$log" &
pid=$!


phase=browser
await_dev_start

start_item 387                # DAVAZED on the home page
shot                          # 1
click 150 58                  # the address field
xdotool key ctrl+a
xdotool type --delay 20 "script.test"
xdotool key Return
sleep 0.5
shot                          # 2: the script's first page
click 80 95                   # its link, in large type at the page's top left
shot                          # 3: the long second page
click 61 33                   # Back
shot                          # 4
click 115 33                  # Fwd
shot                          # 5
move 400 300
xdotool click 5 click 5 click 5
sleep 0.3
shot                          # 6: three wheel steps down
click 750 530                 # the scroll bar's track below the thumb
shot                          # 7: a page further
click 712 58                  # "*": a favorite
click 21 45                   # close the browser
start_item 387                # and open it again, on the home page
shot                          # 8
click 223 33                  # "Favs"
click 73 116                  # the favorite
sleep 0.3
shot                          # 9: the second page beside the pane

start_item 419                # TERMINAL
xdotool type --delay 20 "hello e2e"
xdotool key Return
sleep 0.5
shot                          # 10

kill -TERM "$pid"
wait "$pid"
exit $?
