#!/bin/sh
# Layers point one way: platform <- RXWidgets (widgets/) <- soap <- core <- app.
# Fails when a file of a layer includes a header of a higher layer, when a
# layer's CMakeLists.txt names a target or a folder of a higher layer (code
# built from it, generated headers taken from it), when a target of a layer
# depends on a target of a higher layer in the configured build (its real
# dependencies, wherever they were declared: links, also those taken through
# another target's interface, and add_dependencies), or when a file under
# core/ or soap/ includes a Qt Widgets or WebKit header or a form header.
# Usage: check_layers.sh <source root> <Qt include dir> [<cmake> [<cmake options>...]]
# With cmake, the graph is that of the source root configured with the
# options, into a temporary folder (CMake's file API answers a query only
# when it was there before the configure began).
set -u
root=$(cd "$1" && pwd) || exit 2
qtinc=$2
shift 2
cmake=${1:-}
[ "$#" -eq 0 ] || shift
here=$(cd "$(dirname "$0")" && pwd)
cd "$root" || exit 2
[ -d "$qtinc/QtWidgets" ] || { echo "no QtWidgets headers under $qtinc" >&2; exit 2; }

# Header names a lower layer may not name.
forbidden=$(mktemp)
trap 'rm -f "$forbidden"' EXIT
ls "$qtinc/QtWidgets" > "$forbidden"
for m in QtWebKitWidgets QtWebKit; do
    [ -d "$qtinc/$m" ] && ls "$qtinc/$m" >> "$forbidden"
done

check() { # [--windows] <layer folder> <folders above it>...
    windows=0
    if [ "$1" = --windows ]; then
        windows=1
        shift
    fi
    layer=$1
    shift
    find "$@" -name '*.h' -printf '%f\n' 2>/dev/null | sort -u > "$forbidden.above"
    find "$layer" \( -name '*.h' -o -name '*.cpp' \) -print0 |
        xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include' |
        sed -n 's/^\([^:]*:[0-9]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1 \2/p' |
        awk -v windows="$windows" -v widgets="$forbidden" -v above="$forbidden.above" '
            BEGIN { while ((getline n < widgets) > 0) w[n] = 1; while ((getline n < above) > 0) a[n] = 1 }
            { file = $1; inc = $2; base = inc; sub(/.*\//, "", base) }
            windows && (inc ~ /^(QtWidgets|QtWebKitWidgets|QtWebKit)\// || base ~ /^ui_/) { print file ": includes " inc; next }
            windows && base in w { print file ": includes the widget header " inc; next }
            base in a { print file ": includes " inc " of a higher layer" }'
    rm -f "$forbidden.above"
}
# The targets a layer's build defines.
targets_of() { # <folder>...
    find "$@" -name CMakeLists.txt -print0 2>/dev/null | xargs -0 -r sed -n \
        's/^[[:space:]]*add_\(library\|executable\|custom_target\)([[:space:]]*\([A-Za-z0-9_.+-]*\).*/\2/p' | sort -u
}

check_build() { # <layer folder> <folders above it>...
    layer=$1
    shift
    targets_of "$@" > "$forbidden.targets"
    find "$layer" -name CMakeLists.txt | sort | while read -r file; do
        # Comments aside; quoted texts aside for target names.
        sed 's/#.*//' "$file" > "$forbidden.cmake"
        awk -v targets="$forbidden.targets" -v file="$file" '
            BEGIN { while ((getline n < targets) > 0) t[n] = 1 }
            { gsub(/"[^"]*"/, ""); n = split($0, word, /[[:space:]();,<>:$]+/)
              for (i = 1; i <= n; i++) if (word[i] in t && !((word[i], NR) in seen)) {
                  seen[word[i], NR] = 1; print file ":" NR ": names the target " word[i] " of a higher layer" } }' \
            "$forbidden.cmake"
        for above in "$@"; do
            grep -nE "(_DIR\}|\.\.)/$above([/\"[:space:])]|\$)" "$forbidden.cmake" | cut -d: -f1 |
                sed "s|.*|$file:&: names the folder $above/ of a higher layer|"
        done
    done
    rm -f "$forbidden.targets" "$forbidden.cmake"
}

# The configured build's dependencies from a layer's target to a higher
# layer's (the code generator's helper targets repeat their target's). The
# configure's trace names the calls behind one the file API gives no place
# for.
check_graph() {
    [ -n "$cmake" ] || return 0
    build=$(mktemp -d)
    mkdir -p "$build/.cmake/api/v1/query"
    : > "$build/.cmake/api/v1/query/codemodel-v2"
    : > "$forbidden.graph"
    if ! "$cmake" -S "$root" -B "$build" --trace-expand --trace-format=json-v1 --trace-redirect="$build/trace.json" \
            "$@" > "$build/configure.log" 2>&1; then
        echo "$root: configuring for the dependency graph failed:"
        cat "$build/configure.log"
    elif ! "$cmake" -DBUILD="$build" -P "$here/link_graph.cmake" > "$forbidden.graph"; then
        echo "$root: its dependency graph could not be read"
    fi
    grep -E '"cmd":"(target_link_libraries|add_dependencies)"' "$build/trace.json" > "$forbidden.links" 2>/dev/null
    rm -rf "$build"
    awk '
        BEGIN { n = split("platform widgets soap core app", l, " "); for (i = 1; i <= n; i++) rank[l[i]] = i }
        { split($1, a, "/"); split($3, b, "/") }
        $2 ~ /_autogen$/ || !(a[1] in rank) || !(b[1] in rank) { next }
        rank[b[1]] > rank[a[1]] { print $2, a[1], $4, b[1], $5, $6 }' "$forbidden.graph" |
    while read -r from layer to higher command where; do
        if [ "$command" = - ]; then
            route=$("$cmake" -DLINKS="$forbidden.links" -DROOT="$root" -DFROM="$from" -DTO="$to" \
                -P "$here/link_route.cmake")
            if [ -n "$route" ]; then
                where=${route%% *}
                command=${route#* }
            else
                command="through a link no build file spells out; $from is made here"
            fi
        fi
        echo "$where: the target $from of $layer/ depends on $to of the higher layer $higher/ ($command)"
    done
    rm -f "$forbidden.graph" "$forbidden.links"
}

out=$( {
    check_graph "$@"
    check_build platform widgets soap core app
    check_build widgets soap core app
    check_build soap core app
    check_build core app
    check platform widgets soap core app
    check widgets soap core app
    check --windows soap core app
    check --windows core app
} )
if [ -n "$out" ]; then
    printf '%s\n' "$out"
    exit 1
fi
if [ -n "$cmake" ]; then
    echo "layers: no layer includes a header, names a target or folder, or depends on a target of a higher one; core/ and soap/ include nothing of the windows"
else
    echo "layers: no layer includes a header or names a target or folder of a higher one; core/ and soap/ include nothing of the windows"
fi
