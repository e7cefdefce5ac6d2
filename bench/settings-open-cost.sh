#!/bin/sh
# Instructions of one opening of settings.dat and one write, counted by
# callgrind (repeatable, unlike a time): the total of the measured rounds
# divided by their number.
# Usage: bench/settings-open-cost.sh [rounds]   (default 50; builds what it runs)
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD_DIR=${BUILD_DIR:-build}
command -v valgrind >/dev/null 2>&1 || {
    echo "installing: valgrind"
    scripts/install-deps --quiet valgrind >/dev/null
}
rounds=${1:-50}
scripts/configure "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target bench_settings_open >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --toggle-collect=settings_open_and_write \
    --callgrind-out-file="$out/callgrind.out" "$BUILD_DIR/bin/bench_settings_open" "$rounds" >/dev/null 2>"$out/log" || {
    cat "$out/log" >&2
    exit 1
}
total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/callgrind.out")
awk -v t="$total" -v r="$rounds" 'BEGIN { printf "open and write: %.1f k instructions a round (%d rounds)\n", t / r / 1000, r }'
