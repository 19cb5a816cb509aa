// The page's demos. The game records every visit; the host hands the page
// the demo of the game so far each time a round ends and as the page
// closes. The page keeps the last one and those whose round is on the table
// in IndexedDB (a demo can outgrow localStorage's quota), offers the last
// one for download, and plays a demo named by ?demo=URL (from this page's
// own server only), or one picked or dropped on the page, in place of the
// player's keys. Runs after host.js, as the module's second pre-js.
'use strict';

Module.web.demo = (() => {
  const DATABASE = 'Vantorel';
  const STORE = 'demos';
  const LAST = 'last';
  const WATCH = 'watch';
  const TABLE_PREFIX = 'table-';
  const REPLAY_FILE = '/replay.vdemo';
  const SPEEDS = [1, 2, 4, 8];
  const params = new URLSearchParams(location.search);
  const asked = params.get('demo') !== null || params.get('watch') !== null;
  // ?round=N: N skips from the title, each to the next round's first frame.
  const startRound = /^[1-9][0-9]{0,5}$/.test(params.get('round') || '') ? Number(params.get('round')) : 0;
  let replaying = false;
  let lastDemo = null;
  let result = null;
  let status = null;
  // The replay's controls, and what they asked for that the game has not
  // taken yet (it takes them between frames).
  let replayBar = null;
  let speed = 1;
  let wantedSpeed = 0;
  let wantedSkips = startRound;
  let skipping = false;
  let round = 0;
  const roundStarts = [];

  // ---- Storage: one object store, a demo's bytes under a name.
  let database = null;
  function openDatabase() {
    if (!database) {
      database = new Promise((resolve, reject) => {
        const request = indexedDB.open(DATABASE, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(STORE);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return database;
  }
  async function run(mode, action) {
    const db = await openDatabase();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = action(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
    });
  }
  const put = (key, bytes) => run('readwrite', (store) => store.put(bytes, key));
  const get = (key) => run('readonly', (store) => store.get(key));
  const remove = (key) => run('readwrite', (store) => store.delete(key));
  const keys = () => run('readonly', (store) => store.getAllKeys());

  // The trailer is the line before the checksum, JSON; null when unreadable.
  function trailerOf(bytes) {
    const text = new TextDecoder('latin1').decode(bytes.subarray(Math.max(0, bytes.length - (1 << 16))));
    const lines = text.split('\n');
    try {
      return JSON.parse(lines[lines.length - 3]);
    } catch (error) {
      return null;
    }
  }

  // The last game, and each demo whose round is on the table for as long as
  // it is there: it is that score's proof.
  async function keep(bytes) {
    await put(LAST, bytes);
    const trailer = trailerOf(bytes);
    if (!trailer) return;
    const onTable = new Set(trailer.table.filter((score) => score > 0));
    for (const round of trailer.rounds) {
      if (onTable.has(round.score)) await put(TABLE_PREFIX + round.score, bytes);
    }
    for (const key of await keys()) {
      if (String(key).startsWith(TABLE_PREFIX) && !onTable.has(Number(String(key).slice(TABLE_PREFIX.length)))) {
        await remove(key);
      }
    }
  }

  // What was said before the controls exist shows once they do.
  let said = '';
  function say(text) {
    said = text;
    if (status) status.textContent = text;
  }

  async function download() {
    const bytes = lastDemo || (await get(LAST).catch(() => null));
    if (!bytes) return say('No game has been played here yet.');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = 'vantorel-' + new Date().toISOString().slice(0, 19).replace(/[:T]/g, '-') + '.vdemo';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A replay starts the game afresh: the demo waits in storage for the
  // reloaded page.
  async function watch(file) {
    if (!file) return;
    try {
      await put(WATCH, new Uint8Array(await file.arrayBuffer()));
      // Assigning the same search would not reload a page already watching.
      location.replace(location.pathname + '?watch=1');
    } catch (error) {
      say('The demo could not be opened: ' + error);
    }
  }

  // ---- The controls beside the canvas.
  function controls() {
    const bar = document.createElement('div');
    bar.id = 'demos';
    const saveButton = document.createElement('button');
    saveButton.type = 'button';
    saveButton.textContent = 'Download the last game';
    saveButton.addEventListener('click', () => {
      download();
      // The keys go back to the game.
      const screen = document.getElementById('screen');
      if (screen) screen.focus();
    });
    const picker = document.createElement('input');
    picker.type = 'file';
    picker.accept = '.vdemo';
    picker.id = 'watch-file';
    picker.addEventListener('change', () => watch(picker.files[0]));
    const pickerLabel = document.createElement('label');
    pickerLabel.htmlFor = picker.id;
    pickerLabel.textContent = 'Watch a replay';
    status = document.createElement('span');
    status.id = 'demo-status';
    status.setAttribute('role', 'status');
    status.textContent = said;
    bar.append(saveButton, pickerLabel, picker);
    // The controls wait in the folded help; what they say shows at once.
    (document.getElementById('help') || document.body).append(bar);
    if (asked) replayControls();
    (document.getElementById('bar') || document.body).append(status);
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      watch(event.dataTransfer.files[0]);
    });
  }
  // ---- Driving a replay: the speeds, the next round, and back to playing.
  function button(text, title, action) {
    const made = document.createElement('button');
    made.type = 'button';
    made.textContent = text;
    if (title) made.title = title;
    made.addEventListener('click', () => {
      action();
      // The keys (Esc, 1 to 4, N) stay the replay's.
      const screen = document.getElementById('screen');
      if (screen) screen.focus();
    });
    return made;
  }
  function replayControls() {
    replayBar = document.createElement('div');
    replayBar.id = 'replay';
    replayBar.setAttribute('role', 'group');
    replayBar.setAttribute('aria-label', 'Replay');
    SPEEDS.forEach((each, index) => {
      const speedButton = button(each + '×', 'Key ' + (index + 1), () => chooseSpeed(each));
      speedButton.className = 'speed';
      speedButton.dataset.speed = String(each);
      replayBar.append(speedButton);
    });
    const next = button('Next round', 'N', nextRound);
    next.id = 'replay-next';
    const play = button('Play', 'Back to a game of your own', playAgain);
    play.id = 'replay-play';
    replayBar.append(next, play);
    (document.getElementById('bar') || document.body).append(replayBar);
    showSpeed();
  }
  function showSpeed() {
    if (!replayBar) return;
    for (const speedButton of replayBar.querySelectorAll('.speed')) {
      speedButton.setAttribute('aria-pressed', String(Number(speedButton.dataset.speed) === speed));
    }
  }
  function sayWatching() {
    if (!replaying || result) return;
    const where = skipping ? 'skipping ahead' : round > 0 ? 'round ' + round : 'the title';
    say(`Replay at ${speed}×, ${where}: 1 to 4 choose the speed, N the next round, Esc stops.`);
  }
  function chooseSpeed(chosen) {
    if (!replaying || result || !SPEEDS.includes(chosen)) return;
    speed = chosen;
    wantedSpeed = chosen;
    Module.web.wake();  // taken at the game's next idle pass, not after its wait
    showSpeed();
    sayWatching();
  }
  function nextRound() {
    // One skip at a time, as on the desktop: a press while one runs changes nothing.
    if (!replaying || result || skipping || wantedSkips > 0) return;
    wantedSkips = 1;
    Module.web.wake();
  }
  // The replay's controls but Play.
  function otherControls() {
    return replayBar ? replayBar.querySelectorAll('button:not(#replay-play)') : [];
  }
  // A game of one's own: the page without the demo.
  function playAgain() {
    location.assign(location.pathname);
  }
  window.addEventListener('keydown', (event) => {
    if (!replaying || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target instanceof Element && event.target.closest('input, select, textarea')) return;
    const digit = /^(?:Digit|Numpad)([1-4])$/.exec(event.code);
    if (digit) {
      chooseSpeed(SPEEDS[Number(digit[1]) - 1]);
    } else if (event.code === 'KeyN') {
      nextRound();
    } else {
      return;
    }
    event.preventDefault();
  });

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', controls);
  } else {
    controls();
  }

  // ---- A replay instead of the player's keys.
  function sameOrigin(address) {
    try {
      return new URL(address, location.href).origin === location.origin;
    } catch (error) {
      return false;
    }
  }
  async function replayBytes() {
    const address = params.get('demo');
    if (address !== null) {
      if (!sameOrigin(address)) throw new Error('a demo is played only from this page\'s own server');
      const response = await fetch(address);
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return new Uint8Array(await response.arrayBuffer());
    }
    if (params.get('watch') !== null) {
      // Kept until the next one is picked, so reloading the page replays it again.
      const bytes = await get(WATCH);
      if (!bytes) {
        throw new Error('there is no demo kept here to watch; pick one with "Watch a replay" in Help, ' +
                        'or drop one on the page');
      }
      return bytes;
    }
    return null;
  }
  Module.preRun.push(() => {
    if (!asked) return;
    addRunDependency('demo');
    replayBytes()
      .then((bytes) => {
        FS.writeFile(REPLAY_FILE, bytes);
        ENV.VANTOREL_PLAY = REPLAY_FILE;
        replaying = true;
        skipping = startRound > 0;
        sayWatching();
      })
      .catch((error) => {
        say('The demo could not be played: ' + error.message);
        // Only the way back is left.
        for (const control of otherControls()) control.hidden = true;
      })
      .finally(() => removeRunDependency('demo'));
  });

  const api = {
    // Called with each recording handed over, when set (the online table's form).
    onRecorded: null,
    trailerOf,
    get replaying() {
      return replaying;
    },
    // The last recording handed over, and how a replay ended (for tests).
    get last() {
      return lastDemo;
    },
    get result() {
      return result;
    },
    // The rounds begun in a replay: { round, frame, landed } with landed set
    // where a skip ended (for tests).
    get roundStarts() {
      return roundStarts;
    },
    get speed() {
      return speed;
    },
    // Faster than it was played: the host waits for nothing while it lasts.
    get hurried() {
      return replaying && !result && (speed > 1 || skipping);
    },
    // The game's side of the replay's controls, between frames.
    takeSpeed() {
      const taken = wantedSpeed;
      wantedSpeed = 0;
      return taken;
    },
    takeSkips() {
      const taken = wantedSkips;
      wantedSkips = 0;
      return taken;
    },
    skipping(now) {
      skipping = now;
      sayWatching();
    },
    roundBegan(number, frame, landed) {
      round = number;
      roundStarts.push({ round: number, frame, landed });
      sayWatching();
    },
    recorded(bytes) {
      if (replaying) return;
      lastDemo = bytes;
      keep(bytes).catch((error) => console.warn('The demo could not be kept:', error));
      if (typeof api.onRecorded === 'function') api.onRecorded(bytes);
    },
    replayEnded(summary, failure) {
      result = { summary: JSON.parse(summary), failure };
      if (failure) say('The replay went ' + failure + '.');
      else if (result.summary && result.summary.stopped) say('Replay stopped: every check up to there matched.');
      else say('Replay ended: every check matched.');
      // What is left to do is to play.
      for (const control of otherControls()) control.disabled = true;
      const play = document.getElementById('replay-play');
      if (play) play.focus();
    },
  };
  return api;
})();
