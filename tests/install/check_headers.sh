#!/bin/sh
# check_headers.sh <prefix> <c++ compiler>
# Compiles every header installed in <prefix>/include/RXWidgets on its own,
# with only the flags pkg-config gives for RXWidgets: each one is
# self-contained and names nothing that was not installed.
#
# A header whose first line of code (after comments and its include guard)
# includes another installed header that several start with starts from
# that header precompiled: the compiler has then read exactly what it reads
# first in the header's own compile, in the same state, and the rest of the
# header is read as it comes. A precompiled header the compiler cannot use
# is read as text instead.
set -u
PREFIX=$1 CXX=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
PCFILE=$(find "$PREFIX" -name RXWidgets.pc 2>/dev/null | head -n 1)
[ -n "$PCFILE" ] || fail "RXWidgets.pc not installed"
PC=$(dirname "$PCFILE")
CFLAGS=$(PKG_CONFIG_PATH="$PC" pkg-config --cflags RXWidgets) || fail "pkg-config --cflags RXWidgets"
DIR=$PREFIX/include/RXWidgets
HEADERS=$(cd "$DIR" && ls)
[ -n "$HEADERS" ] || fail "no headers installed"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/pch"

# first_include <header>: the installed header it includes before anything
# else but comments, blank lines, its include guard and #pragma once;
# nothing when it starts otherwise.
first_include() {
    awk '
    {
        line = $0
        # Comments: a block comment may span lines.
        out = ""
        while (line != "") {
            if (inblock) {
                end = index(line, "*/")
                if (!end) { line = ""; break }
                line = substr(line, end + 2)
                inblock = 0
                continue
            }
            b = index(line, "/*"); c = index(line, "//")
            if (c && (!b || c < b)) { out = out substr(line, 1, c - 1); line = ""; break }
            if (b) { out = out substr(line, 1, b - 1); line = substr(line, b + 2); inblock = 1; continue }
            out = out line; line = ""
        }
        gsub(/^[ \t]+|[ \t]+$/, "", out)
        if (out == "") next
        if (!guarded && out ~ /^#[ \t]*ifndef[ \t]+[A-Za-z_][A-Za-z0-9_]*$/) {
            guard = out; sub(/^#[ \t]*ifndef[ \t]+/, "", guard); guarded = 1; next
        }
        if (guarded == 1 && out ~ /^#[ \t]*define[ \t]+[A-Za-z_][A-Za-z0-9_]*$/) {
            name = out; sub(/^#[ \t]*define[ \t]+/, "", name)
            if (name == guard) { guarded = 2; next }
            exit
        }
        if (guarded == 1) exit
        if (out ~ /^#[ \t]*pragma[ \t]+once$/) next
        if (match(out, /^#[ \t]*include[ \t]*("[^"\/]+"|<RXWidgets\/[^>\/]+>)$/)) {
            name = out; sub(/^#[ \t]*include[ \t]*[<"](RXWidgets\/)?/, "", name); sub(/[>"]$/, "", name)
            print name
        }
        exit
    }' "$DIR/$1"
}

# The first includes that several headers share, each precompiled once from
# the installed header, with the same flags.
for h in $HEADERS; do
    first=$(first_include "$h")
    [ -z "$first" ] || [ ! -f "$DIR/$first" ] || echo "$h $first"
done > "$WORK/firsts"
awk '{ n[$2]++ } END { for (f in n) if (n[f] > 1) print f }' "$WORK/firsts" > "$WORK/shared"
export CXX CFLAGS WORK
# shellcheck disable=SC2086,SC2016
xargs -P "${JOBS:-$(nproc)}" -I{} sh -c '
    printf "#include <RXWidgets/%s>\n" "$1" > "$WORK/pch/$1"
    $CXX -std=c++17 -fPIC -x c++-header $CFLAGS -MD -MF "$WORK/pch/$1.d" "$WORK/pch/$1" -o "$WORK/pch/$1.gch" \
        > /dev/null 2>&1 || rm -f "$WORK/pch/$1.gch"' sh {} < "$WORK/shared"
# Not where the first include includes the header itself (its guard would
# then hold at another point).
while read -r h first; do
    [ -f "$WORK/pch/$first.gch" ] || continue
    tr ' \\' '\n\n' < "$WORK/pch/$first.d" | grep -q "/RXWidgets/$h\$" || echo "$h -include $WORK/pch/$first"
done < "$WORK/firsts" > "$WORK/prefixes"

# Each name reaches the inner shell as its argument, never as script text.
# shellcheck disable=SC2086,SC2016
printf '%s\n' $HEADERS | xargs -P "${JOBS:-$(nproc)}" -I{} sh -c '
    prefix=$(awk -v h="$1" "\$1 == h { \$1 = \"\"; print }" "$WORK/prefixes")
    printf "#include <RXWidgets/%s>\n" "$1" |
        $CXX -std=c++17 -fPIC -fsyntax-only $prefix -x c++ $CFLAGS - > "$WORK/$1.log" 2>&1 ||
        { echo "FAIL: $1 does not compile on its own:"; cat "$WORK/$1.log"; }' sh {} > "$WORK/all.log"
if [ -s "$WORK/all.log" ]; then
    cat "$WORK/all.log" >&2
    exit 1
fi
echo "$(printf '%s\n' $HEADERS | wc -l) installed headers compile on their own" \
    "($(wc -l < "$WORK/prefixes") after the installed header they start with, precompiled)"
