#!/bin/sh
# The layer check fails on each kind of fault planted in a small tree, and
# passes the same tree without one. A fault in the dependency graph is
# planted where the text of the layer's own build file does not show it,
# and the tree is configured for the check to read its graph.
# Usage: layers_selftest.sh <check_layers.sh> <source root> <Qt include dir> [<cmake>]
set -u
check=$1
qtinc=$3
cmake=${4:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A clean tree: each layer includes and links only what lies below it.
tree() {
    rm -rf "$tmp/t"
    mkdir -p "$tmp/t/platform" "$tmp/t/widgets/config" "$tmp/t/soap" "$tmp/t/core/a" "$tmp/t/app"
    : > "$tmp/t/platform/p.h"
    echo '#include <QString>' > "$tmp/t/platform/p.cpp"
    : > "$tmp/t/widgets/config/w.h"
    printf '#include "p.h"\n#include <QWidget>\n' > "$tmp/t/widgets/w.cpp"
    printf 'add_library(plat STATIC p.cpp)\n' > "$tmp/t/platform/CMakeLists.txt"
    printf '# built from platform, used by soapthing\nadd_library(lib SHARED w.cpp ${CMAKE_SOURCE_DIR}/platform/p.cpp)\n' \
        > "$tmp/t/widgets/CMakeLists.txt"
    : > "$tmp/t/soap/s.h"
    printf '#include "w.h"\n#include "p.h"\n' > "$tmp/t/soap/s.cpp"
    printf 'add_library(soapthing STATIC s.cpp)\ntarget_link_libraries(soapthing PUBLIC lib)\n' > "$tmp/t/soap/CMakeLists.txt"
    printf '#include <QString>\n#include "s.h"\n' > "$tmp/t/core/a/ok.cpp"
    printf 'add_library(corething STATIC a/ok.cpp)\ntarget_link_libraries(corething PUBLIC soapthing)\n' > "$tmp/t/core/CMakeLists.txt"
    : > "$tmp/t/core/a/ok.h"
    printf '#include "ok.h"\n#include "w.h"\n' > "$tmp/t/app/page.cpp"
    : > "$tmp/t/app/page.h"
    printf 'add_executable(program page.cpp)\ntarget_link_libraries(program PRIVATE corething lib)\n' > "$tmp/t/app/CMakeLists.txt"
    cat > "$tmp/t/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(layers CXX)
foreach(layer platform widgets soap core app)
    add_subdirectory(${layer})
endforeach()
CMAKE
}
# named <name> <place>: the report starts with the planted line's place.
named() {
    grep -q "^$2: " "$tmp/out" || { echo "$1: the report does not name $2"; cat "$tmp/out"; exit 1; }
}
# The place of the last line of a file of the tree.
last_line() {
    echo "$1:$(sed -n '$=' "$tmp/t/$1")"
}
plant() { # <name> <file> <line>
    tree
    echo "$3" >> "$tmp/t/$2"
    if sh "$check" "$tmp/t" "$qtinc" > "$tmp/out" 2>&1; then
        echo "not caught: $1"; cat "$tmp/out"; exit 1
    fi
    named "$1" "$(last_line "$2")"
}
plant "widget header in core" core/a/ok.cpp '#include <QMessageBox>'
plant "QtWidgets/ form" core/a/ok.h '#include <QtWidgets/QLabel>'
plant "form header" core/a/ok.cpp '#include "ui_page.h"'
plant "app header in core" core/a/ok.cpp '#include "page.h"'
plant "core header in soap" soap/s.cpp '#include "ok.h"'
plant "WebKit in soap" soap/s.cpp '#  include <QWebView>'
plant "soap header in widgets" widgets/w.cpp '#include "s.h"'
plant "core header in widgets" widgets/config/w.h '#include "ok.h"'
plant "app header in widgets" widgets/w.cpp '#include <page.h>'
plant "widgets header in platform" platform/p.cpp '#include "w.h"'
plant "soap header in platform" platform/p.h '#include "s.h"'
plant "app header in platform" platform/p.cpp '#include "page.h"'
plant "soap target in widgets' build" widgets/CMakeLists.txt 'target_link_libraries(lib PRIVATE soapthing)'
plant "soap folder in widgets' build" widgets/CMakeLists.txt 'target_sources(lib PRIVATE ${CMAKE_SOURCE_DIR}/soap/s.cpp)'
plant "soap's generated folder in widgets' build" widgets/CMakeLists.txt 'target_include_directories(lib PRIVATE ${CMAKE_BINARY_DIR}/soap/generated)'
plant "quoted soap folder in widgets' build" widgets/CMakeLists.txt 'set(X "${CMAKE_SOURCE_DIR}/soap/env.h")'
plant "app target in soap's build" soap/CMakeLists.txt 'add_dependencies(soapthing program)'
# Caught only in the graph: each line names a lower layer's target from a
# higher layer's build file. The report names the last planted line.
plant_graph() { # <name> <file> <lines>
    tree
    echo "$3" >> "$tmp/t/$2"
    sh "$check" "$tmp/t" "$qtinc" > "$tmp/out" 2>&1 || { echo "the text check alone saw: $1"; cat "$tmp/out"; exit 1; }
    if sh "$check" "$tmp/t" "$qtinc" "$cmake" > "$tmp/out" 2>&1; then
        echo "not caught: $1"; cat "$tmp/out"; exit 1
    fi
    grep -q "depends on" "$tmp/out" || { echo "not caught in the graph: $1"; cat "$tmp/out"; exit 1; }
    named "$1" "$(last_line "$2")"
}
plant_graph "platform target linking the widgets' library (PUBLIC, from widgets' build)" widgets/CMakeLists.txt \
    'target_link_libraries(plat PUBLIC lib)'
plant_graph "core target waiting for an app target (from app's build)" app/CMakeLists.txt \
    'add_custom_target(appdata)
add_dependencies(corething appdata)'
plant_graph "soap target taking core's through an interface (from core's build)" core/CMakeLists.txt \
    'add_library(coreglue INTERFACE)
target_link_libraries(coreglue INTERFACE corething)
target_link_libraries(soapthing PUBLIC coreglue)'
# ... and the go-between's own link, the file API having no place for it.
grep -q "through coreglue at core/CMakeLists.txt:4)" "$tmp/out" || { echo "the link through coreglue is not named"; cat "$tmp/out"; exit 1; }
tree
sh "$check" "$tmp/t" "$qtinc" > "$tmp/out" 2>&1 || { echo "a clean tree failed"; cat "$tmp/out"; exit 1; }
sh "$check" "$tmp/t" "$qtinc" "$cmake" > "$tmp/out" 2>&1 || { echo "a clean tree failed its graph"; cat "$tmp/out"; exit 1; }
echo "the layer check catches every planted fault"
