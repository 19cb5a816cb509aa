#!/usr/bin/env bash
# Tests of the web build: builds the page and the replay tool for node into
# build-web/, registers their tests (tests/web) in the native build (BUILD,
# by default build/, which tools/test.sh makes) and runs them with
# `ctest -L web`: the replay tool under node against the native one, and the
# page in Chromium: play, any screen and input, offline, and how it loads.
#
#   tools/web-test.sh          build, then test
#   tools/web-test.sh --build  only build the page, the replay tool and the tests' npm packages
#   tools/web-test.sh --run    only test what --build made
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
steps=${1:-both}
case "$steps" in
  both | --build | --run) ;;
  *) echo "usage: tools/web-test.sh [--build | --run]" >&2; exit 2 ;;
esac
[[ -f "$build/CMakeCache.txt" ]] || { echo "web-test: $build is not configured (tools/test.sh makes it)" >&2; exit 2; }

if [[ $steps != --run ]]; then
  start=$SECONDS
  "$root/tools/web.sh" build
  "$root/tools/web.sh" replay
  echo "web build: $((SECONDS - start)) s"

  # The browser driver and Lighthouse the tests use, installed again only when
  # their lock file changes.
  web="$root/tests/web"
  if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json"; then
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$web/package-lock.json" "$web/node_modules/.installed-lock.json"
  fi
fi

if [[ $steps != --build ]]; then
  cmake -S "$root" -B "$build" -DVANTOREL_WEB_BUILD="$root/build-web" >/dev/null
  targets=(vantorel-replay)
  grep -q '^VANTOREL_SERVER:BOOL=ON' "$build/CMakeCache.txt" && targets+=(vantorel-scores)
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -L web
fi
