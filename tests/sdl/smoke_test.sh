#!/usr/bin/env bash
# Drives smoke_program on a private Xvfb (no window manager): waits for its
# window, checks the pattern on a screenshot of the screen, moves the focus
# away and back, presses keys, moves and clicks the mouse, exposes the window
# anew, and ends it with SIGTERM, which must reach it as WM_CLOSE and a clean
# exit; then once more with SIGINT.
set -u
program=$1
title="Vantorel SDL smoke"

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed"
  exit 77
fi
for tool in xdotool import xwininfo od; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- program stdout"; cat "$work/out" 2>/dev/null
  echo "--- program stderr"; cat "$work/err" 2>/dev/null
  exit 1
}

# Waits up to $2 seconds for a line matching $1 in the program's output.
expect_line() {
  local pattern=$1 seconds=${2:-10} i
  for ((i = 0; i < seconds * 20; i++)); do
    grep -q -- "$pattern" "$work/out" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no line matching '$pattern' within $seconds s"
}

# Counts lines matching $1 in the program's output.
count_lines() { grep -c -- "$1" "$work/out" 2>/dev/null; }

# Xvfb picks a free display itself and writes its number to fd 3, so tests
# running side by side never collide.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not report its display"
export DISPLAY=":$(head -n1 "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

"$program" >"$work/out" 2>"$work/err" &
program_pid=$!

window=$(timeout 20 xdotool search --sync --name "^$title\$" | head -n1)
[ -n "$window" ] || fail "no window named '$title' appeared"
expect_line '^ready$'
expect_line '^WM_ACTIVATE 1$'

# ---- The picture ----
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 320 ] && [ "$HEIGHT" -eq 240 ] || fail "client area is ${WIDTH}x${HEIGHT}, not 320x240"
# Centred on the 1280x1024 screen.
[ "$X" -eq 480 ] && [ "$Y" -eq 392 ] || fail "window at $X,$Y, not centred at 480,392"
sleep 0.3  # let the last present reach the server
import -window root -depth 8 "rgb:$work/screen.rgb" || fail "import could not take a screenshot"

pixel() {  # client x, y -> "r g b"
  local offset=$(((($Y + $2) * 1280 + $X + $1) * 3))
  od -An -tu1 -j "$offset" -N3 "$work/screen.rgb" | xargs
}
check_pixel() {  # x y "r g b" what
  local seen
  seen=$(pixel "$1" "$2")
  [ "$seen" = "$3" ] || fail "pixel $1,$2 ($4) is '$seen', expected '$3'"
}
check_pixel 80 60 "255 0 0" "FillRect, red"
check_pixel 0 0 "255 0 0" "FillRect, red corner"
check_pixel 240 60 "0 255 0" "BitBlt, green"
check_pixel 319 0 "0 255 0" "BitBlt, green corner"
check_pixel 160 180 "255 255 0" "SetPixel, yellow"
check_pixel 40 200 "0 0 128" "FillRect, dark blue ground"
check_pixel 319 239 "0 0 128" "FillRect, dark blue corner"

# ---- Activation ----
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
timeout 10 xdotool windowfocus --sync "$window" || fail "could not give the window the focus"
timeout 10 xdotool windowfocus --sync "$root" || fail "could not take the focus away"
expect_line '^WM_ACTIVATE 0$'
timeout 10 xdotool windowfocus --sync "$window" || fail "could not give the focus back"
for ((i = 0; i < 200; i++)); do
  [ "$(count_lines '^WM_ACTIVATE 1$')" -ge 2 ] && break
  sleep 0.05
done
[ "$(count_lines '^WM_ACTIVATE 1$')" -ge 2 ] || fail "no WM_ACTIVATE 1 after the focus came back"

# ---- Keys ----
press() {  # X key name, reported name
  xdotool keydown "$1"
  expect_line "^key $2 down$"
  xdotool keyup "$1"
  expect_line "^key $2 up$"
}
while read -r xkey reported; do
  press "$xkey" "$reported"
done <<'KEYS'
Left LEFT
Right RIGHT
Up UP
Down DOWN
space SPACE
Return RETURN
Escape ESCAPE
Shift_L SHIFT
Shift_R SHIFT
Control_L CONTROL
Control_R CONTROL
Alt_L MENU
a A
z Z
0 0
5 5
F1 F1
F12 F12
KEYS
before=$(count_lines '^key RETURN down$')
xdotool keydown KP_Enter
for ((i = 0; i < 200; i++)); do
  [ "$(count_lines '^key RETURN down$')" -gt "$before" ] && break
  sleep 0.05
done
xdotool keyup KP_Enter
[ "$(count_lines '^key RETURN down$')" -gt "$before" ] || fail "keypad Enter is not VK_RETURN"

# ---- Mouse ----
xdotool mousemove --window "$window" 30 40
expect_line '^WM_MOUSEMOVE 30 40$'
xdotool click 1
expect_line '^WM_LBUTTONDOWN 30 40$'
expect_line '^WM_LBUTTONUP 30 40$'
xdotool mousemove --window "$window" 300 200
expect_line '^WM_MOUSEMOVE 300 200$'
xdotool click 3
expect_line '^WM_RBUTTONDOWN 300 200$'
expect_line '^WM_RBUTTONUP 300 200$'

# ---- Exposure ----
# Mapped again, the window is exposed and must be painted anew.
paints=$(count_lines '^WM_PAINT$')
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
for ((i = 0; i < 200; i++)); do
  [ "$(count_lines '^WM_PAINT$')" -gt "$paints" ] && break
  sleep 0.05
done
[ "$(count_lines '^WM_PAINT$')" -gt "$paints" ] || fail "no WM_PAINT after the window was exposed again"
sleep 0.3
import -window root -depth 8 "rgb:$work/screen.rgb" || fail "import could not take a screenshot"
check_pixel 80 60 "255 0 0" "red after exposure"
check_pixel 240 60 "0 255 0" "green after exposure"

# ---- Closing ----
kill -TERM "$program_pid"
wait "$program_pid"
code=$?
program_pid=
expect_line '^WM_CLOSE$' 1
[ "$code" -eq 0 ] || fail "exit code $code after SIGTERM, expected 0"
expect_line '^exit 0$' 1
echo "--- program stdout"; cat "$work/out"

# SIGINT (Ctrl+C) closes the window the same way. A script's background jobs
# ignore SIGINT unless job control is on, and an ignored signal stays ignored.
# The first run's output goes first: the new program makes its file only once
# it runs, and its "ready" must not be read from the old one.
rm -f "$work/out" "$work/err"
set -m
"$program" >"$work/out" 2>"$work/err" &
program_pid=$!
set +m
expect_line '^ready$'
kill -INT "$program_pid"
wait "$program_pid"
code=$?
program_pid=
expect_line '^WM_CLOSE$' 1
[ "$code" -eq 0 ] || fail "exit code $code after SIGINT, expected 0"

echo "PASS"
