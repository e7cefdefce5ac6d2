# Sourced by scripts/run.
#
# What a run started, so that every end of it ends that too, and what a run
# killed with SIGKILL (which no trap sees) left, so that the next run ends it.
# Each run keeps a record in $RUNS (owner-only), named after its script:
# run.<pid>.<start time>, the start time from /proc/<pid>/stat (a pid is
# reused, a pid with its start time is not, within one boot). Its lines:
#   run <boot id> <pid> <start time>     the run itself; its id
#   process <pid> <start time> <name>    each process it starts in the
#                                        background, written by that process
#                                        itself before it runs the command
#                                        (a step's runs it, the others
#                                        become it), so none escapes the
#                                        record
#   folder <path>                        each folder it makes, written before
#                                        the folder is made; the folder then
#                                        holds a mark, .tavro-run, with the id
# Only what a record proves is touched: a process of the record's boot whose
# pid, start time and user match, with the processes it started (its
# children now, and theirs); a folder at exactly the recorded path, a folder
# and not a link, the user's, owner-only, named tavrodemo.XXXXXX or
# tavrorun.XXXXXX, holding the run's mark (or empty: made, not yet marked).
# A record whose run still runs (one beside this one) is left alone.
# The records' folder is held open for the whole run, as descriptor 8 of
# its processes (closed in the commands it starts in the background), and
# reached only through it: another user who can write its parent may put
# another folder in its place, but what the run reads and writes stays its
# own.

RUN_UID=$(id -u)
# The held records' folder, in whichever of the run's processes opens it.
RUNS_HELD=/proc/self/fd/8
RUN_BOOT=$(cat /proc/sys/kernel/random/boot_id)

# start_of PID: the start time of the live process PID (a zombie has ended).
start_of() {
    { read -r start_of_stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    # The fields after the command's name, which may hold anything but
    # ends with the last ") ".
    set -f
    # shellcheck disable=SC2086
    set -- ${start_of_stat##*) }
    set +f
    [ "$#" -ge 20 ] && [ "$1" != Z ] || return 1
    shift 19
    echo "$1"
}

# own_process PID START: PID is the user's live process that started at START.
own_process() {
    [ -n "$2" ] && [ "$(start_of "$1")" = "$2" ] \
        && [ "$(stat -c %u "/proc/$1" 2>/dev/null)" = "$RUN_UID" ]
}

# process_tree PID...: these live processes and the ones they started (their
# children now, and theirs), as "pid start" lines, each after its parent:
# signalled in that order, a parent (a build tool, a script) has its signal
# before its child ends, so it cannot start another in its place, which the
# list would miss.
process_tree() {
    cat /proc/[0-9]*/stat 2>/dev/null | awk -v roots="$*" '
        {
            rest = $0
            sub(/^.*\) /, "", rest)
            split(rest, f, " ")
            if (f[1] == "Z")
                next
            parent[$1] = f[2]
            start[$1] = f[20]
        }
        END {
            n = split(roots, r, " ")
            count = 0
            for (i = 1; i <= n; i++)
                if ((r[i] in start) && !(r[i] in inside)) {
                    inside[r[i]] = 1
                    order[++count] = r[i]
                }
            for (k = 1; k <= count; k++)
                for (p in parent)
                    if (!(p in inside) && parent[p] == order[k]) {
                        inside[p] = 1
                        order[++count] = p
                    }
            for (k = 1; k <= count; k++)
                print order[k], start[order[k]]
        }'
}

# still_alive LIST: the processes of LIST ("pid start" lines) still running.
still_alive() {
    printf '%s\n' "$1" | while read -r sa_pid sa_start; do
        [ -z "$sa_pid" ] || [ "$(start_of "$sa_pid")" != "$sa_start" ] || echo "$sa_pid $sa_start"
    done
}

# signal_each SIGNAL LIST: SIGNAL to each process of LIST that is still the
# one listed.
signal_each() {
    printf '%s\n' "$2" | while read -r se_pid se_start; do
        [ -z "$se_pid" ] || [ "$(start_of "$se_pid")" != "$se_start" ] || kill "-$1" "$se_pid" 2>/dev/null || true
    done
}

# gone_within SECONDS LIST: waits up to SECONDS for every process of LIST
# to end.
gone_within() {
    gw_tries=0
    while [ -n "$(still_alive "$2")" ]; do
        gw_tries=$((gw_tries + 1))
        [ "$gw_tries" -le $(($1 * 20)) ] || return 1
        sleep 0.05
    done
}

# leaves LIST: the processes of LIST still running that started none of
# those still running.
leaves() {
    lv_alive=$(still_alive "$1")
    lv_parents=$(printf '%s\n' "$lv_alive" | while read -r lv_pid lv_start; do
        [ -n "$lv_pid" ] && { read -r lv_stat <"/proc/$lv_pid/stat"; } 2>/dev/null || continue
        set -f
        # shellcheck disable=SC2086
        set -- ${lv_stat##*) }
        echo "$2"
    done)
    printf '%s\n' "$lv_alive" | while read -r lv_pid lv_start; do
        case " $(echo $lv_parents) " in *" $lv_pid "*) ;; *) echo "$lv_pid $lv_start" ;; esac
    done
}

