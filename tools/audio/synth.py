"""Small sound-synthesis toolkit: oscillators, noise, filters, envelopes,
echo and reverb over plain lists of float samples in [-1, 1].

Everything is deterministic: noise comes from a random.Random that the
caller seeds, so the generated files are the same on every run.
"""

import math
import struct

RATE = 22050
TAU = 2.0 * math.pi


def Samples(seconds):
    return int(round(seconds * RATE))


# --- control curves ---------------------------------------------------------

def Constant(value, n):
    return [float(value)] * n


def ExpCurve(start, end, n):
    """Exponential glide from start to end (both > 0): even steps in pitch."""
    if n <= 1:
        return [float(start)] * n
    ratio = math.log(end / start) / (n - 1)
    return [start * math.exp(ratio * i) for i in range(n)]


def LinCurve(start, end, n):
    if n <= 1:
        return [float(start)] * n
    step = (end - start) / (n - 1)
    return [start + step * i for i in range(n)]


def Segments(points, n):
    """Piecewise-linear curve through (seconds, value) points, held after the last."""
    out = []
    for i in range(n):
        t = i / RATE
        if t <= points[0][0]:
            out.append(points[0][1])
            continue
        for (t0, v0), (t1, v1) in zip(points, points[1:]):
            if t < t1:
                out.append(v0 + (v1 - v0) * (t - t0) / (t1 - t0))
                break
        else:
            out.append(points[-1][1])
    return out


def AttackDecay(n, attack, decay, floor=0.0):
    """Raised-cosine attack, then exponential decay with time constant `decay`."""
    a = max(1, Samples(attack))
    out = []
    for i in range(n):
        if i < a:
            out.append(0.5 - 0.5 * math.cos(math.pi * i / a))
        else:
            out.append(floor + (1.0 - floor) * math.exp(-(i - a) / (decay * RATE)))
    return out


def Vibrato(freqs, rate, depthCents, delay=0.0):
    out = []
    d0 = Samples(delay)
    for i, f in enumerate(freqs):
        if i < d0:
            out.append(f)
            continue
        depth = min(1.0, (i - d0) / (0.15 * RATE)) * depthCents
        out.append(f * 2.0 ** (depth * math.sin(TAU * rate * i / RATE) / 1200.0))
    return out


