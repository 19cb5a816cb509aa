// The page in a real browser (Debian's Chromium through playwright-core), as a
// player uses it: the title screen with a stored table, a round started with
// Enter, steering and firing, a focus switch, music, and the table saved when
// the page is closed. Pictures are compared with the native headless replay
// tool's pictures of the same moments. Prints the frame intervals of ten
// seconds of play.
//
//   node browser_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { MISSILE, SHIP, nativeShot as shot, roundShot } from '../support/pictures.mjs';
import { serve } from '../support/serve.mjs';
import { chromiumOptions } from '../support/chromium.mjs';

// The browser driver is installed (npm ci) in tests/web.
const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pageFolder, replayTool] = process.argv.slice(2).map((p) => resolve(p));
if (!pageFolder || !replayTool) {
  console.error('usage: node browser_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL');
  process.exit(2);
}

const TABLE = '0875006400031000015000005';  // 8750, 6400, 3100, 150, 5
const SCORES_KEY = 'Vantorel/HiScores.dat';
const scratch = mkdtempSync(join(tmpdir(), 'vantorel-web-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// ---- Pictures of the same moments from the native tool.
const nativeShot = (name, options) => shot(replayTool, scratch, name, options);
const titleWithTable = nativeShot('title-table', { table: TABLE });
const titleBlank = nativeShot('title-blank');
// Other stars: where the two title pictures agree, the panel is opaque.
const titleOtherStars = nativeShot('title-other-stars', { table: TABLE, start: 777 });
const roundStart = roundShot(replayTool, scratch);

// A plain static server here (no compressed copies); the other page tests use compressed ones.
const server = await serve(pageFolder, { plain: true });
const profile = join(scratch, 'profile');
const browser = await chromium.launchPersistentContext(profile,
                                                       chromiumOptions({ viewport: { width: 1280, height: 800 } }));
const consoleErrors = [];
function watch(page) {
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
}

// Runs in the page: loads the native pictures and compares regions of them
// with the canvas. A region matches when nearly all its pixels are equal (the
// twinkling stars and the sprites' see-through parts differ).
async function installTools(page) {
  await page.evaluate(() => {
    window.testTools = {
      async picture(base64) {
        const image = new Image();
        image.src = 'data:image/png;base64,' + base64;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      },
      screen() {
        const canvas = document.getElementById('screen');
        return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      },
      // The share of equal pixels between rectangle r of a (at r.x, r.y) and
      // the same-sized rectangle of b at (bx, by).
      equalShare(a, r, b, bx = r.x, by = r.y) {
        let equal = 0;
        for (let y = 0; y < r.h; ++y) {
          for (let x = 0; x < r.w; ++x) {
            const i = ((r.y + y) * a.width + r.x + x) * 4;
            const j = ((by + y) * b.width + bx + x) * 4;
            if (a.data[i] === b.data[j] && a.data[i + 1] === b.data[j + 1] && a.data[i + 2] === b.data[j + 2]) ++equal;
          }
        }
        return equal / (r.w * r.h);
      },
      // The share of equal pixels in rectangle r between the screen and a,
      // counting only the pixels where a and b agree and are not black (the sky).
      equalWhereSame(a, b, r, screen) {
        let counted = 0;
        let equal = 0;
        for (let y = r.y; y < r.y + r.h; ++y) {
          for (let x = r.x; x < r.x + r.w; ++x) {
            const i = (y * a.width + x) * 4;
            if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) continue;
            if (a.data[i] + a.data[i + 1] + a.data[i + 2] === 0) continue;
            ++counted;
            const j = (y * screen.width + x) * 4;
            if (a.data[i] === screen.data[j] && a.data[i + 1] === screen.data[j + 1] && a.data[i + 2] === screen.data[j + 2]) ++equal;
          }
        }
        return { counted, share: equal / Math.max(1, counted) };
      },
      // Where rectangle r of the reference is best found in the screen's rows from..to.
      find(reference, r, screen, rows) {
        let best = { x: -1, y: -1, share: 0 };
        for (let y = rows[0]; y + r.h <= rows[1]; ++y) {
          for (let x = 0; x + r.w <= screen.width; ++x) {
            const share = this.equalShare(reference, r, screen, x, y);
            if (share > best.share) best = { x, y, share };
          }
        }
        return best;
      },
    };
  });
}

const PANEL = { x: 182, y: 60, w: 636, h: 240 };  // the title panel's top, above the table
const TABLE_BOX = { x: 315, y: 280, w: 50, h: 100 };
const GROUND = { x: 0, y: 652, w: 1000, h: 48 };

async function compare(page, base64, rects) {
  return page.evaluate(async ({ base64, rects }) => {
    const reference = await testTools.picture(base64);
    const screen = testTools.screen();
    return rects.map((r) => testTools.equalShare(reference, r, screen));
  }, { base64, rects });
}

async function openGame(page, query = '') {
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
  await page.waitForTimeout(500);
  await installTools(page);
}

// Frame times, from the page's pictures.
async function countPresents(page) {
  await page.evaluate(() => {
    window.presentTimes = [];
    const present = Module.web.present;
    Module.web.present = (...args) => {
      presentTimes.push(performance.now());
      present(...args);
    };
    window.soundsPlayed = 0;
    const playWave = Module.web.playWave;
    Module.web.playWave = (...args) => {
      ++soundsPlayed;
      playWave(...args);
    };
  });
}

async function intervals(page, seconds) {
  await page.evaluate(() => (presentTimes.length = 0));
  await page.waitForTimeout(seconds * 1000);
  const times = await page.evaluate(() => presentTimes.slice());
  const gaps = times.slice(1).map((t, i) => t - times[i]);
  const mean = gaps.reduce((a, b) => a + b, 0) / Math.max(1, gaps.length);
  return { frames: times.length, mean, longest: Math.max(0, ...gaps), over50: gaps.filter((g) => g > 50).length };
}

try {
  // A table put into storage before the first visit.
  let page = browser.pages()[0] ?? (await browser.newPage());
  watch(page);
  await page.goto(server.url + 'licences/LICENSE.txt');
  await page.evaluate(([key, table]) => localStorage.setItem(key, btoa(table)), [SCORES_KEY, TABLE]);

  await openGame(page);
  check((await page.title()) === 'Vantorel', 'the page is titled "Vantorel"');
  const icon = await page.evaluate(() => fetch(document.querySelector('link[rel=icon]').href).then((r) => r.status));
  check(icon === 200, 'the favicon is served');
  for (const name of ['LICENSE', 'NOTICES']) {
    const served = await page.evaluate((url) => fetch(url).then((r) => (r.ok ? r.text() : null)), `licences/${name}.txt`);
    const own = readFileSync(new URL(`../../${name}`, import.meta.url), 'utf8');
    check(served === own, `the page ships the game's ${name} as licences/${name}.txt`);
  }
  const [ground, tableShown] = await compare(page, titleWithTable, [GROUND, TABLE_BOX]);
  const panel = await page.evaluate(async ({ one, two, r }) => {
    return testTools.equalWhereSame(await testTools.picture(one), await testTools.picture(two), r, testTools.screen());
  }, { one: titleWithTable, two: titleOtherStars, r: PANEL });
  check(panel.share > 0.995 && panel.counted > PANEL.w * PANEL.h * 0.3,
        `the title panel shows (${(panel.share * 100).toFixed(2)} % of its ${panel.counted} opaque pixels as the native picture)`);
  check(ground > 0.98, `the ground shows (${(ground * 100).toFixed(1)} %)`);
  const [blankTable] = await compare(page, titleBlank, [TABLE_BOX]);
  check(tableShown > 0.99 && blankTable < 0.97,
        `the stored table shows (${(tableShown * 100).toFixed(1)} % equal to it, ${(blankTable * 100).toFixed(1)} % to an empty one)`);

  // These two on the title screen, where frames always come and no score can
  // change the table: in a round the ship may be lost meanwhile, and the pause
  // after it shows no frames.
  // A focus switch: no frames while away, frames again on return.
  await countPresents(page);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.waitForTimeout(100);
  const away = await intervals(page, 1);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  const back = await intervals(page, 1);
  check(away.frames === 0 && back.frames > 5, `focus loss stops frames (${away.frames} in 1 s), return restarts them (${back.frames})`);

  // Closing saves the game's table, even when storage lost it meanwhile.
  await page.evaluate((key) => localStorage.removeItem(key), SCORES_KEY);
  await page.goto(server.url + 'licences/LICENSE.txt');
  const saved = await page.evaluate((key) => localStorage.getItem(key), SCORES_KEY);
  check(saved !== null && atob(saved) === TABLE, `closing the page saves the table (${saved && atob(saved)})`);
  await openGame(page);
  const [reloaded] = await compare(page, titleWithTable, [TABLE_BOX]);
  check(reloaded > 0.99, 'a reload shows the saved table');

  await countPresents(page);
  // Enter starts a round (and unlocks the audio).
  await page.waitForTimeout(1000);  // the music loads meanwhile, as for a player reading the title
  const enterAt = await page.evaluate(() => performance.now());
  await page.keyboard.down('Enter');
  await page.waitForTimeout(150);
  await page.keyboard.up('Enter');
  await page.waitForTimeout(700);
  // The first Enter of the session: the longest frame interval from half a
  // second before it to the moment the comparisons below start (they hold
  // the page's thread themselves), reported.
  const aroundEnter = await page.evaluate((at) => {
    const times = presentTimes.filter((t) => t >= at - 500);
    return Math.max(0, ...times.slice(1).map((t, i) => t - times[i]));
  }, enterAt);
  console.log(`longest frame interval around the first Enter: ${aroundEnter.toFixed(1)} ms`);
  const [ship] = await compare(page, roundStart, [SHIP]);
  check(ship > 0.9, `Enter starts a round: the ship at (460, 625) (${(ship * 100).toFixed(1)} %)`);

  // The music plays (checked before anything fires: a round starts without a sound).
  let loudest = 0;
  for (let i = 0; i < 30 && loudest < 0.001; ++i) {
    await page.waitForTimeout(200);
    loudest = Math.max(loudest, await page.evaluate(() => Module.web.level()));
  }
  const audioState = await page.evaluate(() => Module.web.audioState());
  check(audioState === 'running' && loudest >= 0.001,
        `the music plays after Enter (audio ${audioState}, loudest level ${loudest.toFixed(4)})`);

  // Space fires: a missile leaves the ship, and its sound plays. Held until
  // the missile shows: a busy machine may run no frame (and so poll no key)
  // for a while.
  await page.evaluate(() => (soundsPlayed = 0));
  await page.keyboard.down('Space');
  let missile = { share: 0 };
  for (let i = 0; i < 30 && missile.share <= 0.95; ++i) {
    await page.waitForTimeout(100);
    missile = await page.evaluate(async ({ base64, r }) => {
      return testTools.find(await testTools.picture(base64), r, testTools.screen(), [300, 625]);
    }, { base64: roundStart, r: MISSILE });
  }
  await page.keyboard.up('Space');
  const sounds = await page.evaluate(() => soundsPlayed);
  check(missile.share > 0.95 && missile.x >= 498 && missile.x <= 502 && sounds > 0,
        `Space fires: a missile above the ship at (${missile.x}, ${missile.y}), ${sounds} sound(s) played`);

  // Left moves the ship.
  await page.keyboard.down('ArrowLeft');
  await page.waitForTimeout(400);
  await page.keyboard.up('ArrowLeft');
  const moved = await page.evaluate(async ({ base64, r }) => {
    return testTools.find(await testTools.picture(base64), r, testTools.screen(), [625, 650]);
  }, { base64: roundStart, r: SHIP });
  check(moved.share > 0.9 && moved.x < 460, `Left moves the ship (now at x ${moved.x})`);
  const scrolled = await page.evaluate(() => [scrollX, scrollY]);
  check(scrolled[0] === 0 && scrolled[1] === 0, 'arrows and Space do not scroll the page');

  // Ten seconds of play: frame intervals.
  const play = await intervals(page, 10);
  console.log(`frames in 10 s of play: ${play.frames}; interval mean ${play.mean.toFixed(1)} ms, ` +
              `longest ${play.longest.toFixed(1)} ms, ${play.over50} over 50 ms`);
  // The figures are reported, not held to a bound: on a shared, busy machine
  // they say more about the machine than about the page.
  check(play.frames > 50, 'frames keep coming during play');

  // The same ten seconds with a plain 1 ms timer as the yield, for comparison.
  await openGame(page, '?yield=timeout');
  await countPresents(page);
  await page.keyboard.press('Enter');
  const plain = await intervals(page, 5);
  console.log(`with a plain timer as the yield, 5 s: ${plain.frames} frames; interval mean ${plain.mean.toFixed(1)} ms, ` +
              `longest ${plain.longest.toFixed(1)} ms, ${plain.over50} over 50 ms`);

  check(consoleErrors.length === 0, `no console error${consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''}`);
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
if (failures.length) {
  console.error(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('All browser checks passed.');
