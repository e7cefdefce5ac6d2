# What the end-to-end roads share: a work folder, a virtual X server, the
# stand-in with the sample catalogue, polling and window look-ups.
# Sourced with BIN and SRC set; sets WORK, DISPLAY, PORT, PROGRAM_DIR (where
# TavroDiag is started) and DEFAULT_CONFIG (its default configuration).
# With TAVRO_INSTALLED_PROGRAM set (an installed bin/TavroDiag), the roads
# drive that one, as a user starts it: its own folders only, the user's
# folders fresh, no LD_LIBRARY_PATH; the stand-in and demosettings still
# come from BIN.

# The program must show real X windows, whatever the caller set.
unset QT_QPA_PLATFORM
# Each line of the program's output names its kind; its own rules decide.
unset QT_LOGGING_RULES
export QT_MESSAGE_PATTERN='%{type}: %{message}'

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavro-e2e-XXXXXX")
if [ -n "${TAVRO_INSTALLED_PROGRAM:-}" ]; then
    PROGRAM_DIR=$(cd "$(dirname "$TAVRO_INSTALLED_PROGRAM")" && pwd)
    DEFAULT_CONFIG=$PROGRAM_DIR/../share/TavroDiag/cfg/config.ini
    [ -f "$DEFAULT_CONFIG" ] || { echo "FAIL: no installed configuration $DEFAULT_CONFIG" >&2; exit 1; }
    unset LD_LIBRARY_PATH
    mkdir -p "$WORK/home/config" "$WORK/home/data" "$WORK/home/cache"
    export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" \
        XDG_CACHE_HOME="$WORK/home/cache"
else
    PROGRAM_DIR=$BIN
    DEFAULT_CONFIG=$BIN/cfg/config.ini
fi
XVFB_PID=""
STANDIN_PID=""
APP_PID=""
cleanup() {
    for pid in $APP_PID $STANDIN_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "windows:" >&2
        xdotool search --onlyvisible --name '' 2>/dev/null | while read -r w; do
            echo "  $w '$(xdotool getwindowname "$w" 2>/dev/null)' $(xdotool getwindowgeometry "$w" 2>/dev/null | tr '\n' ' ')" >&2
        done
    fi
    echo "--- program output" >&2
    cat "$WORK/app.log" >&2 2>/dev/null || true
    exit 1
}

# Polls a shell condition for up to $1 seconds.
wait_for() {
    secs=$1
    shift
    n=0
    while ! eval "$@"; do
        n=$((n + 1))
        [ "$n" -le $((secs * 5)) ] || return 1
        sleep 0.2
    done
}

# The program keeps its debug and progress lines to itself.
no_debug_lines() {
    ! grep -E '^(debug|info): ' "$WORK/app.log" >/dev/null || fail "the program printed debug lines"
}

window_named() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# A virtual screen of our own.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
wait_for 10 '[ -s "$WORK/display" ]' || fail "Xvfb did not start"
DISPLAY=:$(head -n 1 "$WORK/display")
export DISPLAY

# The stand-in with the sample catalogue.
"$BIN/standin" --port 0 --data "$SRC/tools/standin/data/demo.json" --config "$DEFAULT_CONFIG" \
    --log "$WORK/requests.jsonl" \
    >"$WORK/standin.port" 2>"$WORK/standin.log" &
STANDIN_PID=$!
wait_for 10 '[ -s "$WORK/standin.port" ]' || fail "the stand-in gave no port"
PORT=$(head -n 1 "$WORK/standin.port" | tr -dc '0-9')


# The device pick list: a frameless window 200 pixels wide.
pick_list() {
    for w in $(xdotool search --onlyvisible --class TavroDiag 2>/dev/null); do
        if xdotool getwindowgeometry "$w" | grep -q 'Geometry: 200x'; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

download_open() { [ -n "$(window_named "^Download$")" ]; }

# "Upgrade" on the list page stays disabled until the first refresh is done:
# click it until the download dialog opens.
open_download() {
    n=0
    until download_open; do
        n=$((n + 1))
        [ "$n" -le 60 ] || fail "the download dialog did not open"
        xdotool mousemove --window "$1" 741 538; xdotool click 1
        sleep 0.5
    done
}

# A fresh install root, a demo USB disk holding installed versions, and a
# runtime folder of our own.
demo_world() {
    mkdir -p "$WORK/Orbel" "$WORK/usb"
    cp -R "$SRC/tools/standin/data/demo-usb/." "$WORK/usb/"
    export ORBEL_ROOT="$WORK/Orbel"
    export TAVRO_REMOVABLE_DRIVES="$WORK/usb"
    export XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}
