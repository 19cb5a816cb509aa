"""A small pixel canvas with the few drawing tools the sprites need.

A pixel is an (r, g, b) tuple or None for see-through. Shapes are tested at
pixel centres and never blended, so every edge is hard: a pixel is either
fully key or fully opaque, and no pink fringe can appear around a sprite.
"""

import math

from palette import MAGENTA, KEY_INDEX, nearest_index, near_magenta

# 4x4 ordered-dither thresholds, for the in-between step of a shade ramp.
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]

# Light from the top-left and a little toward the viewer.
_L = (-0.55, -0.65, 0.52)
_n = math.sqrt(sum(v * v for v in _L))
LIGHT = tuple(v / _n for v in _L)


def lambert(nx, ny, nz):
    return max(0.0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2])


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def tone(ramp, v, x=0, y=0, dither=True):
    """Colour of shade v (0 dark .. 1 light) from ramp, dithered between steps."""
    t = clamp(v) * (len(ramp) - 1)
    i = int(t)
    if dither and i < len(ramp) - 1:
        # Only dither close to the middle of a step, so flat areas stay flat.
        f = t - i
        f = clamp((f - 0.25) * 2)
        if f * 16 > BAYER4[y % 4][x % 4]:
            i += 1
    elif i < len(ramp) - 1 and t - i >= 0.5:
        i += 1
    return ramp[i]


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y][x]
        return None

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def paint(self, shader, box=None):
        """shader(x, y, px, py) -> colour or None, with (px, py) the pixel
        centre; None leaves the pixel alone."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                c = shader(x, y, x + 0.5, y + 0.5)
                if c is not None:
                    self.px[y][x] = c

    def over(self, other, ox=0, oy=0):
        """Draw the opaque pixels of other on top, its corner at (ox, oy)."""
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c is not None:
                    self.set(x + ox, y + oy, c)
        return self

    def outline(self, colour, diagonal=False):
        """Ring the opaque area with one pixel of colour (a colour or a
        function of the neighbouring opaque colour)."""
        add = []
        steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if diagonal:
            steps += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] is not None:
                    continue
                for dx, dy in steps:
                    n = self.get(x + dx, y + dy)
                    if n is not None:
                        add.append((x, y, colour(n) if callable(colour) else colour))
                        break
        for x, y, c in add:
            self.px[y][x] = c
        return self

    # -- shapes ---------------------------------------------------------

    def ellipse(self, cx, cy, rx, ry, shader):
        """shader(x, y, nx, ny, nz) gets the normal of the ellipsoid cap."""
        def f(x, y, px, py):
            u, v = (px - cx) / rx, (py - cy) / ry
            d = u * u + v * v
            if d > 1.0:
                return None
            return shader(x, y, u, v, math.sqrt(1.0 - d))
        self.paint(f, (int(cx - rx) - 1, int(cy - ry) - 1,
                       int(cx + rx) + 2, int(cy + ry) + 2))

    def polygon(self, pts, shader):
        """shader(x, y) for every pixel whose centre is inside pts."""
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def f(x, y, px, py):
            inside = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and \
                        px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            return shader(x, y) if inside else None
        self.paint(f, (int(min(xs)) - 1, int(min(ys)) - 1,
                       int(max(xs)) + 2, int(max(ys)) + 2))

    def capsule(self, x0, y0, x1, y1, r, shader):
        """Thick line with round ends; shader(x, y, s, d) gets the position
        s (0..1) along it and the signed offset d (-1..1) across it."""
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy or 1e-9
        ln = math.sqrt(ll)

        def f(x, y, px, py):
            s = clamp(((px - x0) * dx + (py - y0) * dy) / ll)
            qx, qy = x0 + s * dx - px, y0 + s * dy - py
            if qx * qx + qy * qy > r * r:
                return None
            d = ((px - x0) * -dy + (py - y0) * dx) / ln / r
            return shader(x, y, s, clamp(d, -1, 1))
        self.paint(f, (int(min(x0, x1) - r) - 1, int(min(y0, y1) - r) - 1,
                       int(max(x0, x1) + r) + 2, int(max(y0, y1) + r) + 2))

    # -- output ---------------------------------------------------------

    def rgb_rows(self):
        out = []
        for row in self.px:
            for c in row:
                assert c is None or (c != MAGENTA and not near_magenta(c)), c
            out.append([MAGENTA if c is None else c for c in row])
        return out

    def index_rows(self):
        return [[KEY_INDEX if c is None else nearest_index(c) for c in row]
                for row in self.px]


def strip(frames):
    """Frames side by side, left to right, each keeping a clear column at
    both sides so a neighbour never bleeds into a frame."""
    w, h = frames[0].w, frames[0].h
    out = Canvas(w * len(frames), h)
    for i, f in enumerate(frames):
        assert (f.w, f.h) == (w, h)
        for y in range(h):
            assert f.px[y][0] is None and f.px[y][w - 1] is None, \
                "frame %d touches its side" % i
        out.over(f, i * w, 0)
    return out


def from_map(rows, colours):
    """Canvas from a pixel map: one character a pixel; '.' is see-through."""
    c = Canvas(len(rows[0]), len(rows))
    for y, row in enumerate(rows):
        assert len(row) == c.w, (y, row)
        for x, ch in enumerate(row):
            if ch != ".":
                c.px[y][x] = colours[ch]
    return c
