#!/bin/sh
# check_exports.sh <libRXWidgets.so.1> <installed header folder>
# check_exports.sh <librxplatformcommon.so> <platform source folder> RXCOMMON_EXPORT
# An allow-list of a library's exports, compared as the linker names them:
# every symbol it exports must be a function or variable its headers declare
# (a class's members, those Q_OBJECT declares, a constructor or destructor in
# each of its variants, a thunk to one), or the vtable, type information or
# VTT of a class they declare; never one they mark as a test seam
# (RXWIDGETS_TEST_SEAM, RXCOMMON_TEST_SEAM). The headers are every one of the
# folder (the installed library's), or, given an export mark, those of the
# folder that use it (the private library's, which installs no header). The
# compiler reads the headers (clang's AST of a file that includes them all),
# so a name in a comment or in another class allows nothing. Beyond that only:
#  - the callbacks the gSOAP runtime (libgsoap++) leaves undefined, by name;
#  - the embedded resources' functions, which Q_INIT_RESOURCE(rxwidgets)
#    and Q_CLEANUP_RESOURCE(rxwidgets) declare in the calling program;
#  - the C++ library's templates and the type information of Qt's classes
#    (a header of that name in Qt's folders) that the compiler emits where
#    they are used, and the linker's own symbols.
set -u
LIB=$1 HEADERS=$2 MARK=${3:-}
HERE=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$LIB" ] || fail "no library $LIB"
[ -n "$MARK" ] || [ -f "$HEADERS/rxexport.h" ] || fail "no rxexport.h in $HEADERS"
command -v clang++ > /dev/null || fail "clang++ is not installed (scripts/install-deps installs it)"
command -v python3 > /dev/null || fail "python3 is not installed (scripts/install-deps installs it)"
QT_INCLUDE=$(pkg-config --variable=includedir Qt5Core) || fail "pkg-config finds no Qt5Core"
[ -d "$QT_INCLUDE" ] || fail "no Qt header folder $QT_INCLUDE"
QT_CFLAGS=$(pkg-config --cflags Qt5Core Qt5Gui Qt5Widgets Qt5Sql Qt5Xml Qt5Network) || fail "pkg-config finds no Qt5 modules"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if [ -n "$MARK" ]; then
    grep -lw -- "$MARK" "$HEADERS"/*.h > "$WORK/headers" || fail "no header of $HEADERS uses $MARK"
else
    ls "$HEADERS"/*.h > "$WORK/headers"
fi

SOAP_CALLBACKS="soap_getheader soap_putheader soap_serializeheader soap_getfault soap_putfault soap_serializefault
soap_faultcode soap_faultsubcode soap_faultstring soap_faultdetail soap_fault_subcode soap_fault_string
soap_fault_detail soap_getelement soap_putelement soap_markelement soap_dupelement soap_delelement namespaces"
NAMED="$SOAP_CALLBACKS qInitResources_rxwidgets qCleanupResources_rxwidgets _end _edata __bss_start"

# What the headers declare, read by the compiler, as the library is built.
# Qt's headers they include come precompiled: the dump then holds only what
# the headers themselves declare. The seam marks become an attribute the
# dump shows (their own definition only hides them, which it does not).
# shellcheck disable=SC2046
sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*(<Q[A-Za-z0-9_/]*>).*/#include \1/p' $(cat "$WORK/headers") \
    | sort -u > "$WORK/qt.h"
{
    for header in rxexport.h rxcommonexport.h; do
        [ ! -f "$HEADERS/$header" ] || echo "#include \"$header\""
    done
    for seam in RXWIDGETS_TEST_SEAM RXCOMMON_TEST_SEAM; do
        echo "#undef $seam"
        echo "#define $seam __attribute__((annotate(\"rxwidgets-test-seam\")))"
    done
    while read -r header; do
        echo "#include \"$(basename "$header")\""
    done < "$WORK/headers"
} > "$WORK/all.cpp"
DEFINES="-DRXWIDGETS_LIBRARY -DRXPLATFORMCOMMON_LIBRARY"
# CHECK_EXPORTS_PCH_DIR: a folder of the caller's where the precompiled Qt
# headers are kept for its next checks (one after another), by what they
# hold and how they were built (each refers to the header it was built
# from, which stays beside it).
QTH=$WORK/qt.h
if [ -n "${CHECK_EXPORTS_PCH_DIR:-}" ]; then
    mkdir -p "$CHECK_EXPORTS_PCH_DIR" || fail "cannot make $CHECK_EXPORTS_PCH_DIR"
    key=$( { cat "$WORK/qt.h"; echo "$DEFINES $QT_CFLAGS"; clang++ --version; } | cksum | tr ' ' '-')
    QTH=$CHECK_EXPORTS_PCH_DIR/qt-$key.h
