#!/usr/bin/env bash
# The game in a web page, built with Emscripten.
#
#   tools/web.sh build    builds the page into build-web/ (a static folder)
#   tools/web.sh replay   builds the replay tool for node: build-web/replay/vantorel-replay.js
#   tools/web.sh [serve]  builds the page and serves it on localhost (PORT, default 8000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-web"
work="$root/build-wasm"
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
jobs=${JOBS:-$(nproc)}

"$root/tools/install-deps.sh" --web
# Debian's emcc runs its JavaScript tools with the node on PATH, which finds
# Debian's node modules (acorn, ...) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Always, so targets added since the last run are known to make.
configure() {
  emcmake cmake -S "$root" -B "$work" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF >/dev/null
}

node_modules() {
  local web="$root/tools/web"
  # Installed again only when the lock file changes.
  if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json"; then
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$web/package-lock.json" "$web/node_modules/.installed-lock.json"
  fi
}

build_page() {
  configure
  cmake --build "$work" -j"$jobs" --target vantorel-web
  node_modules
  local synth="$root/tools/web/node_modules/js-synthesizer"
  mkdir -p "$out/licences"
  cp "$work/programs/vantorel-web/vantorel.js" "$work/programs/vantorel-web/vantorel.wasm" "$out/"
  cp "$root/programs/vantorel-web/index.html" "$root/programs/vantorel-web/manifest.webmanifest" "$root/programs/vantorel-web/fluidsynth-log.js" \
    "$out/"
  /usr/bin/python3 "$root/tools/art/web_icons.py" "$root/resources/icons/Vantorel.ico" "$out"
  cp "$root/resources/icons/Vantorel.ico" "$out/favicon.ico"
  cp "$root/resources/Music.mid" "$out/"
  cp "$synth/dist/js-synthesizer.min.js" "$synth/dist/js-synthesizer.worklet.min.js" "$out/"
  mv "$out/js-synthesizer.worklet.min.js" "$out/js-synthesizer.worklet.js"
  cp "$synth/externals/libfluidsynth-2.4.6.js" "$out/libfluidsynth.js"
  cp "$soundfont" "$out/TimGM6mb.sf2"
  cp /usr/share/doc/timgm6mb-soundfont/copyright "$out/licences/TimGM6mb.sf2.txt"
  cp /usr/share/common-licenses/GPL-2 "$out/licences/GPL-2.txt"
  cp "$synth/LICENSE" "$out/licences/js-synthesizer.txt"
  cp "$synth/externals/LICENSE.fluidsynth.txt" "$out/licences/fluidsynth.txt"
  # The game's own licence and the notices it points to, named so that any
  # server sends them as text.
  cp "$root/LICENSE" "$out/licences/LICENSE.txt"
  cp "$root/NOTICES" "$out/licences/NOTICES.txt"
  /usr/bin/python3 "$root/tools/web-seal.py" "$out" "$root/programs/vantorel-web/sw.js"
  local compressed=0 file
  for file in "$out"/*; do
    [[ -f "$file" && "$file" != *.sf2 && "$file" != *.gz ]] && compressed=$((compressed + $(gzip -9c "$file" | wc -c)))
  done
  echo "Page built in $out; $((compressed / 1024)) KiB compressed (gzip -9) without the soundfont"
}

build_replay() {
  configure
  cmake --build "$work" -j"$jobs" --target vantorel-replay
  mkdir -p "$out/replay"
  cp "$work/programs/vantorel-replay/vantorel-replay.js" "$work/programs/vantorel-replay/vantorel-replay.wasm" "$out/replay/"
  echo "Replay tool built: node --no-experimental-fetch $out/replay/vantorel-replay.js"
}

case "${1:-serve}" in
  build) build_page ;;
  replay) build_replay ;;
  serve)
    build_page
    port=${PORT:-8000}
    echo "Open http://localhost:$port/ in a browser (Ctrl+C stops the server)"
    exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
    ;;
  *)
    echo "usage: tools/web.sh [build|replay|serve]" >&2
    exit 2
    ;;
esac
