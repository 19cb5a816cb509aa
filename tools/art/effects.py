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
    out = [(0.0, 0.0, 1.0)]
    for i in range(n):
        a = 2 * math.pi * (i + rnd.random() * 0.6) / n
        out.append((a, 0.45 + 0.3 * rnd.random(), 0.5 + 0.25 * rnd.random()))
    return out


def _hash(x, y, k):
    return ((x * 73856093) ^ (y * 19349663) ^ (k * 83492791)) % 1000 / 1000


def blast_frame(w, h, k, seed):
    """Frame k of a blast filling a w x h cell (one clear column each side)."""
    c = Canvas(w, h)
    t = k / (FRAMES - 1)
    cx, cy = w / 2, h / 2
    reach = (w - 3) / 2                      # furthest a pixel may be drawn
    grow = 0.3 + 0.7 * (1 - (1 - t) ** 2)    # fast at first, then slowing
    puff_r = reach * (0.38 + 0.2 * grow)
    spread = reach - puff_r
    heat_t = clamp(1 - t * 1.45)             # fire cools by frame ~5
    thin = clamp((t - 0.55) / 0.45)          # then the smoke breaks up

    for a, dist, size in _puffs(seed, 7):
        px = cx + math.cos(a) * dist * spread * grow / 0.95
        py = cy + math.sin(a) * dist * spread * grow / 0.95
        r = max(1.2, puff_r * size * (0.55 + 0.45 * grow) * (1 - 0.25 * thin))

        def shade(x, y, nx, ny, nz, px=px, py=py):
            if _hash(x, y, k) < thin * 0.75:
                return None
            lit = lambert(nx, ny, nz)
            # Heat falls off away from the centre of the blast.
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / reach
            heat = heat_t * (1.15 - d) + 0.25 * nz * heat_t
            if heat > 0.85:
                return YELLOW[15] if lit > 0.5 else YELLOW[13]
            if heat > 0.62:
                return YELLOW[11] if lit > 0.4 else ORANGE[11]
            if heat > 0.42:
                return ORANGE[9] if lit > 0.4 else RED[9]
            if heat > 0.25:
                return RED[7] if lit > 0.3 else RED[5]
            return tone(SMOKE, 0.15 + 0.75 * lit - 0.25 * thin, x, y)
        c.ellipse(px, py, r, r, shade)

    # Stray sparks fly out while the fire is hot.
    rnd = random.Random(seed * 31 + k)
    if heat_t > 0:
        for i in range(3 + w // 8):
            a = rnd.random() * 2 * math.pi
            d = reach * (0.55 + 0.45 * grow) * (0.7 + 0.3 * rnd.random())
            c.set(int(cx + math.cos(a) * d), int(cy + math.sin(a) * d),
                  YELLOW[14] if heat_t > 0.5 else ORANGE[10])
    # Keep the frame's side columns clear.
    for y in range(h):
        c.px[y][0] = c.px[y][w - 1] = None
    return c


def small_blast():
    return strip([blast_frame(17, 17, k, 3) for k in range(FRAMES)])


def large_blast():
    return strip([blast_frame(34, 33, k, 7) for k in range(FRAMES)])
