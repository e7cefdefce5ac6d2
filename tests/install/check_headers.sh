#!/bin/sh
# check_headers.sh <prefix> <c++ compiler>
# Compiles every header installed in <prefix>/include/RXWidgets on its own,
# with only the flags pkg-config gives for RXWidgets: each one is
# self-contained and names nothing that was not installed.
set -u
PREFIX=$1 CXX=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
PC=$(dirname "$(find "$PREFIX" -name RXWidgets.pc | head -n 1)")
[ -d "$PC" ] || fail "RXWidgets.pc not installed"
CFLAGS=$(PKG_CONFIG_PATH="$PC" pkg-config --cflags RXWidgets) || fail "pkg-config --cflags RXWidgets"
HEADERS=$(cd "$PREFIX/include/RXWidgets" && ls)
[ -n "$HEADERS" ] || fail "no headers installed"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export CXX CFLAGS WORK
# shellcheck disable=SC2086
printf '%s\n' $HEADERS | xargs -P "$(nproc)" -I{} sh -c '
    printf "#include <RXWidgets/%s>\n" "{}" |
        $CXX -std=c++17 -fPIC -fsyntax-only -x c++ $CFLAGS - > "$WORK/{}.log" 2>&1 ||
        { echo "FAIL: {} does not compile on its own:"; cat "$WORK/{}.log"; }' > "$WORK/all.log"
if [ -s "$WORK/all.log" ]; then
    cat "$WORK/all.log" >&2
    exit 1
fi
echo "$(printf '%s\n' $HEADERS | wc -l) installed headers compile on their own"
