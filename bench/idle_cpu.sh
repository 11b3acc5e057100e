#!/usr/bin/env bash
# CPU time the running game takes while nothing changes, measured by hand
# (not a test): the game is started on its desktop (--dev --fresh) in a real
# X window under Xvfb with the software GL, and its own CPU time (user and
# system of every thread, from /proc/PID/stat) is read over a span of
# seconds while it sits still:
#   idle   the desktop alone, nothing open, the pointer parked;
#   terminal  the terminal opened from the start menu, left with the
#          keyboard at its prompt (its cursor blinking), then closed again;
#   feeds  DAVAZED on "works.korvel/cams" with its three webcam feeds in view,
#          measured between two refreshes (a span in which a feed's render
#          finished is reported as such and measured again).
# Each span is measured `runs` times; the result is printed as percent of
# one core. Other work on the machine does not count, but a busy machine
# slows the game's own frames: give the load with the figures.
#
#   bash bench/idle_cpu.sh [game] [seconds] [runs]
#
# game defaults to build/bench/vornhaven (a Release build, see the README's
# Development section); run it from the repository's folder. The game's log
# is copied to $VH_IDLE_CPU_LOG when that is set.
set -u

if [ -z "${VH_IDLE_CPU_INNER:-}" ]; then
    game=$(realpath "${1:-build/bench/vornhaven}")
    [ -x "$game" ] || { echo "no game at $game" >&2; exit 2; }
    export VH_IDLE_CPU_INNER=1
    exec bash "$(dirname "$0")/../tests/support/private_x.sh" 1280x960x24 bash "$0" "$game" "${2:-10}" "${3:-3}"
fi

game="$1"
seconds="$2"
runs="$3"
source_dir=$(pwd)
work=$(mktemp -d /tmp/vh-idle-cpu.XXXXXX)
trap '[ -n "${VH_IDLE_CPU_LOG:-}" ] && cp "$work/game.log" "$VH_IDLE_CPU_LOG"; rm -rf "$work"' EXIT

# An installation beside the repository's assets (hard links) whose first
# day also switches the renderer's profiling on, so that every finished
# render is logged, and has camera 3 back already: on the first night it
# goes quiet soon after the camera page opens, and its lost signal is an
# animated picture, which is no still page to measure. The handover mail
# counts as read, so the night does not point at MAIL with a flashing
# taskbar button, which is no still desktop either.
mkdir -p "$work/install/assets" "$work/data"
ln "$game" "$work/install/vornhaven" 2>/dev/null || cp "$game" "$work/install/vornhaven"
for entry in "$source_dir"/assets/*; do
    cp -al "$entry" "$work/install/assets/" 2>/dev/null || cp -a "$entry" "$work/install/assets/"
done
day1="$work/install/assets/scripts/days/day1.wren"
text=$(cat "$day1")
rm -f "$day1"
{
    printf '%s\n' "$text"
    grep -q 'Webcam' <<<"$text" || echo 'import "game" for Webcam'
    echo 'Webcam.setProfile(true)'
    echo 'Desk.setStory("cam3_lost", "22:40")'
    echo 'Desk.setStory("cam3_back", "22:41")'
    echo 'Mail.markRead("day1_handover")'
} >"$day1"

data="$work/data"
log="$work/game.log"
session="idle cpu"
# The software GL, whatever the machine has.
export LIBGL_ALWAYS_SOFTWARE=1
. "$source_dir/tests/support/session_common.sh"
unset ASAN_OPTIONS

"$work/install/vornhaven" --dev --fresh 2>"$log" &
pid=$!

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# Percent of one core over `seconds`; "render" is appended when a feed's
# render finished inside the span.
measure() {
    local before_ticks before_lines after_ticks after_lines
    before_lines=$(grep -c ') complete' "$log")
    before_ticks=$(cpu_ticks)
    sleep "$seconds"
    after_ticks=$(cpu_ticks)
    after_lines=$(grep -c ') complete' "$log")
    awk -v t=$((after_ticks - before_ticks)) -v hz="$ticks_per_second" -v s="$seconds" \
        'BEGIN { printf "%.1f", 100 * t / hz / s }'
    [ "$after_lines" -gt "$before_lines" ] && printf ' render'
    echo
}

report() { # name
    local figures="" n=0 tries=0 value
    while [ "$n" -lt "$runs" ] && [ "$tries" -lt $((runs * 3)) ]; do
        tries=$((tries + 1))
        value=$(measure)
        kill -0 "$pid" 2>/dev/null || stop "the game ended" 1
        case "$value" in
        *render) figures="$figures (${value% render} during a render)" ;;
        *) figures="$figures $value"; n=$((n + 1)) ;;
        esac
    done
    echo "$1: percent of one core over ${seconds} s:$figures"
}

focus_window
wait_log '[dev] Skipped title/boot' 60 || stop "the game did not start" 1
wait_log '[webcam] Shaders warmed up' 120 || true
move 799 599
sleep 5
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
report idle

start_item 419                # TERMINAL, its grid focused
move 799 599
sleep 2
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
report terminal
xdotool key ctrl+d            # Ctrl+D on the empty line closes it
sleep 1

start_item 387                # DAVAZED on the home page
click 150 58                  # the address field
xdotool key ctrl+a
xdotool type --delay 20 "works.korvel/cams"
asked=$(($(wc -l <"$log") + 1))
xdotool key Return
move 799 599
for _ in $(seq 1 1200); do
    tail -n +"$asked" "$log" >"$work/since"
    grep -qF '(parking_lot) complete' "$work/since" && grep -qF '(server_room) complete' "$work/since" &&
        grep -qF '(hallway) complete' "$work/since" && break
    kill -0 "$pid" 2>/dev/null || stop "the game ended before the feeds were rendered" 1
    sleep 0.1
done
sleep 2
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
report feeds

kill -TERM "$pid"
wait "$pid"
