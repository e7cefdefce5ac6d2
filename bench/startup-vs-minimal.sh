#!/bin/sh
# Start-up of TavroDiag's login window against an empty QMainWindow of the
# same size (591x339, bench/minimal_window.cpp), on one Xvfb server:
#  1. time from exec to the first painted frame, the two programs
#     alternating (goal: TavroDiag's median within 1.25 of the minimal one's);
#  2. resident memory after idling on that window (goal: within 1.15).
# Both programs are timed by the same probe, preloaded into each
# (bench/startup_probe.cpp); the script takes the time just before exec.
# Also printed: the shared objects mapped at idle and the dynamic loader's
# relocations at start.
# Usage: bench/startup-vs-minimal.sh [rounds]   (from the source tree; 9 by
# default, medians and min-max reported). PROGRAM=<path to a TavroDiag>
# times another build's program (it reads ./languages beside itself);
# IDLE_MS (default 3000) is the idle time before the memory is read.
set -eu
cd "$(dirname "$0")/.."
ROUNDS=${1:-9}
BUILD_DIR=${BUILD_DIR:-build}
IDLE_MS=${IDLE_MS:-3000}

need=""
command -v Xvfb >/dev/null 2>&1 || need="$need xvfb"
command -v python3 >/dev/null 2>&1 || need="$need python3"
if [ -n "$need" ]; then
    echo "installing:$need"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need >/dev/null
fi

scripts/configure "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j3 --target TavroDiag bench_minimal_window bench_startup_probe >/dev/null
BIN=$(pwd)/$BUILD_DIR/bin
PROGRAM=$(realpath "${PROGRAM:-$BIN/TavroDiag}")
MINIMAL=$BIN/bench_minimal_window
PROBE=$BIN/libbench_startup_probe.so

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavro-startup-XXXXXX")
XVFB_PID=""
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# One X server for every run, so its start is in neither program's time.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
tries=0
while [ ! -s "$WORK/display" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { echo "Xvfb did not start:"; cat "$WORK/xvfb.log"; exit 1; }
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$WORK/display")
export DISPLAY
unset WAYLAND_DISPLAY TAVRO_CONFIG_FILE TAVRO_GRAB_WINDOW
export QT_QPA_PLATFORM=xcb
# TavroDiag's install root: settings.dat and the Update folder. An explicit
# root must exist (the program never makes one); the first, untimed run
# creates settings.dat in it, so the timed runs start as a user's next start
# does, with the store read rather than missing.
export ORBEL_ROOT="$WORK/root"
mkdir -p "$ORBEL_ROOT"

# run <label> <program>: one start, timed from just before exec; appends
# "<label> <ms> <rss kB> <shared objects>" to $WORK/results.
run() {
    rm -f "$WORK/out" "$WORK/t0"
    (cd "$(dirname "$2")" && STARTUP_PROBE_OUT="$WORK/out" STARTUP_PROBE_IDLE_MS="$IDLE_MS" \
        timeout 60 python3 -c '
import os, sys, time
with open(sys.argv[1], "w") as f:
    f.write(str(time.clock_gettime_ns(time.CLOCK_MONOTONIC)))
os.execve(sys.argv[3], sys.argv[3:], dict(os.environ, LD_PRELOAD=sys.argv[2]))
' "$WORK/t0" "$PROBE" "$2") >"$WORK/log" 2>&1 || { echo "$1 failed:"; cat "$WORK/log"; exit 1; }
    paint=$(sed -n 's/^paint //p' "$WORK/out")
    rss=$(sed -n 's/^rss //p' "$WORK/out")
    [ -n "$paint" ] && [ -n "$rss" ] || { echo "$1: no report from the probe"; cat "$WORK/log"; exit 1; }
    set -- "$1" "$2" $paint $rss
    # $3 time, $4 window class, $5 size, $6 rss, $7 shared objects
    if [ "$5" != "591x339" ]; then
        echo "$1: the first window painted is $4 $5, not the 591x339 window"
        exit 1
    fi
    awk -v l="$1" -v t0="$(cat "$WORK/t0")" -v t="$3" -v rss="$6" -v so="$7" \
        'BEGIN { printf "%s %.1f %d %d\n", l, (t - t0) / 1e6, rss, so }' >>"$WORK/results"
}

# Warm the file cache and create the install root; not counted.
run warm "$MINIMAL"
run warm "$PROGRAM"
[ -f "$ORBEL_ROOT/settings.dat" ] || { echo "the warm run made no settings.dat in $ORBEL_ROOT"; cat "$WORK/log"; exit 1; }
: >"$WORK/results"

i=1
while [ $i -le "$ROUNDS" ]; do
    # Alternate which goes first, so a drift of the machine hits both alike.
    if [ $((i % 2)) -eq 1 ]; then
        run minimal "$MINIMAL"
        run tavro "$PROGRAM"
    else
        run tavro "$PROGRAM"
        run minimal "$MINIMAL"
    fi
    i=$((i + 1))
done

# stats <label> <column>: "median min max"
stats() {
    awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$WORK/results" | sort -n |
        awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                                  printf "%s %s %s\n", m, v[1], v[NR] }'
}

relocations() {
    (cd "$(dirname "$1")" && LD_DEBUG=statistics STARTUP_PROBE_OUT=/dev/null STARTUP_PROBE_IDLE_MS=0 \
        LD_PRELOAD="$PROBE" timeout 60 "$1" 2>&1 >/dev/null) |
        awk '/number of relocations:/ { n = $NF } END { print n + 0 }'
}

echo "program: $PROGRAM"
echo "rounds: $ROUNDS (alternating), first paint under Xvfb, memory after ${IDLE_MS} ms idle"
set -- $(stats minimal 2) $(stats tavro 2)
printf 'start-up to first paint: TavroDiag %s ms (%s-%s), minimal window %s ms (%s-%s)\n' "$4" "$5" "$6" "$1" "$2" "$3"
awk -v a="$4" -v b="$1" 'BEGIN { r = a / b; printf "start-up ratio: %.2f (goal 1.25 or less): %s\n", r, (r <= 1.25) ? "met" : "missed" }'
set -- $(stats minimal 3) $(stats tavro 3)
printf 'idle RSS: TavroDiag %.1f MB (%.1f-%.1f), minimal window %.1f MB (%.1f-%.1f)\n' \
    "$(echo "$4" | awk '{ print $1 / 1024 }')" "$(echo "$5" | awk '{ print $1 / 1024 }')" \
    "$(echo "$6" | awk '{ print $1 / 1024 }')" "$(echo "$1" | awk '{ print $1 / 1024 }')" \
    "$(echo "$2" | awk '{ print $1 / 1024 }')" "$(echo "$3" | awk '{ print $1 / 1024 }')"
awk -v a="$4" -v b="$1" 'BEGIN { r = a / b; printf "idle RSS ratio: %.2f (goal 1.15 or less): %s\n", r, (r <= 1.15) ? "met" : "missed" }'
set -- $(stats minimal 4) $(stats tavro 4)
echo "shared objects mapped at idle: TavroDiag $4, minimal window $1"
echo "relocations at start (dynamic loader): TavroDiag $(relocations "$PROGRAM"), minimal window $(relocations "$MINIMAL")"
