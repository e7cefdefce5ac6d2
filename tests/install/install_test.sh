#!/bin/sh
# install_test.sh <cmake> <build dir> <consumer source> <Qt5_DIR> <c++ compiler>
# Installs the build into a temporary prefix and uses what was installed:
# every installed header on its own, the library through find_package and
# through pkg-config from small programs of their own, the program as a user
# would start it (its own folder not written to).
set -eu
CMAKE=$1 BUILD=$2 CONSUMER=$3 QT5_DIR=$4 CXX=$5
HERE=$(cd "$(dirname "$0")" && pwd)

WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
# The headers' check and the pkg-config consumer below both need it
# (scripts/install-deps installs it).
command -v pkg-config > /dev/null || fail "pkg-config is not installed"

"$CMAKE" --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log" || { cat "$WORK/install.log"; fail "cmake --install"; }

# Where a Linux library and program put their files.
LIB=$(find "$PREFIX" -name 'libRXWidgets.so.1' | head -n 1)
[ -n "$LIB" ] || fail "libRXWidgets.so.1 not installed"
LIBDIR=$(dirname "$LIB")
[ -L "$LIBDIR/libRXWidgets.so" ] || fail "no development link libRXWidgets.so"
objdump -p "$LIBDIR/libRXWidgets.so.1" | grep -q 'SONAME *libRXWidgets.so.1' || fail "SONAME is not libRXWidgets.so.1"
for f in include/RXWidgets/qrxbutton.h include/RXWidgets/qrxsettings.h include/RXWidgets/rxglobal.h \
         include/RXWidgets/rxexport.h include/RXWidgets/windowhandle.h include/RXWidgets/runtimedir.h \
         bin/TavroDiag share/TavroDiag/cfg/config.ini share/TavroDiag/languages/TavroMekorupdate_en.qm \
         share/applications/tavrodiag.desktop share/icons/hicolor/scalable/apps/tavrodiag.svg \
         share/icons/hicolor/32x32/apps/tavrodiag.png share/icons/hicolor/256x256/apps/tavrodiag.png; do
    [ -f "$PREFIX/$f" ] || fail "$f not installed"
done
# Only the public headers: no private parts, template cores, window
# internals, configuration singleton or user-centre messages.
for f in qrxbutton_p.h rxbuttoncore.h rxbottombarcore.h rxmodulewindow.h rxtabbuttons.h rxoverlay.h \
         rxsettingframe.h rxtableviews.h usercentersoap.h usercenterrequests.h logininformation.h qrxconfig.h \
         qrxfunctionprocess.h qrxsystemshutdown.h qrxippartlineedit.h envH.h soapenvheader.h hiddenprocess.h \
         md5context.h credentialstore.h rxcommonexport.h; do
    [ ! -e "$PREFIX/include/RXWidgets/$f" ] || fail "the internal header $f is installed"
done
# The allow-list of exports passes a default build and refuses one for the
# tests, which exports the internal classes and the seams.
if grep -q '^RXWIDGETS_TEST_EXPORTS:BOOL=ON$' "$BUILD/CMakeCache.txt"; then
    ! sh "$HERE/check_exports.sh" "$LIB" "$PREFIX/include/RXWidgets" > "$WORK/exports.log" 2>&1 \
        || fail "the allow-list passed a library with test exports"
    for symbol in 'test seam: Pressbay::setBackendFactory' 'not in an installed header: SystemClock::setBackend(SystemClock::Backend*)' \
                  'not in an installed header: SystemLanguage::setOverride(unsigned short)'; do
        grep -qF "$symbol" "$WORK/exports.log" || { cat "$WORK/exports.log"; fail "the allow-list let pass $symbol"; }
    done
else
    sh "$HERE/check_exports.sh" "$LIB" "$PREFIX/include/RXWidgets" || fail "exports"
