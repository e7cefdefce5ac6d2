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
. bench/callgrind.sh
cmake --build "$BUILD" --parallel "$JOBS" --target bench_replies >/dev/null
BENCH="$BUILD/bin/bench_replies"

count() {
    count_instructions measuredCall "$BENCH" "$@"
}

printf '%-24s %15s %15s %7s\n' reply "normal form" "runtime alone" ratio
for reply in $("$BENCH" list | awk '$2 == "real," { print $1 }'); do
    ours=$(count "$reply")
    bare=$(count "$reply" --bare)
    printf '%-24s %15s %15s %7s\n' "$reply" "$ours" "$bare" "$(awk -v a="$ours" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')"
done
