#!/usr/bin/python3
"""Synthesises the game's seven sound effects into resources/sounds/.

Each effect has a fixed length in samples and a fixed sample size, because
the executable's resource table describes them exactly. Run from anywhere:

    /usr/bin/python3 tools/audio/make_sounds.py [output-directory]
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import riff  # noqa: E402
from synth import (  # noqa: E402
    RATE, AttackDecay, Crackle, Echo, ExpCurve, Finish, HighPass1, LowPass1,
    MidiFreq, Mix, Multiply, Noise, Oscillator, Pcm8, Pcm16, Place, Reverb,
    Samples, Saturate, Segments, StateVariable, Vibrato)


def ShipFire(n, rng):
    # A bright pulse diving in pitch, with a click of noise for the muzzle.
    pitch = ExpCurve(2400.0, 260.0, n)
    tone = Mix((0.7, Oscillator(pitch, "square", width=0.3)),
               (0.4, Oscillator([f * 0.503 for f in pitch], "saw")))
    tone = StateVariable(tone, ExpCurve(7000.0, 900.0, n), q=2.5)
    tone = Multiply(tone, AttackDecay(n, 0.002, 0.045))
    snap = HighPass1(Noise(n, rng), 2500.0)
    snap = Multiply(snap, AttackDecay(n, 0.0005, 0.008))
    out = Mix((1.0, tone), (0.35, snap))
    return Finish(Reverb(out, wet=0.12, size=0.5), n, fadeOut=0.012)


def _Bell(freq, n, decay):
    # Inharmonic partials of a small metal bar; the upper ones die first.
    out = [0.0] * n
    for ratio, gain, life in ((1.0, 1.0, 1.0), (2.0, 0.25, 0.6),
                              (2.76, 0.35, 0.45), (5.40, 0.15, 0.25)):
        partial = Oscillator([freq * ratio] * n, "sine")
        env = AttackDecay(n, 0.001, decay * life)
        Place(out, Multiply(partial, env), 0, gain)
    return out


def Chime(n, rng):
    out = [0.0] * n
    Place(out, _Bell(MidiFreq(83), n, 0.10), 0, 0.7)
    Place(out, _Bell(MidiFreq(88), n, 0.12), Samples(0.055))
    out = Echo(out, 0.045, 0.25, 0.2, damp=4000.0)
    return Finish(Reverb(out, wet=0.3, size=0.8), n, fadeOut=0.040)


def Sweep(n, rng):
    # A rising power-up: two detuned saws through an opening resonant filter.
    pitch = Vibrato(ExpCurve(110.0, 880.0, n), 9.0, 25.0)
    saws = Mix((0.5, Oscillator(pitch, "saw")),
               (0.5, Oscillator([f * 1.008 for f in pitch], "saw", phase=0.3)))
    saws = StateVariable(saws, ExpCurve(250.0, 7000.0, n), q=5.0)
    env = Segments([(0.0, 0.0), (0.02, 1.0), (0.38, 0.9), (0.47, 0.0)], n)
    out = Echo(Multiply(saws, env), 0.085, 0.3, 0.3)
    return Finish(out, n, fadeOut=0.030)


def Rumble(n, rng):
    # Deep, slow thunder: darkened noise with a sinking sub-tone underneath.
    noise = LowPass1(Noise(n, rng), ExpCurve(400.0, 90.0, n))
    noise = StateVariable(noise, 130.0, q=1.4, mode="band")
    sub = Oscillator(ExpCurve(62.0, 36.0, n), "sine")
    wobble = [1.0 + 0.25 * math.sin(2 * math.pi * 6.5 * i / RATE) for i in range(n)]
    # A little mid-range growl so it is heard on small speakers too.
    growl = StateVariable(Noise(n, rng), ExpCurve(700.0, 250.0, n), q=2.0, mode="band")
    body = Mix((3.0, noise), (0.5, sub), (0.25, growl))
    body = Multiply(Multiply(body, wobble), AttackDecay(n, 0.12, 0.40))
    return Finish(Reverb(body, wet=0.3, size=1.3), n, fadeIn=0.005, fadeOut=0.120)


def BombLands(n, rng):
    # A dull thud: a falling sine kick under a short burst of dark noise.
    thump = Oscillator(ExpCurve(170.0, 42.0, n), "sine")
    thump = Multiply(thump, AttackDecay(n, 0.001, 0.075))
    dirt = StateVariable(Noise(n, rng), ExpCurve(1400.0, 180.0, n), q=0.8)
    dirt = Multiply(dirt, AttackDecay(n, 0.001, 0.040))
    out = Saturate(Mix((1.0, thump), (1.4, dirt)), 1.8)
    return Finish(Reverb(out, wet=0.15, size=0.7), n, fadeOut=0.030)


def Hit(n, rng):
    # An explosion: a roar of noise whose brightness falls, a low punch, and
    # sparse crackle of debris ringing out in a reverberant space.
    roar = StateVariable(Noise(n, rng), ExpCurve(4500.0, 180.0, n), q=0.9)
    roar = Multiply(roar, AttackDecay(n, 0.003, 0.17))
    punch = Oscillator(ExpCurve(120.0, 32.0, n), "sine")
    punch = Multiply(punch, AttackDecay(n, 0.002, 0.12))
    debris = StateVariable(Crackle(n, rng, 0.02), 2200.0, q=0.7)
    debris = Multiply(debris, AttackDecay(n, 0.02, 0.22))
    out = Saturate(Mix((1.0, roar), (1.1, punch), (2.5, debris)), 1.6)
    # The soft clipping adds harmonics; keep the top end dark and heavy.
    out = StateVariable(out, 6000.0, q=0.7)
    return Finish(Reverb(out, wet=0.35, size=1.2), n, fadeOut=0.080)


def _BrassNote(note, length, n):
    # Pulse waves with a filter that opens on the attack, like a synth brass.
    freq = Vibrato([MidiFreq(note)] * n, 5.5, 12.0, delay=0.15)
    tone = Mix((0.6, Oscillator(freq, "square", width=0.5)),
               (0.4, Oscillator([f * 1.004 for f in freq], "square", width=0.25)))
    brightness = Segments([(0.0, 600.0), (0.03, 4500.0), (0.25, 2200.0)], n)
    tone = StateVariable(tone, brightness, q=1.2)
    release = 0.06
    env = Segments([(0.0, 0.0), (0.01, 1.0), (0.08, 0.75),
                    (length, 0.65), (length + release, 0.0)], n)
    return Multiply(tone, env)


def RoundEnd(n, rng):
    out = [0.0] * n
    # A rising C major call, then the chord held and left to ring.
    call = ((0.00, 67, 0.09), (0.10, 72, 0.09), (0.20, 76, 0.09),
            (0.30, 79, 0.12), (0.45, 76, 0.07))
    for start, note, length in call:
        Place(out, _BrassNote(note, length, Samples(length + 0.1)), Samples(start))
    hold = 1.28 - 0.54
    for note, gain in ((84, 0.8), (79, 0.6), (76, 0.5), (72, 0.5), (60, 0.6)):
        Place(out, _BrassNote(note, hold, Samples(hold + 0.1)), Samples(0.54), gain)
    out = Echo(out, 0.16, 0.25, 0.25, damp=2500.0)
    return Finish(Reverb(out, wet=0.3, size=1.1), n, fadeOut=0.150)


# name, generator, bits per sample, data bytes
SOUNDS = (
    ("ShipFire", ShipFire, 16, 5732),
    ("Chime", Chime, 16, 11320),
    ("Sweep", Sweep, 16, 20740),
    ("Rumble", Rumble, 16, 48436),
    ("BombLands", BombLands, 8, 5383),
    ("Hit", Hit, 8, 14190),
    ("RoundEnd", RoundEnd, 16, 74440),
)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outDir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "resources", "sounds")
    os.makedirs(outDir, exist_ok=True)
    for index, (name, make, bits, dataBytes) in enumerate(SOUNDS):
        n = dataBytes // (bits // 8)
        samples = make(n, random.Random(1000 + index))
        data = Pcm16(samples) if bits == 16 else Pcm8(samples)
        path = os.path.join(outDir, name + ".wav")
        riff.WriteWave(path, data, bits)
        readBits, readRate, readData = riff.ReadWave(path)
        assert (readBits, readRate, len(readData)) == (bits, RATE, dataBytes), name


if __name__ == "__main__":
    main()
