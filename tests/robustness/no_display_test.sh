#!/usr/bin/env bash
# The game with no display at all: it must end with a non-zero code, say on
# exactly one line of stderr that it could not open a window, and leave the
# player's "HiScores.dat" exactly as it was.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

table=0420000300-000500007abcde
printf '%s' "$table" >"$work/HiScores.dat"
touch -d '2001-02-03 04:05:06' "$work/HiScores.dat"
before=$(stat -c '%i %y %s' "$work/HiScores.dat")

(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  timeout 30 "$program" >"$work/out" 2>"$work/err")
code=$?

fail() {
  echo "FAIL: $*"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; cat "$work/err"
  exit 1
}
[ "$code" -ne 124 ] || fail "the program did not end within 30 s"
[ "$code" -ne 0 ] || fail "exit code 0 without a display"
[ "$code" -lt 128 ] || fail "the program died of signal $((code - 128))"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "stderr should have exactly one line"
grep -q 'could not open a window' "$work/err" || fail "stderr does not say it could not open a window"
[ "$(cat "$work/HiScores.dat")" = "$table" ] || fail "HiScores.dat changed: $(cat "$work/HiScores.dat")"
[ "$(stat -c '%i %y %s' "$work/HiScores.dat")" = "$before" ] || fail "HiScores.dat was rewritten"
extra=$(ls -A "$work" | grep -v -x -e HiScores.dat -e out -e err)
[ -z "$extra" ] || fail "the program left files behind: $extra"
echo "exit code $code; stderr: $(cat "$work/err")"
echo "PASS"
