#!/bin/sh
# quiet_soapcpp2.sh <quiet.sh> <soapcpp2>
# The generator's banner stays out of a build that succeeds; a warning, and
# everything it printed when it fails, come through with its exit code.
set -u
QUIET=$1 SOAPCPP2=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# soapcpp2 through the wrapper on a header in $WORK, all it printed on stdout.
generate() { sh "$QUIET" "$SOAPCPP2" -C -L -w -x -d "$WORK" "$WORK/$1" 2>&1; }

cat > "$WORK/good.h" <<'H'
//gsoap ns service name: good
//gsoap ns schema namespace: urn:good
int ns__ping(char *text, char **reply);
H
out=$(generate good.h) || fail "a good header failed: $out"
[ -z "$out" ] || fail "a good header printed: $out"
[ -s "$WORK/soapC.cpp" ] || fail "a good header generated nothing"

printf 'int ns__ping(char *text, char **reply);\nint ns__ping(char *text, char **reply);\n' > "$WORK/twice.h"
out=$(generate twice.h)
status=$?
[ "$status" -ne 0 ] || fail "a clashing header passed"
printf '%s\n' "$out" | grep -q 'WARNING.*Duplicate declaration' || fail "the warning is missing: $out"
printf '%s\n' "$out" | grep -q 'ERROR' || fail "the error is missing: $out"

printf 'int ns__ping(;\n' > "$WORK/bad.h"
out=$(generate bad.h)
status=$?
[ "$status" -ne 0 ] || fail "a broken header passed"
printf '%s\n' "$out" | grep -q 'bad.h([0-9]*): Syntax error' || fail "the syntax error is missing: $out"
echo "soapcpp2 is silent on success and shows its warnings and errors"
