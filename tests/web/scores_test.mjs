// The page's stored table (programs/vantorel-web/scores.js): it carries
// HiScores.dat's bytes between the browser's storage and the game's folder,
// at the start and again at the close, so the game's own save (the same C++
// as the desktop's, whose merge tests/game/HighScoresTest.cpp holds) ranks
// this visit's rounds into the table as it is stored at the close.
//
//   node scores_test.mjs
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';

const source = readFileSync(new URL('../../programs/vantorel-web/scores.js', import.meta.url), 'utf8');
const KEY = 'Vantorel/HiScores.dat';
const FILE = '/HiScores.dat';
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// The game's folder: files and folders by path, as Emscripten's FS gives them.
function folder() {
  const entries = new Map();
  const DIR = 0o040000;
  const missing = () => Object.assign(new Error('no such file'), { code: 'ENOENT' });
  return {
    entries,
    FS: {
      analyzePath: (path) => ({ exists: entries.has(path), object: entries.has(path) ? { mode: entries.get(path).mode } : null }),
      isDir: (mode) => (mode & DIR) === DIR,
      mkdir: (path) => entries.set(path, { mode: DIR }),
      rmdir: (path) => entries.delete(path),
      unlink: (path) => entries.delete(path),
      writeFile: (path, data) => entries.set(path, { mode: 0o100644, data: Uint8Array.from(data) }),
      readFile: (path) => {
        const entry = entries.get(path);
        if (!entry) throw missing();
        if (!entry.data) throw Object.assign(new Error('is a folder'), { code: 'EISDIR' });
        return entry.data;
      },
    },
  };
}

// Storage shared by the pages of one origin; `raw` puts a value as it is.
function storage(table) {
  const items = new Map(table === null ? [] : [[KEY, btoa(table)]]);
  return {
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => items.set(k, String(v)),
    raw: (v) => items.set(KEY, v),
    remove: () => items.delete(KEY),
    table: () => (items.has(KEY) ? atob(items.get(KEY)) : null),
    value: () => items.get(KEY),
  };
}

// A page over `shared`: scores.js as host.js calls it. The game's part is
// played by `game`, which is shown what is in its folder and returns the
// bytes it writes there (or null for none).
function openPage(shared) {
  const { FS, entries } = folder();
  const Module = {};
  const errors = [];
  const console = { error: (...args) => errors.push(args.join(' ')) };
  runInNewContext(source, { Module, FS, localStorage: shared, atob, btoa, console, Uint8Array, String });
  const inFolder = () => {
    const entry = entries.get(FILE);
    if (!entry) return 'missing';
    return entry.data ? Buffer.from(entry.data).toString('latin1') : 'a folder';
  };
  Module.webScores.restore();
  const atStart = inFolder();
  return {
    atStart,
    errors,
    close(game) {
      Module.webScores.restore();  // host.js, on pagehide, before the game closes
      const written = game(inFolder());
      if (written !== null) FS.writeFile(FILE, Buffer.from(written, 'latin1'));
      Module.webScores.save();
    },
  };
}

// The case of two tabs: this visit read 100, 90, 80, 70, 60 and scored 50; by
// its close the stored table has become 10, 0, 0, 0, 0. The game is shown that
// table, and what it makes of it (50, 10, 0, 0, 0) is what storage keeps.
{
  const shared = storage('0010000090000800007000060');
  const page = openPage(shared);
  check(page.atStart === '0010000090000800007000060', `the game starts with the stored table (${page.atStart})`);
  shared.setItem(KEY, btoa('0001000000000000000000000'));  // the other tab's close
  let seen = null;
  page.close((table) => ((seen = table), '0005000010000000000000000'));
  check(seen === '0001000000000000000000000', `at the close the game reads the table stored then (${seen})`);
  check(shared.table() === '0005000010000000000000000', `storage keeps what the game wrote (${shared.table()})`);
}

// How storage stands at the close, and what the page does with the game's table.
const cases = [
  // name, storage at start, change before the close, what the game is shown at the close,
  // what it writes, storage after
  ['no table anywhere', null, null, 'missing', '0001000000000000000000000', '0001000000000000000000000'],
  ['the table removed meanwhile', '0010000000000000000000000', (s) => s.remove(), 'missing',
   '0010000000000000000000000', '0010000000000000000000000'],
  ['a table the game left as it was', '0010000000000000000000000', null, '0010000000000000000000000',
   null, '0010000000000000000000000'],
  ['a stored value that is not base64', '0010000000000000000000000', (s) => s.raw('**not base64**'), 'a folder',
   null, undefined],
  ['a table of other bytes, carried as they are', '\x00\xff  7\r\n', null, '\x00\xff  7\r\n',
   '0000700000000000000000000', '0000700000000000000000000'],
];
for (const [name, atStart, change, shown, written, after] of cases) {
  const shared = storage(atStart);
  const page = openPage(shared);
  change?.(shared);
  let seen = null;
  page.close((table) => ((seen = table), written));
  const stored = after === undefined ? shared.value() : shared.table();
  const expected = after === undefined ? '**not base64**' : after;
  check(seen === shown && stored === expected,
        `${name}: the game is shown ${JSON.stringify(seen)} (expected ${JSON.stringify(shown)}), storage holds ` +
        `${JSON.stringify(stored)} (expected ${JSON.stringify(expected)})`);
}

// Storage that throws (blocked by the browser): the game is shown a table it
// cannot read, so it replaces nothing, and the page says why.
{
  const blocked = { getItem: () => { throw new Error('blocked'); }, setItem: () => { throw new Error('blocked'); } };
  const page = openPage(blocked);
  let seen = null;
  page.close((table) => ((seen = table), null));
  check(page.atStart === 'a folder' && seen === 'a folder' && page.errors.length >= 2,
        `blocked storage: the game is shown no table it could replace (${page.atStart}, ${seen}), ` +
        `and the page says why (${page.errors.length} messages)`);
}
if (failures.length) process.exit(1);