# end_processes ROOTS: ends ROOTS ("pid start" lines, each the user's and
# still that process, else skipped) and what they started: SIGTERM to all
# (the helpers that run the program ignore it and end when it ends, the X
# server's wrapper after its own cleanup); after 10 s SIGKILL to those left
# that started none of the others (so those helpers still end by
# themselves), after 5 s more to all left. ENDED is how many it ended.
end_processes() {
    ep_roots=$(printf '%s\n' "$1" | while read -r ep_pid ep_start; do
        [ -z "$ep_pid" ] || ! own_process "$ep_pid" "$ep_start" || echo "$ep_pid"
    done)
    ENDED=0
    [ -n "$ep_roots" ] || return 0
    # shellcheck disable=SC2086
    ep_tree=$(process_tree $ep_roots)
    ENDED=$(printf '%s\n' "$ep_tree" | grep -c . || true)
    signal_each TERM "$ep_tree"
    gone_within 10 "$ep_tree" && return 0
    signal_each KILL "$(leaves "$ep_tree")"
    gone_within 5 "$ep_tree" && return 0
    signal_each KILL "$ep_tree"
    gone_within 5 "$ep_tree" || echo "run: could not end: $(still_alive "$ep_tree" | cut -d' ' -f1 | tr '\n' ' ')" >&2
}

# remove_folder PATH ID: removes the run's folder PATH if it is provably the
# run ID's (see above). KEPT says a folder that was there but not provably
# the run's.
remove_folder() {
    case $1 in
    /*/tavrodemo.?????? | /*/tavrorun.??????) ;;
    *) KEPT="$KEPT $1" && return 1 ;;
    esac
    if [ ! -d "$1" ] || [ -L "$1" ]; then
        [ ! -e "$1" ] && [ ! -L "$1" ] || KEPT="$KEPT $1"
        return 1
    fi
    if [ "$(stat -c '%u %a' "$1")" != "$RUN_UID 700" ]; then
        KEPT="$KEPT $1"
        return 1
    fi
    rf_mark="$1/.tavro-run"
    if [ -f "$rf_mark" ] && [ ! -L "$rf_mark" ] && [ "$(stat -c %u "$rf_mark")" = "$RUN_UID" ] \
        && [ "$(cat "$rf_mark")" = "$2" ]; then
        rm -rf -- "$1"
    else
        # Made, not yet marked, when the run was killed: only if empty.
        rmdir -- "$1" 2>/dev/null || { KEPT="$KEPT $1" && return 1; }
    fi
}

# end_recorded RECORD [ROOTS]: ends what the record's run started (with
# ROOTS, "pid start" lines, besides), removes its folders and the record.
# ENDED and REMOVED say how many processes and folders; KEPT the folders
# not provably the run's.
end_recorded() {
    er_id="" er_roots=${2:-} er_folders=""
    while read -r er_kind er_rest; do
        case $er_kind in
        run) er_id=$er_rest ;;
        process)
            # A process of an earlier boot has ended; its pid and start
            # time may name another now.
            case $er_id in "$RUN_BOOT "*) er_roots="$er_roots
${er_rest% *}" ;; esac
            ;;
        folder) er_folders="$er_folders
