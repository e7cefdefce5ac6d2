#!/bin/sh
# The price of an element a record does not take, to the SOAP runtime alone,
# in plain bytes: the instructions it spends reading a record of empty
# elements none of its members takes (each member compared with the
# element's name, then the element passed over), per element, over those
# it spends per byte of a plain text, counted by callgrind; a software
# record (14 members, the costliest the calls read) and a products entry.
# The normal form charges this price (SoapReplyForm::ElementPrice) for each
# element it writes in a copy of a value. bench_replies elements-in-a-record
# and text-in-a-record give the same in processor time, through the calls.
# Then the same with 96 names in the runtime's list of attributes, which it
# clears at each element: what each name adds to an element, in
# instructions and plain bytes (SoapReplyForm::NamesPerUnit names a unit).
#
#   bench/element-price.sh [build folder]     default: build
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD=${1:-build}
. bench/callgrind.sh
cmake --build "$BUILD" --parallel "$JOBS" --target bench_namedprice >/dev/null
BENCH="$BUILD/bin/bench_namedprice"
COUNT=200000

plain=$(count_instructions readOnce "$BENCH" text x $((6 * COUNT)))
printf 'plain byte: %s instructions\n' "$(awk -v a="$plain" -v n=$((6 * COUNT)) 'BEGIN { printf "%.1f", a / n }')"
printf '%-10s %-18s %14s %9s\n' record element instructions bytes
for record in record product; do
    for piece in '<a/>' '<abcdefgh/>' '<a></a>'; do
        all=$(count_instructions readOnce "$BENCH" "$record" "$piece" "$COUNT")
        printf '%-10s %-18s %14s %9s\n' "$record" "$piece" \
            "$(awk -v a="$all" -v n="$COUNT" 'BEGIN { printf "%.1f", a / n }')" \
            "$(awk -v a="$all" -v b="$plain" -v n="$COUNT" 'BEGIN { printf "%.1f", (a / n) / (b / (6 * n)) }')"
    done
done
NAMES=96
printf '%-10s %-18s %14s %9s\n' record "+$NAMES names" "per name" bytes
for record in record product; do
    without=$(count_instructions readOnce "$BENCH" "$record" '<a/>' "$COUNT")
    with=$(count_instructions readOnce "$BENCH" "$record" '<a/>' "$COUNT" "$NAMES")
    printf '%-10s %-18s %14s %9s\n' "$record" '<a/>' \
        "$(awk -v a="$with" -v b="$without" -v n="$COUNT" -v k="$NAMES" 'BEGIN { printf "%.1f", (a - b) / n / k }')" \
        "$(awk -v a="$with" -v b="$without" -v p="$plain" -v n="$COUNT" -v k="$NAMES" 'BEGIN { printf "%.3f", ((a - b) / n / k) / (p / (6 * n)) }')"
done
