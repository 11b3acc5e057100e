# Sourced by the end-to-end session scripts after they have set `data` (the
# program's per-user folder) and `session` (their name in messages): the
# environment of a program started in a real X window, and `stop`, which
# kills the program ($pid) and ends the session with a message and a status,
# and `focus_window`.

export XDG_DATA_HOME="$data"
export SDL_AUDIODRIVER=dummy
# X11 and nothing else: were X refused, SDL would quietly fall back to a
# window nobody can see or drive.
export SDL_VIDEODRIVER=x11
# SDL's D-Bus use and the GL driver leave allocations behind at exit; our own
# code is leak-checked by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

stop() { # message status
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "$session: $1" >&2
    exit "$2"
}

# Waits (at most `seconds`, 120 unless given) for the window named by the
# pattern; `wid` names it. Gives up at once when the program has gone, as
# it does when X refuses it.
find_window() { # pattern [seconds]
    wid=
    for _ in $(seq 1 $(( ${2:-120} * 4 ))); do
        wid=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
        [ -n "$wid" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.25
    done
    return 1
}

# Waits for the game's window and gives it the keyboard focus; `wid` names it.
focus_window() {
    find_window '^Vornhaven$' || stop "no game window" 90
    timeout 30 xdotool windowfocus --sync "$wid" || stop "cannot focus the window" 91
}

# Screenshot number $shot_count + 1: F10 (again every 5 s while none comes), then
# the raw picture named in the game's log ($log) is kept as
# <data>/<phase>-<n>.png.
shot_count=0
take_shot() {
    shot_count=$((shot_count + 1))
    for i in $(seq 1 300); do
        [ "$(grep -c 'Screenshot saved: .*_raw\.png' "$log")" -ge "$shot_count" ] && break
        [ $(( i % 50 )) = 1 ] && xdotool key F10
        kill -0 "$pid" 2>/dev/null || stop "game ended before screenshot $shot_count" 92
        sleep 0.1
    done
    raw=$(grep -o 'Screenshot saved: .*_raw\.png' "$log" | sed -n "${shot_count}p" | cut -d' ' -f3-)
    [ -f "$raw" ] || stop "no screenshot $shot_count" 93
    sleep 0.3 # both files of a screenshot are written in one frame
    mv "$raw" "$data/$phase-$shot_count.png"
}

# Waits for the game's window and its developer start (the title and boot
# screens skipped), then turns the CRT shader off: frames are cheaper.
await_dev_start() {
    focus_window
    for i in $(seq 1 300); do
        grep -q '^\[dev\] Skipped title/boot' "$log" && break
        kill -0 "$pid" 2>/dev/null || stop "game ended at start" 94
        sleep 0.1
    done
    xdotool key F9
    sleep 0.3
}

# Framebuffer x or y to window pixels (the picture fills the 1280x960 window).
wx() { echo $(( ($1 * 16 + 8) / 10 )); }

# Waits up to the given seconds for a line holding the text in the game's
# log ($log); fails early when the game has gone.
wait_log() { # text seconds
    for _ in $(seq 1 $(( $2 * 10 ))); do
        grep -qF "$1" "$log" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits up to the given seconds until the game's log holds the text on at
# least `count` lines; fails early when the game has gone.
wait_count() { # text count seconds
    for _ in $(seq 1 $(( $3 * 10 ))); do
        [ "$(grep -acF "$1" "$log")" -ge "$2" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Pointer moves and clicks in framebuffer pixels. A session sets click_pause
# or start_pause where its screens need other waits, or defines its own.
move() { xdotool mousemove "$(wx "$1")" "$(wx "$2")"; sleep 0.05; }
click() { move "$1" "$2"; xdotool click 1; sleep "${click_pause:-0.6}"; }
start_item() { click 20 585; click 60 "$1"; sleep "${start_pause:-0.5}"; }
# A screenshot with the pointer parked in the corner.
shot() { move 799 599; sleep 0.2; take_shot; }
