// Demos across the builds: a game played in Chromium records a demo that the
// native replay tool verifies, and a demo recorded natively plays in the page
// (?demo=) and in the replay tool under node to the same summary as the
// native tool's. A demo from another server is refused.
//
//   node demo_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL NODE_REPLAY_TOOL
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { serve } from '../support/serve.mjs';
import { chromiumOptions } from '../support/chromium.mjs';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pageFolder, nativeTool, nodeTool] = process.argv.slice(2).map((p) => resolve(p));
if (!pageFolder || !nativeTool || !nodeTool) {
  console.error('usage: node demo_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL NODE_REPLAY_TOOL');
  process.exit(2);
}
const scratch = mkdtempSync(join(tmpdir(), 'vantorel-web-demo-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

function verify(command, args, demo) {
  const run = spawnSync(command, [...args, '--verify', demo], { encoding: 'utf8', timeout: 120000 });
  let summary = null;
  try {
    summary = JSON.parse(run.stdout);
  } catch {}
  return { code: run.status, summary, err: run.stderr.trim() };
}
const nativeVerify = (demo) => verify(nativeTool, [], demo);
const nodeVerify = (demo) => verify('node', ['--no-experimental-fetch', nodeTool], demo);
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
// What a replay reached; the header's fields name the recording.
const reached = (s) => s && { frames: s.frames, rounds: s.rounds, table: s.table, checks: s.checks };

// ---- A native demo: Enter, steering and firing, a focus switch; about 6 s.
const keys = join(scratch, 'run.keys');
writeFileSync(keys, '1 enter\n2 left space\n60 right space\n100 deactivate\n100 activate\n140 left\n');
const nativeDemo = join(scratch, 'native.vdemo');
execFileSync(nativeTool, ['--start-tick', '4242', '--frames', '180', '--keys', keys, '--record', nativeDemo],
             { cwd: scratch });
const native = nativeVerify(nativeDemo);
check(native.code === 0, `the native tool verifies its own demo (${native.err})`);
const underNode = nodeVerify(nativeDemo);
check(underNode.code === 0 && same(underNode.summary, native.summary),
      `the replay tool under node verifies it to the same summary (${underNode.err})`);

const server = await serve(pageFolder, { plain: true });
const served = 'test-native.vdemo';
copyFileSync(nativeDemo, join(pageFolder, served));
const browser = await chromium.launchPersistentContext(
    join(scratch, 'profile'),
    chromiumOptions({ viewport: { width: 1280, height: 900 }, args: ['--autoplay-policy=no-user-gesture-required'] }));

try {
  // ---- The native demo in the page, at its own speed.
  const page = await browser.newPage();
  await page.goto(`${server.url}?demo=/${served}`);
  await page.waitForFunction(() => Module.web?.demo?.result, null, { timeout: 60000 });
  const result = await page.evaluate(() => Module.web.demo.result);
  check(result.failure === '' && same(reached(result.summary), reached(native.summary)),
        `the page plays the native demo to the native summary (${result.failure})`);
  await page.close();

  // ---- Another server's demo is never fetched.
  const foreign = await browser.newPage();
  await foreign.goto(`${server.url}?demo=http://example.invalid/x.vdemo`);
  await foreign.waitForFunction(() => document.getElementById('demo-status')?.textContent, null, { timeout: 20000 });
  const said = await foreign.evaluate(() => document.getElementById('demo-status').textContent);
  check(/own server/.test(said), `a demo from another server is refused ("${said}")`);
  await foreign.close();

  // ---- A game played in the page: its demo verifies natively.
  const play = await browser.newPage();
  await play.goto(server.url);
  await play.waitForFunction(() => Module.calledRun, null, { timeout: 60000 });
  await play.locator('#screen').focus();
  await play.waitForTimeout(500);
  await play.keyboard.down('Enter');
  await play.waitForTimeout(300);
  await play.keyboard.up('Enter');
  for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowLeft']) {
    await play.keyboard.down('Space');
    await play.keyboard.down(key);
    await play.waitForTimeout(700);
    await play.keyboard.up(key);
    await play.keyboard.up('Space');
  }
  const taken = await play.evaluate(() => {
    Module._vantorel_demo_snapshot();
    return Array.from(Module.web.demo.last);
  });
  const pageDemo = join(scratch, 'page.vdemo');
  writeFileSync(pageDemo, Buffer.from(taken));
  check(readFileSync(pageDemo, 'latin1').includes('"build":"web"'), 'the page records as the web build');
  const fromPage = nativeVerify(pageDemo);
  check(fromPage.code === 0 && fromPage.summary.checks.matched === fromPage.summary.checks.total &&
        fromPage.summary.frames > 60,
        `the native tool verifies the page's demo: ${fromPage.summary?.frames} frames (${fromPage.err})`);
  const fromPageNode = nodeVerify(pageDemo);
  check(fromPageNode.code === 0 && same(fromPageNode.summary, fromPage.summary),
        `the replay tool under node agrees (${fromPageNode.err})`);
  await play.close();
} finally {
  await browser.close();
  server.close();
  rmSync(join(pageFolder, served), { force: true });
  rmSync(scratch, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('demo tests passed');
