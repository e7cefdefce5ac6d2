#!/bin/sh
# library_only.sh <cmake> <source dir> <work dir> <consumer source> <c compiler> <c++ compiler> [<compiler launcher>]
# Builds RXWidgets as a distribution packaging it alone would: no tests, no
# program, default options. Configuring must need nothing but what the
# library uses (Qt's test and web modules and every pkg-config module but
# gSOAP's and libacl's are out of reach). The installed library exports only what its
# installed headers declare (check_exports.sh), its private library its
# classes without their test seams, and a program of another team builds
# against it in both include forms and shows the library's texts in English
# under an English setting.
set -eu
CMAKE=$1 SRC=$2 WORK=$3 CONSUMER=$4 CC=$5 CXX=$6 LAUNCHER=${7:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$WORK/build
PREFIX=$WORK/prefix
mkdir -p "$WORK/pkgconfig"
for module in gsoap++ libacl; do
    PC=$(pkg-config --variable=pcfiledir "$module") || fail "pkg-config finds no $module"
    [ -f "$PC/$module.pc" ] || fail "no $module.pc in $PC"
    ln -sf "$PC/$module.pc" "$WORK/pkgconfig/$module.pc"
done
GENERATOR=
if [ ! -f "$BUILD/CMakeCache.txt" ] && command -v ninja > /dev/null 2>&1; then
    GENERATOR=-GNinja
fi
PKG_CONFIG_LIBDIR=$WORK/pkgconfig "$CMAKE" -S "$SRC" -B "$BUILD" $GENERATOR \
    -DBUILD_TESTING=OFF -DTAVRO_BUILD_PROGRAM=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
    -DCMAKE_C_COMPILER_LAUNCHER="$LAUNCHER" -DCMAKE_CXX_COMPILER_LAUNCHER="$LAUNCHER" \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt5Test=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt5WebKitWidgets=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt5WebKit=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON \
    > "$WORK/configure.log" 2>&1 || { cat "$WORK/configure.log"; fail "configuring the library alone"; }
grep -q '^RXWIDGETS_TEST_EXPORTS:BOOL=OFF$' "$BUILD/CMakeCache.txt" || fail "internal exports are on by default"
"$CMAKE" --build "$BUILD" --parallel 2 > "$WORK/build.log" 2>&1 || { tail -n 60 "$WORK/build.log"; fail "building the library alone"; }
for program in TavroDiag standin gallery; do
    [ ! -e "$BUILD/bin/$program" ] || fail "the library alone built $program"
done
rm -rf "$PREFIX"
"$CMAKE" --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log" || { cat "$WORK/install.log"; fail "cmake --install"; }
[ ! -e "$PREFIX/bin" ] || fail "the library alone installed programs: $(ls "$PREFIX/bin")"

# Exports: only what the installed headers declare (and the few the check
# allows by name).
LIB=$(find "$PREFIX" -name 'libRXWidgets.so.1' | head -n 1)
[ -n "$LIB" ] || fail "libRXWidgets.so.1 not installed"
sh "$HERE/check_exports.sh" "$LIB" "$PREFIX/include/RXWidgets" || fail "exports"
# Its private library: the classes it holds, none of their test seams.
COMMON=$(dirname "$LIB")/RXWidgets/librxplatformcommon.so
[ -f "$COMMON" ] || fail "the private library is not installed in $(dirname "$LIB")/RXWidgets"
sh "$HERE/check_exports.sh" "$COMMON" "$SRC/platform" RXCOMMON_EXPORT || fail "the private library's exports"
nm -DC --defined-only "$LIB" | awk '{ $1 = ""; $2 = ""; sub(/^ +/, ""); print }' > "$WORK/exports"
grep -q '^QRXButton::QRXButton(QWidget\*)$' "$WORK/exports" || fail "QRXButton is not exported"
echo "the library alone exports $(wc -l < "$WORK/exports") symbols"

# A program of another team: find_package, <RXWidgets/...> and <...>.
"$CMAKE" -S "$CONSUMER" -B "$WORK/consumer" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_COMPILER="$CXX" \
    -DCMAKE_BUILD_TYPE=Release > "$WORK/consumer.log" 2>&1 \
    || { cat "$WORK/consumer.log"; fail "configuring against the library alone"; }
"$CMAKE" --build "$WORK/consumer" > "$WORK/consumer.log" 2>&1 \
    || { cat "$WORK/consumer.log"; fail "building against the library alone"; }
rm -rf "$WORK/root"
mkdir -p "$WORK/root"
(cd "$WORK" && env -u LD_LIBRARY_PATH ORBEL_ROOT="$WORK/root" QT_QPA_PLATFORM=offscreen "$WORK/consumer/rxconsumer") \
    || fail "the program against the library alone"
echo "installed and used from $PREFIX"
