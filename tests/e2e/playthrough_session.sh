#!/usr/bin/env bash
# Plays the shipped three-night story in a real X window from the title
# screen, as a new player would: every name the session uses (a link it
# clicks, a favorite, a command it types) is first checked to have been
# shown by the game, in a delivered mail, a released forum thread or board,
# a blog article or a page of the in-game web; a name that was not shown
# stops the session. Run under Xvfb with a 1280x960 screen, the game's
# path (an installation of the shipped scripts whose common.wren also
# switches the webcam renderer's profiling on) and a data folder holding a
# file "phase":
#   play   New Game, then each night's work with the mouse and keyboard,
#          as a player who takes the story's advice: night 1 opens MAIL
#          from its flashing taskbar button, as the first balloon says,
#          reads the handover mail, follows its link to the camera page,
#          where camera 3 goes quiet (the balloon names the reboot), reboots
#          it from the terminal, goes from DAVAZED's home page to the live
#          cams and the Earth from orbit, opens The Late Shift from the
#          favorites, its Gatehouse board and the camera thread and posts
#          the reply; the answer stays in view while the night winds down,
#          its farewell over the taskbar, and the machine shuts itself down;
#          Power On. Night 2 points at Marguerite's mail as the first did,
#          and is shut down then from the start menu, too early; on Power On
#          it starts again pointing the same way at the desk's mail of what
#          is still open, which the session opens from MAIL's flashing
#          button and reads; the terminal's muxview
#          shows the fourth input and q leaves it; the private message from
#          NIGHTWATCH links the thread, where the reply is posted and
#          answered; the night ends as the first did. Night 3 opens MAIL
#          from its flashing button, as the balloon says, and reads the
#          letter that makes the camera page DAVAZED's home, opens DAVAZED
#          on it, follows the letter's link to the blog and the article
#          with the landing's feed, waits for input 4 to come up and, as the
#          letter says, shuts the machine down: the story ends with the
#          operator gone home, its last words over the windows; during
#          them the TERMINAL's `camctl reboot 4` is refused. Power On shows
#          the closed desk.
#          Shots: 1 the desktop after the boot, pointing at MAIL, 2 the
#          camera page, 3 camera 3 lost, 4 the Earth page, 5 night 1's reply
#          and its answer, 6 night 1 winding down, the answer still in view,
#          7 night 2 started again, pointing at MAIL, 8 the desk's mail
#          read, 9 muxview, 10 the terminal after muxview, 11 night 2's
#          reply and its answer, 12 night 2 winding down, the answer still
#          in view, 13 the camera page of night 3, 14 the landing's
#          article, 15 night 3 winding down, 16 the reboot refused, 17 the
#          shutdown screen, 18 the closed desk.
#   reboot `vornhaven --day 3`: the letter is read (MAIL opened from its
#          flashing button, as the balloon says), input 4 comes up and the
#          session reboots camera 4 instead, the story's other ending (a
#          second reboot is refused); the handover note left on the desktop
#          is opened during the wind-down; then Power On and the camera
#          page. Shots: 1 the letter as input 4 comes up, 2 the reboot's
#          output and the refusal, 3 the wind-down, 4 the handover
#          note, 5 the shutdown screen, 6 the closed desk's camera page.
#   day2, day3   `vornhaven --day N`: the day starts and points at its
#          first mail; a screenshot of the desktop with the balloon. On
#          night 2 the terminal's muxview then runs until input 4 is up and
#          input 3 has gone to snow on it: a second screenshot; q leaves it.
#   midnight   `vornhaven --dev --fresh --url works.korvel/cams` with a first
#          night that starts at 23:59 and a terminal command "clockstop"
#          that stops the clock: once the date has turned, the clock is
#          stopped, the camera page shown again (Go) and drawn: a screenshot.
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
save="$data/Vornhaven/saves/save_0.db"
www="$(dirname "$game")/assets/www"

session="playthrough session ($phase)"
. "$(dirname "$0")/../support/session_common.sh"

