#!/bin/sh
# scripts/run while another program holds the package manager's lock: the
# wait is said on the terminal while it lasts (the package check's output
# goes to build/run.log), without the package manager's own complaints, and
# so are what it installs and the end of the wait. The last run's log is
# kept beside the new one, and only that one. The package manager is faked
# on PATH; the test frees its lock once the wait was said.
#   run_lock_wait.sh <source folder>
set -eu
SRC=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/run-lock-wait.XXXXXX")
RUN_PID=""
trap '[ -z "$RUN_PID" ] || kill "$RUN_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The scripts alone, so the run's build folder is the test's.
mkdir -p "$WORK/src/scripts" "$WORK/bin" "$WORK/state"
for f in run progress.sh jobs.sh piped.sh runrecord.sh install-deps; do
    cp "$SRC/scripts/$f" "$WORK/src/scripts/"
done
# One package the demo needs is missing; the locale is there; no session bus.
cat >"$WORK/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
[ "$last" = libsecret-1-0 ] || printf 'install ok installed'
SH
cat >"$WORK/bin/locale" <<'SH'
#!/bin/sh
echo en_US.utf8
SH
printf '#!/bin/sh\nexit 1\n' >"$WORK/bin/dbus-send"
printf '#!/bin/sh\nexec "$@"\n' >"$WORK/bin/sudo"
# apt-get: "update" finds the lock held while $STATE/held exists; "install"
# then fails, which ends the run before it configures anything.
cat >"$WORK/bin/apt-get" <<'SH'
#!/bin/sh
echo "$*" >>"$STATE/calls"
if [ "$1" = update ] && [ -e "$STATE/held" ]; then
    echo "Reading package lists..."
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100
fi
if [ "$1" = install ]; then
    echo "E: Unable to locate package libsecret-1-0" >&2
    exit 100
fi
echo "apt-get's own line"
SH
chmod +x "$WORK/bin"/*
: >"$WORK/state/held"
# The logs of two earlier runs.
mkdir -p "$WORK/src/build"
echo "the last run's own line" >"$WORK/src/build/run.log"
echo "an older run's own line" >"$WORK/src/build/run.log.1"

mkfifo "$WORK/terminal"
env PATH="$WORK/bin:$PATH" STATE="$WORK/state" TAVRO_APT_LOCK_WAIT=120 TAVRO_APT_LOCK_POLL=0.1 \
    sh "$WORK/src/scripts/run" >"$WORK/terminal" 2>&1 &
RUN_PID=$!
exec 6<"$WORK/terminal"

# What the run shows until the wait is said: the lock is still held, so
# anything else that ends the showing (the run failing at its bound) fails.
said=0
while IFS= read -r line <&6; do
    printf '%s\n' "$line" >>"$WORK/shown"
    case $line in
    *"another program holds the package manager's lock"*)
        said=1
        break
        ;;
    "run: "*failed*) break ;;
    esac
done
[ "$said" = 1 ] || fail "the wait for the lock was not said on the terminal while the lock was held: $(cat "$WORK/shown")"
grep -q "^install-deps: installing libsecret-1-0" "$WORK/shown" \
    || fail "what is installed was not said before the wait: $(cat "$WORK/shown")"
! grep -q "lock is free" "$WORK/shown" || fail "the lock was said to be free while held: $(cat "$WORK/shown")"
[ -e "$WORK/src/build/run.log" ] || fail "no log"
grep -q "^update" "$WORK/state/calls" || fail "the wait was said before the package manager was asked"
rm "$WORK/state/held"
while IFS= read -r line <&6; do
    printf '%s\n' "$line" >>"$WORK/shown"
done
status=0
wait "$RUN_PID" || status=$?
RUN_PID=""
[ "$status" != 0 ] || fail "a failed install did not end the run"
grep -q "^install .*libsecret-1-0" "$WORK/state/calls" || fail "the run did not go on to install once the lock freed"
# Until the failure, whose report quotes the log: the wait once, with its
# holder; none of the package manager's own lines.
sed '/^run: installing the Debian packages failed/,$d' "$WORK/shown" >"$WORK/before"
[ "$(grep -c "another program holds the package manager's lock" "$WORK/before")" = 1 ] \
    || fail "the wait was not said once: $(cat "$WORK/shown")"
grep -q "(held by process 4242 (unattended-upgr)); waiting for it, up to 120 s" "$WORK/before" \
    || fail "the wait does not name the holder and the bound: $(cat "$WORK/before")"
# The end of the wait, once the lock freed, and that it goes on installing.
[ "$(grep -c "^install-deps: the package manager's lock is free; going on installing libsecret-1-0" "$WORK/before")" = 1 ] \
    || fail "the end of the wait was not said once: $(cat "$WORK/shown")"
! grep -q -e "Could not get lock" -e "apt-get's own line" "$WORK/before" \
    || fail "the package manager's output reached the terminal: $(cat "$WORK/before")"
grep -q "^run: installing the Debian packages failed" "$WORK/shown" || fail "the failure was not reported: $(cat "$WORK/shown")"
grep -q "Unable to locate package libsecret-1-0" "$WORK/shown" || fail "the failure's reason was not shown"
# The log keeps everything.
for line in "another program holds the package manager's lock" "Could not get lock" "apt-get's own line"; do
    grep -q "$line" "$WORK/src/build/run.log" || fail "the log lacks '$line'"
done
# The last run's log is kept, the older one gone.
[ "$(cat "$WORK/src/build/run.log.1")" = "the last run's own line" ] \
    || fail "the last run's log was not kept as run.log.1: $(cat "$WORK/src/build/run.log.1" 2>&1)"
! grep -q "run's own line" "$WORK/src/build/run.log" || fail "an earlier run's log is in this run's"
[ "$(find "$WORK/src/build" -name 'run.log*' | wc -l)" = 2 ] \
    || fail "more logs than this run's and the last: $(ls "$WORK/src/build")"
echo PASS
