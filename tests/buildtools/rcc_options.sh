#!/bin/sh
# rcc_options.sh <cmake> <cmake/RccCompression.cmake> <rcc> <project>
# The options the build gives rcc follow the probe: configured with an rcc
# of a Qt built without zstd (a stand-in that refuses the algorithm as such
# an rcc does), none; with this Qt's rcc, zstd; and again none when the same
# build folder is configured with the first rcc.
set -u
CMAKE=$1 HELPERS=$2 RCC=$3 PROJECT=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cat > "$WORK/rcc-without-zstd" <<SCRIPT
#!/bin/sh
for a; do [ "\$a" = zstd ] && { echo "Unknown compression algorithm 'zstd'" >&2; exit 1; }; done
exec '$RCC' "\$@"
SCRIPT
chmod 700 "$WORK/rcc-without-zstd"
# options <rcc>: the options the project was configured with.
options() {
    "$CMAKE" -S "$PROJECT" -B "$WORK/build" -DHELPERS="$HELPERS" -DRCC="$1" > "$WORK/configure.log" 2>&1 \
        || { cat "$WORK/configure.log"; fail "configuring with $1"; }
    cat "$WORK/build/options.txt"
}
got=$(options "$WORK/rcc-without-zstd")
[ -z "$got" ] || fail "an rcc without zstd was given: $got"
got=$(options "$RCC")
[ "$got" = "--compress-algo;zstd" ] || fail "$RCC was given: '$got', not zstd"
got=$(options "$WORK/rcc-without-zstd")
[ -z "$got" ] || fail "after $RCC, an rcc without zstd was given: $got"
echo "rcc gets zstd only where it has it"
