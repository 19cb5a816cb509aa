// The online table in a real browser: a game played on the score server's
// /play/ page with a session the server gave it has its first round put on
// the table through the page's form, the server verifies it by replaying it,
// the table page at / lists it with the score the round reached, and its
// watch link replays the game in the page from that round's start to that
// score. On the page's own static server (no API beside it) the form never
// shows.
//
// The table takes only games played no faster than real time, so the round
// is played on the real clock: lost without a key after Enter, in seconds.
//
//   node online_table_test.mjs PAGE_FOLDER VANTOREL_SCORES NATIVE_REPLAY_TOOL
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { serve } from '../support/serve.mjs';
import { chromiumOptions } from '../support/chromium.mjs';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pageFolder, scoresProgram, replayTool] = process.argv.slice(2).map((p) => resolve(p));
if (!pageFolder || !scoresProgram || !replayTool) {
  console.error('usage: node online_table_test.mjs PAGE_FOLDER VANTOREL_SCORES NATIVE_REPLAY_TOOL');
  process.exit(2);
}
const NAME = 'Zoë & "Ana"';
const scratch = mkdtempSync(join(tmpdir(), 'vantorel-online-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// The score server on a free port, verifying with the native replay tool.
const server = spawn(scoresProgram, ['serve', '--listen', '127.0.0.1:0', '--database',
                                     `sqlite:${join(scratch, 'scores.db')}`, '--replay', replayTool,
                                     '--site', pageFolder], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((done, fail) => {
  const lines = createInterface({ input: server.stdout });
  lines.once('line', (line) => {
    const at = line.indexOf('listening on ');
    at < 0 ? fail(new Error('the server said: ' + line)) : done(line.slice(at + 13).trim().replace(/\/$/, ''));
  });
  server.once('exit', (code) => fail(new Error('the server ended with ' + code)));
});
const staticServer = await serve(pageFolder, { plain: true });

const browser = await chromium.launchPersistentContext(join(scratch, 'profile'),
                                                       chromiumOptions({ viewport: { width: 1280, height: 1000 } }));

try {
  // ---- A plain static host: no form.
  const plain = await browser.newPage();
  await plain.goto(staticServer.url);
  await plain.waitForFunction(() => Module.calledRun, null, { timeout: 60000 });
  await plain.waitForTimeout(1500);
  check(await plain.locator('#online').count() === 0, 'no online form on a plain static host');
  await plain.close();

  // ---- A round played to its end on the server's page, in a session.
  const page = await browser.newPage();
  await page.goto(base + '/play/');
  await page.waitForFunction(() => Module.calledRun, null, { timeout: 60000 });
  const session = await page.evaluate(() => Module.ENV.VANTOREL_SESSION);
  check(/^[A-Za-z0-9._-]{1,128}$/.test(session ?? '') && await page.locator('#online-session').textContent() === '',
        'the server gives the page a session before the game starts');
  await page.locator('#screen').focus();
  await page.keyboard.press('Enter');
  await page.locator('#online').waitFor({ state: 'visible', timeout: 150000 }).catch(() => {});
  check(await page.locator('#online').isVisible() &&
          /^Round 1:/.test(await page.locator('#online-offer').textContent()),
        'the form offers round 1 once it has ended');
  const { shown, header } = await page.evaluate(() => {
    const text = new TextDecoder('latin1').decode(Module.web.demo.last);
    const lines = text.split('\n');
    return { shown: JSON.parse(lines[lines.length - 3]).rounds.map((round) => round.score),
             header: JSON.parse(lines[1]) };
  });
  const score = shown[0];
  console.log(`the page's rounds: ${JSON.stringify(shown)}`);
  check(header.session === session, `the game's demo names its session (${header.session})`);

  // Typing the name moves no ship: the form keeps its keys.
  await page.locator('#online-name').fill(NAME);
  await page.locator('#online-name').press('Enter');
  await page.waitForFunction(() => /On the table|did not take|could not/.test(
    document.getElementById('online-verdict').textContent), null, { timeout: 60000 });
  const verdict = await page.locator('#online-verdict').textContent();
  check(verdict.startsWith(`On the table: ${score} points, rank 1`), `the page shows the verdict: "${verdict}"`);
  await page.close();
  const top = await (await fetch(base + '/api/top')).json();
  // The row names the session by its token or by the part of it that is its id.
  check(top.length === 1 && !!top[0].session && session.includes(top[0].session) && top[0].round === 1 &&
          top[0].score === score,
        `the table lists round 1 of the session (${JSON.stringify(top)})`);

  // ---- The table page lists it, the name escaped, with a watch link.
  const table = await (await fetch(base + '/')).text();
  check(table.includes('Zoë &amp; &quot;Ana&quot;') && !table.includes(NAME), 'the table page shows the name escaped');
  check(table.includes(`>${score}<`), `the table page shows the score ${score}`);
  const link = /href="(\/play\/\?demo=\/api\/runs\/\d+\/demo&amp;round=1)"/.exec(table);
  check(link !== null, 'the table page links the round to its replay from its start');

  // ---- On a 360 px phone, in another locale: no sideways scrolling, and
  // the time as a person there reads it (the page's policy lets its script run).
  {
    const other = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
                                          args: ['--headless', '--no-sandbox', '--disable-gpu'] });
    const context = await other.newContext({ viewport: { width: 360, height: 740 }, isMobile: true, locale: 'de-DE',
                                             timezoneId: 'Europe/Berlin' });
    const phone = await context.newPage();
    await phone.goto(base + '/');
    const shown = await phone.evaluate(() => {
      const time = document.querySelector('td time');
      return { wide: document.scrollingElement.scrollWidth, text: time.textContent, iso: time.dateTime };
    });
    const expected = await phone.evaluate((iso) => new Date(iso).toLocaleString('de-DE',
      { dateStyle: 'medium', timeStyle: 'short', timeZone: 'Europe/Berlin' }), shown.iso);
    check(shown.wide <= 360, `the table page fits a 360 px screen (${shown.wide} px wide)`);
    check(shown.text === expected, `the table's time reads "${shown.text}" in Berlin for ${shown.iso}`);
    await other.close();
  }

  // ---- Watching it skips to the round's start and replays the same game
  // to the same score.
  if (link) {
    const watch = await browser.newPage();
    await watch.goto(base + link[1].replace(/&amp;/g, '&'));
    await watch.waitForFunction(() => Module.web.demo.result, null, { timeout: 120000 });
    const result = await watch.evaluate(() => Module.web.demo.result);
    const starts = await watch.evaluate(() => Module.web.demo.roundStarts);
    const replayed = result.summary.rounds.map((round) => round.score);
    check(result.failure === '' && JSON.stringify(replayed) === JSON.stringify(shown) && starts[0]?.landed === true,
          `the watch link skips to round 1 and replays the rounds ${JSON.stringify(replayed)} in sync ` +
            `(${result.failure})`);
    await watch.close();
  }
} finally {
  await browser.close();
  staticServer.close();
  server.kill('SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('online table tests passed');
