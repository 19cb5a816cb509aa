#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), replays every saved regression input, then runs
# each target for a while.
#
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
#
# Targets: bitmap, midi, highscores, demo (all by default). The committed seeds in
# fuzz/corpus/<target> are copied to a working corpus in the build directory,
# so what a run discovers never changes the tree. A crash is kept in
# <build>/findings/<target>/ and makes the script fail; copy it to
# fuzz/regressions/<target>/ once understood.
#
# Environment: FUZZ_BUILD_DIR (default build-fuzz), CXX (default clang++),
# FUZZ_JOBS (build parallelism, default 2).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bitmap midi highscores demo)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [seconds per target] [target ...]" >&2
  exit 2
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

status=0
for target in "${targets[@]}"; do
  program=$build/fuzz_$target
  seeds=$root/fuzz/corpus/$target
  regressions=$root/fuzz/regressions/$target
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings" "$regressions"
  cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true

  echo "== $target: replaying $(find "$regressions" -type f | wc -l) regression inputs"
  if ! "$program" -runs=0 "$regressions" "$seeds"; then
    echo "FAIL: $target crashed on a saved input" >&2
    status=1
    continue
  fi

  echo "== $target: fuzzing for $seconds s"
  # Absolute paths throughout: a target may change its working directory.
  if ! "$program" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus"; then
    echo "FAIL: $target found a crash; the input is in $findings" >&2
    status=1
  fi
done
exit $status
