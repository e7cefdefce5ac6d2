#!/bin/sh
# The one-copy check fails on each kind of copy planted in a small program,
# library and private library, whatever binding the copy has, and passes
# the same three without one.
# Usage: one_copy_selftest.sh <check_one_copy.sh> <c++ compiler>
set -u
check=$1
cxx=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/platform"
# The platform: a class the private library holds (named as the check
# expects to find one), with an inline static and an inline function; a seam template; an interface without a key
# function; a class only the library holds.
cat > "$tmp/platform/keeper.h" << 'EOF'
#ifndef KEEPER_H
#define KEEPER_H
#define KEEPER_EXPORT __attribute__((visibility("default")))
class KEEPER_EXPORT Md5Context
{
public:
    static int init();
    static int twice() { return 2 * init(); }
    static inline int live = 0;
    static int total();
};
template <typename T>
class Seam
{
public:
    void set(T value) { m_value = value; }
    T get() const { return m_value; }

private:
    T m_value{};
};
struct Hook
{
    virtual ~Hook() {}
    virtual int run() { return 1; }
};
class Painter
{
public:
    static int paint();
};
#endif
EOF
# <what>.cpp for the common library, the library and the program; each
# plant adds its lines to one of them.
clean() {
    cat > "$tmp/common.cpp" << 'EOF'
#include "keeper.h"
int Md5Context::init() { return 3; }
int Md5Context::total() { return twice() + live; }
EOF
    cat > "$tmp/library.cpp" << 'EOF'
#include "keeper.h"
int Painter::paint() { return Md5Context::init(); }
__attribute__((visibility("default"))) int libraryEntry()
{
    Seam<long> seam;
    seam.set(Painter::paint());
    return int(seam.get());
}
EOF
    cat > "$tmp/program.cpp" << 'EOF'
#include "keeper.h"
int libraryEntry();
int main()
{
    Seam<int> seam;
    seam.set(Md5Context::init());
    return seam.get() + libraryEntry() == 0;
}
EOF
}
# Compiled as the project's are: the libraries hidden unless marked, the
# program as programs are; no optimisation, so inline code stays as the
# compiler emits it where it is not inlined.
build() {
    "$cxx" -std=c++17 -O0 -fPIC -shared -fvisibility=hidden -fvisibility-inlines-hidden -I"$tmp/platform" \
        "$tmp/common.cpp" -o "$tmp/libcommon.so" || return 1
    "$cxx" -std=c++17 -O0 -fPIC -shared -fvisibility=hidden -fvisibility-inlines-hidden -I"$tmp/platform" \
        "$tmp/library.cpp" -o "$tmp/liblibrary.so" -L"$tmp" -lcommon || return 1
    "$cxx" -std=c++17 -O0 -I"$tmp/platform" "$tmp/program.cpp" -o "$tmp/program" \
        -L"$tmp" -llibrary -lcommon -Wl,-rpath,"$tmp" || return 1
}
run_check() {
    sh "$check" "$tmp/program" "$tmp/liblibrary.so" "$tmp/libcommon.so" "$tmp/platform" > "$tmp/out" 2>&1
}
plant() { # <name> <what the report names> (<file> <lines>)...
    name=$1 named=$2
    shift 2
    clean
    while [ "$#" -ge 2 ]; do
        printf '%s\n' "$2" >> "$tmp/$1"
        shift 2
    done
    build > "$tmp/build.log" 2>&1 || { echo "the planted binaries do not build: $name"; cat "$tmp/build.log"; exit 1; }
    if run_check; then
        echo "not caught: $name"; cat "$tmp/out"; exit 1
    fi
    grep -qF "  $named" "$tmp/out" || { echo "$name: the report does not name $named"; cat "$tmp/out"; exit 1; }
}
plant "a function compiled into the program and the library" 'Painter::paint()' \
    program.cpp 'int Painter::paint() { return 4; }'
plant "a seam template compiled into the program (weak) and the library" 'Seam<int>::set(int)' \
    library.cpp '__attribute__((visibility("default"))) int seamAlso() { Seam<int> seam; seam.set(1); return seam.get(); }'
plant "an inline function of the private library's class in the program (weak)" 'Md5Context::twice()' \
    program.cpp 'int (*keepTwice)() = Md5Context::twice;'
plant "an inline static of the private library's class in the program (unique)" 'Md5Context::live' \
    program.cpp 'int* keepLive = &Md5Context::live;'
plant "the vtable of an interface in the program (weak object) and the library" 'vtable for Hook' \
    program.cpp 'Hook* keepHook = new Hook;' \
    library.cpp '__attribute__((visibility("default"))) Hook* makeHook() { return new Hook; }'
clean
build > "$tmp/build.log" 2>&1 || { echo "the clean binaries do not build"; cat "$tmp/build.log"; exit 1; }
run_check || { echo "clean binaries failed"; cat "$tmp/out"; exit 1; }
echo "the one-copy check catches every planted copy"
