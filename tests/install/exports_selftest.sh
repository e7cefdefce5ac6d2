#!/bin/sh
# The export check fails on each kind of fault planted in a small library,
# and passes the same library without one.
# Usage: exports_selftest.sh <check_exports.sh> <source root> <c++ compiler>
set -u
check=$1
src=$2
cxx=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/include"
cp "$src/platform/rxexport.h" "$tmp/include/"
# The installed header: a class, a namespace's function and a test seam,
# with a comment that names a class and a function it does not declare.
cat > "$tmp/include/thing.h" << 'EOF'
#ifndef THING_H
#define THING_H
#include "rxexport.h"
#include <QObject>
/* A Thing is what others use;
   struct Helper, with its help(), and internalCount() stay inside. */
class RXWIDGETS_EXPORT Thing : public QObject
{
    Q_OBJECT
public:
    explicit Thing(QObject* parent = nullptr);
    ~Thing() override;
    void act();
    RXWIDGETS_TEST_SEAM static void setHook(int hook);
};
namespace Tools {
RXWIDGETS_EXPORT int run(const QString& what);
}
#endif
EOF
cat > "$tmp/thing.cpp" << 'EOF'
#include "thing.h"
#include <memory>
#include <vector>
namespace {
int g_hook = 0;
std::vector<std::shared_ptr<int>> g_kept;
}
Thing::Thing(QObject* parent) : QObject(parent) { g_kept.push_back(std::make_shared<int>(1)); }
Thing::~Thing() = default;
void Thing::act() { ++g_hook; }
void Thing::setHook(int hook) { g_hook = hook; }
int Tools::run(const QString& what) { return what.size() + g_hook; }
EOF
# compile <object> <source> [flags]: compiled as the library is (hidden
# unless marked), once for each object: the library's own sources stay the
# same from plant to plant, each plant is a source of its own.
compile() {
    object=$1 source=$2
    shift 2
    [ ! -f "$tmp/$object" ] || return 0
    # shellcheck disable=SC2046
    "$cxx" -std=c++17 -fPIC -c -fvisibility=hidden -fvisibility-inlines-hidden "$@" \
        $(pkg-config --cflags Qt5Core) "$source" -o "$tmp/$object"
}
# build_thing [flags]: the library, its sources compiled with the flags,
# and the plant.
build_thing() {
    [ -f "$tmp/moc_thing.cpp" ] || "$moc" "$tmp/include/thing.h" -o "$tmp/moc_thing.cpp" || return 1
    variant=$(printf '%s' "$*" | cksum | cut -d' ' -f1)
    compile "thing-$variant.o" "$tmp/thing.cpp" -DRXWIDGETS_LIBRARY -I"$tmp/include" "$@" || return 1
    compile "moc_thing-$variant.o" "$tmp/moc_thing.cpp" -DRXWIDGETS_LIBRARY -I"$tmp/include" "$@" || return 1
    rm -f "$tmp/plant.o"
    compile plant.o "$tmp/plant.cpp" || return 1
    # shellcheck disable=SC2046
    "$cxx" -shared "$tmp/thing-$variant.o" "$tmp/moc_thing-$variant.o" "$tmp/plant.o" \
        -o "$tmp/libthing.so" $(pkg-config --libs Qt5Core)
}
check_thing() {
    sh "$check" "$tmp/libthing.so" "$tmp/include" > "$tmp/out" 2>&1
}
# plant <name> <line for the plant's source> [extra flags]: into the library $kind.
plant() {
    name=$1 line=$2
    shift 2
    echo "$line" > "$tmp/plant.cpp"
    "build_$kind" "$@" || { echo "the planted library does not build: $name"; exit 1; }
    if "check_$kind"; then
        echo "not caught: $name"; cat "$tmp/out"; exit 1
    fi
}
# passes_clean: the library $kind without a fault passes.
passes_clean() {
    : > "$tmp/plant.cpp"
    "build_$kind" || { echo "the clean library does not build: $kind"; exit 1; }
    "check_$kind" || { echo "a clean library failed: $kind"; cat "$tmp/out"; exit 1; }
}
# The checks' own parse of Qt's headers is the same from plant to plant.
export CHECK_EXPORTS_PCH_DIR="$tmp/pch"
kind=thing
moc=$(pkg-config --variable=host_bins Qt5Core)/moc
[ -x "$moc" ] || { echo "no moc at $moc"; exit 1; }
plant "a class only a comment names" 'struct __attribute__((visibility("default"))) Helper { void help(); }; void Helper::help() {}'
plant "a function only a comment names, in the header's namespace" \
    'namespace Tools { __attribute__((visibility("default"))) int internalCount() { return 0; } }'
