#!/usr/bin/env bash
# Builds the game and starts it. The game runs in its own folder, which holds
# "Music.mid" and receives "HiScores.dat" (never the source tree):
# ${VANTOREL_HOME:-~/.local/share/vantorel}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target vantorel -j"$(nproc)"

home=${VANTOREL_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/vantorel}
mkdir -p "$home"
cp "$root/resources/Music.mid" "$home/Music.mid"
cd "$home"
exec "$root/build/game/vantorel"
