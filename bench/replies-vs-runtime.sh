#!/bin/sh
# Instructions a call spends on each real reply of bench_replies, through the
# deliverables' path (the normal form, then the runtime) and with the reply
# handed to the runtime as it came, counted by callgrind (the same count on a
# busy machine as on a quiet one). Prints both and their ratio.
#
#   bench/replies-vs-runtime.sh [build folder]     default: build
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD=${1:-build}
command -v valgrind >/dev/null 2>&1 || {
    echo "replies-vs-runtime: installing valgrind" >&2
    scripts/install-deps --quiet valgrind >/dev/null
}
cmake --build "$BUILD" --parallel "$JOBS" --target bench_replies >/dev/null
BENCH="$BUILD/bin/bench_replies"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

count() {
    valgrind --tool=callgrind --callgrind-out-file="$WORK/out" --collect-atstart=no \
        --toggle-collect=measuredCall "$BENCH" "$@" > "$WORK/log" 2>&1 \
        || { cat "$WORK/log" >&2; exit 1; }
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$WORK/log"
}

printf '%-24s %15s %15s %7s\n' reply "normal form" "runtime alone" ratio
for reply in $("$BENCH" list | awk '$2 == "real," { print $1 }'); do
    ours=$(count "$reply")
    bare=$(count "$reply" --bare)
    printf '%-24s %15s %15s %7s\n' "$reply" "$ours" "$bare" "$(awk -v a="$ours" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')"
done
