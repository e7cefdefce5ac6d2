#!/bin/sh
# Download benchmark on loopback against the stand-in:
#  1. a 200 MB RC4-enciphered package, from the request to the installed
#     files: TavroDiag's worker against `curl -o`, `openssl enc -d -rc4`
#     (legacy provider) and `bsdtar -x` run one after another on the same
#     package, in the same run (goal: ratio 1.0 or less);
#  2. the extraction alone against bsdtar (goal: speed 0.9 or more);
#  3. RC4 against `openssl speed -evp rc4` (goal: 0.9 or more);
#  4. peak memory while a 1 GB package is downloaded and installed (goal:
#     under 64 MB above idle).
# Usage: bench/download-vs-chain.sh [rounds]   (from the source tree)
set -eu
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
BUILD_DIR=${BUILD_DIR:-build}

need=""
command -v curl >/dev/null 2>&1 || need="$need curl"
command -v openssl >/dev/null 2>&1 || need="$need openssl"
command -v bsdtar >/dev/null 2>&1 || need="$need libarchive-tools"
if [ -n "$need" ]; then
    echo "installing:$need"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need >/dev/null
fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j4 --target standin bench_download bench_rc4 >/dev/null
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
                     "files": [ { "name": "Bench/data/big.bin", "size": 1073741824, "fill": "random" } ] } } ] } ] } }
JSON

"$BIN/standin" --port 0 --data "$WORK/data.json" --package-key "$KEY" > "$WORK/port" 2>"$WORK/standin.log" &
STANDIN_PID=$!
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
PORT=$(head -n1 "$WORK/port")
URL="http://127.0.0.1:$PORT/jox/mobile/softCenter/downloadPublicSoftWs.action?versionDetailId"
sign() { printf '%s' "$1$TOKEN" | md5sum | cut -d' ' -f1; }

now_ms() { date +%s%3N; }

# Builds (and caches) both packages in the stand-in.
curl -sf -o /dev/null -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200"
curl -sf -o /dev/null -H "cc: $CC" -H "sign: $(sign 1000)" "$URL=1000"
SIZE=$(curl -sf -o "$WORK/probe.zip" -w '%{size_download}' -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200")
rm -f "$WORK/probe.zip"
echo "package: $SIZE bytes, RC4-enciphered, on loopback port $PORT"

ours_list=""
chain_list=""
for round in $(seq "$ROUNDS"); do
    rm -rf "$WORK/root" "$WORK/usb" "$WORK/chain"
    mkdir -p "$WORK/root" "$WORK/usb" "$WORK/chain/out"
    ours=$("$BIN/bench_download" --port "$PORT" --cc "$CC" --token "$TOKEN" --id 200 \
        --root "$WORK/root" --usb "$WORK/usb" --config "$WORK/config.ini" | sed -n 's/^installed ms: //p')
    sync

    t0=$(now_ms)
    curl -sf -o "$WORK/chain/pkg.zip" -H "cc: $CC" -H "sign: $(sign 200)" "$URL=200"
    t1=$(now_ms)
    truncate -s -6 "$WORK/chain/pkg.zip"
    openssl enc -d -rc4 -K "$KEY" -nosalt -provider legacy -provider default \
        -in "$WORK/chain/pkg.zip" -out "$WORK/chain/plain.zip" 2>/dev/null
    t2=$(now_ms)
    bsdtar -xf "$WORK/chain/plain.zip" -C "$WORK/chain/out"
    t3=$(now_ms)
    chain=$((t3 - t0))
    cmp -s "$WORK/usb/Bench/data/a.bin" "$WORK/chain/out/Bench/data/a.bin" || { echo "outputs differ"; exit 1; }
    echo "round $round: TavroDiag ${ours} ms; chain ${chain} ms (curl $((t1 - t0)), openssl $((t2 - t1)), bsdtar $((t3 - t2)))"
    ours_list="$ours_list $ours"
    chain_list="$chain_list $chain"
    sync
done
median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mo=$(median $ours_list)
mc=$(median $chain_list)
awk -v a="$mo" -v b="$mc" 'BEGIN { printf "request to installed, median: TavroDiag %d ms, chain %d ms, ratio %.2f (goal 1.00 or less)\n", a, b, a / b }'

# Extraction alone, on the plain archive of the last round.
ux=""
bx=""
for round in $(seq "$ROUNDS"); do
    rm -rf "$WORK/x1" "$WORK/x2"; mkdir -p "$WORK/x1" "$WORK/x2"; sync
    u=$("$BIN/bench_download" --unzip "$WORK/chain/plain.zip" "$WORK/x1" | sed -n 's/^unzip ms: //p')
    t0=$(now_ms); bsdtar -xf "$WORK/chain/plain.zip" -C "$WORK/x2"; t1=$(now_ms)
    ux="$ux $u"; bx="$bx $((t1 - t0))"
done
mu=$(median $ux)
mb=$(median $bx)
awk -v a="$mu" -v b="$mb" 'BEGIN { printf "extraction, median: zip layer %d ms, bsdtar %d ms, speed ratio %.2f (goal 0.90 or more)\n", a, b, b / a }'
rm -rf "$WORK/x1" "$WORK/x2" "$WORK/chain"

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
