// The page's sessions, in Chromium, against a stand-in for the score
// server's API beside the page at /play/: a session granted reaches the game
// (its demo's header names it and starts at its seed) and each round's end
// offers that round once, posted with its number; a session refused, or not
// answered in time, leaves an unranked game that says so, whose rounds come
// back as practice.
//
// The page's clock runs eight times as fast as the real one (the game paces
// itself by it), so a round lost without a key ends within seconds.
//
//   node session_test.mjs PAGE_FOLDER
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { extname, join, normalize, resolve } from 'node:path';
import { chromiumOptions } from '../support/chromium.mjs';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [pageFolder] = process.argv.slice(2).map((p) => resolve(p));
if (!pageFolder) {
  console.error('usage: node session_test.mjs PAGE_FOLDER');
  process.exit(2);
}
const SPEED = 8;
const TOKEN = 'v1.Stand-in_token.0123456789abcdef';
const SEED = 3000000000;
const scratch = mkdtempSync(join(tmpdir(), 'vantorel-web-session-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// ---- The stand-in: the page under /play/, a table that is always empty,
// sessions as `sessions` says ('grant', 'refuse' or 'hang'), and runs taken
// and verified at once with the score of the round they name.
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const stand = { sessions: 'grant', asked: 0, runs: [], hanging: [] };
const server = createServer(async (request, response) => {
  const url = new URL(request.url, 'http://x');
  const send = (status, body) => {
    response.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    response.end(JSON.stringify(body));
  };
  if (url.pathname === '/api/sessions' && request.method === 'POST') {
    ++stand.asked;
    if (stand.sessions === 'hang') return stand.hanging.push(response);
    if (stand.sessions === 'refuse') return send(503, { error: 'busy' });
    return send(201, { session: TOKEN, seed: SEED, expires: new Date(Date.now() + 3600000).toISOString() });
  }
  if (url.pathname === '/api/top') return send(200, stand.runs.filter((run) => run.session).map((run) => (
    { run: run.id, round: run.round, name: run.name, score: run.score, session: run.session, verified: true })));
  if (url.pathname === '/api/runs' && request.method === 'POST') {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const text = Buffer.concat(chunks).toString('latin1');
    const lines = text.split('\n');
    const header = JSON.parse(lines[1]);
    const trailer = JSON.parse(lines[lines.length - 3]);
    const round = Number(url.searchParams.get('round'));
    const run = { id: stand.runs.length + 1, name: url.searchParams.get('name'), round, header,
                  score: trailer.rounds[round - 1].score, session: header.session ?? '' };
    stand.runs.push(run);
    return send(201, { id: run.id });
  }
  const known = /^\/api\/runs\/(\d+)$/.exec(url.pathname);
  if (known) {
    const run = stand.runs[Number(known[1]) - 1];
    return send(200, { id: run.id, status: 'verified', score: run.score, kind: run.session ? 'session' : 'practice',
                       ...(run.session ? { session: run.session } : {}) });
  }
  if (!url.pathname.startsWith('/play/')) return send(404, { error: 'not here' });
  const file = join(pageFolder, normalize(url.pathname.slice('/play/'.length) || 'index.html'));
  try {
    const body = await readFile(file);
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const base = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launchPersistentContext(join(scratch, 'profile'),
                                                       chromiumOptions({ viewport: { width: 1280, height: 1000 } }));
await browser.addInitScript((speed) => {
  const now = performance.now.bind(performance);
  performance.now = () => now() * speed;
}, SPEED);

async function open() {
  const page = await browser.newPage();
  const started = Date.now();
  await page.goto(base + '/play/');
  await page.waitForFunction(() => window.Module && Module.calledRun && !document.getElementById('loading'), null,
                             { timeout: 60000 });
  return { page, startedMs: Date.now() - started };
}
// Loses a round without a key (Enter starts it, and the next from the end
// pause), until the form offers it.
async function playRound(page, number) {
  await page.locator('#screen').focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => new RegExp(`^Round ${n}:`).test(document.getElementById('online-offer')?.textContent),
                             number, { timeout: 120000 });
  return page.locator('#online-offer').textContent();
}
async function sendRound(page) {
  await page.locator('#online-name').fill('Ana');
  await page.locator('#online-name').press('Enter');
  await page.waitForFunction(() => /On the table|Practice|did not take|could not/.test(
    document.getElementById('online-verdict').textContent), null, { timeout: 60000 });
  return page.locator('#online-verdict').textContent();
}

try {
  // ---- Granted: the game is played with it, and its rounds are offered once each.
  {
    const { page } = await open();
    const env = await page.evaluate(() => [Module.ENV.VANTOREL_SESSION, Module.ENV.VANTOREL_SEED]);
    check(env[0] === TOKEN && env[1] === String(SEED), `the session and its seed reach the game's environment (${env})`);
    check(await page.locator('#online-session').textContent() === '', 'a ranked game says nothing of it');
    const first = await playRound(page, 1);
    const header = await page.evaluate(() => {
      const text = new TextDecoder('latin1').decode(Module.web.demo.last);
      return JSON.parse(text.split('\n')[1]);
    });
    check(header.session === TOKEN && header.startTick === SEED,
          `the demo's header names the session and starts at its seed (${JSON.stringify(header)})`);
    const verdict = await sendRound(page);
    check(stand.runs.length === 1 && stand.runs[0].round === 1 && stand.runs[0].name === 'Ana' &&
            verdict.startsWith(`On the table: ${stand.runs[0].score} points, rank 1`),
          `round 1 is posted with round=1 ("${first}" → "${verdict}")`);
    // The page closing hands the game over again: it offers nothing new.
    await page.evaluate(() => Module._vantorel_demo_snapshot());
    await page.waitForTimeout(300);
    check(await page.locator('#online button[type=submit]').isDisabled() &&
            (await page.locator('#online-offer').textContent()) === first,
          'the round sent is not offered again');
    await playRound(page, 2);
    await sendRound(page);
    check(stand.runs.length === 2 && stand.runs[1].round === 2 && stand.runs[1].session === TOKEN,
          `the next round is offered and posted with round=2 (${stand.runs.map((run) => run.round)})`);
    await page.close();
  }

  // ---- Refused, or not answered: an unranked game, practice on the table.
  for (const sessions of ['refuse', 'hang']) {
    stand.sessions = sessions;
    const runsBefore = stand.runs.length;
    const { page, startedMs } = await open();
    const env = await page.evaluate(() => [Module.ENV.VANTOREL_SESSION, Module.ENV.VANTOREL_SEED]);
    const note = await page.locator('#online-session').textContent();
    check(env[0] === undefined && env[1] === undefined && /Unranked/.test(note),
          `a session ${sessions === 'refuse' ? 'refused (503)' : 'not answered'}: the game starts unranked ` +
            `in ${(startedMs / 1000).toFixed(1)} s and says "${note}"`);
    if (sessions === 'refuse') {
      const offer = await playRound(page, 1);
      const verdict = await sendRound(page);
      check(/unranked/.test(offer) && verdict.startsWith('Practice') && stand.runs.length === runsBefore + 1 &&
              stand.runs[runsBefore].header.session === undefined,
            `its round is offered unranked and comes back as practice ("${offer}" → "${verdict}")`);
    }
    await page.close();
  }
} finally {
  await browser.close();
  for (const response of stand.hanging) response.destroy();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log('session tests passed');
