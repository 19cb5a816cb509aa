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

# The music as the page plays it: Music.mid rendered with FluidSynth and the
# soundfont, then MP3 (every browser's decodeAudioData reads MP3; Opus and
# Vorbis are not read by older Safari). Made again only when an input changes.
render_music() {
  local midi="$root/resources/Music.mid" music="$work/music" wave
  wave="$music/Music.wav"
  mkdir -p "$music"
  if [[ ! -f "$music/music.mp3" || "$midi" -nt "$music/music.mp3" || "$soundfont" -nt "$music/music.mp3" ||
        "$root/tools/web.sh" -nt "$music/music.mp3" || "$root/tools/audio/trim_silence.py" -nt "$music/music.mp3" ]]; then
    # No audio driver, no shell: the file as the synthesizer plays it, then
    # without the seconds of silence after its last sound.
    fluidsynth -q -n -i -F "$wave" -T wav -O s16 -r 44100 "$soundfont" "$midi" >/dev/null
    /usr/bin/python3 "$root/tools/audio/trim_silence.py" "$wave"
    # 48 kbit/s: the page's whole offline copy stays within 3 MB beside the game.
    lame --quiet --noreplaygain -b 48 "$wave" "$music/music.mp3.part"
    mv "$music/music.mp3.part" "$music/music.mp3"
    rm -f "$wave"
  fi
  cp "$music/music.mp3" "$out/music.mp3"
}

build_page() {
  configure
  cmake --build "$work" -j"$jobs" --target vantorel-web
  # Files of earlier builds that the page no longer has.
  rm -f "$out"/js-synthesizer*.js "$out"/js-synthesizer*.js.gz "$out"/libfluidsynth.js* "$out"/fluidsynth-log.js* \
    "$out"/TimGM6mb.sf2 "$out"/licences/js-synthesizer.txt* "$out"/licences/fluidsynth.txt*
  mkdir -p "$out/licences"
  cp "$work/programs/vantorel-web/vantorel.js" "$work/programs/vantorel-web/vantorel.wasm" "$out/"
  cp "$root/programs/vantorel-web/index.html" "$root/programs/vantorel-web/manifest.webmanifest" "$out/"
  /usr/bin/python3 "$root/tools/art/web_icons.py" "$root/resources/icons/Vantorel.ico" "$out"
  cp "$root/resources/icons/Vantorel.ico" "$out/favicon.ico"
  cp "$root/resources/Music.mid" "$out/"
  render_music
  # The recording is made from the soundfont, so its licence comes along.
  cp /usr/share/doc/timgm6mb-soundfont/copyright "$out/licences/TimGM6mb.sf2.txt"
  cp /usr/share/common-licenses/GPL-2 "$out/licences/GPL-2.txt"
  # The game's own licence and the notices it points to, named so that any
  # server sends them as text.
  cp "$root/LICENSE" "$out/licences/LICENSE.txt"
  cp "$root/NOTICES" "$out/licences/NOTICES.txt"
  /usr/bin/python3 "$root/tools/web-seal.py" "$out" "$root/programs/vantorel-web/sw.js"
  local whole=0 compressed=0 file
  for file in "$out"/* "$out"/licences/*; do
    [[ -f "$file" && "$file" != *.gz ]] || continue
    whole=$((whole + $(stat -c %s "$file")))
    if [[ -f "$file.gz" ]]; then
      compressed=$((compressed + $(stat -c %s "$file.gz")))
    else
      compressed=$((compressed + $(stat -c %s "$file")))
    fi
  done
  echo "Page built in $out: $((whole / 1024)) KiB, $((compressed / 1024)) KiB as sent with its gzip copies"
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
