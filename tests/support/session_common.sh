# Sourced by the end-to-end session scripts after they have set `data` (the
# program's per-user folder) and `session` (their name in messages): the
# environment of a program started in a real X window, and `stop`, which
# kills the program ($pid) and ends the session with a message and a status,
# and `focus_window`.

export XDG_DATA_HOME="$data"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
# SDL's D-Bus use and the GL driver leave allocations behind at exit; our own
# code is leak-checked by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

stop() { # message status
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "$session: $1" >&2
    exit "$2"
}

# Waits for the game's window and gives it the keyboard focus; `wid` names it.
focus_window() {
    wid=$(timeout 120 xdotool search --sync --name '^Vornhaven$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] || stop "no game window" 90
    timeout 30 xdotool windowfocus --sync "$wid" || stop "cannot focus the window" 91
}
