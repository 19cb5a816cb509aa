// Gamepads through the Gamepad API's standard mapping: the D-pad or the left
// stick steers, the bottom button fires, Start acts as Enter. Pads are read
// whenever the game reads a key (at most once every few milliseconds), so a
// pad plugged in at any time is used at once.
'use strict';

Module.webGamepads = (() => {
  const STICK_DEAD_ZONE = 0.5;
  const LEFT = 0x25, RIGHT = 0x27, FIRE = 0x20, START = 0x0d;
  let lastPoll = -Infinity;
  const pressedBefore = new Set();

  function pressed(pad, index) {
    const button = pad.buttons[index];
    return !!button && (button.pressed || button.value > 0.5);
  }

  function poll() {
    const now = performance.now();
    if (now - lastPoll < 4) return;
    lastPoll = now;
    let pads = [];
    try {
      pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    } catch (error) {
      // Blocked by the page's permissions: no pads.
    }
    const down = new Set();
    for (const pad of pads) {
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      const x = pad.axes[0] ?? 0;
      if (pressed(pad, 14) || x < -STICK_DEAD_ZONE) down.add(LEFT);
      if (pressed(pad, 15) || x > STICK_DEAD_ZONE) down.add(RIGHT);
      if (pressed(pad, 0)) down.add(FIRE);
      if (pressed(pad, 9)) down.add(START);
    }
    for (const key of down) {
      if (pressedBefore.has(key)) continue;
      Module.webInput.press('gamepad', key);
      Module.web.unlockAudio();
    }
    for (const key of pressedBefore) if (!down.has(key)) Module.webInput.release('gamepad', key);
    pressedBefore.clear();
    for (const key of down) pressedBefore.add(key);
  }

  return { poll };
})();
