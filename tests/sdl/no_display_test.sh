#!/usr/bin/env bash
# With no display at all, the program must end with a non-zero code and say on
# exactly one line of stderr that it could not open a window, and why.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  "$program" >"$work/out" 2>"$work/err"
code=$?

fail() {
  echo "FAIL: $*"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; cat "$work/err"
  exit 1
}
[ "$code" -ne 0 ] || fail "exit code 0 without a display"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "stderr should have exactly one line"
grep -q 'could not open a window: .\+' "$work/err" || fail "stderr does not say it could not open a window and why"
! grep -q ready "$work/out" || fail "the program went on without a window"
echo "exit code $code; stderr: $(cat "$work/err")"
echo "PASS"
