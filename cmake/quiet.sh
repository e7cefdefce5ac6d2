#!/bin/sh
# quiet.sh <program> <argument>...
# Runs a code generator that prints its banner on every run. Its output shows
# only when it fails; its warnings show always.
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
"$@" > "$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "$1 failed with exit code $status" >&2
    exit "$status"
fi
grep -i 'warning' "$log" >&2
exit 0
