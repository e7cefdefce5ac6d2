#!/bin/sh
# runtime_link_order.sh <folder of the built programs and libraries>
# Every program and library was linked with the C library, the C++ runtime,
# libm and libgcc_s where the toolchain puts them: after every other library
# it needs (its NEEDED entries in the order the linker wrote them). A build
# file that forces them ahead, however it spells it, shows here.
set -u
BIN=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -d "$BIN" ] || fail "no folder $BIN"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
checked=0
: > "$WORK/refused"
find "$BIN" -maxdepth 2 -type f \( -perm -u+x -o -name '*.so*' \) > "$WORK/files"
while read -r f; do
    # (Not an ELF file: nothing linked.)
    readelf -d "$f" > "$WORK/dynamic" 2>/dev/null || continue
    sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' "$WORK/dynamic" > "$WORK/needed"
    [ -s "$WORK/needed" ] || continue
    # A fuzz target: the compiler's driver links libFuzzer, and the C++
    # runtime it needs, ahead of everything itself.
    if nm "$f" 2>/dev/null | grep -q ' T LLVMFuzzerTestOneInput$'; then
        continue
    fi
    checked=$((checked + 1))
    awk -v file="$f" '
        /^(libc\.so|libstdc\+\+\.so|libm\.so|libgcc_s\.so|ld-linux)/ { if (runtime == "") runtime = $0; next }
        runtime != "" { print file ": " runtime " comes before " $0; exit }' "$WORK/needed" >> "$WORK/refused"
done < "$WORK/files"
[ "$checked" -gt 0 ] || fail "no linked program or library in $BIN"
if [ -s "$WORK/refused" ]; then
    cat "$WORK/refused" >&2
    fail "$(wc -l < "$WORK/refused") of $checked programs and libraries were linked with a forced runtime order"
fi
echo "all $checked programs and libraries in $BIN name the runtimes last"
