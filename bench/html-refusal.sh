#!/bin/sh
# Where an HTML text a call takes is refused as too much data: the smallest
# reply (in KB, found by halving) at which each shape is refused, through
# TavroDiag's login: the text a value one element refers to (1), two and
# five elements refer to, and inline with an id that two more elements
# refer to. Besides, what a copy of the text costs per byte in the form's
# units (its bytes, NamePrice each named reference the runtime looks up,
# an element's price each element) and what the README's rule makes of it.
#
#   bench/html-refusal.sh [build folder]             the bench's own paragraph
#   BENCH_HTML='...' bench/html-refusal.sh [build]   another paragraph
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD=${1:-build}
cmake --build "$BUILD" --parallel "$JOBS" --target bench_replies >/dev/null
BENCH="$BUILD/bin/bench_replies"
READER=${READER:-login}

refused() { # family size-in-KB -> exit 0 when refused
    "$BENCH" "$1" "${2}k" "$READER" | awk '{ for (i = 1; i < NF; ++i) if ($i == "error") exit ($(i + 1) == 20 ? 0 : 1) }'
}

# The smallest size in KB refused, within 1 %, or "none" up to 8 MB.
first_refused() {
    lo=16 hi=8000
    refused "$1" "$hi" || { echo none; return; }
    refused "$1" "$lo" && { echo "<$lo"; return; }
    while [ $((hi - lo)) -gt $((lo / 100 + 1)) ]; do
        mid=$(((lo + hi) / 2))
        if refused "$1" "$mid"; then hi=$mid; else lo=$mid; fi
    done
    echo "$hi"
}

if [ -n "${BENCH_HTML:-}" ]; then
    text=$BENCH_HTML
else
    text='Bienvenue&nbsp;chez Tavro &mdash; votre compte a &eacute;t&eacute; <b>activ&eacute;</b>.<br />Merci&nbsp;! Les mises &agrave; jour sont pr&ecirc;tes.<br />
'
fi
bytes=$(printf '%s' "$text" | wc -c)
names=$(printf '%s' "$text" | grep -o '&[A-Za-z][A-Za-z0-9]*;' | grep -cvE '^&(lt|gt|amp|quot|apos);$' || true)
elements=$(printf '%s' "$text" | grep -o '<[A-Za-z]' | wc -l)
printf 'text: %s bytes, %s named references, %s elements\n' "$bytes" "$names" "$elements"
awk -v b="$bytes" -v r="$names" -v e="$elements" 'BEGIN {
    p = (b + 64 * r + 80 * e) / b
    printf "a copy: %.1f units a byte\n", p
}'
for shape in "html-referred 1" "html-referred 2" "html-referred 5" "html-inline-referred 2"; do
    set -- $shape
    printf '%-22s %s: refused from %s KB\n' "$1" "$2" "$(BENCH_REFERENCES=$2 first_refused "$1")"
done
