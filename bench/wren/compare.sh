#!/usr/bin/env bash
# Times every benchmark script in this folder under two builds of wren_run
# in the same run: the working tree's and the one of an earlier commit.
# Each round runs both, one right after the other (which goes first
# alternates), on one CPU, and takes the ratio of their CPU times (user and
# system); the change shown is the median of those ratios, which a busy
# moment of the machine, falling on both runs of a round, hardly moves.
# The times shown are the medians of each build's own runs.
#
#   bench/wren/compare.sh BEFORE_COMMIT [ROUNDS]     default: 21 rounds
#
# The commit is checked out in a worktree under build/wren-before and both
# are built in Release under build/.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 BEFORE_COMMIT [ROUNDS]" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
before="$(git -C "$root" rev-parse --verify "$1^{commit}")"
rounds="${2:-21}"
cpu="$(( $(nproc) - 1 ))"

build_runner() { # source-dir build-dir
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORNHAVEN_SANITIZE=OFF -DVORNHAVEN_TESTS=OFF >/dev/null
  cmake --build "$2" --target wren_run >/dev/null
}

tree="$root/build/wren-before"
if [[ -d "$tree" ]]; then
  git -C "$tree" checkout -q --detach "$before"
else
  git -C "$root" worktree add -q --detach "$tree" "$before"
fi
build_runner "$tree" "$root/build/wren-before-build"
build_runner "$root" "$root/build/wren-bench"
runners=("$root/build/wren-before-build/src/wren/wren_run" "$root/build/wren-bench/src/wren/wren_run")

TIMEFORMAT="%U %S"
cpu_seconds() { # runner script
  { time (cd "$here" && taskset -c "$cpu" "$1" "$2" >/dev/null 2>&1); } 2>&1 |
    awk '{ print $1 + $2 }'
}

median() { # numbers on stdin
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf 'before: %s   after: the working tree   %s rounds on CPU %s\n' "${before:0:10}" "$rounds" "$cpu"
printf '%-20s %12s %12s %8s\n' "benchmark" "before (s)" "after (s)" "change"
for script in "$here"/*.wren; do
  name="$(basename "$script" .wren)"
  # One untimed run each, which must succeed.
  for runner in "${runners[@]}"; do
    if ! (cd "$here" && "$runner" "$name.wren" >/dev/null 2>&1); then
      echo "$name: $runner failed" >&2
      exit 1
    fi
  done
  times=("" "")
  ratios=""
  for ((i = 0; i < rounds; i++)); do
    t=("" "")
    for r in 0 1; do
      k=$(( (r + i) % 2 ))
      t[$k]="$(cpu_seconds "${runners[$k]}" "$name.wren")"
      times[$k]+="${t[$k]}"$'\n'
    done
    ratios+="$(awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { print b / a }')"$'\n'
  done
  before_s="$(printf '%s' "${times[0]}" | median)"
  after_s="$(printf '%s' "${times[1]}" | median)"
  change="$(printf '%s' "$ratios" | median | awk '{ printf "%+.1f%%", ($1 - 1) * 100 }')"
  printf '%-20s %12.3f %12.3f %8s\n' "$name" "$before_s" "$after_s" "$change"
done
