#!/bin/sh
# The main road through the real program, as a user runs it: TavroDiag on a
# virtual X server against the stand-in, driven with mouse and keyboard.
# Sign in as the demo account, pick the first device, upgrade every ticked
# package, and check what landed on the demo USB folder and in Setup.xml.
#   demo_road.sh <folder of the built programs> <source folder>
set -eu
BIN=$1
SRC=$2

. "$(dirname "$0")/lib.sh"

demo_world
"$BIN/demosettings" "OrbelUserCenterSite=http://127.0.0.1:$PORT" \
    "OrbelProductSite=http://127.0.0.1:$PORT" "OrbelDownloadSite=127.0.0.1:$PORT" >/dev/null

# The program, started in its own folder as scripts/run does.
(cd "$PROGRAM_DIR" && exec ./TavroDiag) >"$WORK/app.log" 2>&1 &
APP_PID=$!

wait_for 30 '[ -n "$(window_named "^Tavro updrift")" ]' || fail "no login window"
LOGIN=$(window_named "^Tavro updrift")
sleep 0.5

# Sign in (the form's fields and button, in window coordinates).
xdotool mousemove --window "$LOGIN" 310 129; xdotool click 1
xdotool type --delay 20 demo
xdotool mousemove --window "$LOGIN" 310 180; xdotool click 1
xdotool type --delay 20 demo1234
xdotool mousemove --window "$LOGIN" 193 258; xdotool click 1

# The device pick list: take its first row.
wait_for 30 'pick_list >/dev/null' || fail "no device pick list"
xdotool mousemove --window "$(pick_list)" 60 20; xdotool click 1

wait_for 30 '[ -n "$(window_named "^Software list")" ]' || fail "the list page did not come"
MAIN=$(window_named "^Software list")

open_download "$MAIN"

# The end report is an information box titled "Notice".
wait_for 120 '[ -n "$(window_named "^Notice$")" ]' || fail "no end report"
press_in() {
    xdotool windowfocus --sync "$1" && xdotool key "$2"
}
press_in "$(window_named "^Notice$")" Return

SETUP="$WORK/Orbel/Update/Setup.xml"
[ -f "$SETUP" ] || fail "no Setup.xml"
count=$(grep -c '<soft ' "$SETUP")
[ "$count" -ge 11 ] || fail "Setup.xml records $count packages, expected 11"
grep -q '<installVersion>V10.20</installVersion>' "$SETUP" || fail "BMW V10.20 not recorded"
[ -f "$WORK/usb/HUX/VORNDALE/Vehicles/BMW/V10.20/INI_EN" ] || fail "BMW V10.20 not unpacked on the USB disk"
[ -f "$WORK/usb/HUX/VORNDALE/Vehicles/VW/V21.30/INI_EN" ] || fail "VW V21.30 not unpacked on the USB disk"
[ ! -e "$WORK/Orbel/Update/WaitSetup.xml" ] || fail "packages are waiting for the installer"

# Closing the dialog refreshes the page, which now has nothing to upgrade.
press_in "$(window_named "^Download$")" Escape
wait_for 30 '[ -n "$(window_named "^Notice$")" ]' || fail "no report after the refresh"
kill -0 "$APP_PID" || fail "the program ended"
# The typed password is nowhere in clear: not in the store (with its
# write-ahead log), the Update folder, the program's output or the library's
# debug log (beside the program or under the install root).
for f in "$WORK"/Orbel/settings.dat* "$WORK"/app.log "$PROGRAM_DIR"/debuglog.txt "$WORK"/Orbel/debuglog.txt; do
    [ -e "$f" ] || continue
    ! grep -aq demo1234 "$f" || fail "the password stands in clear in $f"
done
! grep -raq demo1234 "$WORK/Orbel/Update" || fail "the password stands in clear below Update"
no_debug_lines
echo "PASS: signed in, upgraded $count packages onto the USB disk"
