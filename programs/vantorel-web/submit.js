// The online table's form. When the page is served by vantorel-scores (its
// API answers beside the page), each round's end offers to put the game on
// the online table: the page posts the demo it keeps to its own server,
// which verifies it by replaying it, then shows the verified score and its
// rank. On a plain static host the API is not there and nothing shows. Runs
// after demo.js, as the module's last pre-js.
'use strict';

(() => {
  const API = new URL('/api/', location.href);
  const POLL_MILLISECONDS = 1000;
  const GIVE_UP_MILLISECONDS = 120000;
  let form = null;
  let nameField = null;
  let sendButton = null;
  let verdict = null;
  let pending = null;  // the demo offered, until it is sent

  function build() {
    form = document.createElement('form');
    form.id = 'online';
    form.hidden = true;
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
    sendButton.textContent = 'Put this game on the online table';
    verdict = document.createElement('span');
    verdict.id = 'online-verdict';
    verdict.setAttribute('role', 'status');
    form.append(label, nameField, sendButton, verdict);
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

  async function rankOf(id) {
    const top = await json(await fetch(new URL('top?limit=100', API)));
    const at = Array.isArray(top) ? top.findIndex((run) => run.id === id) : -1;
    return at < 0 ? 'below the first 100' : 'rank ' + (at + 1);
  }

  async function send() {
    if (!pending) return;
    const bytes = pending;
    sendButton.disabled = true;
    verdict.textContent = 'Sending…';
    try {
      const response = await fetch(new URL('runs?name=' + encodeURIComponent(nameField.value.trim()), API), {
        method: 'POST',
        headers: { 'Content-Type': 'application/octet-stream' },
        body: bytes,
      });
      const answer = await json(response);
      if (!response.ok) throw new Error(answer.error || 'HTTP ' + response.status);
      pending = null;
      verdict.textContent = 'Checking the game by replaying it…';
      const started = Date.now();
      for (;;) {
        const run = await json(await fetch(new URL('runs/' + answer.id, API)));
        if (run.status === 'verified') {
          verdict.textContent = `On the table: ${run.score} points, ${await rankOf(run.id)}.`;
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
  // has no such thing. The server serves the game under /play/, so a page
  // anywhere else does not look (the look would fail loudly in the console).
  async function serverPresent() {
    if (!location.pathname.startsWith('/play/')) return false;
    try {
      const response = await fetch(new URL('top?limit=1', API), { cache: 'no-store' });
      return response.ok && Array.isArray(await response.json());
    } catch (error) {
      return false;
    }
  }

  const demo = Module.web.demo;
  if (!demo || demo.replaying === undefined) return;
  serverPresent().then((present) => {
    if (!present) return;
    const ready = () => {
      build();
      // Each finished round offers the game so far.
      demo.onRecorded = (bytes) => {
        if (demo.replaying) return;
        pending = bytes;
        form.hidden = false;
        sendButton.disabled = false;
        verdict.textContent = '';
      };
    };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready);
    else ready();
  });
})();
