"""Explosions: a red and yellow core that swells into a grey cloud and
thins away over eight frames, played once."""

import math
import random

from canvas import Canvas, tone, lambert, clamp, strip
from palette import RAMPS

RED, ORANGE, YELLOW, SMOKE = (RAMPS["red"], RAMPS["orange"], RAMPS["yellow"],
                              RAMPS["smoke"])
FRAMES = 8


def _puffs(seed, n):
    rnd = random.Random(seed)
    out = [(0.0, 0.0, 0.95)]
    for i in range(n):
        a = 2 * math.pi * (i + rnd.random() * 0.6) / n
        out.append((a, 0.7 + 0.3 * rnd.random(), 0.6 + 0.3 * rnd.random()))
    return out


def _hash(x, y, k):
    return ((x * 73856093) ^ (y * 19349663) ^ (k * 83492791)) % 1000 / 1000


# Per frame: how far the cloud has grown, how hot it still is, and how far
# the smoke has broken up.
SCHEDULE = [(0.38, 1.0, 0.0), (0.58, 0.98, 0.0), (0.74, 0.9, 0.0),
            (0.86, 0.76, 0.0), (0.94, 0.56, 0.05), (1.0, 0.34, 0.2),
            (1.0, 0.12, 0.45), (1.0, 0.0, 0.7)]


def blast_frame(w, h, k, seed):
    """Frame k of a blast filling a w x h cell (one clear column each side)."""
    c = Canvas(w, h)
    grow, heat_t, thin = SCHEDULE[k]
    cx, cy = w / 2, h / 2
    reach = (min(w, h) - 2) / 2               # furthest a pixel may be drawn
    puff_r = reach * 0.42
    spread = reach - puff_r

    for a, dist, size in _puffs(seed, 7):
        # Smoke rises: later frames drift the puffs upward a little.
        px = cx + math.cos(a) * dist * spread * grow
        py = cy + math.sin(a) * dist * spread * grow - reach * 0.12 * thin
        r = max(1.0, puff_r * size * grow * (1 - 0.2 * thin))

        def shade(x, y, nx, ny, nz):
            if _hash(x, y, k) < thin:
                return None
            lit = lambert(nx, ny, nz)
            # Heat falls off away from the centre of the blast.
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / (reach * grow)
            heat = heat_t * (1.25 - 1.25 * d) + 0.2 * nz * heat_t
            if heat > 0.95:
                return YELLOW[15]
            if heat > 0.78:
                return YELLOW[13] if lit > 0.3 else YELLOW[11]
            if heat > 0.6:
                return ORANGE[11] if lit > 0.3 else ORANGE[9]
            if heat > 0.42:
                return RED[10] if lit > 0.3 else RED[8]
            if heat > 0.3:
                return RED[6] if lit > 0.3 else RED[4]
            return tone(SMOKE[2:], 0.2 + 0.8 * lit - 0.2 * thin, x, y)
        c.ellipse(px, py, r, r, shade)

    # Stray sparks fly out while the fire is hot.
    rnd = random.Random(seed * 31 + k)
    if heat_t > 0.3:
        for i in range(2 + w // 8):
            a = rnd.random() * 2 * math.pi
            d = reach * min(1.0, grow + 0.15) * (0.8 + 0.2 * rnd.random())
            x, y = int(cx + math.cos(a) * d), int(cy + math.sin(a) * d)
            if c.get(x, y) is None:
                c.set(x, y, YELLOW[14] if heat_t > 0.7 else ORANGE[11])
    # Keep the frame's side columns clear.
    for y in range(h):
        c.px[y][0] = c.px[y][w - 1] = None
    return c


def small_blast():
    return strip([blast_frame(17, 17, k, 3) for k in range(FRAMES)])


def large_blast():
    return strip([blast_frame(34, 33, k, 7) for k in range(FRAMES)])
