#!/usr/bin/env bash
# With the machine's own audio driver (on a machine without a sound card, as
# CI is), opening the audio device must fail without a word on stderr.
set -u
test_program=$1
errors=$(env -u SDL_AUDIODRIVER "$test_program" --gtest_filter='Music.LoadFails*' 2>&1 >/dev/null)
if [ -n "$errors" ]; then
  echo "FAIL: stderr was not empty:"
  echo "$errors"
  exit 1
fi
echo "PASS"
