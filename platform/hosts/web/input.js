// The keys the player holds on the keyboard, the on-screen controls and
// gamepads, merged as the desktop host merges a game controller with the
// keyboard: a key is down while any of them holds it. A press is held for
// the game until it has read the key once, so a tap shorter than a frame
// still counts.
'use strict';

Module.webInput = (() => {
  const held = new Map();  // virtual key -> the sources holding it
  const unread = new Set();  // pressed, and not yet read by the game

  return {
    press(source, virtualKey) {
      if (!held.has(virtualKey)) held.set(virtualKey, new Set());
      held.get(virtualKey).add(source);
      unread.add(virtualKey);
    },
    release(source, virtualKey) {
      if (held.has(virtualKey)) held.get(virtualKey).delete(source);
    },
    // The game's read of a key.
    down(virtualKey) {
      const wasUnread = unread.delete(virtualKey);
      return wasUnread || (held.has(virtualKey) && held.get(virtualKey).size > 0);
    },
    // Focus went elsewhere: nothing stays held.
    clear() {
      held.clear();
      unread.clear();
    },
  };
})();