fi
# The classes both call: in the library's private library, beside it, found
# through its run path; no class compiled into both the program and the
# library.
COMMON=$LIBDIR/RXWidgets/librxplatformcommon.so
[ -f "$COMMON" ] || fail "the private library is not installed in $LIBDIR/RXWidgets"
[ ! -e "$LIBDIR/librxplatformcommon.so" ] || fail "the private library is installed beside the public one"
env -u LD_LIBRARY_PATH ldd "$LIB" | grep -q "librxplatformcommon.so => $LIBDIR/RXWidgets/" \
    || fail "the installed library does not find its private library"
sh "$HERE/check_one_copy.sh" "$PREFIX/bin/TavroDiag" "$LIB" "$COMMON" "$HERE/../../platform" || fail "one copy of each class"
# The private library exports the classes its headers declare, and their
# test seams only from a build for the tests.
if grep -q '^RXWIDGETS_TEST_EXPORTS:BOOL=ON$' "$BUILD/CMakeCache.txt"; then
    ! sh "$HERE/check_exports.sh" "$COMMON" "$HERE/../../platform" RXCOMMON_EXPORT > "$WORK/common.log" 2>&1 \
        || fail "the private library's check passed its test seams"
    for symbol in 'Md5Context::setAvailable(bool)' 'Md5Context::setAvailableFor(int)' \
                  'CredentialStore::setBackend(CredentialBackend*)' 'ProcessLauncher::setBackend(ProcessLauncher::Backend*)' \
                  'WinPath::setMapping(QString const&, QString const&)' 'WinPath::clearMappings()'; do
        grep -qxF "test seam: $symbol" "$WORK/common.log" || { cat "$WORK/common.log"; fail "the private library's check let pass $symbol"; }
    done
else
    sh "$HERE/check_exports.sh" "$COMMON" "$HERE/../../platform" RXCOMMON_EXPORT || fail "the private library's exports"
fi
# The library's translations, where the installed library looks for them.
[ -f "$PREFIX/share/RXWidgets/langs/orbel_en.qm" ] || fail "the library's translations are not installed"
sh "$HERE/check_headers.sh" "$PREFIX" "$CXX" || fail "installed headers"
grep -q '^Icon=tavrodiag$' "$PREFIX/share/applications/tavrodiag.desktop" || fail "desktop file names another icon"

# The terms page's web engine: a module in the program's library folder,
# which the installed program finds; the program itself does not link it.
MODULE=$LIBDIR/TavroDiag/libtavrowebview.so
[ -f "$MODULE" ] || fail "the web view module is not installed in $LIBDIR/TavroDiag"
! ldd "$PREFIX/bin/TavroDiag" | grep -q libQt5WebKit || fail "the installed program links QtWebKit"
# The terms view's test, run from the installed bin/ folder, loads the
# terms through the installed module.
cp "$BUILD/bin/tst_termsview" "$PREFIX/bin/" || fail "no tst_termsview in $BUILD/bin"
mkdir -p "$WORK/testhome"
(cd "$WORK/testhome" && env HOME="$WORK/testhome" XDG_CONFIG_HOME="$WORK/testhome/config" \
    XDG_DATA_HOME="$WORK/testhome/data" TAVRO_EXPECTED_MODULE="$MODULE" "$PREFIX/bin/tst_termsview" \
    > "$WORK/termsview.log" 2>&1) || { cat "$WORK/termsview.log"; fail "the terms view from the installed layout"; }
rm "$PREFIX/bin/tst_termsview"

# pkg-config answers for the prefix the files were installed to.
rxpkg() { PKG_CONFIG_PATH="$LIBDIR/pkgconfig" pkg-config "$@" RXWidgets || fail "pkg-config $* RXWidgets"; }
INCDIR=$(rxpkg --variable=includedir)
PCLIBDIR=$(rxpkg --variable=libdir)
[ "$(realpath "$INCDIR")" = "$(realpath "$PREFIX/include")" ] || fail "pkg-config include folder: $INCDIR"
[ "$(realpath "$PCLIBDIR")" = "$(realpath "$LIBDIR")" ] || fail "pkg-config library folder: $PCLIBDIR"
rxpkg --cflags --libs > /dev/null
# Built as the README shows, with nothing but pkg-config's flags, and run
# from a prefix the loader does not search through LD_LIBRARY_PATH.
# shellcheck disable=SC2086
(cd "$WORK" && export PKG_CONFIG_PATH="$LIBDIR/pkgconfig" \
    && "$CXX" "$CONSUMER/pkgconfig.cpp" $(pkg-config --cflags --libs RXWidgets) -o pkgconsumer) \
    > "$WORK/pkgconsumer.log" 2>&1 || { cat "$WORK/pkgconsumer.log"; fail "building with pkg-config's flags"; }
