#!/usr/bin/env bash
# The forums and the blog in DAVAZED in a real X window, with the shipped
# story (`vornhaven --dev --fresh --app browser --url ...`): a reply address
# posts its reply and the browser follows the answer back to the thread
# (shot 1); a second thread is opened through the address field, scrolled to
# its reply form (2) and its "Post Reply" button clicked (3); then a front
# page, a board, the blog and an article (4 to 7). Run under xvfb-run with a 1280x960 screen, the game's path and a
# data folder; the game's standard error goes to <data>/game-forum.log.
set -u
game="$1"
data="$2"
phase=forum
log="$data/game-$phase.log"

session="forum session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev --fresh --app browser --url lateshift/reply/1 2>"$log" &
pid=$!

# Types an address into DAVAZED's address field and waits for the page.
open_address() {
    xdotool mousemove "$(wx 400)" "$(wx 58)" click 1
    sleep 0.2
    xdotool key End
    xdotool key --repeat 80 --delay 5 BackSpace
    xdotool type --delay 20 "$1"
    xdotool key Return
    sleep 1
}

await_dev_start
sleep 1.5 # the content scheduler's first release, and the page shown again
take_shot
open_address nightwatch/thread/nw_snow
xdotool mousemove "$(wx 400)" "$(wx 300)"
xdotool click --repeat 12 --delay 30 5 # down to the reply form
sleep 0.5
take_shot
xdotool mousemove "$(wx 89)" "$(wx 517)" click 1 # Post Reply
sleep 1
take_shot
for address in lateshift falsememory/board/places halogen halogen/hum; do
    open_address "$address"
    take_shot
done

kill -TERM "$pid"
wait "$pid"
exit $?
