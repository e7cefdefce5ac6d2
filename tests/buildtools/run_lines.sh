#!/bin/sh
# scripts/run's own lines around the build, and every end of a run:
#   note    the note that the build takes a while comes only for a long build
#           (as Ninja's counter says; under Make, whose counter does not, a
#           first one);
#   end     the program's own end: its exit status is the run's, whatever it
#           is (130 and 143 too: no signal); its end by a signal is said, not
#           reported by a shell ("Terminated"); one asking it to end is no
#           failure of the run, any other gives 128 + the signal's number;
#   signal  SIGHUP, SIGINT or SIGTERM to the script alone or to its process
#           group, or its terminal closed, ends the run at once (the program
#           would wait 600 s), with 0 and the line "run: ended by SIG...";
#   killed  what a run killed with SIGKILL left, the next run ends and
#           removes; never a run beside it, nor a process or folder that is
#           not provably that run's.
#   record  a run reads its own record as it wrote it: when another swaps
#           the records' folder during the run and plants a record there
#           naming another process of the user's, that process lives, and
#           the run's own processes end and its folders and record go; a
#           killed run's record whose pid another live process now holds
#           (another start time) ends nothing of that process, and goes.
# Whatever ended a run, no process of it stays (each run's processes carry a
# mark in their environment), nor its temporary folders, nor its record.
# The package check, the build, the programs, the session bus and the
# keyring are faked on PATH and in the build folder; the virtual X server is
# the real one (xvfb-run). Each row runs the scripts in a source folder of
# its own.
#   run_lines.sh <source folder> note|end|signal|killed|record
set -eu
SRC=$1
MODE=$2
for tool in xvfb-run Xvfb xauth perl setsid script bash; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps installs it)" >&2; exit 1; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/run lines.XXXXXX")
# marked MARK: the live processes marked MARK (a prefix of their mark).
marked() {
    grep -l -z "^RUN_LINES_ID=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}
cleanup() {
    # What a failed row left: its processes, by their mark, gone before
    # their folders.
    tries=0
    while [ -n "$(marked "$WORK/")" ] && [ "$tries" -lt 100 ]; do
        for pid in $(marked "$WORK/"); do
            kill -KILL "$pid" 2>/dev/null || true
        done
        tries=$((tries + 1))
        sleep 0.1
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
# Each row runs in a subshell of its own: a failure ends that row only.
fail() { echo "FAIL ($row): $*" >&2; exit 1; }
failed=0

mkdir -p "$WORK/bin" "$WORK/programs"
# Every package and the locale there.
cat >"$WORK/bin/dpkg-query" <<'SH'
#!/bin/sh
printf 'install ok installed'
SH
printf '#!/bin/sh\necho en_US.utf8\n' >"$WORK/bin/locale"
# dbus-send: the session has a desktop keyring when $DESKTOP_KEYRING is 1;
# else the demo's own is there once its daemon is up on the demo's bus.
cat >"$WORK/bin/dbus-send" <<'SH'
#!/bin/sh
case $* in *string:org.freedesktop.secrets*) ;; *) exit 0 ;; esac
if [ "$DESKTOP_KEYRING" = 1 ] || { [ -f "$STATE/keyring.up" ] \
    && [ "${DBUS_SESSION_BUS_ADDRESS:-}" = "$(cat "$STATE/bus.address" 2>/dev/null)" ]; }; then
    echo "   boolean true"
fi
SH
# dbus-daemon: its socket where --address says, its address on standard
# output; SIGHUP (a reload for the real one) does not end it. With --fork, as
# a daemon of its own session, its pid too.
cat >"$WORK/bin/dbus-daemon" <<'SH'
#!/bin/sh
dir=${TMPDIR:-/tmp} fork=0
for arg; do
    case $arg in
    --address=unix:dir=*) dir=${arg#--address=unix:dir=} ;;
    --fork) fork=1 ;;
    esac
done
address="unix:path=$dir/bus-$$"
: >"$dir/bus-$$"
echo "$address" >"$STATE/bus.address"
trap '' HUP
if [ "$fork" = 1 ]; then
    setsid sleep 600 </dev/null >/dev/null 2>&1 &
    echo "$!" >"$STATE/bus.pid"
    printf '%s\n%s\n' "$address" "$!"
    exit 0
