#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench and runs them: our blits
# against SDL2's, one frame of the game against the cost of filling and copying
# its bytes, the real game's processor use and frame intervals on Xvfb, and the
# score table's requests and verifications.
# Each prints its ratios and whether the goals are met.
#
# Usage: tools/bench.sh [extra Google Benchmark flags, e.g. --benchmark_filter=Title]
# VANTOREL_BENCH_JOBS sets the build's parallel jobs (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
jobs=${VANTOREL_BENCH_JOBS:-2}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BENCH=ON >/dev/null
# Only the targets this machine can build (SDL2, the resources and the game are optional).
known=$(cmake --build "$build" --target help)
targets=()
for target in blit_bench frame_bench demo_bench vantorel present_log vantorel-scores vantorel-replay; do
  # "... name" from Makefiles, "name: phony" from Ninja.
  grep -qE "^(\.\.\. )?$target(: .*)?\$" <<<"$known" && targets+=("$target")
done
[[ ${#targets[@]} -gt 0 ]] || { echo "Nothing to build: are SDL2 and the resources there?" >&2; exit 1; }
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

echo
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
# Five repetitions each; the ratios use each benchmark's fastest, in processor time.
flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 "$@")
for program in blit_bench frame_bench demo_bench; do
  if [[ -x $build/bench/$program ]]; then
    echo
    echo "== $program"
    "$build/bench/$program" "${flags[@]}"
  fi
done

echo
echo "== The real game on Xvfb"
if [[ -x $build/programs/vantorel/program/vantorel && -e $build/bench/libpresent_log.so ]]; then
  # The host copies each picture into the window's own surface, which X11
  # shows from shared memory; no renderer and no OpenGL.
  "$root/tools/measure_cpu.sh" "$build"
else
  echo "Skipped: the game or the present log library was not built."
fi

echo
echo "== The score table"
if [[ -x $build/programs/vantorel-scores/vantorel-scores && -x $build/programs/vantorel-replay/vantorel-replay ]] && command -v wrk >/dev/null; then
  /usr/bin/python3 "$root/bench/server_bench.py" "$build/programs/vantorel-scores/vantorel-scores" "$build/programs/vantorel-replay/vantorel-replay"
else
  echo "Skipped: vantorel-scores, vantorel-replay or wrk is missing."
fi
