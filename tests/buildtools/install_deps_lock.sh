#!/bin/sh
# scripts/install-deps while another program holds the package manager's
# lock: it says so once and waits for it, within its bound, showing the
# package manager's complaints about the lock once, and says once when the
# lock frees and that it goes on installing; any other failure ends it at
# once. The package manager is faked on PATH.
#   install_deps_lock.sh <source folder>
set -eu
SRC=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-lock.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$WORK/bin"
# Every package is installed but one; the locale is there.
cat >"$WORK/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
[ "$last" = tavro-missing-pkg ] || printf 'install ok installed'
SH
cat >"$WORK/bin/locale" <<'SH'
#!/bin/sh
echo en_US.utf8
SH
# apt-get: "update" finds the lock held $LOCKED_TIMES times (then free), or
# fails otherwise with $OTHER_ERROR; every call is counted.
cat >"$WORK/bin/apt-get" <<'SH'
#!/bin/sh
echo "$*" >>"$STATE/calls"
if [ "$1" = update ]; then
    n=$(cat "$STATE/locked" 2>/dev/null || echo 0)
    if [ "$n" -lt "$LOCKED_TIMES" ]; then
        echo $((n + 1)) >"$STATE/locked"
        echo "Reading package lists..."
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
        exit 100
    fi
    if [ -n "${OTHER_ERROR:-}" ]; then
        echo "E: $OTHER_ERROR" >&2
        exit 100
    fi
fi
echo "apt-get's own line"
SH
cat >"$WORK/bin/sudo" <<'SH'
#!/bin/sh
exec "$@"
SH
chmod +x "$WORK/bin"/*

# run NAME LOCKED_TIMES WAIT [options]: install-deps with that fake; its
# status, output and error in $WORK/NAME.*
run() {
    name=$1 locked=$2 wait=$3
    shift 3
    mkdir "$WORK/$name"
    status=0
    env PATH="$WORK/bin:$PATH" STATE="$WORK/$name" LOCKED_TIMES="$locked" \
        TAVRO_APT_LOCK_WAIT="$wait" TAVRO_APT_LOCK_POLL=0.1 \
        sh "$SRC/scripts/install-deps" "$@" tavro-missing-pkg \
        >"$WORK/$name.out" 2>"$WORK/$name.err" || status=$?
    echo "$status" >"$WORK/$name.status"
}
said() { grep -c "another program holds the package manager's lock" "$WORK/$1.err" || true; }
freed() { grep -c "^install-deps: the package manager's lock is free; going on installing tavro-missing-pkg$" "$WORK/$1.err" || true; }
calls() { wc -l <"$WORK/$1/calls"; }

# The lock frees after three tries: one message naming the holder, then the install.
run frees 3 60
[ "$(cat "$WORK/frees.status")" = 0 ] || { cat "$WORK/frees.err" >&2; fail "a lock that frees ended the install"; }
[ "$(said frees)" = 1 ] || fail "the wait was said $(said frees) times, expected once"
grep -q "(held by process 4242 (unattended-upgr)); waiting for it, up to 60 s" "$WORK/frees.err" \
    || fail "the wait does not name the holder and the bound: $(cat "$WORK/frees.err")"
[ "$(calls frees)" = 5 ] || fail "apt-get ran $(calls frees) times, expected 3 locked + update + install"
tail -n 1 "$WORK/frees/calls" | grep -q "^install .*tavro-missing-pkg" || fail "the package was not installed"
grep -q "apt-get's own line" "$WORK/frees.out" || fail "apt-get's output was not shown"
# What it installs, and the end of the wait, once, after the wait.
grep -q "^install-deps: installing tavro-missing-pkg" "$WORK/frees.err" \
    || fail "what it installs was not said: $(cat "$WORK/frees.err")"
[ "$(freed frees)" = 1 ] || fail "the end of the wait was said $(freed frees) times, expected once: $(cat "$WORK/frees.err")"
sed -n "/another program holds the package manager's lock/,\$p" "$WORK/frees.err" | grep -q "lock is free" \
    || fail "the end of the wait was said before the wait: $(cat "$WORK/frees.err")"
# The package manager's complaints about the lock: once, not at every poll.
for line in "Could not get lock" "Unable to lock directory" "Reading package lists"; do
    n=$(cat "$WORK/frees.out" "$WORK/frees.err" | grep -c "$line" || true)
    [ "$n" = 1 ] || fail "'$line' was shown $n times over three polls, expected once"
done

# A lock that stays held ends the wait at its bound, saying so.
run held 1000 1
[ "$(cat "$WORK/held.status")" != 0 ] || fail "a lock held for good counted as installed"
grep -q "lock was still held after 1 s" "$WORK/held.err" || fail "no word of the bound: $(cat "$WORK/held.err")"
! grep -q "^install" "$WORK/held/calls" || fail "installed although the lock was held"
[ "$(freed held)" = 0 ] || fail "a lock held for good was said to be free"

# Any other failure ends it at once, without a wait.
OTHER_ERROR="The repository does not have a Release file." run other 0 60
[ "$(cat "$WORK/other.status")" != 0 ] || fail "a failed update counted as installed"
[ "$(said other)" = 0 ] || fail "waited for a lock nobody held"
[ "$(calls other)" = 1 ] || fail "apt-get ran $(calls other) times after a plain failure"
[ "$(freed other)" = 0 ] || fail "a lock nobody held was said to be free"

# --quiet: apt-get's own lines stay out unless it fails.
run quiet 1 60 --quiet
[ "$(cat "$WORK/quiet.status")" = 0 ] || fail "a quiet install failed"
! grep -q "apt-get's own line" "$WORK/quiet.out" "$WORK/quiet.err" || fail "a quiet install showed apt-get's output"
[ "$(said quiet)" = 1 ] || fail "a quiet install kept the wait to itself"
[ "$(freed quiet)" = 1 ] || fail "a quiet install said the end of the wait $(freed quiet) times, expected once"
OTHER_ERROR="The repository does not have a Release file." run quietfail 0 60 --quiet
grep -q "does not have a Release file" "$WORK/quietfail.err" || fail "a quiet failure hid apt-get's reason"
echo PASS
