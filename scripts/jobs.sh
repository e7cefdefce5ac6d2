# Sourced by the scripts that build or run tests: JOBS, how many compiles,
# tests or fuzz targets run at once, default the processors this process may
# use (nproc, which a CPU affinity such as taskset narrows). Exported, so the
# builds the tests make of their own take it too.
JOBS=${JOBS:-$(nproc)}
case $JOBS in
"" | *[!0-9]* | 0*)
    echo "$(basename "$0"): JOBS must be a whole number from 1 up, not '$JOBS'" >&2
    exit 2
    ;;
esac
export JOBS
