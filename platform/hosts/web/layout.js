// The page around the canvas: the canvas fitted to the room it has, with the
// game's shape kept (by whole factors where one fits, so pixels stay sharp,
// and smoothly below the game's own size), the on-screen controls on touch
// screens, and the page's buttons: help, mute, fullscreen and the language,
// and what the page says while the game is paused.
'use strict';

Module.webLayout = (() => {
  const stage = document.getElementById('stage');
  const touchScreen = 'ontouchstart' in window || navigator.maxTouchPoints > 0;
  let canvas = null;

  function showTouchControls() {
    document.body.classList.add('touch');
    for (const pad of document.querySelectorAll('.pad')) pad.hidden = false;
    fit();
  }
  if (touchScreen) showTouchControls();
  // A touch screen that did not say so shows the controls at its first touch.
  window.addEventListener('touchstart', () => document.body.classList.contains('touch') || showTouchControls(),
                          { passive: true });

  function fit() {
    if (!canvas) return;
    const room = stage.getBoundingClientRect();
    const upright = document.body.classList.contains('touch') && innerHeight > innerWidth;
    // Upright, the stage is as tall as the game across the width.
    const width = upright ? innerWidth : room.width;
    const height = upright ? (innerWidth * canvas.height) / canvas.width : room.height;
    const scale = Math.min(width / canvas.width, height / canvas.height);
    const factor = scale >= 1 ? Math.floor(scale) : scale;
    canvas.classList.toggle('smooth', scale < 1);
    canvas.style.width = Math.floor(canvas.width * factor) + 'px';
    canvas.style.height = Math.floor(canvas.height * factor) + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);

  // Long presses open no menu over the game.
  document.getElementById('game').addEventListener('contextmenu', (event) => event.preventDefault());

  const fullscreen = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled) fullscreen.hidden = true;
  fullscreen.addEventListener('click', async () => {
    try {
      if (document.fullscreenElement) {
        await document.exitFullscreen();
        return;
      }
      await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
      // Phones also turn to landscape where the browser allows the lock.
      if (touchScreen && screen.orientation && screen.orientation.lock) await screen.orientation.lock('landscape').catch(() => {});
    } catch (error) {
      console.warn('Fullscreen is not available here:', error);
    }
    if (canvas) canvas.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreen.querySelector('.label').textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
    fullscreen.setAttribute('aria-label', document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen');
  });

  // The help, folded until asked for. Closing it gives the keys back to the game.
  const help = document.getElementById('help');
  const helpOpen = document.getElementById('help-open');
  function showHelp(open) {
    help.hidden = !open;
    helpOpen.setAttribute('aria-expanded', String(open));
    if (open) document.getElementById('help-close').focus();
    else if (canvas) canvas.focus();
  }
  helpOpen.addEventListener('click', () => showHelp(help.hidden));
  document.getElementById('help-close').addEventListener('click', () => showHelp(false));

  const mute = document.getElementById('mute');
  mute.addEventListener('click', () => {
    Module.web.setMuted(!Module.web.muted());
    if (canvas) canvas.focus();
  });

  // The button names the other language, in its own words.
  const languageButton = document.getElementById('language');
  const OTHER = {
    fa: { code: 'en', label: 'English', icon: 'EN', aria: 'Play in English', lang: 'en' },
    en: { code: 'fa', label: 'فارسی', icon: 'فا', aria: 'Play in Persian', lang: 'fa' },
  };
  function showLanguage() {
    const other = OTHER[Module.web.language()];
    languageButton.querySelector('.label').textContent = other.label;
    languageButton.querySelector('.label').lang = other.lang;
    languageButton.querySelector('.icon').textContent = other.icon;
    languageButton.setAttribute('aria-label', other.aria);
    languageButton.title = 'Starts the game afresh';
  }
  languageButton.addEventListener('click', () => Module.web.setLanguage(OTHER[Module.web.language()].code));

  const pausedNote = document.getElementById('paused');
  function showPause({ paused, active }) {
    // A replay plays the pauses its demo holds, and no others.
    if (Module.web.demo && Module.web.demo.replaying) return;
    pausedNote.textContent = paused ? 'Paused: P resumes.' : active ? '' : 'Paused while the page is not in focus.';
  }

  return {
    // The game's window is open: the canvas shows and is fitted from now on.
    show(gameCanvas) {
      canvas = gameCanvas;
      Module.web.onMute((muted) => {
        mute.setAttribute('aria-pressed', String(muted));
        mute.querySelector('.icon').textContent = muted ? '🔇' : '🔊';
      });
      Module.web.onPause(showPause);
      const loading = document.getElementById('loading');
      if (loading) loading.remove();
      fit();
      // After the first picture and the music, so neither waits for the
      // offline copy, and the copy finds both in the HTTP cache.
      if ('serviceWorker' in navigator && isSecureContext && navigator.onLine) {
        setTimeout(() => Module.web.music.ready().finally(() => {
          navigator.serviceWorker.register('sw.js').catch((error) => console.warn('No offline copy:', error));
        }), 0);
      }
    },
    fit,
    showLanguage,
  };
})();
