// Replays driven from the page, in Chromium: at 8× a demo ends in at most a
// fifth of its real time with every check matched; N and the Next round
// button land on the next round's first frame, and ?round=N on round N's;
// Play goes back to a game of one's own after the end and after Esc; a
// picked demo replays again when the page is reloaded, and a reload with
// nothing kept says what to do.
//
//   node replay_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { serve } from '../support/serve.mjs';
import { chromiumOptions } from '../support/chromium.mjs';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pageFolder, nativeTool] = process.argv.slice(2).map((p) => resolve(p));
if (!pageFolder || !nativeTool) {
  console.error('usage: node replay_test.mjs PAGE_FOLDER NATIVE_REPLAY_TOOL');
  process.exit(2);
}
const scratch = mkdtempSync(join(tmpdir(), 'vantorel-web-replay-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// ---- Two rounds lost without a key pressed after the title, the second
// started with Enter in the first one's end-of-round pause; about 24 s of play.
writeFileSync(join(scratch, 'two-rounds.keys'), '30 enter\n32 none\n476 enter\n478 none\n');
const demoFile = join(scratch, 'two-rounds.vdemo');
const dumpFile = join(scratch, 'two-rounds.jsonl');
execFileSync(nativeTool, ['--start-tick', '7777', '--frames', '700', '--keys', join(scratch, 'two-rounds.keys'),
                          '--record', demoFile, '--dump', dumpFile], { cwd: scratch });
const native = JSON.parse(execFileSync(nativeTool, ['--verify', demoFile], { cwd: scratch, encoding: 'utf8' }));
// The frames a round begins in, and the demo's real time, from the game's
// own account of each frame.
const frames = readFileSync(dumpFile, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
const firstFrames = [];
for (const [at, frame] of frames.entries()) {
  const inRound = (f) => f && f.attractMode === 0 && f.gameOver === 0;
  if (inRound(frame) && !inRound(frames[at - 1])) firstFrames.push(frame.frame);
}
const realMs = frames[frames.length - 1].tick - frames[0].tick;
check(firstFrames.length === 2 && native.rounds.length === 2,
      `the demo has two rounds, beginning at frames ${firstFrames} (${(realMs / 1000).toFixed(1)} s)`);
if (native.rounds.length && native.rounds.every((round) => round.firstFrame !== undefined)) {
  check(native.rounds.every((round, i) => round.firstFrame === firstFrames[i]),
        "the replay tool's summary names the same first frames");
}

const server = await serve(pageFolder, { plain: true });
const served = 'test-replay.vdemo';
copyFileSync(demoFile, join(pageFolder, served));
const browser = await chromium.launchPersistentContext(join(scratch, 'profile'),
                                                       chromiumOptions({ viewport: { width: 1280, height: 900 } }));

async function openReplay(query) {
  const page = await browser.newPage();
  await page.goto(`${server.url}?demo=/${served}${query}`);
  await page.waitForFunction(() => window.Module && Module.calledRun && Module.web.demo.replaying, null,
                             { timeout: 60000 });
  return page;
}
const ended = (page, timeout = 120000) =>
  page.waitForFunction(() => Module.web.demo.result, null, { timeout }).then(() => page.evaluate(() => Module.web.demo.result));
const status = (page) => page.locator('#demo-status').textContent();
const allMatched = (result) => result.failure === '' && result.summary.checks.matched === result.summary.checks.total;

// Play, from wherever the replay ended: the page without the demo, recording a game of its own.
async function backToPlay(page, after) {
  const play = page.locator('#replay-play');
  const shown = await play.isVisible() && await play.isEnabled();
  await play.click();
  await page.waitForFunction(() => window.Module && Module.calledRun && !Module.web.demo.replaying &&
                             !document.getElementById('loading'), null, { timeout: 60000 });
  check(shown && new URL(page.url()).search === '' && await page.locator('#replay').count() === 0,
        `Play goes back to a game of one's own ${after} (${page.url()})`);
}

try {
  // ---- 8×: the key 4 as soon as the replay runs.
  {
    const page = await openReplay('');
    await page.locator('#screen').focus();
    const started = Date.now();
    await page.keyboard.press('4');
    const result = await ended(page);
    const tookMs = Date.now() - started;
    check(await page.locator('#replay button[data-speed="8"]').getAttribute('aria-pressed') === 'true',
          'the 8× button shows the speed chosen with the key 4');
    check(allMatched(result) && !result.summary.stopped && result.summary.frames === native.frames,
          `at 8× the replay plays to its end with every check matched (${result.failure})`);
    check(tookMs <= realMs / 5, `at 8× it takes ${(tookMs / 1000).toFixed(1)} s of its ${(realMs / 1000).toFixed(1)} s`);
    check(/ended: every check matched/.test(await status(page)), `the page says so: "${await status(page)}"`);
    await backToPlay(page, 'after the end');
    await page.close();
  }

  // ---- N from the title, then the Next round button in round 1, then 8×
  // to the end: each skip lands on a round's first frame and every check
  // on the way matched.
  {
    const page = await openReplay('');
    await page.locator('#screen').focus();
    await page.keyboard.press('n');
    await page.waitForFunction(() => Module.web.demo.roundStarts.length >= 1, null, { timeout: 60000 });
    await page.waitForTimeout(500);
    await page.locator('#replay-next').click();
    await page.waitForFunction(() => Module.web.demo.roundStarts.length >= 2, null, { timeout: 60000 });
    const starts = await page.evaluate(() => Module.web.demo.roundStarts);
    check(JSON.stringify(starts) === JSON.stringify(firstFrames.map((frame, i) => ({ round: i + 1, frame, landed: true }))),
          `N and Next round land on the rounds' first frames: ${JSON.stringify(starts)}`);
    await page.locator('#replay button[data-speed="8"]').click();
    const result = await ended(page);
    check(allMatched(result) && result.summary.frames === native.frames,
          `after the skips the replay ends with every check matched (${result.failure})`);
    await page.close();
  }

  // ---- ?round=2 starts at round 2's first frame; Esc stops it there.
  {
    const page = await openReplay('&round=2');
    await page.waitForFunction(() => Module.web.demo.roundStarts.length >= 2, null, { timeout: 60000 });
    const starts = await page.evaluate(() => Module.web.demo.roundStarts);
    check(starts[1].frame === firstFrames[1] && starts[1].landed,
          `?round=2 lands on round 2's first frame, ${firstFrames[1]}: ${JSON.stringify(starts)}`);
    await page.waitForTimeout(300);
    await page.locator('#screen').focus();
    await page.keyboard.press('Escape');
    const result = await ended(page, 30000);
    check(result.failure === '' && result.summary.stopped === true && result.summary.frames < native.frames &&
            result.summary.checks.matched > 0,
          `Esc stops the replay at frame ${result.summary.frames}, every check up to there matched`);
    check(/stopped/.test(await status(page)), `the page says it was stopped: "${await status(page)}"`);
    await backToPlay(page, 'after Esc');
    await page.close();
  }

  // ---- A picked demo, and the page reloaded while it plays.
  {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 60000 });
    await page.locator('#watch-file').setInputFiles(demoFile);
    await page.waitForURL(/\?watch=1$/, { timeout: 20000 });
    await page.waitForFunction(() => window.Module && Module.calledRun && Module.web.demo.replaying, null,
                               { timeout: 60000 });
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 60000 });
    check(await page.evaluate(() => Module.web.demo.replaying), 'reloading ?watch=1 replays the picked demo again');
    await page.close();

    const fresh = await chromium.launchPersistentContext(join(scratch, 'empty-profile'), chromiumOptions());
    const empty = await fresh.newPage();
    await empty.goto(server.url + '?watch=1');
    await empty.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 60000 });
    const said = await empty.locator('#demo-status').textContent();
    check(/no demo kept here.*Watch a replay/.test(said), `?watch=1 with nothing kept says what to do: "${said}"`);
    await fresh.close();
  }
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
console.log('replay tests passed');
