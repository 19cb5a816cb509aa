#!/usr/bin/env bash
# Builds everything and runs every test: a normal build (with Debian's
# hardening flags, so its program is also the one the package tests pack), the
# web build (in Chromium and under node), a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the genuine Windows program, checked and
# played under Wine.
#
#   tools/test.sh           everything
#   tools/test.sh --quick   the normal build's unit tests, but for the slow ones (ctest -L unit -LE slow)
#
# Every test runs once: under the sanitizers, unless it is labelled
# no-sanitize, when the normal build runs it. After the normal build, the
# others compile one after another in the background at idle priority while
# tests run: many tests wait on games played in real time, and the scheduler
# gives the builds what the tests leave of the cores.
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
# Ninja keeps both cores busy to the end of a build; a folder configured
# earlier keeps the generator it was made with.
if [[ -z ${CMAKE_GENERATOR:-} ]] && command -v ninja >/dev/null; then
  export CMAKE_GENERATOR=Ninja
fi
timed() {
  local what=$1 start=$SECONDS
  shift
  "$@"
  echo "-- $what: $((SECONDS - start)) s"
}

"$root/tools/package-deb.sh" --flags-cache "$root/build/debian-flags.cmake"
cmake -C "$root/build/debian-flags.cmake" -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOREL_UNIT_TESTS_UNDER_SANITIZERS_ONLY=ON "${launcher[@]}" >/dev/null
/usr/bin/python3 "$root/tools/check_test_labels.py" "$root/build"

if [[ $quick -eq 1 ]]; then
  echo "== Build and run the unit tests"
  timed "build" cmake --build "$root/build" -j"$jobs" --target unit-tests
  timed "unit tests" ctest --test-dir "$root/build" --output-on-failure -j"$jobs" -L unit -LE slow
  echo "The unit tests passed."
  exit 0
fi

echo "== Build"
timed "build" cmake --build "$root/build" -j"$jobs"

# ---- The other builds, one after another in the background.
logs="$root/build/test-stages"
rm -rf "$logs"
mkdir -p "$logs"
# Asks the scheduler to run the caller only on a core nothing else wants.
idle_priority() {
  chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
}
# stage NAME COMMAND...: runs it with its output in $logs/NAME.log, and leaves
# its exit status in $logs/NAME.status for `await`.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$logs/$name.status"
  return "$status"
}
# (These run where `set -e` does not reach: each step says when it fails.)
sanitizer_build() {
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF \
    "${launcher[@]}" && cmake --build "$root/build-asan" -j"$jobs"
}
# Where the kernel refuses 32-bit programs, Wine cannot start its 32-bit side
# and the Windows tests skip the Wine runs; the same sources built for 64-bit
# Windows then go through Wine's GDI instead.
wine64_only() {
  command -v wine >/dev/null && ! wine --version >/dev/null 2>&1
}
windows_builds() {
  "$root/tools/build-windows.sh" --zip || return
  if wine64_only; then "$root/tools/build-windows.sh" --win64; fi
}
set -m  # its own process group, so that a failure here stops the whole of it
(
  idle_priority
  stage web env BUILD="$root/build" "$root/tools/web-test.sh" --build &&
    stage windows windows_builds &&
    stage sanitizer sanitizer_build
) &
builds=$!
set +m
trap 'kill -- -$builds 2>/dev/null || true' EXIT
# await NAME WHAT: waits for a background build and reports it, or stops the
# run with its log.
await() {
  local name=$1 what=$2 status seconds start=$SECONDS
  while [[ ! -f "$logs/$name.status" ]]; do
    if ! kill -0 "$builds" 2>/dev/null && [[ ! -f "$logs/$name.status" ]]; then
      echo "The $what never started: an earlier build failed." >&2
      exit 1
    fi
    sleep 1
  done
  read -r status seconds <"$logs/$name.status"
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$logs/$name.log" >&2
    echo "The $what failed (exit status $status); its whole output is in $logs/$name.log." >&2
    exit 1
  fi
  echo "-- $what: $seconds s in the background, $((SECONDS - start)) s waited for"
}

echo "== Test the normal build (what the sanitizer build leaves out)"
timed "tests" ctest --test-dir "$root/build" --output-on-failure -j"$jobs" -L no-sanitize -LE web

echo "== Web page and replay tool in WebAssembly"
await web "web build"
timed "web tests" env BUILD="$root/build" "$root/tools/web-test.sh" --run

echo "== Test with sanitizers"
await sanitizer "sanitizer build"
/usr/bin/python3 "$root/tools/check_test_labels.py" "$root/build-asan" --twin-of "$root/build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  timed "sanitizer tests" ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" -LE no-sanitize
wait "$builds"
trap - EXIT

# Last, with nothing compiling beside them: beside the sanitizer build the
# game under Wine once ended before its window appeared, on both tries.
echo "== Test the Windows program"
await windows "Windows builds"
/usr/bin/python3 "$root/tools/check_test_labels.py" "$root/build-windows"
timed "Windows tests" ctest --test-dir "$root/build-windows" --output-on-failure -j"$jobs"
if wine64_only; then
  echo "== Wine cannot run 32-bit programs here: test the 64-bit build under Wine"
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
