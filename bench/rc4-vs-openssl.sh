#!/bin/sh
# Compares the package cipher's key stream with `openssl speed -evp rc4`,
# both in bytes per second of CPU time (openssl's default measure): time spent
# waiting for a loaded machine counts on neither side.
# Usage: bench/rc4-vs-openssl.sh [MB]   (default 200; builds what it runs)
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
BUILD_DIR=${BUILD_DIR:-build}
command -v openssl >/dev/null 2>&1 || {
    echo "installing: openssl"
    scripts/install-deps --quiet openssl >/dev/null
}
scripts/configure "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target bench_rc4 >/dev/null
ours=$("$BUILD_DIR/bin/bench_rc4" "${1:-200}")
echo "$ours"
rate=$(echo "$ours" | sed -n 's/^rc4 key stream: \([0-9]*\) MB\/s of CPU time$/\1/p')
# RC4 lives in OpenSSL 3's legacy provider; figures are in 1000s of bytes/s.
ref=$(openssl speed -provider legacy -provider default -evp rc4 -seconds 3 -bytes 1048576 2>/dev/null \
      | awk '/^RC4 / { sub("k$", "", $2); printf "%.0f", $2 / 1000 }')
echo "openssl rc4: ${ref} MB/s of CPU time"
awk -v a="$rate" -v b="$ref" 'BEGIN { printf "ratio: %.2f (goal 0.90 or more)\n", a / b }'
