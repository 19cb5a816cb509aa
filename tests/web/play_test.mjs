// Playing in the page, in Chromium: P pauses a round as losing the focus
// does (the picture stands still until P again, the page says so, and the
// demo holds the pause: the native tool replays it in sync), and the
// language switch starts the game afresh with the English pictures and is
// remembered, with Persian as the default.
//
//   node play_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { serve } from '../support/serve.mjs';
import { chromiumOptions, openGame } from '../support/chromium.mjs';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pageFolder, nativeTool] = process.argv.slice(2).map((p) => resolve(p));
if (!pageFolder || !nativeTool) {
  console.error('usage: node play_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL');
  process.exit(2);
}
const scratch = mkdtempSync(join(tmpdir(), 'vantorel-web-play-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// The title's first picture in each language, from the native tool.
function titleShot(language) {
  const dir = join(scratch, 'title-' + language);
  mkdirSync(dir);
  writeFileSync(join(dir, 'keys'), '');
  const png = join(dir, 'title.png');
  execFileSync(nativeTool, ['--start-tick', '1000', '--frames', '1', '--keys', join(dir, 'keys'), '--dir', dir,
                            '--language', language, '--shot', `1:${png}`]);
  return readFileSync(png).toString('base64');
}
const titles = { fa: titleShot('fa'), en: titleShot('en') };
// "Press Enter to start again" on the title's opaque panel: the words the
// two languages show differently, where nothing flies over them.
const PROMPT = { x: 300, y: 398, w: 400, h: 28 };

// The share of the prompt's pixels on the canvas equal to each language's picture.
const promptLikeness = (page) => page.evaluate(async ({ titles, r }) => {
  const canvas = document.getElementById('screen');
  const shown = canvas.getContext('2d').getImageData(r.x, r.y, r.w, r.h).data;
  const likeness = {};
  for (const [language, base64] of Object.entries(titles)) {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const off = new OffscreenCanvas(image.width, image.height);
    off.getContext('2d').drawImage(image, 0, 0);
    const expected = off.getContext('2d').getImageData(r.x, r.y, r.w, r.h).data;
    let equal = 0;
    for (let i = 0; i < expected.length; i += 4) {
      if (expected[i] === shown[i] && expected[i + 1] === shown[i + 1] && expected[i + 2] === shown[i + 2]) ++equal;
    }
    likeness[language] = equal / (r.w * r.h);
  }
  return likeness;
}, { titles, r: PROMPT });

const canvasHash = (page) => page.evaluate(async () => {
  const canvas = document.getElementById('screen');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', pixels)), (b) => b.toString(16)).join('');
});
const pausedNote = (page) => page.locator('#paused').textContent();

const server = await serve(pageFolder);
const browser = await chromium.launchPersistentContext(join(scratch, 'profile'),
                                                       chromiumOptions({ viewport: { width: 1280, height: 900 } }));

try {
  // ---- P in a round: the picture stands still until P again.
  {
    const page = await openGame(browser, server.url);
    await page.locator('#screen').focus();
    await page.keyboard.press('Enter');
    await page.keyboard.down('ArrowLeft');
    await page.waitForTimeout(1000);
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.press('p');
    await page.waitForTimeout(300);
    const before = await canvasHash(page);
    const noteWhilePaused = await pausedNote(page);
    await page.waitForTimeout(2000);
    const after = await canvasHash(page);
    check(before === after, 'P holds the picture still for 2 s');
    check(/Paused/.test(noteWhilePaused), `the page says so: "${noteWhilePaused}"`);
    await page.keyboard.press('p');
    await page.waitForTimeout(1000);
    check(await canvasHash(page) !== after && (await pausedNote(page)) === '',
          'P again resumes the round, and the note is gone');

    // The visit's demo so far: the native tool replays it in sync, with the
    // game standing still across the pause.
    const bytes = await page.evaluate(() => {
      Module._vantorel_demo_snapshot();
      return Array.from(Module.web.demo.last);
    });
    const demo = join(scratch, 'paused.vdemo');
    writeFileSync(demo, Buffer.from(bytes));
    const verified = spawnSync(nativeTool, ['--verify', demo], { encoding: 'utf8', timeout: 120000 });
    const dump = join(scratch, 'paused.jsonl');
    spawnSync(nativeTool, ['--demo', demo, '--dump', dump], { encoding: 'utf8', timeout: 120000 });
    const ticks = readFileSync(dump, 'utf8').trim().split('\n').map((line) => JSON.parse(line).tick);
    const longest = Math.max(...ticks.slice(1).map((tick, i) => tick - ticks[i]));
    check(verified.status === 0 && longest >= 2000,
          `the demo replays in sync (${verified.stderr.trim()}) with the pause in it: ${longest} ms without a frame`);
    await page.close();
  }

  // ---- The language: Persian first, English once switched, still English
  // on the next visit, and Persian again.
  {
    const page = await openGame(browser, server.url);
    const persian = await promptLikeness(page);
    check(persian.fa >= 0.95 && persian.en < 0.9 && await page.locator('#language .label').textContent() === 'English',
          `Persian by default (${JSON.stringify(persian)}), the switch offers English`);
    await Promise.all([page.waitForNavigation(), page.locator('#language').click()]);
    await page.waitForFunction(() => window.Module && Module.calledRun && !document.getElementById('loading'), null,
                               { timeout: 30000 });
    await page.waitForTimeout(300);
    const english = await promptLikeness(page);
    check(english.en >= 0.95 && english.fa < 0.9 && await page.evaluate(() => Module.ENV.VANTOREL_LANGUAGE) === 'en',
          `the switch starts the game with the English title (${JSON.stringify(english)})`);
    await page.close();

    const again = await openGame(browser, server.url);
    const remembered = await promptLikeness(again);
    check(remembered.en >= 0.95 && await again.locator('#language .label').textContent() === 'فارسی',
          `the next visit remembers English (${JSON.stringify(remembered)}), the switch offers Persian`);
    await Promise.all([again.waitForNavigation(), again.locator('#language').click()]);
    await again.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
    check(await again.evaluate(() => Module.ENV.VANTOREL_LANGUAGE) === 'fa', 'and switches back to Persian');
    await again.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('play tests passed');
