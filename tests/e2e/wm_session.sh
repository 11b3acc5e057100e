#!/usr/bin/env bash
# Drives the window harness in a real X window; run under Xvfb with a
# 1280x960 screen, the harness's path and an empty data folder. Every step
# is done with the real pointer (xdotool) and followed by a screenshot (F10),
# kept as <data>/step-<n>.png (the raw 800x600 picture); the harness's
# standard output goes to <data>/out.txt and its standard error to
# <data>/harness.log. Exit status: the harness's own, or 90 and above when
# the session itself could not be driven.
#
# Positions below are framebuffer pixels; the 800x600 picture fills the
# 1280x960 window, so framebuffer x is window x * 800 / 1280.
set -u
harness="$1"
data="$2"
out="$data/out.txt"
log="$data/harness.log"

session="window session"
. "$(dirname "$0")/../support/session_common.sh"

"$harness" >"$out" 2>"$log" &
pid=$!

# Waits (at most about 20 s, and never past the session's 100 s) until the
# harness has printed a line matching the pattern; fails early when the
# harness has gone.
wait_line() {
    for _ in $(seq 1 200); do
        grep -q "$1" "$out" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$SECONDS" -lt 100 ] || return 1
        sleep 0.1
    done
    return 1
}

move() { xdotool mousemove "$(wx "$1")" "$(wx "$2")"; sleep 0.03; }
press() { move "$1" "$2"; xdotool mousedown 1; sleep 0.05; }
release() { move "$1" "$2"; xdotool mouseup 1; sleep 0.05; }
click() { press "$1" "$2"; release "$1" "$2"; }
# Both presses well within the 499 ms double-click time, so that they are
# handled in one pass or in two frames next to each other even on a slow machine.
double_click() { move "$1" "$2"; xdotool click --repeat 2 --delay 20 1; sleep 0.05; }
# A drag in a few steps, as a hand would do it.
drag() { # x0 y0 x1 y1
    press "$1" "$2"
    for i in 1 2 3 4; do
        move $(( $1 + ($3 - $1) * i / 4 )) $(( $2 + ($4 - $2) * i / 4 ))
    done
    release "$3" "$4"
}

shots=0
# F10, then wait for the harness's snapshot of that frame and keep its raw
# picture. The pointer is parked in the corner first, away from the checks,
# unless the argument "here" keeps it where it is (in the middle of a gesture).
shot() {
    shots=$((shots + 1))
    [ "${1:-}" = here ] || move 799 599
    for attempt in 1 2 3; do
        xdotool key F10
        wait_line "^end $shots\$" && break
        kill -0 "$pid" 2>/dev/null || stop "harness ended before screenshot $shots" 92
        # The key went nowhere: take the focus again and retry.
        timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null
        [ "$attempt" = 3 ] && stop "no screenshot $shots" 93
    done
    raw=$(grep -o 'Screenshot saved: .*_raw\.png' "$log" | tail -n 1 | cut -d' ' -f3-)
    [ -f "$raw" ] || stop "screenshot $shots has no raw picture" 94
    mv "$raw" "$data/step-$shots.png"
    rm -f "${raw%_raw.png}_gl.png"
}

find_window '^Vornhaven$' 60 || stop "no harness window" 90
wait_line '^ready$' || stop "harness not ready" 91
timeout 20 xdotool windowfocus --sync "$wid" || stop "cannot focus the window" 91
# Frames are cheaper without the CRT shader; the checks read the raw picture.
xdotool key F9

# Opening state: Notes (60,40,300,220), Ledger (420,60,320,240),
# Viewer (240,300,280,200) active. Caption tabs run down the left edge;
# the close, minimise and maximise buttons sit in them at y+26, +42, +58.
shot                                   # 1
drag 71 160 171 260                    # 2: Notes by its caption, +100 +100
shot
press 458 358                          # 3: Notes by its bottom-right corner,
move 488 378                           #    shown with the outline while held
move 518 398
shot here
release 518 398                        # 4: and let go
shot
drag 182 290 142 290                   # 5: Notes by its left edge (the two
shot                                   #    columns right of the caption tab)
click 431 109                          # 6: Ledger's minimise button
shot
click 400 450                          # 7: Viewer's client area raises it
shot
click 251 365                          # 8: Viewer's maximise button
shot
double_click 11 134                    # 9: Viewer's caption restores it
shot
double_click 131 260                   # 10: Notes' caption maximises it
shot
click 11 79                            # 11: Notes' maximise button restores it
shot
click 152 148                          # 12: Notes' "File" menu opens
shot
click 166 182                          # 13: its second item, "Save"
shot
click 131 173                          # 14: Notes' close button
shot

kill -TERM "$pid"
wait "$pid"
exit $?