def MidiFreq(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


# --- oscillators -------------------------------------------------------------

def _PolyBlep(t, dt):
    # Smooths the jump of a naive saw or square over one sample either side,
    # which keeps the aliasing of bright waves out of a 22 kHz file.
    if t < dt:
        t /= dt
        return t + t - t * t - 1.0
    if t > 1.0 - dt:
        t = (t - 1.0) / dt
        return t * t + t + t + 1.0
    return 0.0


def Oscillator(freqs, shape="sine", width=0.5, phase=0.0):
    """One sample per entry of `freqs` (Hz); shapes sine, triangle, saw, square."""
    out = []
    for f in freqs:
        dt = min(f / RATE, 0.5)
        if shape == "sine":
            v = math.sin(TAU * phase)
        elif shape == "triangle":
            v = 4.0 * abs(phase - 0.5) - 1.0
        elif shape == "saw":
            v = 2.0 * phase - 1.0 - _PolyBlep(phase, dt)
        elif shape == "square":
            v = 1.0 if phase < width else -1.0
            v += _PolyBlep(phase, dt)
            v -= _PolyBlep((phase + 1.0 - width) % 1.0, dt)
        else:
            raise ValueError(shape)
        out.append(v)
        phase += dt
        if phase >= 1.0:
            phase -= 1.0
    return out


def Noise(n, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def Crackle(n, rng, density):
    """Sparse random impulses: the grit of debris in an explosion."""
    return [rng.uniform(-1.0, 1.0) if rng.random() < density else 0.0
            for _ in range(n)]


# --- filters -----------------------------------------------------------------

def _Series(value, n):
    return value if isinstance(value, list) else [float(value)] * n


def LowPass1(x, cutoff):
    cut = _Series(cutoff, len(x))
    y, out = 0.0, []
    for v, c in zip(x, cut):
        a = 1.0 - math.exp(-TAU * c / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def HighPass1(x, cutoff):
    low = LowPass1(x, cutoff)
    return [v - l for v, l in zip(x, low)]


def StateVariable(x, cutoff, q, mode="low"):
    """Resonant filter (trapezoidal state-variable form), stable under sweeps."""
    cut = _Series(cutoff, len(x))
    k = 1.0 / q
    ic1, ic2, out = 0.0, 0.0, []
    for v, c in zip(x, cut):
        g = math.tan(math.pi * min(c, 0.45 * RATE) / RATE)
        a1 = 1.0 / (1.0 + g * (g + k))
        v1 = a1 * (ic1 + g * (v - ic2))
        v2 = ic2 + g * v1
        ic1 = 2.0 * v1 - ic1
        ic2 = 2.0 * v2 - ic2
        if mode == "low":
            out.append(v2)
        elif mode == "band":
            out.append(v1)
        else:
            out.append(v - k * v1 - v2)
    return out


# --- combining and space -------------------------------------------------------

def Mix(*parts):
    """Sums (gain, signal) pairs; the result is as long as the longest signal."""
    n = max(len(s) for _, s in parts)
    out = [0.0] * n
    for gain, signal in parts:
        for i, v in enumerate(signal):
            out[i] += gain * v
    return out


def Saturate(x, drive):
    """Soft clipping: thickens noisy effects and lifts their loudness."""
    norm = math.tanh(drive)
    return [math.tanh(drive * v) / norm for v in x]


def Multiply(a, b):
    return [x * y for x, y in zip(a, b)]


def Place(out, signal, start, gain=1.0):
    """Adds `signal` into `out` from sample `start`, cutting what overruns."""
    for i, v in enumerate(signal[: max(0, len(out) - start)]):
        out[start + i] += gain * v


def Echo(x, delay, feedback, wet, damp=3000.0):
    d = Samples(delay)
    buf = [0.0] * d
    a = 1.0 - math.exp(-TAU * damp / RATE)
    lp, out = 0.0, []
    for i, v in enumerate(x):
        delayed = buf[i % d]
        lp += a * (delayed - lp)
        buf[i % d] = v + feedback * lp
        out.append(v + wet * lp)
    return out


def Reverb(x, wet, size=1.0, damp=0.3, feedback=0.80):
    """A small Schroeder reverb: four damped combs, then two all-passes."""
    combs = [int(d * size) for d in (557, 593, 641, 677)]
    wetSig = [0.0] * len(x)
    for d in combs:
        buf = [0.0] * d
        store = 0.0
        for i, v in enumerate(x):
            y = buf[i % d]
            store = y * (1.0 - damp) + store * damp
            buf[i % d] = v + store * feedback
            wetSig[i] += y * 0.25
    for d in (int(225 * size), int(139 * size)):
        buf = [0.0] * d
        for i in range(len(wetSig)):
            b = buf[i % d]
            v = wetSig[i]
            buf[i % d] = v + b * 0.5
            wetSig[i] = b - v
    return [v + wet * w for v, w in zip(x, wetSig)]


# --- finishing -----------------------------------------------------------------

def Finish(x, n, peakDb=-1.2, fadeIn=0.002, fadeOut=0.020):
    """Cuts or pads to n samples, removes DC, fades both ends to true silence
    and scales the peak to `peakDb` below full scale."""
    x = (list(x) + [0.0] * n)[:n]
    x = HighPass1(x, 20.0)
    fi, fo = max(2, Samples(fadeIn)), max(2, Samples(fadeOut))
    for i in range(fi):
        x[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fi)
    for i in range(fo):
        x[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fo)
    peak = max(abs(v) for v in x) or 1.0
    gain = 10.0 ** (peakDb / 20.0) / peak
    return [v * gain for v in x]


def Pcm16(x):
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
                    for v in x)


def Pcm8(x):
    # Unsigned samples centred on 128, which is silence.
    return bytes(max(1, min(255, 128 + int(round(v * 127)))) for v in x)
