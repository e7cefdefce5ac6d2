#!/bin/sh
# Start-up of TavroDiag's login window against an empty QMainWindow of the
# same size (591x339, bench/minimal_window.cpp), on one Xvfb server:
#  1. time from exec to the first frame the X server sees drawn into the
#     window (its first DAMAGE), the two programs alternating (goal:
#     TavroDiag's median within 1.25 of the minimal one's);
#  2. resident memory after idling on that window (goal: within 1.15).
# Both are measured from outside the programs, so neither carries code for
# it: a small X client (bench/first_damage.c) watches the server for the
# new window's first damage, the script takes the time just before exec and
# reads the memory from /proc.
# Also printed: the shared objects mapped at idle and the dynamic loader's
# relocations at start.
# Usage: bench/startup-vs-minimal.sh [rounds]   (from the source tree; 9 by
# default, medians and min-max reported). PROGRAM=<path to a TavroDiag>
# times another build's program (it reads ./languages beside itself);
# IDLE_MS (default 3000) is the idle time before the memory is read.
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
ROUNDS=${1:-9}
BUILD_DIR=${BUILD_DIR:-build}
IDLE_MS=${IDLE_MS:-3000}

need=""
command -v Xvfb >/dev/null 2>&1 || need="$need xvfb"
command -v python3 >/dev/null 2>&1 || need="$need python3"
command -v cc >/dev/null 2>&1 || need="$need gcc"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
pkg-config --exists xcb-damage 2>/dev/null || need="$need libxcb-damage0-dev libxcb1-dev"
if [ -n "$need" ]; then
    echo "installing:$need"
    scripts/install-deps --quiet $need >/dev/null
fi

scripts/configure "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target TavroDiag bench_minimal_window >/dev/null
BIN=$(pwd)/$BUILD_DIR/bin
PROGRAM=$(realpath "${PROGRAM:-$BIN/TavroDiag}")
MINIMAL=$BIN/bench_minimal_window

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavro-startup-XXXXXX")
XVFB_PID=""
WATCH_PID=""
APP_PID=""
cleanup() {
    for pid in $APP_PID $WATCH_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

WATCHER=$WORK/first_damage
# shellcheck disable=SC2046
cc -O2 -o "$WATCHER" bench/first_damage.c $(pkg-config --cflags --libs xcb xcb-damage)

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

# launch <program> [VAR=value...]: starts the program in its own folder
# with those variables added, its time taken just before exec, and waits
# for the first frame of its 591x339 window. Sets APP_PID, ELAPSED (ms
# from exec to that frame) and CPU_MS.
launch() {
    program=$1
    shift
    rm -f "$WORK/damage" "$WORK/t0"
    "$WATCHER" 591x339 60000 >"$WORK/damage" 2>"$WORK/watch.log" &
    WATCH_PID=$!
    until grep -q '^ready' "$WORK/damage" 2>/dev/null; do
        kill -0 "$WATCH_PID" 2>/dev/null || { echo "the X watcher did not start:"; cat "$WORK/watch.log"; exit 1; }
        sleep 0.01
    done
    (cd "$(dirname "$program")" && exec python3 -c '
import os, sys, time
env = dict(os.environ)
for assignment in sys.argv[3:]:
    name, value = assignment.split("=", 1)
    env[name] = value
with open(sys.argv[1], "w") as f:
    f.write(str(time.clock_gettime_ns(time.CLOCK_MONOTONIC)))
os.execve(sys.argv[2], [sys.argv[2]], env)
' "$WORK/t0" "$program" "$@") >"$WORK/log" 2>&1 &
    APP_PID=$!
    if ! wait "$WATCH_PID"; then
        WATCH_PID=""
        echo "$program: no 591x339 frame:"
        cat "$WORK/watch.log" "$WORK/log"
        exit 1
    fi
    WATCH_PID=""
    kill -0 "$APP_PID" 2>/dev/null || { echo "$program ended:"; cat "$WORK/log"; exit 1; }
    ELAPSED=$(awk -v t0="$(cat "$WORK/t0")" '!/^ready/ { printf "%.1f", ($1 - t0) / 1e6 }' "$WORK/damage")
    # The program's own processor time up to that frame (it idles after
    # it): less swayed than ELAPSED by other work on a busy machine.
    CPU_MS=$(sed 's/.*) //' "/proc/$APP_PID/stat" | awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f", ($12 + $13) * 1000 / hz }')
}

# stop: ends the launched program and waits for it.
stop() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
}

# run <label> <program>: one start; after IDLE_MS on its window, its
# resident memory and shared objects are read from /proc. Appends
# "<label> <ms> <rss kB> <shared objects> <cpu ms>" to $WORK/results.
run() {
    launch "$2"
    sleep "$(awk -v ms="$IDLE_MS" 'BEGIN { print ms / 1000 }')"
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status")
    so=$(awk '$6 ~ /^\// && $6 ~ /\.so(\.|$)/ { print $6 }' "/proc/$APP_PID/maps" | sort -u | wc -l)
    stop
    [ -n "$rss" ] || { echo "$1: no memory figure"; exit 1; }
    echo "$1 $ELAPSED $rss $so $CPU_MS" >>"$WORK/results"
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

# relocations <program>: the loader's count at start (up to the first frame).
relocations() {
    launch "$1" LD_DEBUG=statistics
    stop
    awk '/number of relocations:/ { n = $NF } END { print n + 0 }' "$WORK/log"
}

echo "program: $PROGRAM"
echo "rounds: $ROUNDS (alternating), first frame (X DAMAGE) under Xvfb, memory after ${IDLE_MS} ms idle"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
set -- $(stats minimal 2) $(stats tavro 2)
printf 'start-up to first frame: TavroDiag %s ms (%s-%s), minimal window %s ms (%s-%s)\n' "$4" "$5" "$6" "$1" "$2" "$3"
awk -v a="$4" -v b="$1" 'BEGIN { r = a / b; printf "start-up ratio: %.2f (goal 1.25 or less): %s\n", r, (r <= 1.25) ? "met" : "missed" }'
set -- $(stats minimal 5) $(stats tavro 5)
printf 'processor time to first frame: TavroDiag %s ms (%s-%s), minimal window %s ms (%s-%s)\n' "$4" "$5" "$6" "$1" "$2" "$3"
awk -v a="$4" -v b="$1" 'BEGIN { printf "processor time ratio: %.2f\n", a / b }'
set -- $(stats minimal 3) $(stats tavro 3)
printf 'idle RSS: TavroDiag %.1f MB (%.1f-%.1f), minimal window %.1f MB (%.1f-%.1f)\n' \
    "$(echo "$4" | awk '{ print $1 / 1024 }')" "$(echo "$5" | awk '{ print $1 / 1024 }')" \
    "$(echo "$6" | awk '{ print $1 / 1024 }')" "$(echo "$1" | awk '{ print $1 / 1024 }')" \
    "$(echo "$2" | awk '{ print $1 / 1024 }')" "$(echo "$3" | awk '{ print $1 / 1024 }')"
awk -v a="$4" -v b="$1" 'BEGIN { r = a / b; printf "idle RSS ratio: %.2f (goal 1.15 or less): %s\n", r, (r <= 1.15) ? "met" : "missed" }'
set -- $(stats minimal 4) $(stats tavro 4)
echo "shared objects mapped at idle: TavroDiag $4, minimal window $1"
echo "relocations at start (dynamic loader): TavroDiag $(relocations "$PROGRAM"), minimal window $(relocations "$MINIMAL")"
