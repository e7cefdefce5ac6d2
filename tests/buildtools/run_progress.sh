#!/bin/sh
# scripts/run's progress: each line of the build's counter is judged as it
# comes, not when the build's output ends; CMake's own re-run counts no step;
# a line at each tenth, the first at the first step.
#   run_progress.sh <source folder>
set -eu
SRC=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/run-progress.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

LOG=$WORK/run.log
. "$SRC/scripts/progress.sh"
mkfifo "$WORK/build" "$WORK/shown"
show_progress <"$WORK/build" >"$WORK/shown" &
exec 5>"$WORK/build" 6<"$WORK/shown"

# feed LINE EXPECTED: writes a build line; EXPECTED (or nothing, "-") must
# be shown before the next line is written.
feed() {
    printf '%s\n' "$1" >&5
    [ "$2" != - ] || return 0
    # A shown line that is late never comes while the build is still going.
    got=""
    if ! got=$(timeout 10 sh -c 'IFS= read -r l && printf "%s" "$l"' <&6); then
        fail "'$2' was not shown while the build went on (after '$1')"
    fi
    [ "$got" = "$2" ] || fail "shown '$got', expected '$2'"
}

feed "[0/2] Re-checking globbed directories..." -
feed "[1/2] Re-running CMake..." -
feed "-- Configuring done" -
feed "[0/2] Re-checking globbed directories..." -
feed "[1/200] Building CXX object a.o" "run: building, step 1 of 200 (0%)"
feed "[2/200] Building CXX object b.o" -
feed "[20/200] Building CXX object c.o" "run: building, step 20 of 200 (10%)"
feed "[21/200] Building CXX object d.o" -
feed "[150/200] Linking CXX executable e" "run: building, step 150 of 200 (75%)"
feed "[200/200] Linking CXX executable f" "run: building, step 200 of 200 (100%)"
exec 5>&-
wait
grep -q "Re-running CMake" "$LOG" || fail "the log lacks the build's own lines"
[ "$(wc -l <"$LOG")" -eq 10 ] || fail "the log holds $(wc -l <"$LOG") lines, expected 10"
echo PASS