click_pause=0.3
shot() { move 799 599; take_shot; }
# Waits until the scene's feed has been rendered after the log line holding
# the text (the installation switches the renderer's profiling on, which
# logs every finished scene), then a screenshot.
watch_after() { # text scene
    local at
    at=$(grep -anF "$1" "$log" | tail -n 1 | cut -d: -f1)
    for _ in $(seq 1 600); do
        tail -n +"$at" "$log" | grep -aqF "($2) complete" && break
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
# Whether the game has shown the text: in a delivered mail, a released
# forum board or thread, a blog article, or a page of the in-game web.
shown_py="$data/shown.py"
cat >"$shown_py" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True, timeout=10)
where, text = sys.argv[2], sys.argv[3]
queries = {
    "mail": "SELECT body FROM mail_messages WHERE delivered = 1",
    "forum": "SELECT name FROM forum_boards UNION ALL SELECT title FROM forum_threads WHERE posted = 1",
    "blog": "SELECT title FROM blog_articles WHERE posted = 1",
}
print(1 if any(text in (row[0] or "") for row in db.execute(queries[where])) else 0)
PY
shown() { # text where (mail, forum, blog or page:<file below assets/www>)
    local found=0
    if [ "${2#page:}" != "$2" ]; then
        grep -qF "$1" "$www/${2#page:}" && found=1
    else
        found=$(python3 "$shown_py" "$save" "$2" "$1")
    fi
    [ "$found" = 1 ] || stop "\"$1\" was never shown ($2)" 120
}
# The start menu's rows are 32 high from y 339. A night's first start of
# MAIL, with unread mail waiting, shows its window minimised: the taskbar's
# only button, flashing, which a click brings up (a night starts MAIL
# itself as it points at its first mail, or at the desk's mail of what is
# still open, so the button is there already). Once it runs, the start
# menu brings its window forward. The window stands at the top, its newest
# mail first (y 48).
flashing_mail() { click 104 586; sleep 0.3; }
# The night's balloon that names its first mail, once the machine is up.
pointed_at() { # subject
    need "Balloon: Marguerite Vance has mailed you: \"$1\"" 30 "nothing pointed at \"$1\"" 123
}
mail() { start_item 355; sleep 0.3; }
terminal() { start_item 419; }
run() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.3; }
# Scrolls a thread to its end and clicks its form's "Post Reply" button.
post_reply() {
    move 400 300
    xdotool click --repeat 30 --delay 15 5
    sleep 0.4
    click 89 517
}
power_on() { # the next night's first log line
    sleep 7                            # the power-off, then the choice
    click 400 333                      # Power On
    need "$1" 30 "the night did not start" 98
}

case "$phase" in
midnight)
    "$game" --dev --fresh --url works.korvel/cams 2>"$log" &
    pid=$!
    await_dev_start
    need "the date turns" 60 "the date did not turn" 95
    terminal
    run "clockstop"
    need "clock stopped at" 10 "the clock did not stop" 96
    click 104 586                      # DAVAZED, the first button on the taskbar
    click 740 58                       # Go: the camera page again
    watch_after "clock stopped at" parking_lot
    kill -TERM "$pid"
    wait "$pid"
    exit $?
    ;;
reboot)
    "$game" --day 3 2>"$log" &
    pid=$!
    await_dev_start
    need "day 3 begins" 20 "the day did not start" 95
    need "day3_vance" 10 "the last letter did not come" 115
    pointed_at "About L."
    flashing_mail                      # as the balloon says
    click 300 48                       # "About L."
    need "motion on the landing" 30 "input 4 did not come up" 117
    sleep 1
    shot                               # 1: the letter, still on top
    shown "camctl reboot" mail
    terminal
    run "camctl reboot 4"
    need "the last night ends: operator" 10 "the last night did not end" 118
    run "camctl reboot 4"              # once more: refused
    sleep 0.5
    shot                               # 2: the reboot's output, and the refusal
    need "night 3 winds down" 20 "no wind-down" 119
    sleep 1
    shot                               # 3: the last words, on the desktop
    move 52 200                        # handover.txt, the desktop's newest icon
    xdotool click --repeat 2 --delay 80 1
    sleep 1.5
    shot                               # 4: the handover note, open
    need "[shutdown] windingDown=1" 70 "the machine did not shut itself down" 119
    sleep 7
    shot                               # 5: the shutdown screen
    click 400 333                      # Power On
    need "Balloon: The night desk is closed" 30 "the desk did not say it is closed" 121
    pages=$(grep -ac "camera page:" "$log")
    start_item 387                     # DAVAZED, at the camera page
    wait_count "camera page:" $((pages + 1)) 20 || stop "no camera page after the end" 122
    sleep 2
    shot                               # 6: the camera page after the end
    kill -TERM "$pid"
    wait "$pid"
    exit $?
    ;;
