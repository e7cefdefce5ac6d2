#!/bin/sh
# Download benchmark on loopback against the stand-in:
#  1. the stand-in alone: `curl -o /dev/null` of the 200 MB enciphered
#     package (goal: 1 GB/s or more, so that the rest measures the client);
#  2. a 200 MB RC4-enciphered package, from the request to the installed
#     files: TavroDiag's worker against the streaming chain
#       curl | head -c -6 | openssl enc -d -rc4 ... -bufsize 1048576 | bsdtar -xf -
#     on the same package, in the same run, the two alternating (goal:
#     ratio 0.75 or less);
#  3. the extraction alone against bsdtar, the two alternating (goal: speed
#     0.9 or more);
#  4. RC4 against `openssl speed -evp rc4` (goal: 0.9 or more);
#  5. peak memory while a 1 GB package is downloaded and installed (goal:
#     under 64 MB above idle);
#  6. the old web service's download of the same 200 MB package beside the
#     web-service download, alternating (goal: within 1.1 of the web-service
#     time; peak memory under 64 MB above idle).
# Usage: bench/download-vs-chain.sh [rounds]   (from the source tree; 5 rounds
# by default, medians reported; OLDWEB_ONLY=1 runs part 6 alone)
set -eu
cd "$(dirname "$0")/.."
. scripts/jobs.sh
ROUNDS=${1:-5}
BUILD_DIR=${BUILD_DIR:-build}

need=""
command -v curl >/dev/null 2>&1 || need="$need curl"
command -v openssl >/dev/null 2>&1 || need="$need openssl"
command -v bsdtar >/dev/null 2>&1 || need="$need libarchive-tools"
if [ -n "$need" ]; then
    echo "installing:$need"
    scripts/install-deps --quiet $need >/dev/null
fi

