#!/bin/sh
# Processor time of each shape of `bench_replies runtime` (copies of values
# full of named references, kept contents, a value of &;) at 100 KB, 1 MB and
# 8 MB through every call of both deliverables (both logins among them),
# beside the runtime alone's on the same bytes (--bare), in alternating
# rounds: the medians, what lies beyond the runtime alone, and the normal
# form's work. Processor time, so a loaded machine scatters it less than
# wall time; still, run it on a quiet one.
#
#   bench/replies-cpu-vs-runtime.sh [build folder] [family]    default: build, all
#   ROUNDS=5 SIZES="8" READERS="products login" bench/replies-cpu-vs-runtime.sh
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD=${1:-build}
ONLY=${2:-}
ROUNDS=${ROUNDS:-3}
SIZES=${SIZES:-100k 1 8}
READERS=${READERS:-software products library login library-login}
cmake --build "$BUILD" --parallel "$JOBS" --target bench_replies >/dev/null
BENCH="$BUILD/bin/bench_replies"

# The field after the one named $1 on a line of bench_replies.
field() { awk -v name="$1" '{ for (i = 1; i < NF; ++i) if ($i == name) { print $(i + 1); exit } }'; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-28s %5s %-14s %5s %12s %9s %9s %9s\n' family size call error work "cpu s" alone beyond
for family in $("$BENCH" list | awk '/\(every call\)/ { print $1 }'); do
    [ -z "$ONLY" ] || [ "$ONLY" = "$family" ] || continue
    for size in $SIZES; do
        for reader in $READERS; do
            ours= bare= line=
            for _ in $(seq "$ROUNDS"); do
                line=$("$BENCH" "$family" "$size" "$reader")
                ours="$ours $(echo "$line" | field cpu)"
                bare="$bare $("$BENCH" "$family" "$size" "$reader" --bare | field cpu)"
            done
            o=$(echo "$ours" | median)
            b=$(echo "$bare" | median)
            printf '%-28s %5s %-14s %5s %12s %9.3f %9.3f %9.3f\n' "$family" "$size" "$reader" \
                "$(echo "$line" | field error)" "$(echo "$line" | field work)" "$o" "$b" \
                "$(awk -v a="$o" -v b="$b" 'BEGIN { print a - b }')"
        done
    done
done
