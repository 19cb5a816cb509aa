// Loaded into the audio worklet after the synthesizer. FluidSynth reports its
// browser build's stubbed file functions as errors each time a soundfont
// loads; they are not faults of the page, so only its panics are shown. A
// soundfont that fails to load still fails the page's load promise.
'use strict';

const FLUID_ERR = 1;
AudioWorkletGlobalScope.JSSynth.Synthesizer.waitForWasmInitialized().then(() =>
  AudioWorkletGlobalScope.JSSynth.disableLogging(FLUID_ERR));
