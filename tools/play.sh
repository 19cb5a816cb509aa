#!/usr/bin/env bash
# Builds the game and starts it through the same launcher the installed game
# uses, so the options are the same (tools/play.sh --help). The game runs in
# its own folder, which holds "Music.mid" and receives "HiScores.dat" (never
# the source tree): ${VANTOREL_HOME:-~/.local/share/vantorel}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target vantorel -j"$(nproc)"
exec "$root/build/programs/vantorel/vantorel" "$@"