fi
PCH=$QTH.pch
if [ ! -f "$PCH" ]; then
    [ "$QTH" = "$WORK/qt.h" ] || cp "$WORK/qt.h" "$QTH" || fail "cannot write $QTH"
    # shellcheck disable=SC2086
    clang++ -std=c++17 -fPIC -x c++-header $DEFINES $QT_CFLAGS "$QTH" -o "$WORK/qt.pch.new" 2> "$WORK/clang.log" \
        || { cat "$WORK/clang.log" >&2; fail "clang++ cannot read the Qt headers the headers include"; }
    mv "$WORK/qt.pch.new" "$PCH" || fail "cannot keep $PCH"
fi
# shellcheck disable=SC2086
{ clang++ -std=c++17 -fPIC -fsyntax-only $DEFINES -include-pch "$PCH" -I"$HEADERS" $QT_CFLAGS \
      -Xclang -ast-dump=json "$WORK/all.cpp" 2> "$WORK/clang.log"; echo $? > "$WORK/clang.rc"; } \
    | python3 "$HERE/declared_symbols.py" "$HEADERS" > "$WORK/declared" || fail "reading the AST"
[ "$(cat "$WORK/clang.rc")" = 0 ] || { cat "$WORK/clang.log" >&2; fail "clang++ cannot read the headers"; }
grep -q '^decl ' "$WORK/declared" || fail "the headers declare no function"

nm -D --defined-only "$LIB" | awk '{ print $NF }' | sort -u > "$WORK/exports"
[ -s "$WORK/exports" ] || fail "nm lists no exports of $LIB"
# Qt's own classes: a header of that name in Qt's folders.
ls "$QT_INCLUDE"/*/ | grep -E '^Q[A-Za-z0-9_]*$' | sort -u > "$WORK/qtclasses"
echo "$NAMED" | tr ' ' '\n' | grep -v '^$' > "$WORK/named"
awk -v declared="$WORK/declared" -v qt="$WORK/qtclasses" -v named="$WORK/named" '
BEGIN {
    while ((getline line < declared) > 0) {
        split(line, f, " ")
        if (f[1] == "decl") decl[f[3]] = f[2]
        else if (f[1] == "class") class[f[3]] = f[2]
    }
    while ((getline w < qt) > 0) qtclass[length(w) w] = 1
    while ((getline w < named) > 0) allowed[w] = 1
}
# A source name at the start of s: its identifier, or "".
function ident(s,   n) {
    if (!match(s, /^[0-9]+/)) return ""
    n = substr(s, 1, RLENGTH) + 0
    return substr(s, RLENGTH + 1, n)
}
# The C++ library: std::, its abbreviations, and __gnu_cxx::.
function library(s) {
    return s ~ /^(N[KVr]*)?(St|Sa|Sb|Ss|Si|So|Sd|9__gnu_cxx)/
}
# seam: "1" a test seam, "0" declared, "" not declared.
function judge(seam) {
    if (seam == "1") print "test seam: " $0
    else if (seam == "") print "not in an installed header: " $0
}
{
    s = $0
    if (s in allowed) next
    # A function of an allowed name at global scope, whatever its arguments.
    if (s ~ /^_Z[0-9]/ && (ident(substr(s, 3)) in allowed)) next
    # Vtable, VTT, type information and its name: of a class.
    if (s ~ /^_ZT[VTIS]/) {
        type = substr(s, 5)
        if (type in class) judge(class[type])
        else if (!(type in qtclass) && !library(type)) judge("")
        next
    }
    # Thunks to a function, guard variables of a variable: that one.
    if (s ~ /^_ZT[hvc]/) {
        # one call offset, or two for a covariant return
        covariant = substr(s, 4, 1) == "c"
        rest = substr(s, covariant ? 5 : 4)
        for (i = 0; i < (covariant ? 2 : 1); i++) {
            if (!match(rest, /^(hn?[0-9]+_|vn?[0-9]+_n?[0-9]+_)/)) break
            rest = substr(rest, RLENGTH + 1)
        }
        s = "_Z" rest
    } else if (s ~ /^_ZGV/) {
        s = "_Z" substr(s, 5)
    }
    # A function'"'"'s own static: the C++ library'"'"'s only.
    if (s ~ /^_ZZ/) {
        if (!library(substr(s, 4))) judge("")
        next
    }
    if (s in decl) judge(decl[s])
    else if (!(s ~ /^_Z/ && library(substr(s, 3)))) judge("")
}' "$WORK/exports" > "$WORK/refused"
if [ -s "$WORK/refused" ]; then
    c++filt < "$WORK/refused" | sort >&2
    fail "$(basename "$LIB") exports $(wc -l < "$WORK/refused") symbols that its headers do not declare or that they mark as test seams"
fi
echo "all $(wc -l < "$WORK/exports") exports of $(basename "$LIB") are declared in its headers or allowed by name"
