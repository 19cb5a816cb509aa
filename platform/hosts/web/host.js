// The page's half of the web host: keys, focus, the canvas, sound effects and
// music. Runs before the game's module starts (it is the module's pre-js, after
// the page's layout, input, controls and storage), so Module.web is there when
// WinMain first asks for anything.
'use strict';

Module.web = (() => {
  const EVENT_ACTIVATE = 0;
  const EVENT_DEACTIVATE = 1;
  const EVENT_CLOSE = 2;
  // Browser key names to the Windows virtual keys the game polls.
  // Escape ends a replay.
  const VIRTUAL_KEYS = { ArrowLeft: 0x25, ArrowRight: 0x27, Space: 0x20, Enter: 0x0d, NumpadEnter: 0x0d, Escape: 0x1b };

  const events = [];
  let active = true;
  let canvas = null;
  let context2d = null;
  let audio = null;
  let closed = false;
  let pictureShown = false;

  // ---- Focus: the page's focus and visibility become activation, as a
  // window's focus does on the desktop. The events decide, not
  // document.hasFocus(), which a browser may report as it likes.
  function setActive(nowActive) {
    if (nowActive === active) return;
    active = nowActive;
    if (!active) Module.webInput.clear();  // a key let go elsewhere is never seen here
    events.push(active ? EVENT_ACTIVATE : EVENT_DEACTIVATE);
  }
  window.addEventListener('blur', () => setActive(false));
  window.addEventListener('focus', () => setActive(document.visibilityState === 'visible'));
  document.addEventListener('visibilitychange', () =>
    setActive(document.visibilityState === 'visible' && document.hasFocus()));

  // ---- Keyboard
  function onKey(event, down) {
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
  window.addEventListener('keydown', (event) => onKey(event, true));
  window.addEventListener('keyup', (event) => onKey(event, false));

  // ---- Audio: one context, started by the first key press (browsers allow
  // sound only after a gesture). Sounds go through an analyser so the page
  // can tell whether anything is audible.
  function audioGraph() {
    if (audio) return audio;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return null;
    const context = new AudioContextClass();
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    analyser.connect(context.destination);
    audio = { context, analyser, source: null, buffers: new Map() };
    return audio;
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

  // ---- Music: "Music.mid" through FluidSynth (js-synthesizer) in an audio
  // worklet with the General MIDI soundfont. The commands come in the game's
  // order and are carried out in that order once the synthesizer is ready.
  // The synthesizer and its soundfont are loaded once the title shows, in
  // the background and off the page's thread, so neither the first picture
  // nor the first round waits for them.
  const music = (() => {
    let chain = null;
    let bytes = null;
    let synth = null;

    function loadScript(src) {
      return new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = src;
        script.onload = resolve;
        script.onerror = () => reject(new Error(src + ' did not load'));
        document.head.append(script);
      });
    }

    function start() {
      if (chain) return;
      const graph = audioGraph();
      if (!graph || !graph.context.audioWorklet) {
        console.warn('Music is off: this browser has no audio worklets.');
        chain = Promise.resolve();
        return;
      }
      chain = (async () => {
        if (typeof JSSynth === 'undefined') await loadScript('js-synthesizer.min.js');
        const worklet = graph.context.audioWorklet;
        await worklet.addModule('libfluidsynth.js');
        await worklet.addModule('js-synthesizer.worklet.js');
        await worklet.addModule('fluidsynth-log.js');
        const response = await fetch('TimGM6mb.sf2');
        if (!response.ok) throw new Error('TimGM6mb.sf2: ' + response.status);
        const soundfont = await response.arrayBuffer();
        const node = new JSSynth.AudioWorkletNodeSynthesizer();
        node.init(graph.context.sampleRate);
        node.createAudioNode(graph.context).connect(graph.analyser);
        await node.loadSFont(soundfont);
        synth = node;
      })().catch((error) => {
        console.error('Music is off: the synthesizer could not start:', error);
      });
    }

    async function run(command) {
      if (!synth) return;
      switch (command) {
        case 0:  // from the first note
          await synth.resetPlayer();
          if (!bytes) return;
          synth.midiAllSoundsOff();
          await synth.addSMFDataToPlayer(bytes.slice().buffer);
          await synth.playPlayer();
          break;
        case 1:  // pause where it is
        case 3:  // stop (a restart always begins at the first note)
          synth.stopPlayer();
          synth.midiAllSoundsOff();
          break;
        case 2:  // resume
          await synth.playPlayer();
          break;
        case 4:  // free
          await synth.resetPlayer();
          synth.midiAllSoundsOff();
          bytes = null;
          break;
      }
    }

    return {
      start,
      load(data) {
        bytes = data;
      },
      command(command) {
        start();
        chain = chain.then(() => run(command)).catch((error) => console.error('Music:', error));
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

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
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
    events.push(EVENT_CLOSE);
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

  // Browsers hold nested timers to at least 4 ms; a timer set from a message
  // event is not nested, so each yield stays close to the millisecond the
  // other hosts sleep and the frames keep their cadence.
  // (?yield=timeout in the address uses a plain timer instead, to compare.)
  const plainTimer = new URLSearchParams(location.search).get('yield') === 'timeout';
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => {
    const wake = waiting.shift();
    if (wake) setTimeout(wake, 1);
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
      context2d.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      if (!pictureShown) setTimeout(music.start, 0);  // the title shows: now the music's load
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
    yieldOnce() {
      return new Promise((resolve) => {
        if (plainTimer) return setTimeout(resolve, 1);
        waiting.push(resolve);
        channel.port2.postMessage(0);
      });
    },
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
      source.connect(graph.analyser);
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
    audioState() {
      return audio ? audio.context.state : 'none';
    },
    music,
  };
})();
