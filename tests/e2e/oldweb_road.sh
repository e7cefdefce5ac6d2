#!/bin/sh
# The old web service's road through the real program: TavroDiag on a
# virtual X server against the stand-in, signed in as the demo's "Other
# Products" account with mouse and keyboard, the first of its two devices
# picked; the list page comes with both lists fetched from the service.
#   oldweb_road.sh <folder of the built programs> <source folder>
set -eu
BIN=$1
SRC=$2

. "$(dirname "$0")/lib.sh"

demo_world
# The old web service's host in a copy of the configuration, as scripts/run does.
cp "$DEFAULT_CONFIG" "$WORK/config.ini"
chmod u+w "$WORK/config.ini"
sed -i "s|^services=.*|services=127.0.0.1:$PORT|" "$WORK/config.ini"
export TAVRO_CONFIG_FILE="$WORK/config.ini"

(cd "$PROGRAM_DIR" && exec ./TavroDiag) >"$WORK/app.log" 2>&1 &
APP_PID=$!

wait_for 30 '[ -n "$(window_named "^Tavro updrift")" ]' || fail "no login window"
LOGIN=$(window_named "^Tavro updrift")
sleep 0.5

# "Other Products" is the third product type.
xdotool mousemove --window "$LOGIN" 300 86; xdotool click 1
sleep 0.5
xdotool key Down Down Return
sleep 0.3
xdotool mousemove --window "$LOGIN" 310 129; xdotool click 1
xdotool type --delay 20 oldweb
xdotool mousemove --window "$LOGIN" 310 180; xdotool click 1
xdotool type --delay 20 old1234
xdotool mousemove --window "$LOGIN" 193 258; xdotool click 1

wait_for 30 'pick_list >/dev/null' || fail "no device pick list"
xdotool mousemove --window "$(pick_list)" 60 20; xdotool click 1

wait_for 30 '[ -n "$(window_named "^Software list/English")" ]' || fail "the old web service's list page did not come"

# Both lists came from the service, for the device picked.
served() {
    grep "\"op\":\"$1\"" "$WORK/requests.jsonl" 2>/dev/null | grep -q '"status":200'
}
wait_for 30 'served vsPublic' || fail "the public list was not fetched"
served ncpCheckUser || fail "no serial-number request"
served vsDiag || fail "the diagnostic list was not fetched"
grep '"op":"vsDiag"' "$WORK/requests.jsonl" | grep -q '"_sn":"980540000101"' || fail "the lists were not asked for the device picked"
sleep 1
[ -z "$(window_named "^Notice$")" ] || fail "a message box came"
kill -0 "$APP_PID" || fail "the program ended"
MAIN=$(window_named "^Software list/English")

# Upgrade the ticked packages.
open_download "$MAIN"

# The batch ends without a message. The demo disk is older than the
# service in four packages (BMW, VW, Ford, HelpDocs): the batch is over when
# all four are recorded. Downloads and records match between two packages
# too, so their match alone says nothing.
SETUP="$WORK/Orbel/Update/Setup.xml"
EXPECTED=4
downloads() { grep '"op":"dl"' "$WORK/requests.jsonl" 2>/dev/null | grep -c '"status":200' || true; }
recorded() { [ -f "$SETUP" ] && grep -c '<soft ' "$SETUP" || echo 0; }
wait_for 120 '[ "$(recorded)" -ge "$EXPECTED" ] && [ "$(recorded)" -eq "$(downloads)" ]' \
    || fail "the upgrade did not finish: $(recorded) of $EXPECTED packages recorded, $(downloads) downloaded"
sleep 2
[ "$(recorded)" -eq "$(downloads)" ] || fail "more downloads came after the batch seemed over"
count=$(recorded)
[ "$count" -eq "$EXPECTED" ] || fail "Setup.xml records $count packages, expected $EXPECTED"
[ ! -e "$WORK/Orbel/Update/WaitSetup.xml" ] || fail "packages are waiting for the installer"
[ -z "$(window_named "^Notice$")" ] || fail "a message box came during the upgrade"
# The device's folders, matched whatever their case ("HUX/Vehicles" on the disk).
[ -f "$WORK/usb/HUX/Vehicles/MKBMW/V10.20/INI_EN" ] || fail "BMW 10.20 not unpacked into the device folder"
[ -f "$WORK/usb/HUX/Vehicles/MKVW/V21.20/INI_EN" ] || fail "VW 21.20 not unpacked into the device folder"
[ ! -e "$WORK/usb/HUX/VEHICLES" ] || fail "a second vehicles folder was made"
grep -q 'Version=1.6' "$WORK/usb/HelpDocs/Configure/Download/DOWNLOAD.ini" || fail "HelpDocs 1.6 not unpacked onto the disk"
for id in MKBMW MKVW MKFORD HelpDocs; do
    grep -q "<softPackageID>$id</softPackageID>" "$SETUP" || fail "$id not recorded"
done

# Closing the dialog refreshes the page from the disk: nothing is fetched
# again, and with the upgraded packages installed nothing is left to
# upgrade (the page says so in a box titled "Notice").
before=$(grep -c '"kind":"oldweb"' "$WORK/requests.jsonl")
xdotool windowfocus --sync "$(window_named "^Download$")" && xdotool key Escape
wait_for 30 '! download_open' || fail "the download dialog did not close"
wait_for 30 '[ -n "$(window_named "^Notice$")" ]' || fail "the refreshed page still offers upgrades"
xdotool windowfocus --sync "$(window_named "^Notice$")" && xdotool key Return
sleep 1
kill -0 "$APP_PID" || fail "the program ended"
[ "$(grep -c '"kind":"oldweb"' "$WORK/requests.jsonl")" -eq "$before" ] || fail "the refresh asked the service again"
no_debug_lines
echo "PASS: signed in through the old web service; both lists fetched; $count packages upgraded onto the USB disk"
