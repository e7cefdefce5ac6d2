#!/bin/sh
# Peak heap of each real reply of bench_replies, counted by heaptrack (which
# sees every allocation and every free, so a buffer held only while it is
# copied to a larger one counts too): the process's peak, the replies the
# bench builds before the call among it, and the call's own, what was made
# under the call (measuredCall) and still held at its highest (the reply as
# read, the normal form and what its reading holds, the runtime's objects).
# Given another build folder (another commit's, say), prints its figures
# beside this build's with the ratios; that build is used as it is, not
# built again.
#
#   bench/replies-peak-heap.sh [build folder] [other build folder]    default: build, none
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD=${1:-build}
OTHER=${2:-}
if ! command -v heaptrack >/dev/null 2>&1 || ! command -v zstd >/dev/null 2>&1; then
    echo "$(basename "$0"): installing heaptrack and zstd" >&2
    scripts/install-deps --quiet heaptrack zstd >/dev/null
fi
cmake --build "$BUILD" --parallel "$JOBS" --target bench_replies >/dev/null
BENCH="$BUILD/bin/bench_replies"
if [ -n "$OTHER" ] && [ ! -x "$OTHER/bin/bench_replies" ]; then
    echo "$(basename "$0"): no $OTHER/bin/bench_replies (build it there first)" >&2
    exit 2
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# heaptrack's data (format 3, as heaptrack 1.4 writes it; numbers in hex):
# strings (s), instruction pointers with their function and inlined ones
# (i), traces as an instruction pointer and the trace it was called from
# (t), allocations as a size and a trace (a), then each allocation (+) and
# free (-) of one of them. Prints the process's peak and the call's, bytes.
# shellcheck disable=SC2016
PEAKS='
function hex(s,   n, k) {
    n = 0
    for (k = 1; k <= length(s); ++k)
        n = n * 16 + index("0123456789abcdef", substr(s, k, 1)) - 1
    return n
}
$1 == "v" { if ($3 != "3") { print "heaptrack data format " $3 " not known" > "/dev/stderr"; exit 1 }; next }
$1 == "s" { ++strings; if (substr($0, length($1 " " $2 " ") + 1) == fn) wanted = strings; next }
$1 == "i" { ++ips; for (k = 4; k <= NF; k += 3) if (wanted && hex($k) == wanted) called[ips] = 1; next }
$1 == "t" { ++traces; inCall[traces] = called[hex($2)] || inCall[hex($3)]; next }
$1 == "a" { size[infos] = hex($2); mine[infos] = inCall[hex($3)]; ++infos; next }
$1 == "+" {
    i = hex($2); all += size[i]; if (all > allPeak) allPeak = all
    if (mine[i]) { call += size[i]; if (call > callPeak) callPeak = call }
    next
}
$1 == "-" { i = hex($2); all -= size[i]; if (mine[i]) call -= size[i]; next }
END { if (!wanted) { print "no " fn " in the traces" > "/dev/stderr"; exit 1 }; print allPeak, callPeak }
'

# The process's peak and the call's of one reply, bytes.
peaks() {
    rm -f "$WORK"/data*
    heaptrack -o "$WORK/data" "$1" "$2" > "$WORK/log" 2>&1 || { cat "$WORK/log" >&2; exit 1; }
    data=$(ls "$WORK"/data*)
    case $data in
    *.zst) zstd -dcq "$data" ;;
    *.gz) gzip -dc "$data" ;;
    *) cat "$data" ;;
    esac | awk -v fn=measuredCall "$PEAKS"
}

mb() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

if [ -n "$OTHER" ]; then
    printf '%-24s %26s %26s\n' "" "process peak, MB" "the call's own peak, MB"
    printf '%-24s %9s %9s %6s %9s %9s %6s\n' reply this other ratio this other ratio
else
    printf '%-24s %18s %24s\n' reply "process peak, MB" "the call's own peak, MB"
fi
for reply in $("$BENCH" list | awk '$2 == "real," { print $1 }'); do
    this=$(peaks "$BENCH" "$reply")
    # shellcheck disable=SC2086
    set -- $this
    if [ -z "$OTHER" ]; then
        printf '%-24s %18s %24s\n' "$reply" "$(mb "$1")" "$(mb "$2")"
        continue
    fi
    process=$1 call=$2
    other=$(peaks "$OTHER/bin/bench_replies" "$reply")
    # shellcheck disable=SC2086
    set -- $other
    printf '%-24s %9s %9s %6s %9s %9s %6s\n' "$reply" "$(mb "$process")" "$(mb "$1")" "$(ratio "$process" "$1")" \
        "$(mb "$call")" "$(mb "$2")" "$(ratio "$call" "$2")"
done
