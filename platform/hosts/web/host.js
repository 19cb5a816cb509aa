// The page's half of the web host: keys, focus, the canvas, sound effects and
// music. Runs before the game's module starts (it is the module's pre-js, after
// the page's layout, input, controls and storage), so Module.web is there when
// WinMain first asks for anything.
'use strict';

Module.web = (() => {
  const EVENT_ACTIVATE = 0;
  const EVENT_DEACTIVATE = 1;
  const EVENT_CLOSE = 2;
  const EVENT_PAUSE_KEY = 7;
  // Browser key names to the Windows virtual keys the game polls.
  // Escape ends a replay.
  const VIRTUAL_KEYS = { ArrowLeft: 0x25, ArrowRight: 0x27, Space: 0x20, Enter: 0x0d, NumpadEnter: 0x0d, Escape: 0x1b };

  const events = [];
  let active = true;
  let paused = false;  // by the pause key; losing the focus pauses as well
  const pauseListeners = [];
  let canvas = null;
  let context2d = null;
  let audio = null;
  let closed = false;
  let pictureShown = false;
  let titlePainted = null;  // when the frame with the first picture began, on the page's clock

  // ---- Focus: the page's focus and visibility become activation, as a
  // window's focus does on the desktop. The events decide, not
  // document.hasFocus(), which a browser may report as it likes.
  function setActive(nowActive) {
    if (nowActive === active) return;
    active = nowActive;
    if (!active) Module.webInput.clear();  // a key let go elsewhere is never seen here
    tellGame(active ? EVENT_ACTIVATE : EVENT_DEACTIVATE);
    tellPause();
  }
  function tellPause() {
    for (const listener of pauseListeners) listener({ paused, active });
  }
  window.addEventListener('blur', () => setActive(false));
  window.addEventListener('focus', () => setActive(document.visibilityState === 'visible'));
  document.addEventListener('visibilitychange', () =>
    setActive(document.visibilityState === 'visible' && document.hasFocus()));

  // ---- Keyboard
  function onKey(event, down) {
    if (event.code === 'KeyM' || event.key === 'm' || event.key === 'M') {
      onMuteKey(event, down);
      return;
    }
    if (event.code === 'Pause' || event.key === 'Pause' || event.key === 'p' || event.key === 'P') {
      onPauseKey(event, down);
      return;
    }
    const virtualKey = VIRTUAL_KEYS[event.code] ?? (event.key === ' ' ? 0x20 : VIRTUAL_KEYS[event.key]);
    if (virtualKey === undefined) return;
    // Keys typed into the page's own controls are theirs, not the game's:
    // anything in a text field, Enter and Space on a button or a link.
    const control = event.target instanceof Element ? event.target.closest('button, a, input, select, textarea') : null;
    if (control && (!control.matches('button, a') || virtualKey === 0x0d || virtualKey === 0x20)) return;
    event.preventDefault();  // arrows and Space would scroll the page
    // Merged with the other inputs; a press shorter than a frame counts.
    if (down) {
      Module.webInput.press('keyboard', virtualKey);
      unlockAudio();
    } else {
      Module.webInput.release('keyboard', virtualKey);
    }
  }
  // M switches the sound off and on; the game never sees it.
  function onMuteKey(event, down) {
    if (event.target instanceof Element && event.target.closest('input, select, textarea, [contenteditable]')) return;
    if (!down || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    setMuted(!muted);
  }
  // P (as the keyboard's layout places it) or Pause pauses the game and the
  // next one resumes it: the host's pause event, which the game sleeps on
  // as on a lost focus and which its demo keeps. The layer ignores it while
  // the focus is away, and so does the page's account of it. A replay plays
  // the pauses it holds and takes none of the viewer's.
  function onPauseKey(event, down) {
    if (event.target instanceof Element && event.target.closest('input, select, textarea, [contenteditable]')) return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    if (!down || event.repeat || !context2d || !active || closed || (Module.web.demo && Module.web.demo.replaying)) return;
    paused = !paused;
    tellGame(EVENT_PAUSE_KEY);
    tellPause();
  }
  window.addEventListener('keydown', (event) => onKey(event, true));
  window.addEventListener('keyup', (event) => onKey(event, false));

  // ---- Audio: one context, started by the first key press (browsers allow
  // sound only after a gesture). Sounds and music go through the mute switch,
  // then an analyser, so the page can tell whether anything is audible.
  // Muting turns the output down and nothing else: the game plays its
  // sounds and music as ever and cannot tell.
  const MUTED_KEY = 'Vantorel/muted';
  const MUSIC_RECORDING = 'music.mp3';
  let muted = false;
  try {
    muted = localStorage.getItem(MUTED_KEY) === '1';
  } catch {
    // No storage: the sound is on.
  }
  const muteListeners = [];

  function audioGraph() {
    if (audio) return audio;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return null;
    const context = new AudioContextClass();
    const output = context.createGain();
    output.gain.value = muted ? 0 : 1;
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    output.connect(analyser);
    analyser.connect(context.destination);
    audio = { context, output, analyser, source: null, buffers: new Map() };
    return audio;
  }

  function setMuted(nowMuted) {
    muted = !!nowMuted;
    if (audio) audio.output.gain.value = muted ? 0 : 1;
    try {
      localStorage.setItem(MUTED_KEY, muted ? '1' : '0');
    } catch {
      // Kept for this visit only.
    }
    for (const listener of muteListeners) listener(muted);
  }

  function unlockAudio() {
    const graph = audioGraph();
    if (graph && graph.context.state !== 'running') graph.context.resume().catch(() => {});
    music.start();
  }

  // A WAVE resource's PCM samples as an AudioBuffer (8-bit unsigned or
  // 16-bit signed, any channel count); null for anything else.
  function decodeWave(context, bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const tag = (at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
    if (bytes.length < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') return null;
    let format = null;
    let data = null;
    for (let at = 12; at + 8 <= bytes.length; ) {
      const length = view.getUint32(at + 4, true);
      const body = at + 8;
      if (length > bytes.length - body) return null;
      if (tag(at) === 'fmt ' && length >= 16) {
        format = {
          code: view.getUint16(body, true),
          channels: view.getUint16(body + 2, true),
          rate: view.getUint32(body + 4, true),
          bits: view.getUint16(body + 14, true),
        };
      } else if (tag(at) === 'data') {
        data = { at: body, length };
      }
      at = body + length + (length & 1);
    }
    if (!format || !data || format.code !== 1 || format.channels < 1 || format.rate < 3000) return null;
    if (format.bits !== 8 && format.bits !== 16) return null;
    const frameBytes = (format.bits / 8) * format.channels;
    const frames = Math.floor(data.length / frameBytes);
    if (frames === 0) return null;
    const buffer = context.createBuffer(format.channels, frames, format.rate);
    for (let channel = 0; channel < format.channels; ++channel) {
      const out = buffer.getChannelData(channel);
      for (let i = 0; i < frames; ++i) {
        const at = data.at + i * frameBytes + (channel * format.bits) / 8;
        out[i] = format.bits === 8 ? (bytes[at] - 128) / 128 : view.getInt16(at, true) / 32768;
      }
    }
    return buffer;
  }

  // ---- Music: "Music.mid" as the build rendered it (FluidSynth with the
  // General MIDI soundfont), one compressed recording played through Web
  // Audio. The recording is fetched once the title shows, so neither the
  // first picture nor the first round waits for it. Its position follows the
  // audio clock whether or not it has arrived yet: a round that began before
  // it was decoded hears it from where the music would be by then.
  const music = (() => {
    let loading = null;
    let recording = null;
    let source = null;
    let playing = false;
    let offset = 0;     // seconds into the music, while paused or stopped
    let startedAt = 0;  // the audio clock's time of offset 0, while playing

    function start() {
      if (loading) return;
      const graph = audioGraph();
      if (!graph) {
        console.warn('Music is off: this browser has no Web Audio.');
        loading = Promise.resolve();
        return;
      }
      loading = (async () => {
        const response = await fetch(MUSIC_RECORDING);
        if (!response.ok) throw new Error(MUSIC_RECORDING + ': HTTP ' + response.status);
        const bytes = await response.arrayBuffer();
        // The callback form: older Safari returns no promise.
        recording = await new Promise((resolve, reject) => graph.context.decodeAudioData(bytes, resolve, reject));
        if (playing) sound();
      })().catch((error) => console.error('Music is off: the recording could not be loaded:', error));
    }

    function silence() {
      if (!source) return;
      source.onended = null;
      source.stop();
      source.disconnect();
      source = null;
    }

    // Plays the recording from where the music is now, once: never looped.
    function sound() {
      silence();
      if (!recording || !audio) return;
      const at = audio.context.currentTime - startedAt;
      if (at >= recording.duration) return;
      const played = audio.context.createBufferSource();
      played.buffer = recording;
      played.connect(audio.output);
      // Played to its end, it is silent as after a stop.
      played.onended = () => {
        if (source !== played) return;
        played.disconnect();
        source = null;
      };
      played.start(0, Math.max(0, at));
      source = played;
    }

    function now() {
      return audio ? audio.context.currentTime : 0;
    }

    return {
      start,
      // Settles once the recording is decoded or has failed.
      ready() {
        start();
        return loading;
      },
      load() {
        // The game's own MIDI bytes say nothing the recording does not.
      },
      command(command) {
        start();
        switch (command) {
          case 0:  // from the first note
            playing = true;
            offset = 0;
            startedAt = now();
            sound();
            break;
          case 1:  // pause where it is
            if (!playing) return;
            offset = now() - startedAt;
            playing = false;
            silence();
            break;
          case 2:  // resume
            if (playing) return;
            playing = true;
            startedAt = now() - offset;
            sound();
            break;
          case 3:  // stop: a restart always begins at the first note
          case 4:  // free
            playing = false;
            offset = 0;
            silence();
            break;
        }
      },
      // Where the music is, in seconds, and whether it is sounding.
      position() {
        return { seconds: playing ? now() - startedAt : offset, playing, sounding: !!source };
      },
    };
  })();

  async function fetchMusic() {
    try {
      const response = await fetch('Music.mid');
      if (!response.ok) throw new Error('HTTP ' + response.status);
      FS.writeFile('/Music.mid', new Uint8Array(await response.arrayBuffer()));
    } catch (error) {
      console.warn('Music.mid could not be fetched; the game runs without music.', error);
    }
  }

  // ---- The game's language: Persian, or English when asked for, and
  // remembered. The game reads it once, as it starts, from its environment.
  const LANGUAGE_KEY = 'Vantorel/language';
  let language = 'fa';
  try {
    if (localStorage.getItem(LANGUAGE_KEY) === 'en') language = 'en';
  } catch {
    // No storage: Persian, as always.
  }
  function setLanguage(chosen) {
    if (chosen !== 'fa' && chosen !== 'en') return;
    try {
      localStorage.setItem(LANGUAGE_KEY, chosen);
    } catch {
      // Not remembered; this start still has it.
    }
    // A game started in one language cannot go on in the other: start afresh.
    if (chosen !== language) location.reload();
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    ENV.VANTOREL_LANGUAGE = language;
    Module.webScores.restore();
    addRunDependency('Music.mid');
    fetchMusic().finally(() => removeRunDependency('Music.mid'));
  });

  // The normal close, as with the window's close button: the game saves its
  // table into the table as it is stored now, and that then goes into storage.
  window.addEventListener('pagehide', () => {
    if (closed || !Module.calledRun) return;
    closed = true;
    try {
      Module._vantorel_demo_snapshot();
    } catch (error) {
      console.warn('The demo of this visit could not be taken:', error);
    }
    Module.webScores.restore();
    tellGame(EVENT_CLOSE);
    try {
      Module._vantorel_page_closing();
    } catch (error) {
      console.error('The game could not close normally:', error);
    }
    Module.webScores.save();
  });
  // A page brought back from the browser's cache has a closed game: start afresh.
  window.addEventListener('pageshow', (event) => {
    if (event.persisted && closed) location.reload();
  });

  // The game's idle passes give the browser its turn: for as long as the
  // layer says the loop may sleep (the host asks a little less), or until an
  // event for the game comes, whichever is first. (Turns of a millisecond
  // each, whatever the wait, kept a third of a core busy between frames.)
  // Browsers hold nested timers to at least 4 ms; a timer set from a message
  // event is not nested, so a wait of a tick stays close to the millisecond
  // the other hosts sleep and the frames keep their cadence.
  // (?yield=timeout in the address uses a plain timer instead, to compare.)
  const plainTimer = new URLSearchParams(location.search).get('yield') === 'timeout';
  const channel = new MessageChannel();
  const waiting = [];
  let sleeping = null;  // { done, timer }: the wait under way
  // An event came between the game's asking for its turn and the turn's
  // start: that turn is as short as the browser allows.
  let wakeAtOnce = false;
  function sleep(wake, milliseconds) {
    const done = () => {
      if (sleeping !== asleep) return;
      sleeping = null;
      wake();
    };
    const asleep = { done, timer: setTimeout(done, milliseconds) };
    sleeping = asleep;
  }
  // Ends the wait under way: the game has something to look at.
  function wakeGame() {
    if (!sleeping) {
      wakeAtOnce = true;
      return;
    }
    clearTimeout(sleeping.timer);
    sleeping.done();
  }
  function tellGame(kind) {
    events.push(kind);
    wakeGame();
  }

  // The game's picture on the canvas. The bytes are seen in place, not
  // copied: a Uint8ClampedArray made from another kind of array converts each
  // byte, and that took longer than the rest of the frame together.
  function putPicture(rgba, width, height) {
    const bytes = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context2d.putImageData(new ImageData(bytes, width, height), 0, 0);
  }

  // A hurried replay's pictures are put on the canvas about as often as a
  // film's: painting takes the browser far longer than a frame takes the game.
  const HURRIED_PICTURE_MS = 50;
  let latest = null;  // the picture waiting for the next paint
  let latestPut = 0;
  function putLatest(frameTime) {
    if (latest && frameTime - latestPut < HURRIED_PICTURE_MS) {
      requestAnimationFrame(putLatest);
      return;
    }
    latestPut = frameTime;
    const picture = latest;
    latest = null;
    // A view of memory that has grown since is empty; the next picture comes soon.
    if (!picture || picture.rgba.length !== picture.width * picture.height * 4) return;
    putPicture(picture.rgba, picture.width, picture.height);
  }

  // A replay played faster than it was recorded, or skipping ahead, waits
  // for nothing: its own clock paces it, and each of its recorded idle
  // passes stands for a fraction of a millisecond. It gives the browser its
  // turn about as often as the screen changes, not at every pass: each turn
  // costs more than a frame.
  const HURRIED_TURN_MS = 20;
  const hurried = () => !!(Module.web.demo && Module.web.demo.hurried);
  let lastTurn = 0;
  channel.port1.onmessage = () => {
    const waiter = waiting.shift();
    if (!waiter) return;
    lastTurn = performance.now();
    const atOnce = wakeAtOnce;
    wakeAtOnce = false;
    if (hurried() || atOnce) waiter.wake();
    else sleep(waiter.wake, waiter.milliseconds);
  };

  return {
    showWindow(width, height) {
      canvas = document.getElementById('screen');
      canvas.width = width;
      canvas.height = height;
      context2d = canvas.getContext('2d', { alpha: false });
      Module.webLayout.show(canvas);
      canvas.focus();
    },
    present(rgba, width, height) {
      if (!context2d) return;
      // A hurried replay makes pictures faster than the screen shows them:
      // only the last one before each of the browser's paints is put on the
      // canvas (the host's copy of it stays until the next one replaces it).
      if (hurried() && pictureShown) {
        const first = !latest;
        latest = { rgba, width, height };
        if (first) requestAnimationFrame(putLatest);
        return;
      }
      latest = null;
      putPicture(rgba, width, height);
      if (!pictureShown) {
        setTimeout(music.start, 0);  // the title shows: now the music's load
        requestAnimationFrame((frameTime) => (titlePainted = frameTime));
      }
      pictureShown = true;
    },
    nextEvent() {
      return events.length ? events.shift() : -1;
    },
    keyDown(virtualKey) {
      Module.webGamepads.poll();
      return Module.webInput.down(virtualKey);
    },
    unlockAudio,
    // Whether the game's idle pass should give the browser its turn now.
    turnDue() {
      return !hurried() || performance.now() - lastTurn >= HURRIED_TURN_MS;
    },
    // The browser's turn, for up to `milliseconds` (at least one), ended
    // early by an event for the game.
    giveTurn(milliseconds) {
      return new Promise((wake) => {
        milliseconds = Math.max(1, milliseconds);
        if (plainTimer) {
          sleep(wake, wakeAtOnce ? 1 : milliseconds);
          wakeAtOnce = false;
          return;
        }
        waiting.push({ wake, milliseconds });
        channel.port2.postMessage(0);
      });
    },
    // Something the game looks for between frames (a replay's controls) has
    // changed: the wait under way ends.
    wake: wakeGame,
    playWave(address, bytes) {
      const graph = audioGraph();
      if (!graph || graph.context.state !== 'running') return;
      let buffer = graph.buffers.get(address);
      if (buffer === undefined) {
        buffer = decodeWave(graph.context, bytes);
        graph.buffers.set(address, buffer);
      }
      if (graph.source) graph.source.stop();
      graph.source = null;
      if (!buffer) return;
      const source = graph.context.createBufferSource();
      source.buffer = buffer;
      source.connect(graph.output);
      source.start();
      graph.source = source;
    },
    // How loud the page's output is now (root mean square, 0 to 1).
    level() {
      if (!audio) return 0;
      const samples = new Float32Array(audio.analyser.fftSize);
      audio.analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const s of samples) sum += s * s;
      return Math.sqrt(sum / samples.length);
    },
    // The page's mute switch: muted() tells, setMuted(on) sets and stores,
    // onMute(listener) hears each change.
    muted: () => muted,
    setMuted,
    onMute(listener) {
      muteListeners.push(listener);
      listener(muted);
    },
    titlePainted: () => titlePainted,
    // The pause key's state: paused() tells, onPause(listener) hears each
    // change of it or of the focus as { paused, active }.
    paused: () => paused,
    onPause(listener) {
      pauseListeners.push(listener);
      listener({ paused, active });
    },
    // The game's language, "fa" or "en"; setLanguage stores another and
    // starts the page afresh with it.
    language: () => language,
    setLanguage,
    audioState() {
      return audio ? audio.context.state : 'none';
    },
    music,
  };
})();
Module.webLayout.showLanguage();
