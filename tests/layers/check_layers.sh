#!/bin/sh
# Layers point one way: platform <- RXWidgets <- soap <- core <- app.
# Fails when a file under core/ or soap/ includes a Qt Widgets or WebKit
# header, a form header, or a header of a higher layer.
# Usage: check_layers.sh <source root> <Qt include dir>
set -u
root=$1
qtinc=$2
cd "$root" || exit 2
[ -d "$qtinc/QtWidgets" ] || { echo "no QtWidgets headers under $qtinc" >&2; exit 2; }

# Header names a lower layer may not name.
forbidden=$(mktemp)
trap 'rm -f "$forbidden"' EXIT
ls "$qtinc/QtWidgets" > "$forbidden"
for m in QtWebKitWidgets QtWebKit; do
    [ -d "$qtinc/$m" ] && ls "$qtinc/$m" >> "$forbidden"
done

check() { # <layer folder> <folders above it>...
    layer=$1
    shift
    find "$@" -name '*.h' -printf '%f\n' 2>/dev/null | sort -u > "$forbidden.above"
    find "$layer" \( -name '*.h' -o -name '*.cpp' \) -print0 |
        xargs -0 -r grep -H '^[[:space:]]*#[[:space:]]*include' |
        sed -n 's/^\([^:]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1 \2/p' |
        awk -v widgets="$forbidden" -v above="$forbidden.above" '
            BEGIN { while ((getline n < widgets) > 0) w[n] = 1; while ((getline n < above) > 0) a[n] = 1 }
            { file = $1; inc = $2; base = inc; sub(/.*\//, "", base) }
            inc ~ /^(QtWidgets|QtWebKitWidgets|QtWebKit)\// || base ~ /^ui_/ { print file ": includes " inc; next }
            base in w { print file ": includes the widget header " inc; next }
            base in a { print file ": includes " inc " of a higher layer" }'
    rm -f "$forbidden.above"
}
out=$( { check core app; check soap core app; } )
if [ -n "$out" ]; then
    printf '%s\n' "$out"
    exit 1
fi
echo "layers: core/ and soap/ include nothing of the windows or of a higher layer"
