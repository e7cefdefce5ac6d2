#!/bin/sh
# The layer check fails on each kind of fault planted in a small tree.
# Usage: layers_selftest.sh <check_layers.sh> <source root> <Qt include dir>
set -u
check=$1
qtinc=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
plant() { # <name> <file> <line>
    rm -rf "$tmp/t"
    mkdir -p "$tmp/t/core/a" "$tmp/t/soap" "$tmp/t/app"
    echo '#include <QString>' > "$tmp/t/core/a/ok.cpp"
    echo '#include "ok.h"' > "$tmp/t/app/page.cpp"
    : > "$tmp/t/core/a/ok.h"
    : > "$tmp/t/app/page.h"
    echo "$3" >> "$tmp/t/$2"
    if sh "$check" "$tmp/t" "$qtinc" > "$tmp/out" 2>&1; then
        echo "not caught: $1"; cat "$tmp/out"; exit 1
    fi
}
plant "widget header in core" core/a/ok.cpp '#include <QMessageBox>'
plant "QtWidgets/ form" core/a/ok.h '#include <QtWidgets/QLabel>'
plant "form header" core/a/ok.cpp '#include "ui_page.h"'
plant "app header in core" core/a/ok.cpp '#include "page.h"'
plant "core header in soap" soap/x.cpp '#include "ok.h"'
plant "WebKit in soap" soap/x.cpp '#  include <QWebView>'
rm -rf "$tmp/t"; mkdir -p "$tmp/t/core" "$tmp/t/soap" "$tmp/t/app"
echo '#include <QString>' > "$tmp/t/core/fine.cpp"
sh "$check" "$tmp/t" "$qtinc" >/dev/null || { echo "a clean tree failed"; exit 1; }
echo "the layer check catches every planted fault"
