"""The ground strip: a dark blue cratered plain under a black horizon band.

Seen from low down, so craters are flattened ellipses that shrink toward
the horizon. Fully opaque: the strip is drawn without a key colour.
"""

import math
import random

from canvas import Canvas, tone, clamp
from palette import RAMPS

NAVY = RAMPS["navy"]
BLUE = RAMPS["blue"]
WIDTH, HEIGHT = 1000, 67
BLACK = (0, 0, 0)


def _smooth_noise(seed, n, scale):
    """1-D value noise: n samples, random knots every `scale` samples."""
    rnd = random.Random(seed)
    knots = [rnd.random() for _ in range(n // scale + 3)]
    out = []
    for i in range(n):
        k, f = divmod(i / scale, 1)
        k = int(k)
        f = f * f * (3 - 2 * f)
        out.append(knots[k] * (1 - f) + knots[k + 1] * f)
    return out


def _craters(rnd):
    out = []
    y = 12.0
    while y < HEIGHT + 6:
        depth = (y - 6) / (HEIGHT - 6)            # 0 far .. 1 near
        for _ in range(int(4 + 10 * (1 - depth))):
            rx = (3 + rnd.random() * 10) * (0.4 + 1.2 * depth)
            out.append((rnd.uniform(-10, WIDTH + 10), y + rnd.uniform(-3, 3),
                        rx, rx * (0.28 + 0.14 * depth)))
        y += 4 + 6 * depth
    # A few big ones, so the plain is not all pocks.
    for _ in range(9):
        rx = rnd.uniform(22, 40)
        out.append((rnd.uniform(0, WIDTH), rnd.uniform(40, 60), rx, rx * 0.36))
    out.sort(key=lambda c: c[1])                  # near ones over far ones
    return out


def ground():
    rnd = random.Random(2001)
    c = Canvas(WIDTH, HEIGHT)
    horizon = [3 + int(4 * v) for v in _smooth_noise(5, WIDTH, 40)]
    hills = _smooth_noise(9, WIDTH, 13)

    # Base plain: lit edge along the horizon, darkening toward the viewer,
    # with speckle for grit.
    field = [[0.0] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            top = horizon[x] + (1 if hills[x] > 0.7 else 0)
            if y < top:
                field[y][x] = None
                continue
            d = y - top
            v = 0.7 if d == 0 else 0.56 - 0.1 * clamp(d / 50) + 0.06 * (hills[x] - 0.5)
            if rnd.random() < 0.08:
                v += rnd.choice((-0.12, 0.1))
            field[y][x] = v

    for cx, cy, rx, ry in _craters(rnd):
        for y in range(int(cy - ry * 1.4) - 1, int(cy + ry * 1.4) + 2):
            for x in range(int(cx - rx * 1.4) - 1, int(cx + rx * 1.4) + 2):
                if not (0 <= x < WIDTH and 0 <= y < HEIGHT) or field[y][x] is None:
                    continue
                u, v = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                d = math.hypot(u, v)
                if d < 1:
                    # Bowl: the wall facing the top-left light is the far
                    # (lower-right) one; the near wall is in shadow.
                    wall = (u + v) / (1.41 * max(d, 1e-6))
                    if d < 0.45:
                        field[y][x] = 0.36          # flat floor
                    elif wall < 0:
                        field[y][x] = 0.3 + 0.1 * wall
                    else:
                        field[y][x] = 0.4 + 0.35 * wall * d
                elif d < 1.3:
                    # Raised rim: lit on its top-left, dark on its bottom-right.
                    rim = -(u + v) / (1.41 * d)
                    field[y][x] = field[y][x] + (0.16 if rim > 0 else 0.1) * rim

    for y in range(HEIGHT):
        for x in range(WIDTH):
            v = field[y][x]
            c.px[y][x] = BLACK if v is None else tone(NAVY, v, x, y)
    return c
