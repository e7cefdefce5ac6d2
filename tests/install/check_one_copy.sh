#!/bin/sh
# check_one_copy.sh <TavroDiag> <libRXWidgets.so.1> <librxplatformcommon.so> <platform source folder>
# Each platform class lives once in a process: no member function of a
# class (or function of a namespace) that platform/ declares is compiled
# into both the program and the library, and none of the classes both call,
# which their private library holds, is compiled into either of them.
# Reads the binaries' symbol tables: run it on binaries not stripped.
set -u
PROGRAM=$1 LIB=$2 COMMON=$3 PLATFORM=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
for f in "$PROGRAM" "$LIB" "$COMMON"; do
    [ -f "$f" ] || fail "no $f"
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The platform's classes and namespaces, by their declarations.
sed -nE 's/^[[:space:]]*(class|struct|namespace)[[:space:]]+([A-Z][A-Za-z0-9_]*[[:space:]]+)?([A-Z][A-Za-z0-9_]*)[[:space:]]*([:{]|$).*/\3/p' \
    "$PLATFORM"/*.h | grep -vE '^(RXWIDGETS_|RXCOMMON_)' | sort -u > "$WORK/owners"
[ -s "$WORK/owners" ] || fail "no classes found in $PLATFORM"
grep -qx Md5Context "$WORK/owners" || fail "the class list misses Md5Context"
# text <binary>: its defined code of those classes, by demangled name.
text() {
    nm -C --defined-only "$1" > "$WORK/nm" 2>&1 || fail "nm $1: $(cat "$WORK/nm")"
    grep -q ' [Tt] ' "$WORK/nm" || fail "$1 has no symbol table (stripped?)"
    sed -nE 's/^[0-9a-f]+ [Tt] //p' "$WORK/nm" | awk -v owners="$WORK/owners" '
        BEGIN { while ((getline o < owners) > 0) owner[o] = 1 }
        { name = $0; sub(/^(non-virtual thunk to|virtual thunk to) /, "", name)
          split(name, part, "::"); if (part[1] in owner && name ~ /::/) print name }' | sort -u
}
text "$PROGRAM" > "$WORK/program"
text "$LIB" > "$WORK/library"
text "$COMMON" > "$WORK/common"
[ -s "$WORK/common" ] || fail "$COMMON holds none of the platform's classes"
grep -q '^Md5Context::init()$' "$WORK/common" || fail "$COMMON does not hold Md5Context"
comm -12 "$WORK/program" "$WORK/library" > "$WORK/both"
comm -12 "$WORK/common" "$WORK/program" > "$WORK/program-common"
comm -12 "$WORK/common" "$WORK/library" > "$WORK/library-common"
status=0
if [ -s "$WORK/both" ]; then
    echo "compiled into both $(basename "$PROGRAM") and $(basename "$LIB"):" >&2
    sed 's/^/  /' "$WORK/both" >&2
    status=1
fi
for side in program library; do
    if [ -s "$WORK/$side-common" ]; then
        echo "compiled into the $side besides $(basename "$COMMON"):" >&2
        sed 's/^/  /' "$WORK/$side-common" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] || fail "a platform class lives more than once in a process"
echo "no platform class in both $(basename "$PROGRAM") ($(wc -l < "$WORK/program") functions) and $(basename "$LIB") ($(wc -l < "$WORK/library")); $(wc -l < "$WORK/common") in $(basename "$COMMON") only"
