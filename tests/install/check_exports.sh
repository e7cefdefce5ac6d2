#!/bin/sh
# check_exports.sh <libRXWidgets.so.1> <installed header folder>
# An allow-list of the installed library's exports: every symbol it exports
# must belong to what its installed headers declare, a class they define (its
# members, vtable and type information, its Q_OBJECT functions), a namespace
# or a function they export, and no test seam they mark. Beyond that only:
#  - the callbacks the gSOAP runtime (libgsoap++) leaves undefined, by name;
#  - the embedded resources' functions, which Q_INIT_RESOURCE(rxwidgets)
#    and Q_CLEANUP_RESOURCE(rxwidgets) declare in the calling program;
#  - the C++ library's templates and Qt's classes' type information that the
#    compiler emits where they are used, and the linker's own symbols.
set -u
LIB=$1 HEADERS=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$LIB" ] || fail "no library $LIB"
[ -d "$HEADERS" ] || fail "no header folder $HEADERS"
QT_INCLUDE=$(pkg-config --variable=includedir Qt5Core) || fail "pkg-config finds no Qt5Core"
[ -d "$QT_INCLUDE" ] || fail "no Qt header folder $QT_INCLUDE"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

SOAP_CALLBACKS="soap_getheader soap_putheader soap_serializeheader soap_getfault soap_putfault soap_serializefault
soap_faultcode soap_faultsubcode soap_faultstring soap_faultdetail soap_fault_subcode soap_fault_string
soap_fault_detail soap_getelement soap_putelement soap_markelement soap_dupelement soap_delelement namespaces"
NAMED="$SOAP_CALLBACKS qInitResources_rxwidgets qCleanupResources_rxwidgets _end _edata __bss_start"

# What the installed headers declare: classes and structs with a body (not
# the names they only forward-declare), namespaces, exported functions, and
# every word of them for the members. The seams they mark stay out.
cat "$HEADERS"/*.h > "$WORK/headers"
{
    sed -nE 's/^[[:space:]]*(class|struct)[[:space:]]+(RXWIDGETS_EXPORT[[:space:]]+)?([A-Za-z_][A-Za-z0-9_]*)([^;A-Za-z0-9_][^;]*)?$/\3/p' "$WORK/headers"
    sed -nE 's/^[[:space:]]*namespace[[:space:]]+([A-Za-z_][A-Za-z0-9_]*).*/\1/p' "$WORK/headers"
    sed -nE 's/.*RXWIDGETS_EXPORT[^;(]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*\(.*/\1/p' "$WORK/headers"
} | sort -u > "$WORK/owners"
tr -c 'A-Za-z0-9_' '\n' < "$WORK/headers" | grep -v '^$' | sort -u > "$WORK/words"
sed -nE 's/.*RXWIDGETS_TEST_SEAM[^;(]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*(\(|$).*/\1/p' "$WORK/headers" \
    | sort -u > "$WORK/seams"

# Each export as "<kind> <owner> <member>": the first and last name of its
# qualified name (the same for a free function); kind "info" for type
# information, tables and guards, else "code".
nm -DC --defined-only "$LIB" | sed -E 's/^[0-9a-f]+ [A-Za-z] //' > "$WORK/exports"
[ -s "$WORK/exports" ] || fail "nm lists no exports of $LIB"
awk '
function strip(s,   out, i, c, depth) {
    # the name without template arguments
    out = ""; depth = 0
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "<") depth++
        else if (c == ">") depth--
        else if (depth == 0) out = out c
    }
    return out
}
{
    name = $0; kind = "code"
    if (sub(/^(typeinfo name for|typeinfo for|vtable for|VTT for|guard variable for) /, "", name)) kind = "info"
    sub(/^(non-virtual thunk to|virtual thunk to|covariant return thunk to) /, "", name)
    # the qualified name: up to the argument list, after a return type
    n = split("", parts); depth = 0; start = 1; stop = length(name) + 1
    for (i = 1; i <= length(name); i++) {
        c = substr(name, i, 1)
        if (c == "<") depth++
        else if (c == ">") depth--
        else if (depth == 0 && c == " " && substr(name, start, 8) != "operator") start = i + 1
        else if (depth == 0 && c == "(" && i > start) { stop = i; break }
    }
    qualified = strip(substr(name, start, stop - start))
    n = split(qualified, parts, "::")
    member = parts[n]
    sub(/^~/, "", member)
    if (member ~ /^operator/) member = "operator"
    print kind, parts[1], member, $0
}' "$WORK/exports" > "$WORK/parsed"

# Qt's own classes: a header of that name in Qt's folders.
ls "$QT_INCLUDE"/*/ | grep -E '^Q[A-Za-z0-9_]*$' | sort -u > "$WORK/qtclasses"
echo "$NAMED" | tr ' ' '\n' | grep -v '^$' > "$WORK/named"
awk -v owners="$WORK/owners" -v words="$WORK/words" -v seams="$WORK/seams" \
    -v qt="$WORK/qtclasses" -v named="$WORK/named" '
BEGIN {
    while ((getline w < owners) > 0) owner[w] = 1
    while ((getline w < words) > 0) word[w] = 1
    while ((getline w < seams) > 0) seam[w] = 1
    while ((getline w < qt) > 0) qtclass[w] = 1
    while ((getline w < named) > 0) allowed[w] = 1
    # Q_OBJECT declares these; "operator" stands for an implicit assignment.
    split("metaObject qt_metacast qt_metacall qt_static_metacall staticMetaObject tr trUtf8 operator", q, " ")
    for (i in q) word[q[i]] = 1
}
{
    kind = $1; o = $2; m = $3
    full = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ /, "", full)
    if (o in allowed || o == "std" || o == "__gnu_cxx") next
    if (o in owner) {
        if (m in seam) print "test seam: " full
        else if (kind != "info" && !(m in word)) print "not declared: " full
        next
    }
    if (kind == "info" && o in qtclass) next
    print "not in an installed header: " full
}' "$WORK/parsed" > "$WORK/refused"
if [ -s "$WORK/refused" ]; then
    sort "$WORK/refused" >&2
    fail "the library exports $(wc -l < "$WORK/refused") symbols its installed headers do not declare"
fi
echo "all $(wc -l < "$WORK/exports") exports of $(basename "$LIB") are declared in its installed headers or allowed by name"