fi
echo "$$" >"$STATE/bus.pid"
echo "$address"
exec sleep 600
SH
# gnome-keyring-daemon: takes the password, then is up until ended or until
# its bus ends, as the real one; without --foreground, as a daemon of its
# own session.
cat >"$WORK/bin/gnome-keyring-daemon" <<'SH'
#!/bin/sh
cat >/dev/null
bus=$(cat "$STATE/bus.pid")
serve() {
    while kill -0 "$bus" 2>/dev/null; do
        sleep 0.1
    done
}
case " $* " in
*" --foreground "*) : >"$STATE/keyring.up" && serve ;;
*)
    setsid sh -c 'while kill -0 "$0" 2>/dev/null; do sleep 0.1; done' "$bus" </dev/null >/dev/null 2>&1 &
    : >"$STATE/keyring.up"
    ;;
esac
SH
# cmake: configuring makes the folder (Ninja's only when asked for), with
# HOLD=1 only once $STATE/go is there (it says $STATE/held first);
# building prints the counter of $STEPS steps (Ninja's, or Make's) and makes
# the programs, or with BUILD_WAITS=1 says it builds and goes on: as a build
# tool does, it starts the next compile when one ends, so a compile ended
# before it would start another; -P (the demo's configuration) copies SRC to
# DST.
cat >"$WORK/bin/cmake" <<'SH'
#!/bin/sh
case $1 in
--build)
    if [ "${BUILD_WAITS:-0}" = 1 ]; then
        : >"$STATE/building"
        while :; do
            sleep 600
        done
    fi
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
if [ "${HOLD:-0}" = 1 ]; then
    : >"$STATE/held"
    while [ ! -f "$STATE/go" ]; do
        sleep 0.05
    done
