#!/usr/bin/env bash
# A story script that never ends, in a real X window; run under Xvfb
# with a 1280x960 screen, the game's path and a data folder, and
# HUNG_SCRIPT_MODE in the environment:
#   limit: the day script (or its timers) hangs; waits for the time limit
#          to stop it, shoots the screen (the script error screen for a day
#          script), then SIGTERM;
#   term:  a timer of the day script hangs in the main loop; SIGTERM while it
#          runs.
# After SIGTERM the session writes to <data>/term-ms how many milliseconds
# passed until the game had saved and until it was gone (or -1). The game's standard error goes
# to <data>/game-hung.log. Exit status: the game's own, or 90 and above when
# the session could not be driven.
set -u
game="$1"
data="$2"
phase=hung
log="$data/game-$phase.log"

session="hung script session"
. "$(dirname "$0")/../support/session_common.sh"

"$game" --dev --fresh 2>"$log" &
pid=$!

focus_window
wait_log "[script] hang begins" 60 || stop "the script did not start" 94
if [ "${HUNG_SCRIPT_MODE:-}" = limit ]; then
    wait_log "Script took too long." 30 || stop "the hung script was not stopped" 95
    sleep 1
    take_shot
else
    sleep 0.5
fi
saves=$(grep -c '\[save\] Game saved' "$log")
start=$(date +%s%N)
kill -TERM "$pid"
saved_ms=-1
for _ in $(seq 1 200); do
    if [ "$saved_ms" -lt 0 ] && [ "$(grep -c '\[save\] Game saved' "$log")" -gt "$saves" ]; then
        saved_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
end_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "$saved_ms $end_ms" >"$data/term-ms"
kill -0 "$pid" 2>/dev/null && stop "the game did not end after SIGTERM" 96
wait "$pid"
exit $?
