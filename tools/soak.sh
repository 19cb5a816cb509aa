#!/usr/bin/env bash
# Soaks the game: FRAMES frames (default 1,000,000) of random play, with Enter
# restarts and focus switches, through vantorel-replay built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails on any finding, any
# leak, or more than 500 sprites at once; prints the largest sprite count.
#
#   tools/soak.sh [FRAMES]
#   SEED=7 tools/soak.sh 20000
#
# It uses the sanitizer build of tools/test.sh (build-asan, optimised, so a
# million frames take about forty minutes rather than two hours), or the
# folder VANTOREL_SOAK_BUILD names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-1000000}
seed=${SEED:-1}
build=${VANTOREL_SOAK_BUILD:-$root/build-asan}
"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF >/dev/null
cmake --build "$build" --target vantorel-replay -j"$(nproc)"

# The game reads Music.mid and writes HiScores.dat in its own folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/resources/Music.mid" "$work/"

start=$(date +%s)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/programs/vantorel-replay/vantorel-replay" --soak "$seed" --frames "$frames" --max-sprites 500 --dir "$work"
echo "soak: passed in $(($(date +%s) - start)) s"
