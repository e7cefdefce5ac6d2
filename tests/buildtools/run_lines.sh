#!/bin/sh
# scripts/run's own lines around the build and the program's end:
#   note  the note that the build takes a while comes only for a long build
#         (as Ninja's counter says; under Make, whose counter does not, a
#         first one);
#   end   the program's end by a signal is said, not reported by a shell
#         ("Terminated"); one asking it to end is no failure of the run, any
#         other keeps its status; the stand-in and the folders go either way.
# The package check, the build and the programs are faked on PATH and in the
# build folder; each row runs the scripts in a source folder of its own.
#   run_lines.sh <source folder> note|end
set -eu
SRC=$1
MODE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/run-lines.XXXXXX")
cleanup() {
    for pid in "$WORK"/*/standin.pid; do
        [ ! -f "$pid" ] || kill "$(cat "$pid")" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
# Each row runs in a subshell of its own: a failure ends that row only.
fail() { echo "FAIL ($row): $*" >&2; exit 1; }
failed=0

mkdir -p "$WORK/bin" "$WORK/programs"
# Every package and the locale there; a desktop keyring runs.
cat >"$WORK/bin/dpkg-query" <<'SH'
#!/bin/sh
printf 'install ok installed'
SH
printf '#!/bin/sh\necho en_US.utf8\n' >"$WORK/bin/locale"
printf '#!/bin/sh\necho "   boolean true"\n' >"$WORK/bin/dbus-send"
# cmake: configuring makes the folder (Ninja's only when asked for);
# building prints the counter of $STEPS steps (Ninja's, or Make's) and makes
# the programs; -P (the demo's configuration) copies SRC to DST.
cat >"$WORK/bin/cmake" <<'SH'
#!/bin/sh
case $1 in
--build)
    n=1
    while [ "$n" -le "$STEPS" ]; do
        if [ -f "$2/build.ninja" ]; then
            echo "[$n/$STEPS] Building CXX object step$n.o"
        else
            printf '[%3d%%] Building CXX object step%d.o\n' $((100 * n / STEPS)) "$n"
        fi
        n=$((n + 1))
    done
    mkdir -p "$2/bin"
    cp "$PROGRAMS"/* "$2/bin/"
    exit 0
    ;;
esac
dir="" from="" to="" ninja=0
while [ "$#" -gt 0 ]; do
    case $1 in
    -B) dir=$2; shift ;;
    -GNinja) ninja=1 ;;
    -DSRC=*) from=${1#-DSRC=} ;;
    -DDST=*) to=${1#-DDST=} ;;
    esac
    shift
done
if [ -n "$to" ]; then
    mkdir -p "$(dirname "$to")" && cp "$from" "$to"
    exit
fi
mkdir -p "$dir" && : >"$dir/CMakeCache.txt"
[ "$ninja" = 0 ] || : >"$dir/build.ninja"
SH
# ninja: there, so a new folder is Ninja's; the fake cmake builds.
printf '#!/bin/sh\nexit 1\n' >"$WORK/bin/ninja"
# xvfb-run: runs the program in the foreground of a shell, as the real one.
cat >"$WORK/bin/xvfb-run" <<'SH'
#!/bin/sh
[ "$1" != -a ] || shift
"$@"
RETVAL=$?
exit $RETVAL
SH
# The programs: the stand-in says its port and waits to be stopped; the
# program ends as $PROGRAM_END says.
cat >"$WORK/programs/standin" <<'SH'
#!/bin/sh
echo $$ >"$STATE/standin.pid"
echo 4242
exec sleep 600
SH
printf '#!/bin/sh\nexit 0\n' >"$WORK/programs/demosettings"
cat >"$WORK/programs/TavroDiag" <<'SH'
#!/bin/sh
echo "the program ran"
case $PROGRAM_END in
exit*) exit "${PROGRAM_END#exit}" ;;
*) kill "-$PROGRAM_END" $$ ;;
esac
SH
chmod +x "$WORK/bin"/* "$WORK/programs"/*

# run ROW FOLDER STEPS PROGRAM_END DISPLAY: scripts/run in a copy of the
# scripts, its build folder as FOLDER says (new, ninja or make, built or
# not); its output in $out, its status in $status.
run() {
    row=$1
    dir="$WORK/$row"
    mkdir -p "$dir/src/scripts" "$dir/src/app/cfg" "$dir/src/tools/standin/data/demo-usb" "$dir/tmp"
    for f in run progress.sh jobs.sh piped.sh install-deps configure; do
        cp "$SRC/scripts/$f" "$dir/src/scripts/"
    done
    echo "services=" >"$dir/src/app/cfg/config.ini"
    echo "installed" >"$dir/src/tools/standin/data/demo-usb/Version.txt"
    case $2 in
    new) ;;
    ninja* | make*)
        mkdir -p "$dir/src/build"
        : >"$dir/src/build/CMakeCache.txt"
        case $2 in ninja*) : >"$dir/src/build/build.ninja" ;; esac
        case $2 in *built)
            mkdir -p "$dir/src/build/bin"
            cp "$WORK/programs"/* "$dir/src/build/bin/"
            ;;
        esac
        ;;
    esac
    status=0
    env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u TAVRO_DEMO_DIR -u BUILD_DIR DISPLAY="$5" \
        PATH="$WORK/bin:$PATH" TMPDIR="$dir/tmp" STATE="$dir" PROGRAMS="$WORK/programs" STEPS="$3" \
        PROGRAM_END="$4" JOBS=2 sh "$dir/src/scripts/run" >"$dir/out" 2>&1 || status=$?
    out=$(cat "$dir/out")
    # Whatever ended the run: the stand-in stopped, the demo's and the
    # runtime's temporary folders gone.
    [ -f "$dir/standin.pid" ] || fail "the stand-in never started: $out"
    ! kill -0 "$(cat "$dir/standin.pid")" 2>/dev/null || fail "the stand-in still runs: $out"
    [ -z "$(ls -A "$dir/tmp")" ] || fail "left in the temporary folder: $(ls -A "$dir/tmp")"
    case $out in *"the program ran"*) ;; *) fail "the program did not run: $out" ;; esac
}
said() {
    case $out in *"$1"*) return 0 ;; esac
    return 1
}

case $MODE in
note)
    # row, build folder, steps to build, the note expected ("-": none)
    while read -r row folder steps note; do
        [ -n "$row" ] || continue
        (
            run "$row" "$folder" "$steps" exit0 :99
            [ "$status" = 0 ] || fail "the run failed ($status): $out"
            said "run: building TavroDiag, usercenterdemo and the stand-in in build/" || fail "no word of the build: $out"
            if [ "$note" = - ]; then
                ! said "takes a while" || fail "a short build said to take a while: $out"
            else
                note=$(echo "$note" | tr _ ' ')
                said "$note" || fail "no note '$note' before a long build: $out"
                # Before the build's progress.
                first=$(printf '%s\n' "$out" | grep -n -m 1 -e "^run: building, " -e "^$note" | cut -d: -f2-)
                [ "$first" = "$note" ] || fail "the note came after the progress: $out"
            fi
        ) || failed=$((failed + 1))
    done <<'ROWS'
first-build        new          612 run:_612_steps_to_build;_that_takes_a_while
later-two-steps    ninja-built  2   -
later-nothing      ninja-built  0   -
later-many-steps   ninja-built  300 run:_300_steps_to_build;_that_takes_a_while
make-first-build   make         300 run:_the_first_build_takes_a_while
make-later         make-built   300 -
ROWS
    ;;
end)
    # row, display (empty: through xvfb-run), how the program ends, the
    # run's status, its line ("-": none)
    while read -r row display end expected line; do
        [ -n "$row" ] || continue
        [ "$display" != none ] || display=""
        (
            run "$row" ninja-built 2 "$end" "$display"
            [ "$status" = "$expected" ] || fail "the run ended $status, expected $expected: $out"
            ! said "Terminated" || fail "a shell reported the program's end as its own: $out"
            ! said "User defined signal" || fail "a shell reported the program's end as its own: $out"
            if [ "$line" = - ]; then
                ! said "was ended by" || fail "an end by a signal said of a program that exited: $out"
            else
                line=$(echo "$line" | tr _ ' ')
                said "$line" || fail "no line '$line': $out"
            fi
            [ -n "$display" ] || said "starting TavroDiag on a virtual X server" || fail "not through xvfb-run: $out"
        ) || failed=$((failed + 1))
    done <<'ROWS'
term          :99   TERM   0    run:_TavroDiag_was_ended_by_SIGTERM
term-xvfb     none  TERM   0    run:_TavroDiag_was_ended_by_SIGTERM
hup           :99   HUP    0    run:_TavroDiag_was_ended_by_SIGHUP
usr1          :99   USR1   138  run:_TavroDiag_was_ended_by_SIGUSR1
usr1-xvfb     none  USR1   138  run:_TavroDiag_was_ended_by_SIGUSR1
exit-status   :99   exit3  3    -
ROWS
    ;;
*)
    echo "usage: run_lines.sh <source folder> note|end" >&2
    exit 2
    ;;
esac
[ "$failed" = 0 ] || { echo "FAIL: $failed rows" >&2; exit 1; }
echo PASS
