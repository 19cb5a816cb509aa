#!/usr/bin/env bash
# Builds everything and runs every test: a normal build (with Debian's
# hardening flags, so its program is also the one the package tests pack), the
# web build (in Chromium and under node), a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the genuine Windows program, checked and
# played under Wine.
#
#   tools/test.sh           everything
#   tools/test.sh --quick   the normal build's unit tests, but for the slow ones (ctest -L unit -LE slow)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: tools/test.sh [--quick]" >&2; exit 2 ;;
esac
"$root/tools/install-deps.sh" --test

# ccache, when there is one, for every build below.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi
timed() {
  local what=$1 start=$SECONDS
  shift
  "$@"
  echo "-- $what: $((SECONDS - start)) s"
}

"$root/tools/package-deb.sh" --flags-cache "$root/build/debian-flags.cmake"
cmake -C "$root/build/debian-flags.cmake" -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" >/dev/null
/usr/bin/python3 "$root/tools/check_test_labels.py" "$root/build"

if [[ $quick -eq 1 ]]; then
  echo "== Build and run the unit tests"
  timed "build" cmake --build "$root/build" -j"$jobs" --target unit-tests
  timed "unit tests" ctest --test-dir "$root/build" --output-on-failure -j"$jobs" -L unit -LE slow
  echo "The unit tests passed."
  exit 0
fi

echo "== Build and test"
timed "build" cmake --build "$root/build" -j"$jobs"
# The web tests wait for the web build below.
timed "tests" ctest --test-dir "$root/build" --output-on-failure -j"$jobs" -LE web

echo "== Web page and replay tool in WebAssembly"
timed "web build and tests" env BUILD="$root/build" "$root/tools/web-test.sh"

echo "== Build and test with sanitizers"
# Optimised, so the soak and the window tests run in a reasonable time.
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF \
  "${launcher[@]}" >/dev/null
timed "sanitizer build" cmake --build "$root/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  timed "sanitizer tests" ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" -LE no-sanitize

echo "== Build the Windows program and test it"
timed "Windows build" "$root/tools/build-windows.sh" --zip
/usr/bin/python3 "$root/tools/check_test_labels.py" "$root/build-windows"
timed "Windows tests" ctest --test-dir "$root/build-windows" --output-on-failure -j"$jobs"
# Where the kernel refuses 32-bit programs, Wine cannot start its 32-bit side
# and the tests above skip the Wine runs; the same sources built for 64-bit
# Windows then go through Wine's GDI instead.
if command -v wine >/dev/null && ! wine --version >/dev/null 2>&1; then
  echo "== Wine cannot run 32-bit programs here: test the 64-bit build under Wine"
  timed "64-bit Windows build" "$root/tools/build-windows.sh" --win64
  timed "64-bit Windows tests" ctest --test-dir "$root/build-windows64" --output-on-failure -j"$jobs"
fi

# Figures, not tests: speed is judged in docs/benchmarks.md, never here.
scores=$root/build/programs/vantorel-scores/vantorel-scores
if [[ -x "$scores" ]]; then
  echo "== The score table's figures (reported only; goals in docs/benchmarks.md)"
  /usr/bin/python3 "$root/bench/server_bench.py" "$scores" "$root/build/programs/vantorel-replay/vantorel-replay" ||
    echo "The score table's figures could not be taken; the tests above stand."
fi
echo "All tests passed in $SECONDS s."
