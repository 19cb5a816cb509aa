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
  const params = new URLSearchParams(location.search);
  let replaying = false;
  let lastDemo = null;
  let result = null;
  let status = null;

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
      location.search = '?watch=1';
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
    (document.getElementById('bar') || document.body).append(status);
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      watch(event.dataTransfer.files[0]);
    });
  }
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
      const bytes = await get(WATCH);
      await remove(WATCH);
      if (!bytes) throw new Error('there is no demo to watch');
      return bytes;
    }
    return null;
  }
  Module.preRun.push(() => {
    if (params.get('demo') === null && params.get('watch') === null) return;
    addRunDependency('demo');
    replayBytes()
      .then((bytes) => {
        FS.writeFile(REPLAY_FILE, bytes);
        ENV.VANTOREL_PLAY = REPLAY_FILE;
        replaying = true;
        say('Replay: Esc ends it.');
      })
      .catch((error) => say('The demo could not be played: ' + error.message))
      .finally(() => removeRunDependency('demo'));
  });

  const api = {
    // Called with each recording handed over, when set (the online table's form).
    onRecorded: null,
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
      else say('Replay finished: every check matched.');
    },
  };
  return api;
})();
