# Sourced by the scripts that build or run tests: JOBS, how many compiles
# or fuzz targets run at once, default the processors this process may
# use (nproc, which a CPU affinity such as taskset narrows). Exported, so the
# builds the tests make of their own take it too.
#
# TEST_JOBS, how many tests CTest runs at once: by default half as many again
# as JOBS. A quarter or more of the suite's test time is spent waiting on
# the program's own timers (a stalled download's detection, an overlay's
# timeout) with the processor idle.
check_count() {
    case $2 in
    "" | *[!0-9]* | 0*)
        echo "$(basename "$0"): $1 must be a whole number from 1 up, not '$2'" >&2
        exit 2
        ;;
    esac
}
JOBS=${JOBS:-$(nproc)}
check_count JOBS "$JOBS"
TEST_JOBS=${TEST_JOBS:-$((JOBS + JOBS / 2))}
check_count TEST_JOBS "$TEST_JOBS"
export JOBS TEST_JOBS
