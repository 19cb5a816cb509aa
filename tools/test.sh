#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, the web build (in
# Chromium and under node), a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the genuine Windows program, checked and
# played under Wine.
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

echo "== Build the Windows program and test it"
"$root/tools/build-windows.sh" --zip
ctest --test-dir "$root/build-windows" --output-on-failure -j"$jobs"
# Where the kernel refuses 32-bit programs, Wine cannot start its 32-bit side
# and the tests above skip the Wine runs; the same sources built for 64-bit
# Windows then go through Wine's GDI instead.
if command -v wine >/dev/null && ! wine --version >/dev/null 2>&1; then
  echo "== Wine cannot run 32-bit programs here: test the 64-bit build under Wine"
  "$root/tools/build-windows.sh" --win64
  ctest --test-dir "$root/build-windows64" --output-on-failure -j"$jobs"
fi

# Figures, not tests: speed is judged in docs/benchmarks.md, never here.
scores=$root/build/programs/vantorel-scores/vantorel-scores
if [[ -x "$scores" ]]; then
  echo "== The score table's figures (reported only; goals in docs/benchmarks.md)"
  /usr/bin/python3 "$root/bench/server_bench.py" "$scores" "$root/build/programs/vantorel-replay/vantorel-replay" ||
    echo "The score table's figures could not be taken; the tests above stand."
fi
echo "All tests passed."
