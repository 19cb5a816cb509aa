// The page on any screen and any input, offline and installable, in Debian's
// Chromium: device profiles (the canvas fits with its shape, nothing
// scrolls, touch controls exactly on touch screens), two fingers at once
// through CDP's touch events, a gamepad made in the page, the stored table
// with other tabs and hostile storage, the offline copy after one visit and
// after a rebuild, and Chromium's installability report.
//
//   node anywhere_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../support/serve.mjs';
import { chromiumOptions, openGame as openGameAt } from '../support/chromium.mjs';
import { MISSILE, SHIP, findOnCanvas, roundShot } from '../support/pictures.mjs';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [builtPage, replayTool] = process.argv.slice(2).map((p) => resolve(p));
if (!builtPage || !replayTool) {
  console.error('usage: node anywhere_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL');
  process.exit(2);
}
const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));

const SCORES_KEY = 'Vantorel/HiScores.dat';
const TABLE = '0875006400031000015000005';  // 8750, 6400, 3100, 150, 5
const scratch = mkdtempSync(join(tmpdir(), 'vantorel-anywhere-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

const round = roundShot(replayTool, scratch);
// The page is served from a copy, which the offline check rebuilds.
const pageFolder = join(scratch, 'page');
cpSync(builtPage, pageFolder, { recursive: true });
const server = await serve(pageFolder);
const browser = await chromium.launch(chromiumOptions());
let persistent = null;

function openGame(context, query = '') {
  return openGameAt(context, server.url + query);
}
const shipAt = (page) => findOnCanvas(page, round, SHIP, [620, 655]);
const missileShown = (page) => findOnCanvas(page, round, MISSILE, [300, 625]);
async function waitFor(probe, ok, tries = 30) {
  let value;
  for (let i = 0; i < tries; ++i) {
    value = await probe();
    if (ok(value)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return value;
}
// The loudest level of the page's sound over up to six seconds.
async function musicLevel(page) {
  let loudest = 0;
  for (let i = 0; i < 30 && loudest < 0.001; ++i) {
    await page.waitForTimeout(200);
    loudest = Math.max(loudest, await page.evaluate(() => Module.web.level()));
  }
  return loudest;
}

try {
  // ---- Device profiles.
  const profiles = [
    { name: 'phone upright', viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 },
    { name: 'phone sideways', viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 },
    { name: 'tablet', viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 },
    { name: 'laptop', viewport: { width: 1366, height: 768 }, hasTouch: false, isMobile: false },
    { name: 'laptop, the browser\'s own bars shown', viewport: { width: 1366, height: 657 }, hasTouch: false, isMobile: false },
    { name: '4K screen', viewport: { width: 3840, height: 2160 }, hasTouch: false, isMobile: false },
  ];
  for (const { name, ...profile } of profiles) {
    const context = await browser.newContext(profile);
    const page = await openGame(context);
    const shown = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      const root = document.scrollingElement;
      const visible = (label) => {
        const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === label);
        return !!button && button.getBoundingClientRect().width >= 44 && getComputedStyle(button).visibility === 'visible';
      };
      return {
        box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height },
        inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
        scrolls: root.scrollWidth > innerWidth || root.scrollHeight > innerHeight,
        controls: ['Left', 'Right', 'Fire', 'Start'].map(visible),
      };
    });
    const shape = shown.box.width / shown.box.height;
    const touchShown = shown.controls.every(Boolean);
    const touchHidden = shown.controls.every((c) => !c);
    check(shown.inside && Math.abs(shape - 10 / 7) < 0.01 && !shown.scrolls &&
            (profile.hasTouch ? touchShown : touchHidden),
          `${name}: the canvas ${shown.box.width.toFixed(0)} × ${shown.box.height.toFixed(0)} inside the viewport, ` +
            `no scrolling, touch controls ${touchShown ? 'shown' : touchHidden ? 'absent' : 'partly shown'}`);
    if (name === '4K screen') check(shown.box.width === 3000, '4K screen: the game at three whole times its size');
    if (name === 'laptop') {
      await page.click('#fullscreen');
      await page.waitForTimeout(300);
      const full = await page.evaluate(() => {
        const box = document.getElementById('screen').getBoundingClientRect();
        return { on: !!document.fullscreenElement, inside: box.bottom <= innerHeight && box.right <= innerWidth };
      });
      check(full.on && full.inside, `laptop: the fullscreen button fills the screen, the game inside (${JSON.stringify(full)})`);
    }
    await context.close();
  }

  // ---- Touch: a tap on Start, Left held, Fire added with a second finger.
  {
    const context = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
    const page = await openGame(context);
    const cdp = await context.newCDPSession(page);
    const centre = (label) => page.evaluate((label) => {
      const button = [...document.querySelectorAll('.pad button')].find((b) => b.textContent.trim() === label);
      const r = button.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, label);
    const gestures = await page.evaluate(() => {
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.getElementById('screen').dispatchEvent(menu);
      return { menu: menu.defaultPrevented, touchAction: getComputedStyle(document.getElementById('game')).touchAction };
    });
    check(gestures.menu && gestures.touchAction === 'none',
          `touch: no menu on a long press, no page gestures over the game (touch-action ${gestures.touchAction})`);
    const [start, left, fire] = [await centre('Start'), await centre('Left'), await centre('Fire')];
    const touch = (type, points) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p, id) => ({ ...p, id })) });
    // A tap far shorter than a frame.
    await touch('touchStart', [start]);
    await touch('touchEnd', []);
    const started = await waitFor(() => shipAt(page), (s) => s.share > 0.9);
    check(started.share > 0.9 && Math.abs(started.x - 460) <= 8, `touch: a tap on Start begins a round (ship at x ${started.x})`);
    const audio = await page.evaluate(() => Module.web.audioState());
    check(audio === 'running', `touch: the first tap switches the sound on (audio ${audio})`);
    await touch('touchStart', [left]);
    await page.waitForTimeout(400);
    const steered = await shipAt(page);
    check(steered.share > 0.9 && steered.x < started.x - 10, `touch: holding Left moves the ship (to x ${steered.x})`);
    await touch('touchStart', [left, fire]);
    const fired = await waitFor(() => missileShown(page), (m) => m.share > 0.95);
    const further = await shipAt(page);
    await touch('touchEnd', []);
    check(fired.share > 0.95 && further.x < steered.x,
          `touch: Fire while Left is held fires (missile at x ${fired.x}) and moves on (ship at x ${further.x})`);
    await context.close();
  }

  // ---- A gamepad with the standard mapping, made in the page.
  {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
      window.testPad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                         timestamp: 0, axes: [0, 0, 0, 0], buttons };
      window.pressPad = (index, down) => (buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 });
      // Plugged in once the game runs.
      navigator.getGamepads = () => [window.padPlugged ? window.testPad : null, null, null, null];
    });
    const page = await openGame(context);
    await page.evaluate(() => (window.padPlugged = true));
    await page.evaluate(() => pressPad(9, true));
    await page.waitForTimeout(150);
    await page.evaluate(() => pressPad(9, false));
    const started = await waitFor(() => shipAt(page), (s) => s.share > 0.9);
    check(started.share > 0.9 && Math.abs(started.x - 460) <= 8, `gamepad plugged in during play: Start begins a round (ship at x ${started.x})`);
    await page.evaluate(() => (testPad.axes[0] = -1));
    await page.waitForTimeout(400);
    await page.evaluate(() => (testPad.axes[0] = 0));
    const steered = await shipAt(page);
    check(steered.share > 0.9 && steered.x < started.x - 10, `gamepad: the stick steers (ship at x ${steered.x})`);
    await page.evaluate(() => pressPad(0, true));
    const fired = await waitFor(() => missileShown(page), (m) => m.share > 0.95);
    await page.evaluate(() => pressPad(0, false));
    check(fired.share > 0.95, `gamepad: the south button fires (missile at x ${fired.x})`);
    await context.close();
  }

  // ---- The stored table: another tab's record survives this tab's close,
  // and a table that cannot be read or decoded is never replaced.
  {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      if (location.search.includes('failing-storage')) {
        Storage.prototype.getItem = () => {
          throw new DOMException('The storage is not available.', 'SecurityError');
        };
      }
    });
    const stored = async (page) => page.evaluate((key) => localStorage.getItem(key), SCORES_KEY);
    const aside = await context.newPage();
    await aside.goto(server.url + 'manifest.webmanifest');
    await aside.evaluate(([key, table]) => localStorage.setItem(key, btoa(table)), [SCORES_KEY, TABLE]);
    const first = await openGame(context);
    const second = await openGame(context);
    // What the other tab saved at its close, with a 9900 of its own.
    const withRecord = '0990008750064000310000150';
    await aside.evaluate(([key, table]) => localStorage.setItem(key, btoa(table)), [SCORES_KEY, withRecord]);
    await first.close();
    await second.close();
    const kept = await stored(aside);
    check(kept !== null && atob(kept) === withRecord, `two tabs: the other tab's record survives both closes (${kept && atob(kept)})`);

    const hostile = [
      ['getItem failing', btoa(TABLE), '?failing-storage'],
      ['not base64', 'not base64!', ''],
      ['the digits stored without encoding', TABLE, ''],
      ['JSON', JSON.stringify({ scores: [8750, 6400] }), ''],
    ];
    for (const [what, value, query] of hostile) {
      await aside.evaluate(([key, value]) => localStorage.setItem(key, value), [SCORES_KEY, value]);
      const page = await openGame(context, query);
      await page.close();
      check((await stored(aside)) === value, `stored table with ${what}: the same after the close`);
    }
    await context.close();
  }

  // ---- Offline after one visit, installable, and a rebuild served whole, in
  // a browser profile of its own (Chromium installs nothing from a private window).
  {
    const context = (persistent = await chromium.launchPersistentContext(join(scratch, 'profile'), { ...chromiumOptions(),
      viewport: { width: 1280, height: 800 } }));
    const page = await openGame(context);
    const buildOf = () => /const BUILD = \{[^]*?"id": "(\w+)"/.exec(readFileSync(join(pageFolder, 'sw.js'), 'utf8'))[1];
    const firstBuild = buildOf();
    // Until the worker of build `id` is active with its cache (a minute at most).
    const cacheReady = async (id) => {
      const ready = await waitFor(() => page.evaluate(async (id) => {
        const registration = await navigator.serviceWorker.getRegistration();
        return !!(registration && registration.active && (await caches.keys()).includes('vantorel-' + id));
      }, id), (ok) => ok, 600);
      if (!ready) throw new Error(`the offline copy of build ${id} was never made`);
    };
    await cacheReady(firstBuild);

    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0,
          `installable: Chromium's installability report is empty${installabilityErrors.length ? ': ' + JSON.stringify(installabilityErrors) : ''}`);
    const icons = await page.evaluate(async () => {
      const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
      return Promise.all(manifest.icons.map(async (icon) => {
        const bitmap = await createImageBitmap(await (await fetch(icon.src)).blob());
        return `${icon.sizes}:${bitmap.width}x${bitmap.height}`;
      }));
    });
    check(icons.length === 2 && icons.every((i) => i.split(':')[0] === i.split(':')[1]),
          `the manifest's icons exist at their sizes (${icons.join(', ')})`);

    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.calledRun && !document.getElementById('loading'), null,
                               { timeout: 30000 });
    await page.keyboard.press('Enter');
    const started = await waitFor(() => shipAt(page), (s) => s.share > 0.9);
    const loudest = await musicLevel(page);
    check(started.share > 0.9 && loudest >= 0.001,
          `offline: a reload shows the title, Enter starts a round (ship at x ${started.x}), music plays (level ${loudest.toFixed(4)})`);
    await page.evaluate(([key, table]) => localStorage.setItem(key, btoa(table)), [SCORES_KEY, TABLE]);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
    const table = await page.evaluate((key) => localStorage.getItem(key), SCORES_KEY);
    check(table !== null && atob(table) === TABLE, 'offline: the table is kept across a close');
    await context.setOffline(false);

    // A rebuild: two files change, and the page's service worker is remade.
    appendFileSync(join(pageFolder, 'index.html'), '<!-- rebuilt -->\n');
    appendFileSync(join(pageFolder, 'vantorel.js'), '\n// rebuilt\n');
    execFileSync('/usr/bin/python3', [join(root, 'tools/web-seal.py'), pageFolder, join(root, 'programs/vantorel-web/sw.js')]);
    const secondBuild = buildOf();
    // What the page got of the two changed files: both of one build.
    const served = async () => page.evaluate(async () => {
      const index = (await (await fetch('./')).text()).includes('<!-- rebuilt -->');
      const script = (await (await fetch('vantorel.js')).text()).includes('// rebuilt');
      return [index, script];
    });
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
    const whileOpen = await served();
    check(!whileOpen[0] && !whileOpen[1], `after a rebuild, the open page keeps the old build whole (${whileOpen})`);
    const waiting = await waitFor(() => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return !!(registration && registration.waiting);
    }), (ok) => ok, 600);
    check(waiting, 'after a rebuild, the new build waits for the old one\'s pages to close');
    // The page goes, and with it the old build's last page; the worker's
    // switch takes a moment after that, so a visit may still find the old
    // build whole, and a later one then the new one.
    for (let visit = 0; visit < 10; ++visit) {
      await page.goto('about:blank');
      await page.waitForTimeout(300);
      await page.goto(server.url);
      await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
      const builds = await served();
      check(builds[0] === builds[1], `visit ${visit + 1} after the rebuild: the files of one build (${builds})`);
      if (builds[0]) break;
    }
    const after = await served();
    const caches = await page.evaluate(() => caches.keys());
    check(after[0] && after[1] && caches.length === 1 && caches[0] === 'vantorel-' + secondBuild,
          `the next visit gets the new build whole (${after}), its cache alone (${caches})`);
    await context.close();
  }
} finally {
  if (persistent) await persistent.close();
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
if (failures.length) {
  console.error(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('All checks of the page on any screen passed.');
