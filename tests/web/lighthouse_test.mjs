// How the page loads: the first picture in Chromium with its network
// emulation (10 Mbit/s down, 40 ms latency, an empty cache), and Lighthouse's
// scores with its desktop settings (the same 10 Mbit/s and 40 ms). Asserts
// what does not depend on the machine's load (the bytes before the first
// picture, accessibility and best practices); reports the times and the
// performance score.
//
//   node lighthouse_test.mjs PAGE_FOLDER
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { serve } from '../support/serve.mjs';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');
const importFromTools = async (name) => import(require.resolve(name));

const [pageFolder] = process.argv.slice(2).map((p) => resolve(p));
if (!pageFolder) {
  console.error('usage: node lighthouse_test.mjs PAGE_FOLDER');
  process.exit(2);
}
const CHROMIUM = process.env.CHROME_PATH || '/usr/bin/chromium';
const FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
               '--disable-component-update', '--no-first-run', '--disable-sync'];
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

const scratch = mkdtempSync(join(tmpdir(), 'vantorel-lighthouse-'));
const server = await serve(pageFolder);
try {
  // ---- The first picture at 10 Mbit/s and 40 ms.
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: FLAGS });
  try {
    const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 40, downloadThroughput: (10e6 / 8), uploadThroughput: (10e6 / 8),
    });
    let bytes = 0;
    let bytesAtPicture = null;
    cdp.on('Network.loadingFinished', (event) => (bytes += event.encodedDataLength));
    await page.exposeFunction('firstPictureShown', () => (bytesAtPicture = bytes));
    await page.addInitScript(() => {
      // The moment the game first draws into the canvas.
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (!window.firstPictureAt) {
          window.firstPictureAt = performance.now();
          window.firstPictureShown();
        }
        return put.apply(this, args);
      };
    });
    await page.goto(server.url);
    await page.waitForFunction(() => window.firstPictureAt, null, { timeout: 60000 });
    const shownAt = await page.evaluate(() => window.firstPictureAt);
    const kib = (bytesAtPicture / 1024).toFixed(0);
    console.log(`first picture at 10 Mbit/s, 40 ms: ${(shownAt / 1000).toFixed(2)} s after the navigation began; ` +
                `${kib} KiB transferred before it (goals 1.5 s, 1 MB)`);
    check(bytesAtPicture > 0 && bytesAtPicture <= 1e6, `at most 1 MB before the first picture (${kib} KiB)`);
  } finally {
    await browser.close();
  }

  // ---- Lighthouse.
  const { default: lighthouse } = await importFromTools('lighthouse');
  const chromeLauncher = await importFromTools('chrome-launcher');
  mkdirSync(join(scratch, 'profile'));
  const chrome = await chromeLauncher.launch({ chromePath: CHROMIUM, chromeFlags: FLAGS, userDataDir: join(scratch, 'profile') });
  try {
    const { default: desktop } = await importFromTools('lighthouse/core/config/desktop-config.js');
    const result = await lighthouse(server.url, {
      port: chrome.port, output: 'json', logLevel: 'error',
      onlyCategories: ['performance', 'accessibility', 'best-practices'],
    }, desktop);
    const { categories, audits } = result.lhr;
    const score = (id) => Math.round(categories[id].score * 100);
    const metric = (id) => audits[id].displayValue;
    console.log(`Lighthouse ${result.lhr.lighthouseVersion} (desktop: 10 Mbit/s, 40 ms): performance ${score('performance')}; ` +
                `first contentful paint ${metric('first-contentful-paint')}, largest contentful paint ` +
                `${metric('largest-contentful-paint')}, total blocking time ${metric('total-blocking-time')}, ` +
                `speed index ${metric('speed-index')}`);
    const failed = (id) => categories[id].auditRefs
      .filter((ref) => ref.weight > 0 && audits[ref.id].score !== null && audits[ref.id].score < 1)
      .map((ref) => ref.id);
    for (const item of audits['errors-in-console'].details?.items ?? []) console.log('console error:', item.description);
    for (const id of ['accessibility', 'best-practices']) {
      check(score(id) >= 95, `Lighthouse ${categories[id].title}: ${score(id)} (at least 95)` +
                             (failed(id).length ? `; failing: ${failed(id).join(', ')}` : ''));
    }
  } finally {
    await chrome.kill();
  }
} finally {
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
if (failures.length) {
  console.error(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('All load checks passed.');
