#!/usr/bin/env bash
# One frame of the game in WebAssembly under node beside the native build, in
# one run: the same timing program (bench/FrameTimes.cpp) built both ways, in
# Release. Goal: the WebAssembly frame within 2x of the native one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VANTOREL_BENCH_JOBS:-2}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j"$jobs" --target frame_times
emcmake cmake -S "$root" -B "$root/build-wasm" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF \
  -DVANTOREL_BENCH=OFF >/dev/null
cmake --build "$root/build-wasm" -j"$jobs" --target frame_times

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), node $(node --version)"
native=$("$root/build-bench/bench/frame_times")
wasm=$(node --no-experimental-fetch "$root/build-wasm/programs/vantorel-web/frame_times.js")
for kind in attract busy; do
  n=$(awk -v k=$kind '$1 == k { print $2 }' <<<"$native")
  w=$(awk -v k=$kind '$1 == k { print $2 }' <<<"$wasm")
  awk -v k=$kind -v n="$n" -v w="$w" 'BEGIN {
    r = w / n
    printf "%-8s frame: native %8.1f us, WebAssembly %8.1f us, ratio %.2f (goal <= 2): %s\n", k, n, w, r, r <= 2 ? "met" : "NOT MET"
  }'
done