$er_rest" ;;
        esac
    done <"$1"
    end_processes "$er_roots"
    REMOVED=0 KEPT=""
    if [ -n "$er_id" ]; then
        while IFS= read -r er_folder; do
            [ -z "$er_folder" ] || ! remove_folder "$er_folder" "$er_id" || REMOVED=$((REMOVED + 1))
        done <<FOLDERS
$er_folders
FOLDERS
    fi
    rm -f -- "$1"
}

# open_record RUNS: the folder of the records, owner-only; ends what runs
# that are no longer running left, saying so; starts this run's record
# (RUN_RECORD, RUN_ID).
open_record() {
    RUNS=$1
    mkdir -p "$RUNS"
    # "/." opens only a folder (a pipe put there would block the open); the
    # held one must be the one now at the path, not a link's.
    if ! { command exec 8<"$RUNS/."; } 2>/dev/null || [ -L "$RUNS" ] \
        || [ "$(stat -c '%d %i %u' "$RUNS")" != "$(stat -L -c '%d %i' "$RUNS_HELD") $RUN_UID" ]; then
        echo "run: $RUNS is not a folder of your own; not keeping the run's record there" >&2
        exit 1
    fi
    chmod 700 "$RUNS_HELD"
    for or_record in "$RUNS_HELD"/run.*; do
        [ -f "$or_record" ] && [ ! -L "$or_record" ] && [ "$(stat -c %u "$or_record")" = "$RUN_UID" ] || continue
        or_name=${or_record##*/run.}
        or_pid=${or_name%%.*}
        or_start=${or_name#*.}
        case "$or_pid.$or_start" in *[!0-9.]* | .* | *.) continue ;; esac
        # That run goes on (beside this one).
        [ "$(start_of "$or_pid")" != "$or_start" ] || continue
        end_recorded "$or_record"
        echo "run: an earlier run (process $or_pid) was not ended cleanly; ended what it left:" \
            "$ENDED processes, $REMOVED folders"
        [ -z "$KEPT" ] || echo "run: kept$KEPT: not provably that run's" >&2
    done
    RUN_ID="$RUN_BOOT $$ $(start_of $$)"
    RUN_RECORD="$RUNS_HELD/run.$$.$(start_of $$)"
    echo "run $RUN_ID" >"$RUN_RECORD"
}

# recorded_folder PREFIX: makes a new owner-only folder PREFIX.XXXXXX in
# ${TMPDIR:-/tmp}, recorded and marked; its path in FOLDER.
recorded_folder() {
    rf_tries=0
    while :; do
        FOLDER=$(mktemp -u "${TMPDIR:-/tmp}/$1.XXXXXX")
        case $FOLDER in /*) ;; *) FOLDER="$(pwd)/$FOLDER" ;; esac
        echo "folder $FOLDER" >>"$RUN_RECORD"
        ! mkdir -m 700 "$FOLDER" 2>/dev/null || break
        rf_tries=$((rf_tries + 1))
        if [ "$rf_tries" -ge 10 ]; then
            echo "run: cannot make a folder in ${TMPDIR:-/tmp}" >&2
            exit 1
        fi
    done
    echo "$RUN_ID" >"$FOLDER/.tavro-run"
}

# record_self NAME: the line of this process, a subshell the run started
# in the background, in the run's record.
record_self() {
    read -r rs_stat </proc/self/stat || return 1
    rs_name=$1
    set -f
    # shellcheck disable=SC2086
    set -- ${rs_stat##*) }
    set +f
    shift 19
    echo "process ${rs_stat%% *} $1 $rs_name" >>"$RUN_RECORD"
}

# started [--shielded] [--input FILE] NAME COMMAND...: COMMAND in the
# background, recorded; its pid in STARTED_PID. Its standard input is FILE
# (default: none). A shielded one ignores SIGHUP, SIGINT and SIGTERM: a
# helper that runs the program, and ends when the program ends.
started() {
    st_shield=0
    st_input=/dev/null
    while :; do
        case $1 in
        --shielded) st_shield=1 && shift ;;
        --input) st_input=$2 && shift 2 ;;
        *) break ;;
        esac
    done
    (
        record_self "$1" || exit 1
        [ "$st_shield" != 1 ] || trap '' HUP INT TERM
        shift
        exec 8<&-
        exec "$@"
    ) <"$st_input" &
    STARTED_PID=$!
}
