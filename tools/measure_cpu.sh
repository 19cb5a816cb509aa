#!/usr/bin/env bash
# Runs the real game on a private Xvfb display and measures, over a stretch of
# attract mode and then of play:
#   - the processor time the game's process used, as a share of one core
#     (utime + stime from /proc/<pid>/stat before and after);
#   - the intervals between the pictures it showed, from the monotonic time of
#     each SDL_RenderPresent, logged by bench/PresentLog.cpp through LD_PRELOAD
#     so the game itself runs unchanged.
#
# Usage: tools/measure_cpu.sh [build directory]   (default: build-bench)
# The build directory must hold programs/vantorel/program/vantorel and bench/libpresent_log.so.
# VANTOREL_MEASURE_SECONDS sets the length of each stretch (default 10), and
# VANTOREL_MEASURE_SCREEN the screen (default 1280x1024x24); the game's own
# variables (VANTOREL_SCALE, VANTOREL_FULLSCREEN, VANTOREL_INTEGER) pass through.
# VANTOREL_MEASURE_WM=1 runs evilwm too, which fullscreen needs.
# Exits 0 with a message when Xvfb or xdotool is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
seconds=${VANTOREL_MEASURE_SECONDS:-10}
screen=${VANTOREL_MEASURE_SCREEN:-1280x1024x24}
game=$build/programs/vantorel/program/vantorel
preload=$build/bench/libpresent_log.so

for tool in Xvfb xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "Real-window measurement skipped: $tool is not installed."
    exit 0
  fi
done
for file in "$game" "$preload"; do
  [[ -e $file ]] || { echo "$file is missing; build the vantorel and present_log targets first." >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
wm_pid=""
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=""
for n in $(seq 91 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=$n; break; fi
done
[[ -n $display ]] || { echo "No free X display number." >&2; exit 1; }
Xvfb ":$display" -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.05; done
export DISPLAY=":$display"
if [[ ${VANTOREL_MEASURE_WM:-} == 1 ]]; then
  evilwm -fn fixed >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do xprop -root | grep -q _NET_SUPPORTING_WM_CHECK && break; sleep 0.05; done
fi

# The game runs in a folder of its own: its music beside it, its high scores written there.
cp "$root/resources/Music.mid" "$work/" 2>/dev/null || true
log=$work/presents.log
# The same clock as the present log's, read just before the game starts.
started_ns=$(/usr/bin/python3 -c 'import time; print(time.monotonic_ns())')
(cd "$work" && SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} VANTOREL_PRESENT_LOG="$log" LD_PRELOAD="$preload" \
  exec "$game" >"$work/game.out" 2>&1) &
game_pid=$!

window=$(timeout 20 xdotool search --sync --name '^Vantorel$' | head -n 1) || true
[[ -n $window ]] || { echo "The game's window did not appear." >&2; cat "$work/game.out" >&2; exit 1; }
# No window manager: giving the window the input focus is what activates the game.
xdotool windowfocus --sync "$window"
sleep 1

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
presents() { [[ -e $log ]] && wc -l <"$log" || echo 0; }

# measure <label> <goal in % of a core>: one stretch of $seconds seconds.
measure() {
  local label=$1 goal=$2 ticks0 ticks1 first last
  first=$(presents)
  ticks0=$(cpu_ticks)
  sleep "$seconds"
  ticks1=$(cpu_ticks)
  last=$(presents)
  awk -v label="$label" -v goal="$goal" -v seconds="$seconds" -v ticks=$((ticks1 - ticks0)) -v hz="$ticks_per_second" \
      -v first="$first" -v last="$last" '
    NR > first && NR <= last {
      t = $1 / 1e6
      if (n > 0) {
        d = t - previous
        sum += d; sumSquares += d * d
        if (d > longest) longest = d
        if (d > 50) late++
      }
      previous = t; n++
    }
    END {
      cpu = 100 * ticks / hz / seconds
      printf "%-8s CPU %5.2f%% of one core (goal <= %s%%: %s)\n", label, cpu, goal, cpu <= goal ? "met" : "MISSED"
      if (label == "inactive") { printf "         %d pictures shown (none expected)\n", n; exit }
      if (n < 2) { printf "         no pictures shown\n"; exit }
      mean = sum / (n - 1)
      spread = sqrt(sumSquares / (n - 1) - mean * mean)
      fps = 1000 / mean
      printf "         %d pictures, %.2f a second; interval mean %.2f ms, sd %.2f ms, longest %.1f ms, %d over 50 ms\n",
             n, fps, mean, spread, longest, late
      # A frame starts only once the tick count is past the due time, so a
      # delay of 33 ms gives one frame every 34 ticks: 29.41 a second.
      printf "         goal one frame per 34 ms, 29.41 +- 0.5 a second: %s; no interval over 50 ms: %s\n",
             (fps >= 28.91 && fps <= 29.91) ? "met" : "MISSED", late == 0 ? "met" : "MISSED"
    }' "$log"
}

echo "Real window on Xvfb :$display ($screen), ${seconds} s each (game: $game)"
awk -v started="$started_ns" 'NR == 1 { printf "first picture %.0f ms after the start\n", ($1 - started) / 1e6 }' "$log"
measure attract 5
# Held for a few frames: the game polls the key once a frame.
before_round=$(presents)
xdotool keydown Return
sleep 0.2
xdotool keyup Return
sleep 1
# The first round opens the music; its synthesizer was built in the
# background at start-up. Reported, not a goal: on a shared machine a single
# long interval is as likely another program's.
awk -v first="$before_round" '
  NR >= first && first > 0 { t = $1 / 1e6; if (n++ > 0 && t - previous > longest) longest = t - previous; previous = t }
  END { printf "round start: longest interval %.1f ms (the first round opens the music)\n", longest }' "$log"
measure play 5
# The focus elsewhere: the game sleeps and shows nothing.
xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ {print $4}')"
sleep 1
measure inactive 0.5
echo "peak memory (VmHWM) $(awk '/^VmHWM/ { print $2, $3 }' "/proc/$game_pid/status")"
