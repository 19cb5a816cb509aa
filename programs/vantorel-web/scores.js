// HiScores.dat in the browser's storage, kept as the desktop keeps the file:
// put into the game's folder before WinMain starts, and at the page's close
// this run's new records are ranked into the table as it is stored then, so
// another tab of the same page that closed meanwhile keeps its records. A
// stored table that cannot be read or decoded is never replaced.
'use strict';

Module.webScores = (() => {
  const SCORES_KEY = 'Vantorel/HiScores.dat';
  const SCORES_FILE = '/HiScores.dat';
  const RECORDS = 5;
  const RECORD_LENGTH = 5;

  // The table the game read at start (its values), or null when it read none.
  let tableAtStart = null;

  // What storage holds now: { missing }, { bytes }, or { unreadable } with why.
  function readStored() {
    let stored;
    try {
      stored = localStorage.getItem(SCORES_KEY);
    } catch (error) {
      return { unreadable: error };
    }
    if (stored === null) return { missing: true };
    try {
      return { bytes: Uint8Array.from(atob(stored), (c) => c.charCodeAt(0)) };
    } catch (error) {
      return { unreadable: error };
    }
  }

  // The game's record rule: each five bytes hold a leading decimal number
  // after blanks; what is not there reads as 0.
  function parse(bytes) {
    const table = [];
    for (let record = 0; record < RECORDS; ++record) {
      const end = Math.min(bytes.length, (record + 1) * RECORD_LENGTH);
      let at = record * RECORD_LENGTH;
      while (at < end && ' \t\n\r\v\f'.includes(String.fromCharCode(bytes[at]))) ++at;
      let negative = false;
      if (at < end && (bytes[at] === 0x2b || bytes[at] === 0x2d)) negative = bytes[at++] === 0x2d;
      let value = 0;
      while (at < end && bytes[at] >= 0x30 && bytes[at] <= 0x39) value = value * 10 + (bytes[at++] - 0x30);
      table.push(negative ? -value : value);
    }
    return table;
  }

  // As the game writes a table: five records of "%05d", each value brought
  // into what five characters can hold.
  function format(table) {
    const text = table
      .map((value) => {
        const fitted = Math.max(-9999, Math.min(99999, value));
        const digits = String(Math.abs(fitted)).padStart(fitted < 0 ? 4 : 5, '0');
        return (fitted < 0 ? '-' : '') + digits;
      })
      .join('');
    return Uint8Array.from(text, (c) => c.charCodeAt(0));
  }

  // A value goes below every entry it does not beat, as the game ranks.
  function rankInto(table, value) {
    const at = table.findIndex((entry) => value > entry);
    if (at < 0) return;
    table.splice(at, 0, value);
    table.length = RECORDS;
  }

  // This run's records: the entries of the game's table beyond those it
  // started with (ranking only ever inserts).
  function newRecords(saved) {
    const left = [...(tableAtStart ?? [0, 0, 0, 0, 0])];
    return saved.filter((value) => {
      const at = left.indexOf(value);
      if (at < 0) return true;
      left.splice(at, 1);
      return false;
    });
  }

  return {
    restore() {
      const stored = readStored();
      if (stored.unreadable) {
        console.error("HiScores.dat in the browser's storage could not be read; it is left as it is:",
                      stored.unreadable);
        return;
      }
      if (stored.missing) return;
      FS.writeFile(SCORES_FILE, stored.bytes);
      tableAtStart = parse(stored.bytes);
    },

    // After the game has written its table at the close.
    save() {
      let saved;
      try {
        saved = FS.readFile(SCORES_FILE);
      } catch (error) {
        console.error('HiScores.dat was not written by the game, so nothing was saved.');
        return;
      }
      const stored = readStored();
      if (stored.unreadable) {
        console.error("HiScores.dat in the browser's storage could not be read, so it is left as it was:",
                      stored.unreadable);
        return;
      }
      let table = saved;
      if (stored.bytes) {
        const records = newRecords(parse(saved));
        if (records.length === 0) return;  // nothing of this run's to add
        const merged = parse(stored.bytes);
        for (const value of records) rankInto(merged, value);
        table = format(merged);
      }
      try {
        localStorage.setItem(SCORES_KEY, btoa(String.fromCharCode(...table)));
      } catch (error) {
        console.error("HiScores.dat could not be saved in the browser's storage:", error);
      }
    },
  };
})();
