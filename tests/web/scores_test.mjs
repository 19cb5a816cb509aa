// The page's stored table (programs/vantorel-web/scores.js) with several pages of one
// origin sharing one storage: each page's records are ranked into the table
// as it is stored at that page's close, in either order of closing.
//
//   node scores_test.mjs
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';

const source = readFileSync(new URL('../../programs/vantorel-web/scores.js', import.meta.url), 'utf8');
const KEY = 'Vantorel/HiScores.dat';
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// A page: scores.js with its own game folder, over the shared storage.
function openPage(storage) {
  const files = new Map();
  const Module = {};
  const FS = {
    writeFile: (path, data) => files.set(path, Uint8Array.from(data)),
    readFile: (path) => {
      if (!files.has(path)) throw new Error('no such file');
      return files.get(path);
    },
  };
  runInNewContext(source, { Module, FS, localStorage: storage, atob, btoa, console, Uint8Array, String, Math });
  Module.webScores.restore();
  const table = () => (files.has('/HiScores.dat') ? Buffer.from(files.get('/HiScores.dat')).toString() : '00000'.repeat(5));
  return {
    // The game ranks a round's score into its table and writes it at the close.
    close(...scores) {
      const values = table().match(/.{5}/g).map(Number);
      for (const score of scores) {
        const at = values.findIndex((v) => score > v);
        if (at >= 0) values.splice(at, 0, score), (values.length = 5);
      }
      FS.writeFile('/HiScores.dat', Buffer.from(values.map((v) => String(v).padStart(5, '0')).join('')));
      Module.webScores.save();
    },
  };
}
function storage(initial) {
  const items = new Map(initial === null ? [] : [[KEY, Buffer.from(initial).toString('base64')]]);
  return { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, String(v)),
           table: () => (items.has(KEY) ? Buffer.from(items.get(KEY), 'base64').toString() : null) };
}

const cases = [
  // stored at start, first page's rounds, second page's rounds, which closes first, expected
  ['0875006400031000015000005', [9900], [945, 170], 'first', '0990008750064000310000945'],
  ['0875006400031000015000005', [9900], [945, 170], 'second', '0990008750064000310000945'],
  [null, [945, 170], [9900], 'first', '0990000945001700000000000'],
  ['0875006400031000015000005', [], [200], 'first', '0875006400031000020000150'],
  ['0875006400031000015000005', [6400], [6400], 'second', '0875006400064000640003100'],
];
for (const [initial, firstRounds, secondRounds, closesFirst, expected] of cases) {
  const shared = storage(initial);
  const first = openPage(shared);
  const second = openPage(shared);
  if (closesFirst === 'first') first.close(...firstRounds), second.close(...secondRounds);
  else second.close(...secondRounds), first.close(...firstRounds);
  check(shared.table() === expected, `from ${initial}, rounds ${firstRounds} and ${secondRounds}, ` +
                                     `${closesFirst} closing first: ${shared.table()} (expected ${expected})`);
}
if (failures.length) process.exit(1);
