# Sourced by the bench scripts that count instructions with callgrind:
# valgrind installed where it is missing, a folder of their own, and
# count_instructions FUNCTION PROGRAM [ARGUMENTS...], which prints the
# instructions PROGRAM spends inside FUNCTION (the same count on a busy
# machine as on a quiet one).
command -v valgrind >/dev/null 2>&1 || {
    echo "$(basename "$0"): installing valgrind" >&2
    scripts/install-deps --quiet valgrind >/dev/null
}
CALLGRIND_WORK=$(mktemp -d)
trap 'rm -rf "$CALLGRIND_WORK"' EXIT

count_instructions() {
    toggle=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$CALLGRIND_WORK/out" --collect-atstart=no \
        --toggle-collect="$toggle" "$@" > "$CALLGRIND_WORK/log" 2>&1 \
        || { cat "$CALLGRIND_WORK/log" >&2; exit 1; }
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$CALLGRIND_WORK/log"
}
