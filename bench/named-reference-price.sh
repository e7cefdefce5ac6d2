#!/bin/sh
# The price of a named reference (&q;, &;, &yuml;, ...) to the SOAP runtime
# alone, in plain bytes: the instructions it spends reading a text (or an
# attribute's value) of such references, per reference, over those it spends
# per byte of a plain text, counted by callgrind. The normal form charges
# this price (SoapReplyForm::NamePrice) for each such reference it hands the
# runtime.
#
#   bench/named-reference-price.sh [build folder]     default: build
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD=${1:-build}
. bench/callgrind.sh
cmake --build "$BUILD" --parallel "$JOBS" --target bench_namedprice >/dev/null
BENCH="$BUILD/bin/bench_namedprice"
COUNT=200000

count() {
    count_instructions readOnce "$BENCH" "$@"
}

plain=$(count text x $((6 * COUNT)))
plainAttribute=$(count attribute x $((6 * COUNT)))
printf 'plain byte: %s instructions in a text, %s in a value\n' \
    "$(awk -v a="$plain" -v n=$((6 * COUNT)) 'BEGIN { printf "%.1f", a / n }')" \
    "$(awk -v a="$plainAttribute" -v n=$((6 * COUNT)) 'BEGIN { printf "%.1f", a / n }')"
printf '%-10s %-9s %14s %9s\n' reference in instructions bytes
for piece in '&q;' '&;' '&yuml;' '&thorn;' '&Uuml;' '&nbsp;' '&amp;' '&#65;'; do
    for where in text attribute; do
        all=$(count "$where" "$piece" "$COUNT")
        base=$plain
        [ "$where" = attribute ] && base=$plainAttribute
        printf '%-10s %-9s %14s %9s\n' "$piece" "$where" \
            "$(awk -v a="$all" -v n="$COUNT" 'BEGIN { printf "%.1f", a / n }')" \
            "$(awk -v a="$all" -v b="$base" -v n="$COUNT" 'BEGIN { printf "%.1f", (a / n) / (b / (6 * n)) }')"
    done
done
