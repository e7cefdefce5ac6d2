#!/bin/sh
# check_one_copy.sh <TavroDiag> <libRXWidgets.so.1> <librxplatformcommon.so> <platform source folder>
# Each platform class lives once in a process: nothing of a class (or of a
# namespace) that platform/ declares is compiled into both the program and
# the library, and nothing of the classes both call, which their private
# library holds, is compiled into either of them. Anything counts, whatever
# its binding: functions and data, also the weak copies the compiler makes
# of inline functions, templates (TestSeam<T> among them), vtables and type
# information, and unique static objects (nm's W, V, u). Only what the
# project's platform code declares is judged, so the C++ library's and Qt's
# templates stay out. Reads the binaries' symbol tables: run it on binaries
# not stripped.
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
# text <binary>: its defined symbols of those classes and namespaces, by
# mangled name: the outermost scope a name is mangled in is its owner, what
# it returns or where it is printed aside.
text() {
    nm --defined-only "$1" > "$WORK/nm" 2>&1 || fail "nm $1: $(cat "$WORK/nm")"
    grep -q ' [Tt] ' "$WORK/nm" || fail "$1 has no symbol table (stripped?)"
    awk '{ print $NF }' "$WORK/nm" | awk -v owners="$WORK/owners" '
        BEGIN { while ((getline o < owners) > 0) owner[o] = 1 }
        # The outermost scope of a mangled name, or "".
        function outermost(s,   n, i) {
            if (s ~ /^_ZT[hvc]/) {
                # thunks: one call offset, two for a covariant return
                n = substr(s, 4, 1) == "c" ? 2 : 1
                s = substr(s, n == 2 ? 5 : 4)
                for (i = 0; i < n; i++)
                    if (match(s, /^(hn?[0-9]+_|vn?[0-9]+_n?[0-9]+_)/)) s = substr(s, RLENGTH + 1)
            } else if (s ~ /^_Z(T[VTISCWH]|G[VR])/) {
                # vtable, VTT, type information, construction vtable, TLS
                # wrapper, guard variable, reference temporary: of what follows
                s = substr(s, 5)
            } else if (s ~ /^_ZZ/) {
                # a static or a string of a function: of that function
                s = substr(s, 4)
            } else if (s ~ /^_Z/) {
                s = substr(s, 3)
            } else {
                return ""
            }
            if (s ~ /^N/) {
                s = substr(s, 2)
                sub(/^[rVK]*[RO]?/, "", s)
            }
            if (!match(s, /^[0-9]+/)) return ""
            n = substr(s, 1, RLENGTH) + 0
            return substr(s, RLENGTH + 1, n)
        }
        outermost($0) in owner' | sort -u
}
text "$PROGRAM" > "$WORK/program"
text "$LIB" > "$WORK/library"
text "$COMMON" > "$WORK/common"
[ -s "$WORK/common" ] || fail "$COMMON holds none of the platform's classes"
grep -qx '_ZN10Md5Context4initEv' "$WORK/common" || fail "$COMMON does not hold Md5Context"
comm -12 "$WORK/program" "$WORK/library" > "$WORK/both"
comm -12 "$WORK/common" "$WORK/program" > "$WORK/program-common"
comm -12 "$WORK/common" "$WORK/library" > "$WORK/library-common"
status=0
if [ -s "$WORK/both" ]; then
    echo "compiled into both $(basename "$PROGRAM") and $(basename "$LIB"):" >&2
    c++filt < "$WORK/both" | sed 's/^/  /' >&2
    status=1
fi
for side in program library; do
    if [ -s "$WORK/$side-common" ]; then
        echo "compiled into the $side besides $(basename "$COMMON"):" >&2
        c++filt < "$WORK/$side-common" | sed 's/^/  /' >&2
        status=1
    fi
done
[ "$status" -eq 0 ] || fail "a platform class lives more than once in a process"
echo "no platform class in both $(basename "$PROGRAM") ($(wc -l < "$WORK/program") symbols) and $(basename "$LIB") ($(wc -l < "$WORK/library")); $(wc -l < "$WORK/common") in $(basename "$COMMON") only"
