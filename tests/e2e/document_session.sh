#!/usr/bin/env bash
# Drives the mail client, a folder window and the editor in a real X
# window; run under Xvfb with a 1280x960 screen, the game's path and a
# data folder that already holds the save to continue. Three runs of
# `--dev`, each ended with SIGTERM (which saves):
#   mail1  `--app mail` with unread mail waiting: MAIL is only a flashing
#          button on the taskbar, its window minimised (shots mail1-1 to
#          mail1-10, taken apart so that the button is seen lit and not);
#          MAIL started again from the start menu shows the window
#          (mail1-11); a click reads the top message (mail1-12).
#   mail2  MAIL from the start menu, then once more for the window (the
#          first start opens none without unread mail): the message is
#          still read (mail2-1).
#   files  The Documents icon opens a folder window; todo.txt opens in EDIT,
#          gets a line, is saved through the dialog as Documents/notes.txt;
#          EDIT exits and the folder window shows notes.txt (files-1). Then
#          New Folder named "Letters", todo.txt copied and pasted (files-2),
#          the copy deleted with its question (files-3), and the game ended
#          while a Rename window is open.
# Positions are framebuffer pixels (window pixels are 1.6 times as many).
# Windows placed by the window manager cascade from (10, 19) in steps of 22,
# the mail window stands at x 120; a framed window's client area starts 23
# columns and 1 row in, a folder window's view 22 rows below that. Popup
# menus have 16-row entries and 7-row separators below a 1-row border.
# Each run's standard error goes to <data>/<run>.log. Exit status: the first
# failing game's own, or 90 and above when the session could not be driven.
set -u
game="$1"
data="$2"

session="document session"
. "$(dirname "$0")/../support/session_common.sh"

click() { move "$1" "$2"; xdotool click "${3:-1}"; sleep 0.25; }
double() { move "$1" "$2"; xdotool click --repeat 2 --delay 80 1; sleep 0.4; }
type_text() { xdotool type --delay 15 "$1"; sleep 0.2; }

start() { # run name, further options
    phase="$1"
    log="$data/$1.log"
    shot_count=0
    shift
    "$game" --dev "$@" 2>"$log" &
    pid=$!
    await_dev_start
}

shoot() {
    move 799 599 # the pointer parked in the corner
    take_shot
}

finish() {
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || exit "$status"
}

start_mail() {
    click 20 585           # the start button
    click 40 355           # MAIL
}

start mail1 --app mail
# The MAIL button flashes: lit for 0.5 s, then not. A shot takes a varying
# time of its own (seconds on a busy machine, while the game's frames come
# slowly), so ten of them, unevenly apart, see it both ways.
for pause in 0.15 0.4 0.65 0.9 0.3 0.55 0.8 0.05 0.35 0; do
    shoot
    sleep "$pause"
done
start_mail                 # started again: the window, restored and active
shoot
click 300 48               # the unread message in the top row
shoot
finish

start mail2
start_mail
start_mail
shoot
finish

start files
double 53 54               # the Documents icon: a folder window at (10, 19)
double 86 70               # todo.txt, the first item: EDIT at (32, 41)
click 61 72                # the start of the text
type_text "Hello "
click 77 50                # File
click 82 115               # Save As...: the dialog starts at the desktop
type_text "Documents/notes.txt"
xdotool key Return
sleep 0.3
click 77 50                # File
click 82 138               # Exit: nothing unsaved, EDIT closes
sleep 0.3
shoot
click 300 280 3            # the view's empty space
click 320 289              # New Folder, with its Rename window
type_text "Letters"
xdotool key Return
sleep 0.3
click 178 70 3             # todo.txt, now second after the folder
click 198 118              # Copy
click 300 280 3
click 320 328              # Paste: "todo (2).txt" comes last
sleep 0.3
shoot
click 356 70 3             # the copy, fourth
click 376 157              # Delete
click 224 175              # Yes in the question at (98, 107)
sleep 0.3
shoot
click 178 70 3             # todo.txt once more
click 198 141              # Rename: its window stays open as the game ends
finish
exit 0
