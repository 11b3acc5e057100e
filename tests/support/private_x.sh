#!/usr/bin/env bash
# Runs a command on an X server of its own: private_x.sh <screen> <command...>
# (screen as Xvfb's -screen 0 takes it, e.g. 1280x960x24). The exit status is
# the command's own, or 97 when no server could be started.
#
# Many sessions start at once when the tests run in parallel. Picking a free
# display by looking for lock files and then starting a server on it is a
# race: two servers can both come up on one display number, each answering on
# one of its two sockets, so that the program and the tool driving it end up
# talking to different servers. Here the start is taken one at a time under a
# lock shared by every session, and the server chooses its own free display
# (-displayfd), which it reports once it accepts connections.
#
# The server never resets: by default an X server starts over when its last
# client leaves, and refuses connections meanwhile, so a program started just
# after a tool's short visit (or after the session's previous program ended)
# could find no X at all.
set -u
screen="$1"
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/vh-x.XXXXXX")
xpid=
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

exec 9>"${TMPDIR:-/tmp}/vornhaven-x-start.lock"
flock -w 120 9 || { echo "private X: the start lock was not free within 120 s" >&2; exit 97; }
: >"$work/display"
Xvfb -displayfd 8 -screen 0 "$screen" -nolisten tcp -noreset 8>"$work/display" 9>&- 2>"$work/server.log" &
xpid=$!
display=
for _ in $(seq 1 300); do
    # The number is whole once its line has ended.
    [ "$(wc -l <"$work/display")" -ge 1 ] && display=$(head -n 1 "$work/display") && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
done
exec 9>&-
if [ -z "$display" ]; then
    echo "private X: the server did not start: $(tail -n 3 "$work/server.log" | tr '\n' ' ')" >&2
    exit 97
fi

DISPLAY=":$display" "$@" 9>&- 8>&-
status=$?
exit "$status"