fi
mkdir -p "$dir" && : >"$dir/CMakeCache.txt"
[ "$ninja" = 0 ] || : >"$dir/build.ninja"
SH
# ninja: there, so a new folder is Ninja's; the fake cmake builds.
printf '#!/bin/sh\nexit 1\n' >"$WORK/bin/ninja"
# The programs: the stand-in says its port and waits to be stopped, its
# package cache in $TMPDIR, removed when SIGTERM stops it (not when another
# signal ends it), as the real one's; the program ends as $PROGRAM_END says:
# exitN, a signal's name, wait (600 s), or deaf (600 s, deaf to SIGHUP,
# SIGINT and SIGTERM: only SIGKILL ends it).
cat >"$WORK/programs/standin" <<'SH'
#!/bin/sh
cache=$(mktemp -d "${TMPDIR:-/tmp}/standin-packages-XXXXXX")
sleep 600 &
trap 'kill $!; rm -rf "$cache"; exit 0' TERM
echo $$ >"$STATE/standin.pid"
echo 4242
wait $!
SH
printf '#!/bin/sh\nexit 0\n' >"$WORK/programs/demosettings"
cat >"$WORK/programs/TavroDiag" <<'SH'
#!/bin/sh
echo "the program ran"
echo $$ >"$STATE/program.pid"
case $PROGRAM_END in
exit*) exit "${PROGRAM_END#exit}" ;;
wait) exec sleep 600 ;;
deaf) trap '' HUP INT TERM && exec sleep 600 ;;
*) kill "-$PROGRAM_END" $$ ;;
esac
echo "the program outlived SIG$PROGRAM_END"
SH
chmod +x "$WORK/bin"/* "$WORK/programs"/*

# prepare ROW FOLDER: a copy of the scripts in $dir/src, its build folder as
# FOLDER says (new, ninja or make, built or not).
prepare() {
    row=$1
    dir="$WORK/$row"
    mkdir -p "$dir/src/scripts" "$dir/src/app/cfg" "$dir/src/tools/standin/data/demo-usb" "$dir/tmp"
    for f in run progress.sh jobs.sh piped.sh runrecord.sh install-deps configure; do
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
}

# launch ID STEPS PROGRAM_END DISPLAY KEYRING [VAR=VALUE...]: scripts/run
# of the row's folder in the background, in a session of its own (so its
# pid is its process group's), as a terminal's job (SIGINT and SIGQUIT not
# ignored), its processes marked with $dir/ID; its state in $dir/ID, its
# output in $dir/ID.out, its pid in $pid. DISPLAY "none": there is none;
# KEYRING "desktop" or "own" (the demo starts its own). With TERMINAL=1 the
# run is a job of an interactive shell on a terminal of its own (script),
# and $pid that terminal's.
launch() {
    mkdir -p "$dir/$1"
    desktop=0
    [ "$5" = own ] || desktop=1
    display=$4
    [ "$display" != none ] || display=""
    id=$1 steps=$2 end=$3
    shift 5
    if [ "${TERMINAL:-0}" = 1 ]; then
        set -- "$@" SHELL=/bin/sh script -qfc "bash --norc --noprofile -ic 'sh \"$dir/src/scripts/run\"; true'" /dev/null
    else
        set -- "$@" sh "$dir/src/scripts/run"
    fi
    setsid env --default-signal=INT,QUIT -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u TAVRO_DEMO_DIR -u BUILD_DIR \
        -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" PATH="$WORK/bin:$PATH" TMPDIR="$dir/tmp" \
        STATE="$dir/$id" PROGRAMS="$WORK/programs" STEPS="$steps" PROGRAM_END="$end" \
        DESKTOP_KEYRING="$desktop" JOBS=2 RUN_LINES_ID="$dir/$id" "$@" >"$dir/$id.out" 2>&1 &
    pid=$!
}

# alive PID: PID runs (a zombie has ended).
alive() {
    [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" != Z ]
}

# wait_for WHAT COMMAND...: polls COMMAND until it succeeds, up to 60 s.
wait_for() {
    what=$1
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -le 600 ] || fail "no $what within 60 s: $(cat "$dir"/*.out)"
        sleep 0.1
    done
}

# finish ID: waits for the run $pid to end; its status in $status, its
# output in $out.
finish() {
    wait_for "end of the run" not_alive "$pid"
    status=0
    wait "$pid" || status=$?
    out=$(cat "$dir/$1.out")
}
not_alive() { ! alive "$1"; }
leads_group() { [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f3)" = "$1" ]; }
nothing_marked() { [ -z "$(marked "$dir/$1")" ]; }

# up ID: the run's program runs (and so the stand-in, the bus and the
# keyring before it), or, with BUILD_WAITS, its build.
up() {
    [ -f "$dir/$1/program.pid" ] || [ -f "$dir/$1/building" ] || {
        alive "$pid" || fail "the run ended early: $(cat "$dir/$1.out")"
        return 1
    }
}

# nothing_left ID...: no process of these runs, none of their temporary
# folders (nothing else is in the row's), none of their records.
nothing_left() {
    for run_id; do
        left=$(marked "$dir/$run_id" | tr '\n' ' ')
        [ -z "$left" ] || fail "processes of run $run_id stay: $(for p in $left; do
            printf '%s ' "$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"; done) $(cat "$dir/$run_id.out")"
    done
    [ -z "$(ls -A "$dir/tmp")" ] || fail "left in the temporary folder: $(ls -A "$dir/tmp")"
    [ -z "$(ls -A "$dir/src/build/runs" 2>/dev/null)" ] || fail "records left: $(ls -A "$dir/src/build/runs")"
}

said() {
    case $out in *"$1"*) return 0 ;; esac
    return 1
}

# A shell's report of a signal is not the run's.
no_shell_report() {
    for report in Terminated Hangup Interrupt Killed "User defined signal" "Segmentation fault"; do
        ! said "$report" || fail "a shell reported an end as its own ($report): $out"
    done
}

case $MODE in
note)
    # row, build folder, steps to build, the note expected ("-": none)
    while read -r row folder steps note; do
        [ -n "$row" ] || continue
        (
            prepare "$row" "$folder"
            launch run "$steps" exit0 :99 desktop
            finish run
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
            nothing_left run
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
    # row, display (none: through xvfb-run), keyring, how the program ends,
    # the run's status, its line ("-": none)
    while read -r row display keyring end expected line; do
        [ -n "$row" ] || continue
        (
            prepare "$row" ninja-built
            launch run 2 "$end" "$display" "$keyring"
            finish run
            case $out in *"the program ran"*) ;; *) fail "the program did not run: $out" ;; esac
            [ "$status" = "$expected" ] || fail "the run ended $status, expected $expected: $out"
            no_shell_report
            ! said "outlived" || fail "the program did not get its signal: $out"
            if [ "$line" = - ]; then
                ! said "ended by" || fail "an end by a signal said of a program that exited: $out"
            else
                line=$(echo "$line" | tr _ ' ')
                said "$line" || fail "no line '$line': $out"
                [ "$(printf '%s\n' "$out" | grep -c "ended by")" = 1 ] || fail "not one line of the end: $out"
            fi
            [ "$display" != none ] || said "starting TavroDiag on a virtual X server" || fail "not through xvfb-run: $out"
            nothing_left run
        ) || failed=$((failed + 1))
    done <<'ROWS'
exit-0        :99   desktop  exit0    0    -
exit-3        :99   desktop  exit3    3    -
exit-130      :99   desktop  exit130  130  -
exit-143      :99   desktop  exit143  143  -
exit-143-xvfb none  own      exit143  143  -
term          :99   desktop  TERM     0    run:_TavroDiag_was_ended_by_SIGTERM
term-xvfb     none  own      TERM     0    run:_TavroDiag_was_ended_by_SIGTERM
hup           :99   desktop  HUP      0    run:_TavroDiag_was_ended_by_SIGHUP
int           :99   desktop  INT      0    run:_TavroDiag_was_ended_by_SIGINT
int-xvfb      none  desktop  INT      0    run:_TavroDiag_was_ended_by_SIGINT
kill          :99   own      KILL     0    run:_TavroDiag_was_ended_by_SIGKILL
segv          :99   desktop  SEGV     139  run:_TavroDiag_was_ended_by_SIGSEGV
segv-xvfb     none  own      SEGV     139  run:_TavroDiag_was_ended_by_SIGSEGV
usr1          :99   desktop  USR1     138  run:_TavroDiag_was_ended_by_SIGUSR1
ROWS
    ;;
signal)
    # row, display (none: through xvfb-run), keyring, to whom (the script,
    # its process group, or its terminal closed), the signal, while what
    # (the program runs, the build, or a program deaf to the signal, which
    # the run ends with SIGKILL after 10 s)
    while read -r row display keyring whom signal during; do
        [ -n "$row" ] || continue
        (
            prepare "$row" ninja-built
            if [ "$whom" = terminal ]; then
                # A terminal's shell runs the run as a job; closing the
                # terminal hangs it up: the shell gets SIGHUP, and sends it
                # to its jobs.
                TERMINAL=1 launch run 2 wait "$display" "$keyring"
            elif [ "$during" = build ]; then
                launch run 2 wait "$display" "$keyring" BUILD_WAITS=1
            elif [ "$during" = deaf ]; then
                launch run 2 deaf "$display" "$keyring"
            else
                launch run 2 wait "$display" "$keyring"
            fi
            # The run's own pid is its group's (setsid did not fork).
            wait_for "process group of the run's own" leads_group "$pid"
            wait_for "program or build" up run
            case $whom in
            script) kill "-$signal" "$pid" ;;
            group) kill "-$signal" "-$pid" ;;
            terminal) kill -KILL "$pid" ;;
            esac
            if [ "$whom" = terminal ]; then
                # The terminal is gone, and with it what the run says; the
                # run itself is its shell's job, not this test's child.
                wait "$pid" || true
                wait_for "end of the run's processes" nothing_marked run
            else
                finish run
                [ "$status" = 0 ] || fail "the run ended $status, expected 0: $out"
                [ "$(printf '%s\n' "$out" | grep -c "ended by")" = 1 ] && said "run: ended by SIG$signal" \
                    || fail "not the one line 'run: ended by SIG$signal': $out"
                no_shell_report
            fi
            nothing_left run
        ) || failed=$((failed + 1))
    done <<'ROWS'
term-script       :99   own      script    TERM  program
int-script        :99   own      script    INT   program
hup-script        :99   own      script    HUP   program
term-script-xvfb  none  own      script    TERM  program
term-group        :99   own      group     TERM  program
int-group         :99   own      group     INT   program
hup-group         :99   own      group     HUP   program
hup-group-xvfb    none  own      group     HUP   program
int-group-xvfb    none  desktop  group     INT   program
term-building     :99   desktop  script    TERM  build
term-deaf-xvfb    none  desktop  script    TERM  deaf
hup-building      :99   desktop  group     HUP   build
terminal-closed   none  own      terminal  HUP   program
ROWS
    ;;
killed)
    # A run killed with SIGKILL while it builds, whose build the next run
    # ends; that one killed while the program runs (on a virtual X server,
    # with the demo's own keyring); then a run beside which another starts
    # and ends: the first of these ends what the killed one left, the other
    # leaves it alone.
    row=killed
    (
        prepare killed ninja-built
        launch building 2 wait :99 desktop BUILD_WAITS=1
        wait_for "build" up building
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null || true
        [ -n "$(marked "$dir/building")" ] || fail "the killed build left nothing to end"
        launch killed 2 wait none own
        wait_for "program" up killed
        out=$(cat "$dir/killed.out")
        [ -z "$(marked "$dir/building")" ] || fail "the next run left the killed one's build: $out"
        said "run: an earlier run (process " || fail "the end of the killed build not said: $out"
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null || true
        # What it left: the program, the stand-in, the X server, the bus and
        # the keyring, its folders, its record.
        for what in standin program; do
            alive "$(cat "$dir/killed/$what.pid")" || fail "the killed run's $what did not outlive it"
        done
        [ "$(ls "$dir/src/build/runs" | wc -l)" = 1 ] || fail "not one record: $(ls -A "$dir/src/build/runs")"
        folders=$(ls "$dir/tmp")
        [ "$(echo $folders | wc -w)" -ge 3 ] || fail "the killed run's folders (and xvfb-run's) are not there: $folders"
        # Never the user's own: a folder of like name, unrecorded; a forged
        # record of an ended run naming a live process of the user's with
        # another start time (a pid reused), folders of the run's shape
        # without its mark or with another's, and a file; one of an earlier
        # boot naming that process with its start time (the same numbers,
        # another process).
        mkdir -m 700 "$dir/tmp/tavrodemo.User01" "$dir/tmp/tavrorun.User02" "$dir/tmp/tavrodemo.User03"
        echo "the user's" >"$dir/tmp/tavrodemo.User01/notes"
        echo "the user's" >"$dir/tmp/tavrorun.User02/notes"
        echo "$(cat /proc/sys/kernel/random/boot_id) 1 1" >"$dir/tmp/tavrodemo.User03/.tavro-run"
        : >"$dir/tmp/tavrodemo.User04"
        RUN_LINES_ID="$dir/user" sleep 600 &
        user_pid=$!
        start=$(sed 's/.*) //' "/proc/$user_pid/stat" | cut -d' ' -f20)
        {
            echo "run $(cat /proc/sys/kernel/random/boot_id) 999999 1"
            echo "process $user_pid $((start + 1)) standin"
            echo "folder $dir/tmp/tavrorun.User02"
            echo "folder $dir/tmp/tavrodemo.User03"
            echo "folder $dir/tmp/tavrodemo.User04"
        } >"$dir/src/build/runs/run.999999.1"
        {
            echo "run 00000000-0000-0000-0000-000000000000 999998 1"
            echo "process $user_pid $start standin"
        } >"$dir/src/build/runs/run.999998.1"

        # The next run; its program waits.
        launch beside 2 wait :99 desktop
        wait_for "program" up beside
        beside_pid=$pid
        out=$(cat "$dir/beside.out")
        left=$(marked "$dir/killed")
        [ -z "$left" ] || fail "the next run left processes of the killed run: $left: $out"
        for folder in $folders; do
            [ ! -e "$dir/tmp/$folder" ] || fail "the next run left $folder: $out"
        done
        [ "$(printf '%s\n' "$out" | grep -c "^run: an earlier run (process [0-9]*) was not ended cleanly; ended what it left: ")" = 3 ] \
            || fail "the ends of what three earlier runs left not said: $out"
        [ "$(printf '%s\n' "$out" | grep -c "ended what it left: 0 processes, 0 folders")" = 2 ] \
            || fail "the forged records' not said as nothing ended: $out"
        alive "$user_pid" || fail "the user's process was ended: $out"
        for folder in tavrodemo.User01 tavrorun.User02 tavrodemo.User03 tavrodemo.User04; do
            [ -e "$dir/tmp/$folder" ] || fail "the user's $folder was removed: $out"
        done
        [ "$(cat "$dir/tmp/tavrodemo.User01/notes")" = "the user's" ] || fail "the user's notes changed"
        said "run: kept $dir/tmp/tavrorun.User02 $dir/tmp/tavrodemo.User03 $dir/tmp/tavrodemo.User04: not provably that run's" \
            || fail "the folders kept not said: $out"
        kill "$user_pid"
        wait "$user_pid" 2>/dev/null || true
        rm -rf "$dir/tmp/tavrodemo.User01" "$dir/tmp/tavrorun.User02" "$dir/tmp/tavrodemo.User03" \
            "$dir/tmp/tavrodemo.User04"

        # A run beside it, whose program exits at once, leaves it alone.
        beside_folders=$(ls "$dir/tmp")
        launch after 2 exit0 :99 desktop
        finish after
        [ "$status" = 0 ] || fail "the run beside failed ($status): $out"
        ! said "earlier run" || fail "the run beside took the live run for an ended one: $out"
        [ -n "$(marked "$dir/beside")" ] && alive "$beside_pid" || fail "the run beside ended the live run: $out"
        [ "$(ls "$dir/tmp")" = "$beside_folders" ] || fail "the run beside changed the live run's folders: $(ls "$dir/tmp")"
        [ -z "$(marked "$dir/after")" ] || fail "the run beside left processes"
        pid=$beside_pid
        kill -TERM "$pid"
        finish beside
        [ "$status" = 0 ] || fail "the live run, ended, gave $status: $out"
        nothing_left building killed beside after
    ) || failed=$((failed + 1))
    ;;
record)
    while read -r row; do
        [ -n "$row" ] || continue
        (
            prepare "$row" ninja-built
            RUN_LINES_ID="$dir/user" sleep 600 &
            user_pid=$!
            user_start=$(sed 's/.*) //' "/proc/$user_pid/stat" | cut -d' ' -f20)
            runs="$dir/src/build/runs"
            case $row in
            swapped)
                # Held at its configuring, before it starts the stand-in,
                # the bus, the keyring or the program or makes a folder,
                # the run's records' folder is put aside and another made
                # in its place, with a record of the run's name naming the
                # user's process (as another user who can write build/
                # could); then the run goes on, and its program ends.
                launch run 2 wait :99 own HOLD=1
                wait_for "configuring" test -f "$dir/run/held"
                record=$(ls "$runs")
                mv "$runs" "$dir/src/build/runs.aside"
                mkdir -m 700 "$runs"
                planted="run $(cat /proc/sys/kernel/random/boot_id) $pid ${record##*.}
process $user_pid $user_start standin"
                printf '%s\n' "$planted" >"$runs/$record"
                : >"$dir/run/go"
                wait_for "program" up run
                kill -TERM "$(cat "$dir/run/program.pid")"
                finish run
                [ "$status" = 0 ] || fail "the run ended $status, expected 0: $out"
                alive "$user_pid" || fail "the user's process named in the planted record was ended: $out"
                [ "$(cat "$runs/$record" 2>/dev/null)" = "$planted" ] \
                    || fail "the planted record was changed or removed: $(cat "$runs/$record" 2>&1)"
                [ -z "$(ls -A "$dir/src/build/runs.aside")" ] \
                    || fail "the run's own record stays: $(ls -A "$dir/src/build/runs.aside")"
                rm -f "$runs/$record"
                rmdir "$dir/src/build/runs.aside"
                ;;
            reused)
                # The record of a run killed long ago: its pid is now the
                # user's process's, started at another time.
                mkdir -m 700 "$runs"
                {
                    echo "run $(cat /proc/sys/kernel/random/boot_id) $user_pid $((user_start + 1))"
                    echo "process $user_pid $((user_start + 1)) standin"
                } >"$runs/run.$user_pid.$((user_start + 1))"
                launch run 2 exit0 :99 desktop
                finish run
                [ "$status" = 0 ] || fail "the run failed ($status): $out"
                said "run: an earlier run (process $user_pid) was not ended cleanly; ended what it left: 0 processes, 0 folders" \
                    || fail "the killed run's record not said as ending nothing: $out"
                alive "$user_pid" || fail "the user's process, now at the killed run's pid, was ended: $out"
                ;;
            esac
            kill "$user_pid"
            wait "$user_pid" 2>/dev/null || true
            nothing_left run
        ) || failed=$((failed + 1))
    done <<'ROWS'
swapped
reused
ROWS
    ;;
*)
    echo "usage: run_lines.sh <source folder> note|end|signal|killed|record" >&2
    exit 2
    ;;
esac
[ "$failed" = 0 ] || { echo "FAIL: $failed rows" >&2; exit 1; }
echo PASS
