// HiScores.dat in the browser's storage. The page only carries the file's
// bytes between storage and the game's folder: the game reads and ranks the
// table exactly as on the desktop. The stored table is put into the folder
// before WinMain starts and again just before the game closes, so the game's
// save ranks this visit's rounds into the table as it is stored then (another
// tab may have closed meanwhile); what the game wrote then goes into storage.
'use strict';

Module.webScores = (() => {
  const SCORES_KEY = 'Vantorel/HiScores.dat';
  const SCORES_FILE = '/HiScores.dat';

  // The bytes last put into the game's folder, or null when there were none.
  let placed = null;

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

  function clearPlace() {
    const found = FS.analyzePath(SCORES_FILE);
    if (!found.exists) return;
    if (FS.isDir(found.object.mode)) FS.rmdir(SCORES_FILE);
    else FS.unlink(SCORES_FILE);
  }

  function readPlace() {
    try {
      return FS.readFile(SCORES_FILE);
    } catch (error) {
      return null;
    }
  }

  return {
    // Puts the stored table into the game's folder as it is in storage now.
    // A table that storage cannot give becomes a folder in the file's place,
    // which the game cannot read and so never replaces, as on the desktop.
    restore() {
      const stored = readStored();
      clearPlace();
      placed = null;
      if (stored.unreadable) {
        console.error("HiScores.dat in the browser's storage could not be read; it is left as it is:",
                      stored.unreadable);
        FS.mkdir(SCORES_FILE);
      } else if (stored.bytes) {
        FS.writeFile(SCORES_FILE, stored.bytes);
        placed = stored.bytes;
      }
    },

    // After the game has closed: what it wrote goes into storage.
    save() {
      const written = readPlace();
      if (written === null) return;  // nothing written, or nothing the game could read
      if (placed && placed.length === written.length && placed.every((b, i) => b === written[i])) return;
      try {
        localStorage.setItem(SCORES_KEY, btoa(String.fromCharCode(...written)));
      } catch (error) {
        console.error("HiScores.dat could not be saved in the browser's storage:", error);
      }
    },
  };
})();