plant "an internal function" '__attribute__((visibility("default"))) void tidyUp() {}'
plant "an overload the header does not declare" \
    'namespace Tools { __attribute__((visibility("default"))) int run(int what) { return what; } }'
plant "a class of a declared name in the header's namespace" \
    'namespace Tools { struct __attribute__((visibility("default"))) Thing { void act(); }; void Thing::act() {} }'
plant "an exported test seam" '' -DRXWIDGETS_TEST_EXPORTS
grep -q 'test seam: Thing::setHook(int)' "$tmp/out" || { echo "the seam is not named"; cat "$tmp/out"; exit 1; }
passes_clean

# A private library: no installed header; its face is what the headers of
# its folder that use its mark declare, a class's and a namespace's test
# seams aside. A header of the folder without the mark allows nothing.
mkdir -p "$tmp/private"
cp "$src/platform/rxcommonexport.h" "$tmp/private/"
cat > "$tmp/private/keeper.h" << 'EOF2'
#ifndef KEEPER_H
#define KEEPER_H
#include "rxcommonexport.h"
#include <QString>
class RXCOMMON_EXPORT Keeper
{
public:
    static int count();
    RXCOMMON_TEST_SEAM static void setCount(int count);
};
namespace Paths {
RXCOMMON_EXPORT QString map(const QString& path);
RXCOMMON_TEST_SEAM void setRoot(const QString& root);
}
#endif
EOF2
cat > "$tmp/private/helper.h" << 'EOF2'
#ifndef HELPER_H
#define HELPER_H
#ifndef HELPER_VISIBILITY
#define HELPER_VISIBILITY
#endif
HELPER_VISIBILITY int helperCount();
#endif
EOF2
cat > "$tmp/private.cpp" << 'EOF2'
#include "keeper.h"
namespace {
int g_count = 0;
QString g_root;
}
int Keeper::count() { return g_count; }
void Keeper::setCount(int count) { g_count = count; }
QString Paths::map(const QString& path) { return g_root + path; }
void Paths::setRoot(const QString& root) { g_root = root; }
EOF2
cat > "$tmp/helper.cpp" << 'EOF2'
#include "helper.h"
int helperCount() { return 1; }
EOF2
# build_private [flags]: the private library, its sources compiled with the
# flags, and the plant.
build_private() {
    variant=$(printf '%s' "$*" | cksum | cut -d' ' -f1)
    compile "private-$variant.o" "$tmp/private.cpp" -DRXPLATFORMCOMMON_LIBRARY -I"$tmp/private" "$@" || return 1
    compile "helper-$variant.o" "$tmp/helper.cpp" -DRXPLATFORMCOMMON_LIBRARY -I"$tmp/private" "$@" || return 1
    rm -f "$tmp/plant.o"
    compile plant.o "$tmp/plant.cpp" || return 1
    # shellcheck disable=SC2046
    "$cxx" -shared "$tmp/private-$variant.o" "$tmp/helper-$variant.o" "$tmp/plant.o" \
        -o "$tmp/libprivate.so" $(pkg-config --libs Qt5Core)
}
check_private() {
    sh "$check" "$tmp/libprivate.so" "$tmp/private" RXCOMMON_EXPORT > "$tmp/out" 2>&1
}
kind=private
plant "the private library's test seams, exported" '' -DRXWIDGETS_TEST_EXPORTS
for seam in 'Keeper::setCount(int)' 'Paths::setRoot(QString const&)'; do
    grep -qxF "test seam: $seam" "$tmp/out" || { echo "the seam $seam is not named"; cat "$tmp/out"; exit 1; }
done
plant "a function only a header without the mark declares" '' \
    '-DHELPER_VISIBILITY=__attribute__((visibility("default")))'
grep -q 'not in an installed header: helperCount()' "$tmp/out" || { echo "helperCount() is not named"; cat "$tmp/out"; exit 1; }
passes_clean
echo "the export check catches every planted fault"
