#!/usr/bin/env bash
# A save on a full disk: the game may make no file any bigger than nothing
# (a file-size limit of 0 stands in for the full disk), so writing the new
# table fails. The game must say so in one line on stderr naming the file,
# and leave the stored table and nothing else behind.
set -u
replay=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
table=0050000400003000020000010
printf '%s' "$table" >"$work/HiScores.dat"

# An ignored SIGXFSZ stays ignored across exec, so the write fails with an
# error instead of ending the process. Stderr goes through a pipe, which the
# limit does not touch.
err=$( (ulimit -f 0; trap "" XFSZ; exec "$replay" --soak 7 --frames 300 --dir "$work") 2>&1 >/dev/null)
code=$?

fail() {
  echo "FAIL: $*"
  echo "--- stderr"; echo "$err"
  exit 1
}
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "stderr should have exactly one line"
grep -q 'not saved in HiScores.dat: cannot write HiScores.tmp' <<<"$err" || fail "stderr does not name the file"
[ "$(cat "$work/HiScores.dat")" = "$table" ] || fail "HiScores.dat changed: $(cat "$work/HiScores.dat")"
extra=$(ls -A "$work" | grep -v -x HiScores.dat)
[ -z "$extra" ] || fail "the save left files behind: $extra"
echo "stderr: $err"
echo "PASS"
