#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, the web build (in
# Chromium and under node), a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a compile of the game and its framework
# against the real Windows headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/tools/install-deps.sh" --test

echo "== Build and test"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

echo "== Web page and replay tool in WebAssembly"
"$root/tools/web-test.sh"

echo "== Build and test with sanitizers"
# Optimised, so the soak and the window tests run in a reasonable time.
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" -LE no-sanitize

echo "== Compile against the Windows headers"
"$root/tools/check-windows-build.sh"
echo "All tests passed."
