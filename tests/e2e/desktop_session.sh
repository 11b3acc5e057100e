#!/usr/bin/env bash
# Drives the desktop of the game in a real X window; run under Xvfb with a
# 1280x960 screen, the game's path and a data folder holding a file "phase"
# that names the part to play:
#   fresh   `--dev --fresh`: the empty desktop, then New Folder from the
#           desktop's menu, named "Projects" in the rename window.
#   drag    `--dev`: the icons of the tree the test seeded, the start menu
#           opened with a row under the pointer, then "Readme.txt" dragged.
#   rename  `--dev`: "Old Folder" deleted with the Delete key and the
#           question's Yes, "Readme.txt" renamed to "Letter.txt" from its
#           menu, and a new folder named "Archive".
# Every screenshot's raw picture is kept as <data>/<phase>-<n>.png; the game
# is ended with SIGTERM, which saves. The game's standard error goes to
# <data>/game-<phase>.log. Exit status: the game's own, or 90 and above when
# the session itself could not be driven.
#
# Positions are framebuffer pixels (the picture fills the window: window x =
# framebuffer x * 1.6). Desktop icons sit in 90 x 80 cells from (8, 8) below
# the 14-row status bar, their picture at cell + (29, 2): the picture of the
# icon in cell (x, y) is centred on screen (x + 45, y + 32). The desktop's
# menu has 16-row entries and 7-row separators below a 1-row border. Windows
# placed by the window manager cascade from (10, 19) in steps of 22; a
# framed window's client area starts 23 columns and 1 row in.
set -u
game="$1"
data="$2"
phase=$(cat "$data/phase")
log="$data/game-$phase.log"

session="desktop session ($phase)"
. "$(dirname "$0")/../support/session_common.sh"

if [ "$phase" = fresh ]; then
    "$game" --dev --fresh 2>"$log" &
else
    "$game" --dev 2>"$log" &
fi
pid=$!

click() { move "$1" "$2"; xdotool click "${3:-1}"; sleep 0.15; }
drag() { # x0 y0 x1 y1, in a few steps as a hand would
    move "$1" "$2"
    xdotool mousedown 1
    sleep 0.05
    for i in 1 2 3 4 5; do
        move $(( $1 + ($3 - $1) * i / 5 )) $(( $2 + ($4 - $2) * i / 5 ))
    done
    xdotool mouseup 1
    sleep 0.15
}
type_name() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.2; }

# The pointer is parked in the corner first unless "here" is given.
shot() {
    [ "${1:-}" = here ] || move 799 599
    take_shot
}

await_dev_start

case "$phase" in
fresh)
    shot                              # 1: wallpaper, status bar, taskbar
    click 600 450 3                   # the desktop's menu at (600, 450)
    click 640 459                     # its first entry, "New Folder"
    type_name Projects                # the rename window has the focus
    shot                              # 2: the folder's icon in the first cell
    ;;
drag)
    shot                              # 1: Projects, Readme.txt, Old Folder
    click 20 585                      # the start button
    move 60 480                       # over the fifth row, "CALC"
    shot here                         # 2: the menu with that row lit
    click 600 300                     # outside: the menu closes
    drag 53 120 400 300               # Readme.txt from the second cell
    shot                              # 3
    ;;
rename)
    shot                              # 1: the icons where they were left
    click 53 200                      # Old Folder, in the third cell
    xdotool key Delete
    sleep 0.2
    click 136 87                      # "Yes": the first cascaded window at (10, 19)
    click 400 300 3                   # Readme.txt's menu at (400, 300)
    click 420 371                     # its sixth entry, "Rename"
    type_name Letter.txt
    click 600 200 3                   # the desktop's menu
    click 640 209                     # "New Folder"
    type_name Archive
    shot                              # 2
    ;;
esac

kill -TERM "$pid"
wait "$pid"
exit $?
