#!/bin/sh
# check_headers.sh <prefix> <c++ compiler>
# Compiles every header installed in <prefix>/include/RXWidgets on its own,
# with only the flags pkg-config gives for RXWidgets: each one is
# self-contained and names nothing that was not installed.
set -u
PREFIX=$1 CXX=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
PCFILE=$(find "$PREFIX" -name RXWidgets.pc 2>/dev/null | head -n 1)
[ -n "$PCFILE" ] || fail "RXWidgets.pc not installed"
PC=$(dirname "$PCFILE")
CFLAGS=$(PKG_CONFIG_PATH="$PC" pkg-config --cflags RXWidgets) || fail "pkg-config --cflags RXWidgets"
HEADERS=$(cd "$PREFIX/include/RXWidgets" && ls)
[ -n "$HEADERS" ] || fail "no headers installed"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export CXX CFLAGS WORK
# Each name reaches the inner shell as its argument, never as script text.
# shellcheck disable=SC2086,SC2016
printf '%s\n' $HEADERS | xargs -P "${JOBS:-$(nproc)}" -I{} sh -c '
    printf "#include <RXWidgets/%s>\n" "$1" |
        $CXX -std=c++17 -fPIC -fsyntax-only -x c++ $CFLAGS - > "$WORK/$1.log" 2>&1 ||
        { echo "FAIL: $1 does not compile on its own:"; cat "$WORK/$1.log"; }' sh {} > "$WORK/all.log"
if [ -s "$WORK/all.log" ]; then
    cat "$WORK/all.log" >&2
    exit 1
fi
echo "$(printf '%s\n' $HEADERS | wc -l) installed headers compile on their own"
