// Pictures for the page's tests: the native replay tool's pictures of given
// moments, and in-page tools that find parts of them on the game's canvas.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// The picture after `frames` frames, as base64 PNG.
export function nativeShot(replayTool, scratch, name, { table = null, keys = '', frames = 1, start = 1000 } = {}) {
  const dir = join(scratch, name);
  mkdirSync(dir);
  if (table !== null) writeFileSync(join(dir, 'HiScores.dat'), table);
  writeFileSync(join(dir, 'keys'), keys);
  const png = join(scratch, name + '.png');
  execFileSync(replayTool, ['--start-tick', String(start), '--frames', String(frames), '--keys', join(dir, 'keys'),
                            '--shot', `${frames}:${png}`, '--dir', dir]);
  return readFileSync(png).toString('base64');
}

// Frame 4 of a round started at frame 1 and fired at frame 3: the ship at
// (460, 625) and its first missile at (500, 600).
export const SHIP = { x: 460, y: 625, w: 80, h: 25 };
export const MISSILE = { x: 500, y: 600, w: 5, h: 18 };
export function roundShot(replayTool, scratch) {
  return nativeShot(replayTool, scratch, 'round', { keys: '1 enter\n3 space\n', frames: 4 });
}

// Where rectangle r of the picture is best found on the canvas, within rows
// rows[0]..rows[1]: { x, y, share of equal pixels }.
export async function findOnCanvas(page, base64, r, rows) {
  return page.evaluate(async ({ base64, r, rows }) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const off = new OffscreenCanvas(image.width, image.height);
    off.getContext('2d').drawImage(image, 0, 0);
    const a = off.getContext('2d').getImageData(0, 0, image.width, image.height);
    const canvas = document.getElementById('screen');
    const b = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let best = { x: -1, y: -1, share: 0 };
    for (let by = rows[0]; by + r.h <= rows[1]; ++by) {
      for (let bx = 0; bx + r.w <= b.width; ++bx) {
        let equal = 0;
        for (let y = 0; y < r.h; ++y) {
          for (let x = 0; x < r.w; ++x) {
            const i = ((r.y + y) * a.width + r.x + x) * 4;
            const j = ((by + y) * b.width + bx + x) * 4;
            if (a.data[i] === b.data[j] && a.data[i + 1] === b.data[j + 1] && a.data[i + 2] === b.data[j + 2]) ++equal;
          }
        }
        const share = equal / (r.w * r.h);
        if (share > best.share) best = { x: bx, y: by, share };
      }
    }
    return best;
  }, { base64, r, rows });
}
