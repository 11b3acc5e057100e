#!/usr/bin/env bash
# Runs a command in the source tree and fails when it leaves a file there:
# source_tree_untouched.sh <source folder> <build folder> <command...>
# Tests write into the build folder or a scratch folder; the build folder
# and the repository's own records are not counted.
set -u
src="$1"
build="$2"
shift 2
marker="$(mktemp)"
trap 'rm -f "$marker"' EXIT
# The marker's time must lie before anything the command writes.
sleep 1
cd "$src" || exit 2
"$@"
status=$?
left="$(find "$src" \( -path "$src/.git" -o -path "$build" \) -prune -o -type f -newer "$marker" -print)"
if [ -n "$left" ]; then
    echo "written into the source tree:"
    echo "$left"
    exit 1
fi
exit "$status"
