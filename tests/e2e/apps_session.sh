#!/usr/bin/env bash
# Drives the applications of the game in a real X window; run under Xvfb
# with a 1280x960 screen, the game's path and a data folder that already
# holds a save whose file tree has the folder "Pictures" with "cam.png".
# Started with --dev (the save is continued):
#   the folder opens from its desktop icon and the picture from the folder
#   window in the image viewer, which zooms in with its "+" button; CALC,
#   TERMINAL and VIRADO are opened from the start menu; CALC computes
#   12/4+1 with the mouse, the terminal runs an echo command, VIRADO plays,
#   pauses and skips to the next track. MAIL, started from the start menu
#   with an unread letter waiting, is a flashing button on the taskbar; a
#   click on it shows its window; a second terminal shows the feed "earth" in the
#   viewer (the script's command "view"), then takes the next command
#   ("mark"); its full-screen text mode ("tui") is left with Escape, and a
#   second Escape opens the pause screen. The installation's scripts log
#   the steps.
# Every screenshot's raw picture is kept as <data>/apps-<n>.png; the game is
# ended with SIGTERM. The game's standard error goes to <data>/game.log.
# Exit status: the game's own, or 90 and above when the session itself
# could not be driven.
#
# Positions are framebuffer pixels (window x = framebuffer x * 1.6). Windows
# cascade from (10, 19) in steps of 22, in the order they open here: the
# folder window, the image viewer, CALC, TERMINAL; a framed window's client
# area starts 23 columns in and 1 row down (18 below a menu bar). VIRADO's
# lower right corner is at (796, 568). The start menu's rows are 32 high
# from y 339: TERMINAL 403, CALC 467, VIRADO 499. The taskbar's window
# buttons are 80 wide from x 65, 4 apart, in the order the windows opened.
set -u
game="$1"
data="$2"
log="$data/game.log"

session="apps session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev 2>"$log" &
pid=$!

click_pause=0.15
double_click() { move "$1" "$2"; xdotool click --repeat 2 --delay 30 1; sleep 0.3; }
start_pause=0.3

phase=apps
shot() { move 799 599; take_shot; } # the pointer parked in the corner first
run() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.3; }
await_dev_start

double_click 53 40            # the "Pictures" icon: a folder window at (10, 19)
double_click 86 68            # "cam.png", its first item: the viewer at (32, 41)
shot                          # 1: the picture fitted to the viewer
click 93 420                  # the viewer's "+" (client 27..50, 352..371)
shot                          # 2: zoomed in

start_item 483                # CALC at (54, 63), client (77, 64)
for k in "0 3" "1 3" "3 0" "0 2" "3 3" "0 3" "3 4"; do   # 1 2 / 4 + 1 =
    set -- $k
    click $(( 77 + 24 + 38 * $1 )) $(( 64 + 43 + 24 * $2 ))
done
shot                          # 3: CALC shows 4

start_item 419                # TERMINAL at (76, 85), client (99, 86)
xdotool type --delay 20 "echo hello   vornhaven"
xdotool key Return
sleep 0.3
shot                          # 4: the command and its output

start_item 515                # VIRADO at (522, 477), client (545, 478)
shot                          # 5: track 1 loaded, 00:00
click 583 553                 # play
sleep 2.2
shot                          # 6: 00:02
click 606 553                 # pause
shot                          # 7
sleep 1.2
shot                          # 8: still paused, the same time
click 652 553                 # next: track 2, playing
sleep 0.3
shot                          # 9

start_item 355                # MAIL, with an unread letter: its window minimised
shot                          # 10: the MAIL button flashes on the taskbar
click 525 586                 # that button, the sixth: the window restored
shot                          # 11
click 400 136                 # the letter, the list's first row: read
start_item 419                # a second TERMINAL, the one the scripts serve
run "view"                    # the feed "earth", not loaded yet
shot                          # 12: the viewer in front, the loading placeholder
wait_log "(earth) complete" 90 || stop "the feed was not rendered" 95
sleep 0.5
run "mark"                    # typed into the terminal, which kept the keyboard
wait_log "mark typed" 10 || stop "the terminal lost the keyboard" 96
shot                          # 13: the feed's frame, the terminal's last lines
run "tui"
xdotool key Escape            # the full-screen text mode's key
wait_log "text mode left by escape" 10 || stop "Escape did not reach the text mode" 97
shot                          # 14: the prompt again, no pause screen
xdotool key Escape            # now the pause screen
sleep 0.3
shot                          # 15

kill -TERM "$pid"
wait "$pid"
exit $?
