#!/usr/bin/env bash
# Tests of the web build: the replay tool under node against the native one,
# and the page in Chromium: play, any screen and input, offline, and how it
# loads. Needs the native replay tool (NATIVE_REPLAY, by default
# build/programs/vantorel-replay/vantorel-replay, which tools/test.sh builds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${NATIVE_REPLAY:-$root/build/programs/vantorel-replay/vantorel-replay}
[[ -x "$native" ]] || { echo "web-test: $native is not built" >&2; exit 2; }

start=$SECONDS
"$root/tools/web.sh" build
"$root/tools/web.sh" replay
echo "web build: $((SECONDS - start)) s"

/usr/bin/python3 "$root/tests/web/replay_compare.py" "$native" "$root/build-web/replay/vantorel-replay.js" \
  "$root/resources/Music.mid"
node "$root/tests/web/browser_test.mjs" "$root/build-web" "$native"
node "$root/tests/web/demo_test.mjs" "$root/build-web" "$native" "$root/build-web/replay/vantorel-replay.js"
scores=${SCORES_SERVER:-$root/build/programs/vantorel-scores/vantorel-scores}
if [[ -x "$scores" ]]; then
  node "$root/tests/web/online_table_test.mjs" "$root/build-web" "$scores" "$native"
else
  echo "web-test: $scores is not built; the online table's page test is skipped"
fi
node "$root/tests/web/scores_test.mjs"
node "$root/tests/web/anywhere_test.mjs" "$root/build-web" "$native"
node "$root/tests/web/page_test.mjs" "$root/build-web" "$native"
CHROME_PATH=/usr/bin/chromium node "$root/tests/web/lighthouse_test.mjs" "$root/build-web"
