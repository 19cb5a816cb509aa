// The online table's form, and the session a game on it is played with.
// When the page is served by vantorel-scores (its API answers beside the
// page), the page asks it for a session before the game starts: the server
// chooses the game's seed, and the game's demo names the session. Each
// round's end then offers that round, once, for the table: the page posts
// the demo it keeps to its own server, which verifies it by replaying it,
// then shows the verified score and its rank. Without a session (the server
// gave none, is unreachable or slow) the game is unranked, and a round sent
// comes back as practice. On a plain static host the API is not there and
// nothing shows. Runs after demo.js, as the module's last pre-js.
'use strict';

(() => {
  const API = new URL('/api/', location.href);
  const POLL_MILLISECONDS = 1000;
  const GIVE_UP_MILLISECONDS = 120000;
  // The title waits for the answer no longer than this.
  const SESSION_WAIT_MILLISECONDS = 4000;
  const TOKEN = /^[A-Za-z0-9._-]{1,128}$/;
  const LARGEST_SEED = 4294967295;
  const params = new URLSearchParams(location.search);
  // The server serves the game under /play/, so a page anywhere else does
  // not look (the look would fail loudly in the console).
  const onServersPath = location.pathname.startsWith('/play/');
  const replay = params.get('demo') !== null || params.get('watch') !== null;
  let session = null;  // { session, seed, expires } when the game has one
  let sessionNote = null;
  let form = null;
  let offer = null;
  let nameField = null;
  let sendButton = null;
  let verdict = null;
  let pending = null;  // { bytes, round } offered, until it is sent
  let offered = 0;     // the last round offered: none is offered twice

  // ---- The session, asked for at once, beside the game's own download.
  async function askSession() {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), SESSION_WAIT_MILLISECONDS);
    try {
      const response = await fetch(new URL('sessions', API), { method: 'POST', cache: 'no-store', signal: abort.signal });
      if (response.status !== 201) throw new Error('HTTP ' + response.status);
      const answer = await response.json();
      if (typeof answer.session !== 'string' || !TOKEN.test(answer.session) || !Number.isInteger(answer.seed) ||
          answer.seed < 0 || answer.seed > LARGEST_SEED) {
        throw new Error('the answer is not a session');
      }
      return answer;
    } catch (error) {
      console.info('This game is unranked: no session from the score table.', error.message);
      return null;
    } finally {
      clearTimeout(timer);
    }
  }
  const sessionAsked = onServersPath && !replay ? askSession() : Promise.resolve(null);

  function noteSession(text) {
    if (sessionNote) sessionNote.textContent = text;
  }

  Module.preRun.push(() => {
    if (!onServersPath || replay) return;
    addRunDependency('session');
    sessionAsked
      .then((answer) => {
        session = answer;
        if (!session) return;
        ENV.VANTOREL_SESSION = session.session;
        ENV.VANTOREL_SEED = String(session.seed);
      })
      .finally(() => removeRunDependency('session'));
  });

  // ---- The form.
  function build() {
    form = document.createElement('form');
    form.id = 'online';
    form.hidden = true;
    offer = document.createElement('span');
    offer.id = 'online-offer';
    const label = document.createElement('label');
    label.htmlFor = 'online-name';
    label.textContent = 'Your name';
    nameField = document.createElement('input');
    nameField.id = 'online-name';
    nameField.maxLength = 16;
    nameField.required = true;
    nameField.autocomplete = 'nickname';
    sendButton = document.createElement('button');
    sendButton.type = 'submit';
    sendButton.textContent = 'Send';
    verdict = document.createElement('span');
    verdict.id = 'online-verdict';
    verdict.setAttribute('role', 'status');
    form.append(offer, label, nameField, sendButton, verdict);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      send();
    });
    (document.getElementById('bar') || document.body).append(form);
  }

  async function json(response) {
    const text = await response.text();
    try {
      return JSON.parse(text);
    } catch (error) {
      return { error: text.trim() };
    }
  }

  // A run the server took without a session: verified, never ranked.
  const practice = (run) => run.kind === 'practice';

  // The row this run listed, or the session's row for the round.
  async function rankOf(id, round) {
    const top = await json(await fetch(new URL('top?limit=100', API)));
    const listed = (row) => (row.run === undefined ? row.id : row.run) === id ||
                            (session !== null && row.session === session.session && row.round === round);
    const at = Array.isArray(top) ? top.findIndex(listed) : -1;
    return at < 0 ? 'below the first 100' : 'rank ' + (at + 1);
  }

  async function send() {
    if (!pending) return;
    // (Not destructured: the build's minifier mangles that.)
    const bytes = pending.bytes;
    const round = pending.round;
    sendButton.disabled = true;
    verdict.textContent = 'Sending…';
    try {
      const query = 'runs?name=' + encodeURIComponent(nameField.value.trim()) + '&round=' + round;
      const response = await fetch(new URL(query, API), {
        method: 'POST',
        headers: { 'Content-Type': 'application/octet-stream' },
        body: bytes,
      });
      const answer = await json(response);
      if (!response.ok) throw new Error(answer.error || 'HTTP ' + response.status);
      if (pending && pending.round === round) pending = null;
      verdict.textContent = 'Checking the game by replaying it…';
      const started = Date.now();
      for (;;) {
        const run = await json(await fetch(new URL('runs/' + answer.id, API)));
        if (run.status === 'verified') {
          if (practice(run)) {
            verdict.textContent = `Practice: ${run.score} points, verified; a game without a session is not ranked.`;
          } else if (run.table === 'held for review') {
            verdict.textContent = `Verified: ${run.score} points, held for review before the table lists it.`;
          } else if (run.table === 'hidden') {
            verdict.textContent = `Verified: ${run.score} points; the table does not list it.`;
          } else {
            verdict.textContent = `On the table: ${run.score} points, ${await rankOf(run.id, round)}.`;
          }
          break;
        }
        if (run.status === 'rejected') {
          verdict.textContent = 'The table did not take it: ' + run.reason;
          break;
        }
        if (Date.now() - started > GIVE_UP_MILLISECONDS) {
          verdict.textContent = 'Still waiting for the check; the table page will show it.';
          break;
        }
        await new Promise((resolve) => setTimeout(resolve, POLL_MILLISECONDS));
      }
    } catch (error) {
      verdict.textContent = 'It could not be sent: ' + error.message;
    } finally {
      sendButton.disabled = pending === null;
    }
  }

  // The server's API answers a look at its table with a list; a static host
  // has no such thing.
  async function serverPresent() {
    if (!onServersPath) return false;
    try {
      const response = await fetch(new URL('top?limit=1', API), { cache: 'no-store' });
      return response.ok && Array.isArray(await response.json());
    } catch (error) {
      return false;
    }
  }

  const demo = Module.web.demo;
  if (!demo || demo.replaying === undefined) return;
  const whenReady = (action) => {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', action);
    else action();
  };
  if (onServersPath && !replay) {
    whenReady(() => {
      sessionNote = document.createElement('span');
      sessionNote.id = 'online-session';
      sessionNote.setAttribute('role', 'status');
      (document.getElementById('bar') || document.body).append(sessionNote);
      sessionAsked.then((answer) => answer || noteSession('Unranked game: the score table gave it no session.'));
    });
  }
  serverPresent().then((present) => {
    if (!present) return;
    whenReady(() => {
      build();
      // Each round's end offers that round, numbered as the rounds finished;
      // the recordings handed over in between (the page closing) offer none.
      demo.onRecorded = (bytes) => {
        if (demo.replaying) return;
        const trailer = demo.trailerOf(bytes);
        const rounds = trailer && trailer.rounds;
        if (!Array.isArray(rounds) || rounds.length <= offered) return;
        offered = rounds.length;
        pending = { bytes, round: offered };
        const score = rounds[offered - 1].score;
        offer.textContent = session
          ? `Round ${offered}: ${score} points. Put it on the online table?`
          : `Round ${offered}: ${score} points (unranked; it is checked as practice).`;
        form.hidden = false;
        sendButton.disabled = false;
        verdict.textContent = '';
      };
    });
  });
})();