LD_LIBRARY_PATH="$LIBDIR" QT_QPA_PLATFORM=offscreen "$WORK/pkgconsumer" || fail "the program built with pkg-config's flags"
LD_LIBRARY_PATH="$LIBDIR" ldd "$WORK/pkgconsumer" | grep -q "$LIBDIR/libRXWidgets.so.1" \
    || fail "the pkg-config program did not load the installed library"

# A program of its own against the installed library, found by find_package.
"$CMAKE" -S "$CONSUMER" -B "$WORK/consumer" -DCMAKE_PREFIX_PATH="$PREFIX" -DQt5_DIR="$QT5_DIR" \
    -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Release > "$WORK/consumer.log" 2>&1 \
    || { cat "$WORK/consumer.log"; fail "configuring against the installed package"; }
"$CMAKE" --build "$WORK/consumer" > "$WORK/consumer.log" 2>&1 \
    || { cat "$WORK/consumer.log"; fail "building against the installed package"; }
grep -q "$PREFIX/include/RXWidgets" "$WORK/consumer/CMakeFiles/rxconsumer.dir/flags.make" \
    || fail "the program did not use the installed headers"
# With the program's folder free of langs/, the English texts came from the
# installed translations.
[ ! -e "$WORK/consumer/langs" ] || fail "the program's folder has langs/"
ldd "$WORK/consumer/rxconsumer" | grep -q "$LIBDIR/libRXWidgets.so.1" || fail "the program did not load the installed library"
mkdir -p "$WORK/consumer-root"
ORBEL_ROOT="$WORK/consumer-root" "$WORK/consumer/rxconsumer" || fail "the program against the installed library"

# The installed program, started as a user: its folder is read-only, the
# user's folders are fresh, the working folder has no ./languages.
chmod -R a-w "$PREFIX"
mkdir -p "$WORK/home/config" "$WORK/home/data" "$WORK/home/cache" "$WORK/root" "$WORK/usb" "$WORK/cwd"
run_program() {
    (cd "$WORK/cwd" && env -u TAVRO_CONFIG_FILE -u LD_LIBRARY_PATH HOME="$WORK/home" \
        XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" \
        ORBEL_ROOT="$WORK/root" TAVRO_REMOVABLE_DRIVES="$WORK/usb" TAVRO_GRAB_WINDOW="$1" \
        QT_QPA_PLATFORM=offscreen "$PREFIX/bin/TavroDiag") || fail "TavroDiag exited with $?"
    [ -s "$1" ] || fail "TavroDiag saved no picture of its window"
    [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "the picture is no PNG"
}
run_program "$WORK/english.png"
USERCFG=$WORK/home/config/TavroDiag/config.ini
[ -f "$USERCFG" ] || fail "the user's config.ini was not seeded"
cmp -s "$USERCFG" "$PREFIX/share/TavroDiag/cfg/config.ini" || fail "the user's config.ini is not the installed default"
[ ! -e "$PREFIX/bin/cfg" ] || fail "the program wrote beside itself"

# The user's choice holds at the next start: the source language shows, so
# the first picture had the installed English translation.
sed -i 's/^langid=.*/langid=1002/' "$USERCFG"
run_program "$WORK/chinese.png"
grep -q '^langid=1002$' "$USERCFG" || fail "the next start overwrote the user's choice"
! cmp -s "$WORK/english.png" "$WORK/chinese.png" || fail "the installed translation was not loaded"
echo "installed and started from $PREFIX"