scripts/configure "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target standin bench_download bench_rc4 >/dev/null
BIN=$(pwd)/$BUILD_DIR/bin

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavro-bench-XXXXXX")
STANDIN_PID=""
cleanup() {
    [ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# `openssl enc -rc4` takes a 16-byte key; the package key is a setting, so
# the benchmark uses one of that length on both sides (without a zero byte:
# the key is a C string).
KEY=a1b2c3d4e5f60718293a4b5c6d7e8f91
CC=7001
TOKEN=bench-token
printf '[download]\npackageKey=%s\n' "$KEY" > "$WORK/config.ini"
cat > "$WORK/data.json" <<JSON
{ "accounts": [{ "userName": "bench", "password": "bench1", "cc": "$CC", "token": "$TOKEN" }],
  "software": { "public": [
    { "softId": 1, "softName": "Bench", "softPackageID": "Bench", "versions": [
      { "versionDetailId": 200, "versionNo": "V1.0", "lanId": 1001,
        "package": { "cipher": "rc4", "fileName": "bench200.zip",
                     "files": [ { "name": "Bench/Configure/Download/DOWNLOAD.ini", "text": "[Info]\nVersion=V1.0\n" },
                                { "name": "Bench/data/a.bin", "size": 125829120, "fill": "random" },
                                { "name": "Bench/data/b.bin", "size": 73400320, "fill": "random" },
                                { "name": "Bench/data/c.bin", "size": 20971520, "fill": "text" } ] } },
      { "versionDetailId": 1000, "versionNo": "V1.0", "lanId": 1002,
        "package": { "cipher": "rc4", "method": "store", "fileName": "bench1g.zip",
                     "files": [ { "name": "Bench/data/big.bin", "size": 1073741824, "fill": "random" } ] } } ] } ] },
  "oldWeb": { "accounts": [{ "userName": "bench", "password": "bench1", "serialNos": ["980540000909"] }],
    "software": { "public": [
      { "name": "Bench", "autoTypeId": 1, "topVersion": "1.0", "code": "Bench", "versions": [
        { "version": "1.0", "softDesc": "Bench", "packages": { "2": 200 },
          "package": { "cipher": "rc4", "fileName": "bench200.zip",
                       "files": [ { "name": "Bench/Configure/Download/DOWNLOAD.ini", "text": "[Info]\nVersion=V1.0\n" },
                                  { "name": "Bench/data/a.bin", "size": 125829120, "fill": "random" },
                                  { "name": "Bench/data/b.bin", "size": 73400320, "fill": "random" },
                                  { "name": "Bench/data/c.bin", "size": 20971520, "fill": "text" } ] } } ] } ] } } }
JSON

"$BIN/standin" --port 0 --data "$WORK/data.json" --package-key "$KEY" > "$WORK/port" 2>"$WORK/standin.log" &
STANDIN_PID=$!
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
PORT=$(head -n1 "$WORK/port")
URL="http://127.0.0.1:$PORT/jox/mobile/softCenter/downloadPublicSoftWs.action?versionDetailId"
sign() { printf '%s' "$1$TOKEN" | md5sum | cut -d' ' -f1; }

now_ms() { date +%s%3N; }

median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

if [ "${OLDWEB_ONLY:-0}" != 1 ]; then
# Builds (and caches) both packages in the stand-in.
curl -sf -o /dev/null -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200"
curl -sf -o /dev/null -H "cc: $CC" -H "sign: $(sign 1000)" "$URL=1000"
SIZE=$(curl -sf -o /dev/null -w '%{size_download}' -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200")
echo "package: $SIZE bytes, RC4-enciphered, on loopback port $PORT"
SIGN200=$(sign 200)

# The stand-in alone: bytes per second of `curl -o /dev/null`.
speeds=""
for round in $(seq "$ROUNDS"); do
    got=$(curl -sf -o /dev/null -w '%{size_download} %{time_total}' -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200")
    mbs=$(echo "$got" | awk '{ printf "%.0f", $1 / $2 / 1000000 }')
    speeds="$speeds $mbs"
done
ms=$(median $speeds)
echo "stand-in alone (curl -o /dev/null), MB/s per round:$speeds"
awk -v a="$ms" 'BEGIN { printf "stand-in alone, median: %d MB/s = %.2f GB/s (goal 1.00 GB/s or more)\n", a, a / 1000 }'

# The peer: the same steps streamed through one pipe, each tool at its
# best (openssl with a 1 MiB buffer); the trailer is cut by head.
chain_run() {
    curl -sf -H "cc: $CC" -H "sign: $SIGN200" "$URL=200" \
        | head -c -6 \
        | openssl enc -d -rc4 -K "$KEY" -nosalt -provider legacy -provider default -bufsize 1048576 2>/dev/null \
        | bsdtar -xf - -C "$1"
}

ours_run() {
    "$BIN/bench_download" --port "$PORT" --cc "$CC" --token "$TOKEN" --id 200 \
        --root "$WORK/root" --usb "$WORK/usb" --config "$WORK/config.ini" | sed -n 's/^installed ms: //p'
}

ours_list=""
chain_list=""
for round in $(seq "$ROUNDS"); do
    rm -rf "$WORK/root" "$WORK/usb" "$WORK/chain"
    mkdir -p "$WORK/root" "$WORK/usb" "$WORK/chain"
    sync
    # Alternating: odd rounds TavroDiag first, even rounds the chain first.
    if [ $((round % 2)) -eq 1 ]; then
        ours=$(ours_run); sync
        t0=$(now_ms); chain_run "$WORK/chain"; t1=$(now_ms); sync
    else
        t0=$(now_ms); chain_run "$WORK/chain"; t1=$(now_ms); sync
        ours=$(ours_run); sync
    fi
    chain=$((t1 - t0))
    cmp -s "$WORK/usb/Bench/data/a.bin" "$WORK/chain/Bench/data/a.bin" || { echo "outputs differ"; exit 1; }
    cmp -s "$WORK/usb/Bench/data/c.bin" "$WORK/chain/Bench/data/c.bin" || { echo "outputs differ"; exit 1; }
    first=$([ $((round % 2)) -eq 1 ] && echo TavroDiag || echo chain)
    echo "round $round ($first first): TavroDiag ${ours} ms; streaming chain ${chain} ms"
    ours_list="$ours_list $ours"
    chain_list="$chain_list $chain"
done
mo=$(median $ours_list)
mc=$(median $chain_list)
awk -v a="$mo" -v b="$mc" 'BEGIN { printf "request to installed, median: TavroDiag %d ms, streaming chain %d ms, ratio %.2f (goal 0.75 or less)\n", a, b, a / b }'
rm -rf "$WORK/chain"

# The plain archive for the extraction benchmark (not timed).
curl -sf -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200" | head -c -6 \
    | openssl enc -d -rc4 -K "$KEY" -nosalt -provider legacy -provider default -bufsize 1048576 2>/dev/null \
    > "$WORK/plain.zip"

# Extraction alone, on the plain archive; alternating, and each side starts
# after the other's writes reached the disk.
unzip_run() { "$BIN/bench_download" --unzip "$WORK/plain.zip" "$WORK/x1" | sed -n 's/^unzip ms: //p'; }
ux=""
bx=""
for round in $(seq "$ROUNDS"); do
    rm -rf "$WORK/x1" "$WORK/x2"; mkdir -p "$WORK/x1" "$WORK/x2"; sync
    if [ $((round % 2)) -eq 1 ]; then
        u=$(unzip_run); sync
        t0=$(now_ms); bsdtar -xf "$WORK/plain.zip" -C "$WORK/x2"; t1=$(now_ms); sync
    else
        t0=$(now_ms); bsdtar -xf "$WORK/plain.zip" -C "$WORK/x2"; t1=$(now_ms); sync
        u=$(unzip_run); sync
    fi
    first=$([ $((round % 2)) -eq 1 ] && echo "zip layer" || echo bsdtar)
    echo "extraction round $round ($first first): zip layer ${u} ms; bsdtar $((t1 - t0)) ms"
    ux="$ux $u"; bx="$bx $((t1 - t0))"
done
mu=$(median $ux)
mb=$(median $bx)
awk -v a="$mu" -v b="$mb" 'BEGIN { printf "extraction, median: zip layer %d ms, bsdtar %d ms, speed ratio %.2f (goal 0.90 or more)\n", a, b, b / a }'
rm -rf "$WORK/x1" "$WORK/x2" "$WORK/plain.zip"

# RC4 key stream against openssl.
BUILD_DIR=$BUILD_DIR sh bench/rc4-vs-openssl.sh 200 | sed -n 's/^/rc4: /p'

# Memory while a 1 GB package is downloaded, deciphered and unpacked.
rm -rf "$WORK/root" "$WORK/usb"; mkdir -p "$WORK/root" "$WORK/usb"
"$BIN/bench_download" --port "$PORT" --cc "$CC" --token "$TOKEN" --id 1000 \
    --root "$WORK/root" --usb "$WORK/usb" --config "$WORK/config.ini" > "$WORK/mem.txt"
idle=$(sed -n 's/^idle rss kb: //p' "$WORK/mem.txt")
above=$(sed -n 's/^peak above idle kb: //p' "$WORK/mem.txt")
took=$(sed -n 's/^installed ms: //p' "$WORK/mem.txt")
echo "1 GB package: installed in $took ms; idle $((idle / 1024)) MB, peak $((above / 1024)) MB above idle (goal under 64 MB)"
fi

# The old web service's download of the same 200 MB package (same files, its
# own copy in the stand-in) beside the web-service download, alternating.
OLDURL="http://127.0.0.1:$PORT/service/ncpservlet?_cmd=dl&_sn=980540000909&_nm=bench&_pwd=bench1&_lang=2&_sid=200&_stype=1"
curl -sf -o /dev/null -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200" # builds and caches both
curl -sf -o /dev/null "$OLDURL"
oldweb_run() {
    "$BIN/bench_download" --oldweb --port "$PORT" --user bench --password bench1 --serial 980540000909 --id 200 \
        --root "$WORK/root" --usb "$WORK/usb" --config "$WORK/config.ini" > "$WORK/oldweb.txt"
    # Every file whole, as the web-service download leaves it.
    grep -q '^result: installed' "$WORK/oldweb.txt" || { echo "the old web service's package was not installed" >&2; exit 1; }
    [ "$(stat -c %s "$WORK/usb/Bench/data/a.bin")" -eq 125829120 ] && [ "$(stat -c %s "$WORK/usb/Bench/data/b.bin")" -eq 73400320 ] \
        && [ "$(stat -c %s "$WORK/usb/Bench/data/c.bin")" -eq 20971520 ] || { echo "the old web service's files differ" >&2; exit 1; }
    sed -n 's/^installed ms: //p' "$WORK/oldweb.txt"
}
web_list=""
old_list=""
old_mem=""
web_mem=""
for round in $(seq "$ROUNDS"); do
    rm -rf "$WORK/root" "$WORK/usb"; mkdir -p "$WORK/root" "$WORK/usb"; sync
    if [ $((round % 2)) -eq 1 ]; then
        old=$(oldweb_run); sync
        rm -rf "$WORK/root" "$WORK/usb"; mkdir -p "$WORK/root" "$WORK/usb"; sync
        "$BIN/bench_download" --port "$PORT" --cc "$CC" --token "$TOKEN" --id 200 \
            --root "$WORK/root" --usb "$WORK/usb" --config "$WORK/config.ini" > "$WORK/web.txt"; sync
    else
        "$BIN/bench_download" --port "$PORT" --cc "$CC" --token "$TOKEN" --id 200 \
            --root "$WORK/root" --usb "$WORK/usb" --config "$WORK/config.ini" > "$WORK/web.txt"; sync
        rm -rf "$WORK/root" "$WORK/usb"; mkdir -p "$WORK/root" "$WORK/usb"; sync
        old=$(oldweb_run); sync
    fi
    web=$(sed -n 's/^installed ms: //p' "$WORK/web.txt")
    om=$(sed -n 's/^peak above idle kb: //p' "$WORK/oldweb.txt")
    wm=$(sed -n 's/^peak above idle kb: //p' "$WORK/web.txt")
    first=$([ $((round % 2)) -eq 1 ] && echo "old web" || echo "web service")
    echo "round $round ($first first): web service ${web} ms (+$((wm / 1024)) MB); old web service ${old} ms (+$((om / 1024)) MB)"
    web_list="$web_list $web"
    old_list="$old_list $old"
    old_mem="$old_mem $om"
    web_mem="$web_mem $wm"
done
mw=$(median $web_list)
mo=$(median $old_list)
mm=$(echo $old_mem | tr ' ' '\n' | sort -n | tail -n 1)
wmm=$(echo $web_mem | tr ' ' '\n' | sort -n | tail -n 1)
awk -v a="$mo" -v b="$mw" 'BEGIN { printf "200 MB package, request to installed, median: old web service %d ms, web service %d ms, ratio %.2f (goal 1.10 or less)\n", a, b, a / b }'
echo "200 MB package, peak memory above idle, worst round: old web service $((mm / 1024)) MB, web service $((wmm / 1024)) MB (goal under 64 MB)"