day2 | day3)
    "$game" --day "${phase#day}" 2>"$log" &
    pid=$!
    await_dev_start
    need "day ${phase#day} begins" 20 "the day did not start" 95
    if [ "$phase" = day2 ]; then pointed_at "About last night"; else pointed_at "About L."; fi
    sleep 0.5
    shot                               # 1: the desktop points at the mail
    if [ "$phase" = day2 ]; then
        terminal
        run "muxview"
        need "muxview: input 3 to snow while input 4 is up" 20 "input 4 did not come up" 96
        sleep 0.8
        shot                           # 2: the multiplexer's view of night 2
        xdotool key q
        need "muxview closed" 10 "muxview did not close" 97
    fi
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
need "Balloon: Marguerite Vance has mailed you" 20 "nothing pointed at the first mail" 99
sleep 0.5
shot                                   # 1: the desktop points at MAIL
flashing_mail                          # as the balloon says
click 300 48                           # the handover, the newest mail
need "desk: read_handover" 10 "the handover was not read" 100
shown "building cameras" mail
click 350 296                          # its link to the camera page
need "desk: camera page seen" 10 "the camera page did not open" 101
watch_after "New game created" parking_lot # 2: the camera page
need "camera 3 goes quiet" 30 "camera 3 did not go quiet" 103
sleep 2
shot                                   # 3: camera 3 lost, and the balloon
shown "camctl reboot 3" mail
terminal
run "camctl reboot 3"
need "desk: rebooted_cam3" 10 "camera 3 was not rebooted" 103
start_item 387                         # DAVAZED, at the home page
shown "Live Cams" page:home.korvel/index.html
click 108 332                          # Live Cams
shown "the Earth, live from orbit" page:home.korvel/webcams.html
click 400 130
need "(earth) complete" 60 "the Earth was not drawn" 104
sleep 0.3
shot                                   # 4: the Earth from orbit
shown "The Late Shift" mail
click 222 33                           # Favs
click 87 118                           # The Late Shift
click 222 33                           # the favorites put away
shown "Gatehouse" forum
click 117 249
shown "Camera that drops out at the same time every night" forum
click 200 191
post_reply
need "night 1 is done" 15 "the first night did not end" 105
need "grey porter answered" 15 "no answer on the forum" 102
sleep 1
shot                                   # 5: the reply, posted
need "night 1 winds down" 20 "no wind-down" 105
sleep 50
shot                                   # 6: the end of night 1, the reply still in view
need "[shutdown] windingDown=1" 40 "the machine did not shut down" 97
power_on "day 2 begins"
wait_count "[steam] timeline mode: 1" 2 30 || stop "no second desktop" 106

# ---- Night 2 ----
pointed_at "About last night"
start_item 553                         # SHUT DOWN, the last row: too early
click 366 314                          # the question's "Shut Down"
need "[shutdown] windingDown=0" 10 "no shutdown" 96
power_on "night 2 starts again"
need "still open:" 20 "the desk did not say what is still open" 107
# The desk's word comes a second before the start-up screen ends; on a
# busy machine that second can outlast the pause below.
wait_count "[steam] timeline mode: 1" 3 30 || stop "no desktop after the night started again" 106
sleep 0.5
shot                                   # 7: night 2 again, pointing at the desk's word
flashing_mail                          # as the balloon says
click 300 48                           # "Shift not signed off", the newest
sleep 0.5
shot                                   # 8: the mail read, the balloon gone
shown "muxview" mail
terminal
run "muxview"
need "desk: saw_cam4" 20 "input 4 did not come up" 108
sleep 0.5
shot                                   # 9: the multiplexer's view
xdotool key q
need "muxview closed" 10 "muxview did not close" 109
sleep 0.5
shot                                   # 10: the terminal as it was
need "multiplex writes" 20 "no message from NIGHTWATCH" 110
mail
click 300 48                           # the private message, the newest
shown "new here - stairwell cam logs" mail
click 400 380                          # its link to the thread
post_reply
need "night 2 is done" 15 "the second night did not end" 112
need "multiplex answered" 15 "no answer on the forum" 112
sleep 1
shot                                   # 11: the reply, answered
need "night 2 winds down" 20 "no wind-down" 112
sleep 7
shot                                   # 12: the end of night 2, the reply still in view
wait_count "[shutdown] windingDown=1" 2 70 || stop "the machine did not shut down" 113
power_on "day 3 begins"
wait_count "[steam] timeline mode: 1" 4 30 || stop "no third desktop" 114

# ---- Night 3 ----
need "day3_vance" 10 "the last letter did not come" 115
pointed_at "About L."
flashing_mail                          # as the balloon says
click 300 48                           # "About L."
need "the camera page is DAVAZED's home" 10 "the letter did not change the home page" 116
start_item 387                         # DAVAZED, at the camera page
watch_after "day 3 begins" parking_lot # 13: the camera page on the third night
click 104 586                          # MAIL, the first button on the taskbar
shown "halogen" mail
click 453 393                          # the letter's link to the blog
shown "Eighty-nine" blog
click 86 195
need "(landing) complete" 60 "the landing was not drawn" 117
sleep 0.3
shot                                   # 14: the landing
need "motion on the landing" 30 "input 4 did not come up" 117
shown "Shut the machine down and go home." mail
start_item 553                         # SHUT DOWN, as the letter says
click 366 314
need "the last night ends: home" 10 "shutting down did not end the story" 118
need "night 3 winds down" 20 "no wind-down" 118
sleep 1
shot                                   # 15: the last words, over the windows
terminal                               # the other ending, too late
run "camctl reboot 4"
sleep 0.5
shot                                   # 16: the reboot refused
wait_count "[shutdown] windingDown=1" 3 70 || stop "the machine did not shut itself down" 119
sleep 7
shot                                   # 17: the shutdown screen
click 400 333                          # Power On
need "Balloon: The night desk is closed" 30 "the desk did not say it is closed" 121
wait_count "[steam] timeline mode: 1" 5 30 || stop "no desktop after the end" 122
sleep 1
shot                                   # 18: the closed desk
kill -TERM "$pid"
wait "$pid"
exit $?
