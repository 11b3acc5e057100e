#!/usr/bin/env bash
# The forums and the blog in DAVAZED in a real X window, with the shipped
# story (`vornhaven --dev --fresh --url lateshift`): each forum's front page,
# a board and a thread, typed into the address field; on two threads the page
# is scrolled to its end, where the reply form stands, and its "Post Reply"
# button clicked, which posts the reply and returns to the thread; then the
# blog and an article. Shots, in order:
#   1 lateshift, 2 its board Gatehouse, 3 thread ls_camera3 at its end,
#   4 the same after Post Reply,
#   5 falsememory, 6 its board Places, 7 thread fm_floor,
#   8 nightwatch, 9 its board Gear, 10 thread nw_snow at its end (its prompt
#   waits until ls_camera3 has been read), 11 the same after Post Reply,
#   12 halogen, 13 its article "hum".
# Run under Xvfb with a 1280x960 screen, the game's path and a data
# folder; the game's standard error goes to <data>/game-forum.log.
set -u
game="$1"
data="$2"
phase=forum
log="$data/game-$phase.log"

session="forum session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev --fresh --url lateshift 2>"$log" &
pid=$!

# Types an address into DAVAZED's address field and waits for the page.
open_address() {
    xdotool mousemove "$(wx 400)" "$(wx 58)" click 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    sleep 0.8
}

# Scrolls the page to its end, where a thread's reply form is, and takes a
# shot; then clicks the form's "Post Reply" button (the same place on every
# forum's thread page: the templates end alike below the form) and takes
# another once the browser is back on the thread.
post_reply() {
    xdotool mousemove "$(wx 400)" "$(wx 300)"
    xdotool click --repeat 30 --delay 15 5
    sleep 0.4
    take_shot
    xdotool mousemove "$(wx "$1")" "$(wx "$2")" click 1
    sleep 1
    take_shot
}

await_dev_start
sleep 1.5 # the content scheduler's first release, and the page shown again
take_shot
open_address lateshift/board/gatehouse
take_shot
open_address lateshift/thread/ls_camera3
post_reply 89 517
for address in falsememory falsememory/board/places falsememory/thread/fm_floor nightwatch nightwatch/board/gear; do
    open_address "$address"
    take_shot
done
open_address nightwatch/thread/nw_snow
post_reply 89 517
for address in halogen halogen/hum; do
    open_address "$address"
    take_shot
done

kill -TERM "$pid"
wait "$pid"
exit $?
