// How much processor the game's page takes in Chromium (headless, software
// rendering), as the whole machine sees it: ten seconds on the title, then
// ten seconds of a round, with the frames counted. Run it on a quiet machine
// after tools/web-test.sh --build:
//
//   node bench/page_cpu.mjs build-web
//
// The figure includes the browser's own work (its compositor, its other
// processes), so compare it with runs of the same machine, not with a bound.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { chromiumOptions, openGame } from '../tests/support/chromium.mjs';
import { serve } from '../tests/support/serve.mjs';

// The browser driver the page's tests install (npm ci in tests/web).
const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const folder = process.argv[2] && resolve(process.argv[2]);
if (!folder) {
  console.error('usage: node bench/page_cpu.mjs PAGE_FOLDER');
  process.exit(2);
}

// The machine's busy time so far, in seconds of one core (/proc/stat's user,
// nice, system, irq and softirq columns, in hundredths).
function busySeconds() {
  const columns = readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  return (columns[0] + columns[1] + columns[2] + columns[5] + columns[6]) / 100;
}

async function measure(page, what) {
  await page.evaluate(() => (presentTimes.length = 0));
  const before = busySeconds();
  await page.waitForTimeout(10000);
  const cores = (busySeconds() - before) / 10;
  const times = await page.evaluate(() => presentTimes.slice());
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  const median = gaps.length ? gaps[gaps.length >> 1] : 0;
  console.log(`${what}: ${cores.toFixed(2)} cores busy; ${times.length} frames in 10 s, median interval ` +
              `${median.toFixed(1)} ms, longest ${(gaps.at(-1) ?? 0).toFixed(1)} ms`);
}

const server = await serve(folder);
const browser = await chromium.launch(chromiumOptions());
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await openGame(context, server.url);
  await page.evaluate(() => {
    window.presentTimes = [];
    const present = Module.web.present;
    Module.web.present = (...picture) => {
      presentTimes.push(performance.now());
      present(...picture);
    };
  });
  console.log(`== ${new Date().toISOString().slice(0, 16)} UTC, load ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  await page.waitForTimeout(2000);  // the start's compiles and loads settle
  await measure(page, 'title');
  await page.locator('#screen').focus();
  await page.keyboard.press('Enter');
  await page.waitForTimeout(1000);
  await measure(page, 'round');
} finally {
  await browser.close();
  server.close();
}
