#!/bin/sh
# The headers' check fails on each header that does not compile on its own,
# also where it starts from another header precompiled, and passes the same
# headers without one.
# Usage: headers_selftest.sh <check_headers.sh> <c++ compiler>
set -u
check=$1
cxx=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
inc=$tmp/prefix/include/RXWidgets
mkdir -p "$inc" "$tmp/prefix/lib/pkgconfig"
cat > "$tmp/prefix/lib/pkgconfig/RXWidgets.pc" << PC
includedir=$tmp/prefix/include
Name: RXWidgets
Description: headers of the self-test
Version: 1.0
Cflags: -I\${includedir}/RXWidgets -I\${includedir}
PC
# clean: headers that compile on their own, two of them after base.h, which
# is then precompiled for them.
clean() {
    rm -f "$inc"/*.h
    cat > "$inc/base.h" << 'H'
#ifndef BASE_H
#define BASE_H
#include <vector>
struct Base { std::vector<int> values; };
#endif
H
    cat > "$inc/first.h" << 'H'
/* a comment, then the guard */
#ifndef FIRST_H
#define FIRST_H
// the first include
#include "base.h"
#include <string>
struct First : Base { std::string name; };
#endif
H
    cat > "$inc/second.h" << 'H'
#pragma once
#include <RXWidgets/base.h>
struct Second : Base { };
H
}
run_check() {
    sh "$check" "$tmp/prefix" "$cxx" > "$tmp/out" 2>&1
}
# plant <name> <header> <text>: a header that does not compile on its own.
plant() {
    clean
    printf '%s\n' "$3" > "$inc/$2"
    if run_check; then
        echo "not caught: $1"; cat "$tmp/out"; exit 1
    fi
    grep -q "FAIL: $2 does not compile on its own" "$tmp/out" || { echo "$1: $2 not named"; cat "$tmp/out"; exit 1; }
}
plant "after base.h, a standard header not included" lacks.h '#ifndef LACKS_H
#define LACKS_H
#include "base.h"
struct Lacks : Base { std::string name; };
#endif'
plant "after base.h, a header not installed" private.h '#ifndef PRIVATE_H
#define PRIVATE_H
#include "base.h"
#include "base_p.h"
#endif'
plant "base.h used before it is included" early.h '#ifndef EARLY_H
#define EARLY_H
Base* make();
#include "base.h"
#endif'
plant "base.h used before it is included, past an unguarded start" unguarded.h '#ifdef SOMETHING
#endif
Base* make();
#include "base.h"'
plant "after base.h, a type of a standard header base.h does not include" needs.h '#ifndef NEEDS_H
#define NEEDS_H
#include "base.h"
struct Needs { Base base; std::map<int, int> byKey; };
#endif'
clean
run_check || { echo "clean headers failed"; cat "$tmp/out"; exit 1; }
grep -q "(2 after the installed header they start with, precompiled)" "$tmp/out" \
    || { echo "the clean headers did not start from base.h precompiled"; cat "$tmp/out"; exit 1; }
echo "the headers' check catches every header that does not compile on its own"
