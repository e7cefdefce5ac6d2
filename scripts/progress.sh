# Sourced by scripts/run.
#
# show_progress [LONG]: the build's output on standard input into $LOG, its
# progress to standard output. The shell reads a pipe line by line as it
# comes (awk may read it in blocks, and shows nothing until a block fills).
# CMake's own re-run before the build counts no step of it. With LONG, a
# build of that many steps or more is said to take a while, once, before
# its progress (Ninja's counter gives the steps; a dry run cannot count
# them where CMake checks its globs at every build).
show_progress() {
    long=${1:-0}
    noted=0
    tty=0
    [ ! -t 1 ] || tty=1
    total=0
    next=0
    shown=0
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$LOG"
        case $line in
        *"Re-running CMake"* | *"Re-checking globbed"*) continue ;;
        "["*"/"*"]"*)
            counter=${line%%]*}
            counter=${counter#[}
            finished=${counter%%/*}
            all=${counter#*/}
            case "$finished$all" in *[!0-9]* | "") continue ;; esac
            [ "$finished" -gt 0 ] && [ "$all" -gt 0 ] || continue
            # A new counter (Ninja builds in phases) starts over.
            [ "$all" = "$total" ] || { total=$all; next=0; }
            if [ "$long" -gt 0 ] && [ "$all" -ge "$long" ] && [ "$noted" = 0 ]; then
                [ "$shown" = 0 ] || printf '\n'
                shown=0
                printf 'run: %s steps to build; that takes a while\n' "$all"
                noted=1
            fi
            pct=$((100 * finished / all))
            text="run: building, step $finished of $all ($pct%)"
            ;;
        "["*"%]"*)
            pct=${line%%%]*}
            pct=${pct#[}
            pct=$(printf '%s' "$pct" | tr -d ' ')
            case "$pct" in *[!0-9]* | "") continue ;; esac
            text="run: building, $pct% done"
            ;;
        *) continue ;;
        esac
        if [ "$tty" = 1 ]; then
            printf '\r%s' "$text"
            shown=1
        elif [ "$pct" -ge "$next" ]; then
            printf '%s\n' "$text"
            next=$(((pct / 10 + 1) * 10))
        fi
    done
    [ "$shown" = 0 ] || printf '\n'
}
