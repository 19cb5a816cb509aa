"""The three aliens: blob, walker and rocket, each an animation strip."""

import math

from canvas import Canvas, tone, lambert, clamp, strip
from palette import RAMPS

RED, YELLOW, BROWN = RAMPS["red"], RAMPS["yellow"], RAMPS["brown"]
GREEN, CYAN, STEEL = RAMPS["green"], RAMPS["cyan"], RAMPS["steel"]
BLUE, ORANGE, GREY, PURPLE = (RAMPS["blue"], RAMPS["orange"], RAMPS["grey"],
                              RAMPS["purple"])
WHITE = (246, 246, 240)
INK = (16, 8, 14)

# ---------------------------------------------------------------- blob

# Mouth opening for each frame: opens over frames 0-3, closes over 4-6, and
# frame 6 leads back into frame 0 so the loop has no jump.
BLOB_MOUTH = [0.0, 1 / 3, 2 / 3, 1.0, 0.75, 0.5, 0.25]


def _horn(c, side, lift):
    """A curved bone horn rising from the top of the head."""
    pts_l, pts_r = [], []
    for i in range(13):
        s = i / 12
        # Root on the head, curving outward and then up to a point.
        bx = 32 + side * (9 + 10 * s + 3 * math.sin(s * math.pi))
        by = 22 - 19 * s - lift * s
        r = 4.2 * (1 - s) + 0.4
        pts_l.append((bx - r, by))
        pts_r.append((bx + r, by))
    pts = pts_l + list(reversed(pts_r))

    def shade(x, y):
        # Lit on the side facing the top-left.
        mid = 32 + side * (9 + 10 * ((22 - y) / 19))
        v = 0.75 if x < mid else 0.45
        return tone(BROWN[4:], v + 0.2 * (1 - y / 22), x, y)
    c.polygon(pts, shade)


def blob_frame(open_):
    c = Canvas(64, 71)
    cx, cy = 32, 43
    rx, ry = 24.5, 24.5 + 1.5 * open_

    horns = Canvas(64, 71)
    _horn(horns, -1, 2 * open_)
    _horn(horns, 1, 2 * open_)
    horns.outline(BROWN[1])

    feet = Canvas(64, 71)
    for fx in (20, 32, 44):
        feet.ellipse(fx, cy + ry - 2, 5, 4,
                     lambda x, y, nx, ny, nz: tone(RED[2:12], 0.15 + 0.7 * lambert(nx, ny, nz), x, y))

    body = Canvas(64, 71)
    spots = [(-0.55, -0.35, 0.12), (0.5, -0.5, 0.09), (0.62, 0.15, 0.1),
             (-0.7, 0.25, 0.08), (0.1, -0.75, 0.07)]

    def skin(x, y, nx, ny, nz):
        v = 0.12 + 0.95 * lambert(nx, ny, nz)
        for sx, sy, sr in spots:
            if (nx - sx) ** 2 + (ny - sy) ** 2 < sr * sr:
                v -= 0.22
        return tone(RED[1:], v, x, y)
    body.ellipse(cx, cy, rx, ry, skin)

    # Eyes: white with a pupil looking down at the player, under a frown.
    for ex in (23, 41):
        body.ellipse(ex, 34, 5.5, 6, lambda x, y, nx, ny, nz:
                     WHITE if ny > -0.55 or nx > 0.2 else (200, 196, 210))
        body.ellipse(ex + (1 if ex < 32 else -1), 36, 2.5, 3, lambda *a: INK)
        body.set(ex - 1 + (1 if ex < 32 else -1), 35, WHITE)
    for i in range(9):
        # Brows slope down toward the middle.
        for side in (-1, 1):
            x = 32 + side * (3 + i)
            y = 26 + (8 - i) * 0.35
            body.set(int(x), int(y), RED[2])
            body.set(int(x), int(y) + 1, RED[2])

    # Mouth.
    mw, mh = 13, 1.2 + 9 * open_
    my = 51 + 2 * open_

    def mouth(x, y, nx, ny, nz):
        if y >= my + mh * 0.45 and open_ > 0.2:
            return tone(RED[4:], 0.55 - 0.3 * abs(nx), x, y)  # tongue
        return (40, 4, 14)
    body.ellipse(cx, my, mw, mh, mouth)
    if open_ > 0.2:
        mouth_px = (40, 4, 14)

        def tooth(tx, length, down):
            """A tooth hanging from the top edge of the mouth (or standing
            on the bottom edge), two pixels wide at the root."""
            col = [y for y in range(71) if body.get(tx, y) == mouth_px]
            if not col:
                return
            root = col[0] if down else col[-1]
            step = 1 if down else -1
            for k in range(length):
                y = root + k * step
                for j in ((0, 1) if k < length - 1 else (0,)):
                    if body.get(tx + j, y) == mouth_px:
                        body.set(tx + j, y, WHITE if k == 0 or j == 0 else (206, 200, 196))
        # Fangs at the corners, small teeth between, two below.
        for tx, n in ((cx - 9, 4), (cx - 5, 2), (cx - 1, 2), (cx + 3, 2), (cx + 7, 4)):
            tooth(tx, n if open_ > 0.5 else min(n, 2), True)
        if open_ > 0.5:
            for tx in (cx - 6, cx + 5):
                tooth(tx, 2, False)
    else:
        for x in range(cx - 12, cx + 13):
            body.set(x, int(my), (40, 4, 14))
    body.outline(RED[0])
    c.over(feet.outline(RED[0])).over(horns).over(body)
    return c


def blob():
    return strip([blob_frame(o) for o in BLOB_MOUTH])

# -------------------------------------------------------------- walker

WALKER_FRAMES = 6


def _knee(hx, hy, fx, fy, a, b, side):
    """Knee of a two-part leg from hip to foot, bent outward and up."""
    dx, dy = fx - hx, fy - hy
    d = min(math.hypot(dx, dy), a + b - 0.01)
    # Distance along hip->foot to the foot of the knee's perpendicular.
    t = (a * a - b * b + d * d) / (2 * d)
    hgt = math.sqrt(max(0.0, a * a - t * t))
    ux, uy = dx / d, dy / d
    # Of the two perpendiculars take the one pointing away from the body.
    px, py = -uy, ux
    if px * side < 0:
        px, py = -px, -py
    return hx + ux * t + px * hgt, hy + uy * t + py * hgt


def _limb_shader(x0, y0, x1, y1, ramp, base):
    """Shade a round limb from (x0, y0) to (x1, y1) as a lit cylinder."""
    ln = math.hypot(x1 - x0, y1 - y0) or 1.0
    # Screen direction in which the capsule's offset d grows.
    px, py = -(y1 - y0) / ln, (x1 - x0) / ln

    def f(x, y, s, d):
        nz = math.sqrt(max(0.0, 1 - d * d))
        return tone(ramp, base + 0.75 * lambert(d * px, d * py, nz), x, y)
    return f


def _leg(c, hip, knee_rest, foot_rest, foot, side, far):
    a = math.hypot(knee_rest[0] - hip[0], knee_rest[1] - hip[1])
    b = math.hypot(foot_rest[0] - knee_rest[0], foot_rest[1] - knee_rest[1])
    kx, ky = _knee(hip[0], hip[1], foot[0], foot[1], a, b, side)
    base = 0.05 if far else 0.22
    lay = Canvas(c.w, c.h)
    lay.capsule(kx, ky, foot[0], foot[1], 1.5,
                _limb_shader(kx, ky, foot[0], foot[1], STEEL, base))
    lay.capsule(hip[0], hip[1], kx, ky, 2.2,
                _limb_shader(hip[0], hip[1], kx, ky, STEEL, base))
    lay.ellipse(kx, ky, 2.4, 2.4, lambda x, y, nx, ny, nz:
                tone(PURPLE[2:], base + 0.2 + 0.8 * lambert(nx, ny, nz), x, y, False))
    lay.outline(STEEL[0])
    c.over(lay)


# Left legs as (hip, knee at rest, foot at rest); the right legs mirror them.
WALKER_LEGS = [((28, 44), (5, 21), (11, 104), True),
               ((31, 47), (15, 29), (23, 104), False)]


def walker_frame(f):
    w, h = 74, 107
    c = Canvas(w, h)
    p = 2 * math.pi * f / WALKER_FRAMES
    bob = round(math.sin(2 * p))  # body dips as each pair of feet lands
    oy = bob

    # Far legs first; each step lifts one far and the opposite near foot.
    for hip, knee, foot, far in WALKER_LEGS:
        for side in (-1, 1):
            def mx(pt):
                return (pt[0] if side < 0 else w - pt[0], pt[1])
            ph = (0.0 if far == (side < 0) else math.pi)
            q = p + ph
            fx, fy = mx(foot)
            moved = (fx + 3 * math.cos(q), fy - 5 * max(0.0, math.sin(q)))
            hx, hy = mx(hip)
            _leg(c, (hx, hy + oy), mx(knee), (fx, fy), moved, side, far)

    # Under-pod where the legs meet.
    pod = Canvas(w, h)
    pod.ellipse(37, 47 + oy, 10, 7, lambda x, y, nx, ny, nz:
                tone(STEEL, 0.1 + 0.8 * lambert(nx, ny, nz), x, y))
    pod.set(37, 52 + oy, GREEN[13])
    pod.outline(STEEL[0])
    c.over(pod)

    # The creature inside, drawn before the glass so the glass tints it.
    inner = Canvas(w, h)
    for sx in (-1, 1):
        inner.capsule(37 + sx * 4, 24 + oy, 37 + sx * 8, 15 + oy, 1.1,
                      lambda x, y, s, d: GREEN[7])
        inner.ellipse(37 + sx * 8, 15 + oy, 2.2, 2.2,
                      lambda x, y, nx, ny, nz: YELLOW[14] if ny < -0.2 and nx < 0.3 else YELLOW[9])
    inner.ellipse(37, 31 + oy, 13, 11.5, lambda x, y, nx, ny, nz:
                  tone(GREEN[1:], 0.15 + 0.9 * lambert(nx, ny, nz), x, y))
    glance = [0, 1, 1, 0, -1, -1][f]   # the eyes look about as it walks
    for ex in (32, 42):
        inner.ellipse(ex, 29 + oy, 4.2, 4.8, lambda x, y, nx, ny, nz:
                      WHITE if nx < 0.4 or ny < 0 else (190, 200, 196))
        inner.ellipse(ex + glance, 30 + oy, 1.8, 2.4, lambda *a: INK)
        inner.set(ex + glance - 1, 28 + oy, WHITE)
    for x in range(34, 41):
        inner.set(x, 37 + oy + (1 if 36 <= x <= 38 else 0), GREEN[1])
    inner.outline(GREEN[0])

    dome = Canvas(w, h)

    def glass(x, y, nx, ny, nz):
        if ny > 0.25:
            return None
        under = inner.get(x, y)
        rim = nx * nx + ny * ny > 0.8
        if under is not None and not rim:
            # Seen through tinted glass.
            return tuple(int(under[i] * 0.8 + CYAN[9][i] * 0.2) for i in range(3))
        v = 0.12 + 0.45 * lambert(nx, ny, nz) + (0.25 if rim else 0)
        return tone(CYAN[1:12], v, x, y)
    dome.ellipse(37, 35 + oy, 20, 25, glass)
    # Window glints on the lit side.
    for i in range(6):
        dome.set(24 + i // 2, 23 - i + oy, CYAN[15])
        dome.set(25 + i // 2, 23 - i + oy, CYAN[13])
    dome.set(27, 27 + oy, CYAN[14])
    dome.outline(CYAN[0])
    c.over(dome)

    collar = Canvas(w, h)
    collar.ellipse(37, 42 + oy, 24, 6.5, lambda x, y, nx, ny, nz:
                   tone(PURPLE[1:], 0.1 + 0.95 * lambert(nx, ny * 1.4, nz), x, y))
    lamp = [ORANGE[13], YELLOW[14], ORANGE[13], RED[12]]
    for i, lx in enumerate(range(18, 56, 6)):
        on = (i + f) % 3 == 0  # chaser lights run round the rim
        col = lamp[i % 4] if on else PURPLE[4]
        yy = 44 + oy - int(2 * (1 - ((lx - 37) / 24) ** 2))
        collar.set(lx, yy + 1, col)
        collar.set(lx + 1, yy + 1, col)
    collar.outline(PURPLE[0])
    c.over(collar)
    return c


def walker():
    return strip([walker_frame(f) for f in range(WALKER_FRAMES)])

# -------------------------------------------------------------- rocket

# Flame length and wobble for each frame; three shapes that never repeat
# one after another give a flicker rather than a pulse.
ROCKET_FLAME = [(24, 0.0), (29, 2.1), (20, 4.2)]
ROCKET_DIR = (0.87, -0.49)   # up and to the right
ROCKET_TAIL = (33, 43)       # centre of the nozzle, in frame pixels


def _rocket_space(px, py):
    """Frame point -> (u along the rocket from the tail, v across it,
    positive on the upper-left side that faces the light)."""
    dx, dy = px - ROCKET_TAIL[0], py - ROCKET_TAIL[1]
    n = math.hypot(*ROCKET_DIR)
    ux, uy = ROCKET_DIR[0] / n, ROCKET_DIR[1] / n
    return dx * ux + dy * uy, dx * uy - dy * ux


def _rocket_radius(u):
    if u < 0:
        return None
    if u < 6:
        return 5.5 + 0.4 * u          # nozzle bell
    if u < 52:
        return 9.0
    if u < 72:
        t = (u - 52) / 20
        return 9.0 * math.sqrt(max(0.0, 1 - t * t * t))
    return None


def _cylinder_light(v, r):
    # Screen-space normal of a cylinder along ROCKET_DIR at offset v.
    n = math.hypot(*ROCKET_DIR)
    ux, uy = ROCKET_DIR[0] / n, ROCKET_DIR[1] / n
    a = clamp(v / r, -1, 1)
    nz = math.sqrt(1 - a * a)
    # +v points to (uy, -ux) in screen terms.
    return lambert(a * uy, -a * ux, nz)


def rocket_frame(f):
    w, h = 107, 62
    length, wob = ROCKET_FLAME[f]

    flame = Canvas(w, h)

    def fire(x, y, px, py):
        u, v = _rocket_space(px, py)
        if u > 1 or u < -length:
            return None
        t = clamp(-u / length)
        width = 5.2 * (1 - t ** 1.6) + 0.6
        width *= 1 + 0.18 * math.sin(t * 9 + wob)
        if abs(v) > width:
            return None
        heat = (1 - abs(v) / width) * (1 - 0.8 * t)
        if heat > 0.8:
            return (255, 255, 255)
        if heat > 0.62:
            return YELLOW[15]
        if heat > 0.42:
            return YELLOW[12]
        if heat > 0.22:
            return ORANGE[10]
        return RED[8]
    flame.paint(fire)

    fins = Canvas(w, h)

    def fin(x, y, px, py):
        u, v = _rocket_space(px, py)
        av = abs(v)
        if not (3 <= u <= 27):
            return None
        # Swept fin: wide at the tail, meeting the body further up.
        edge = 18 - (u - 3) * 9.5 / 24 if u > 7 else 18
        if av <= 8.5 or av > edge or (u < 5 and av > 16):
            return None
        lit = 0.62 if v > 0 else 0.3
        if av > edge - 1.3:
            lit += 0.12                      # bevelled leading edge
        return tone(BLUE, lit, x, y, False)
    fins.paint(fin)
    fins.outline(BLUE[0])

    body = Canvas(w, h)

    def hull(x, y, px, py):
        u, v = _rocket_space(px, py)
        r = _rocket_radius(u)
        if r is None or abs(v) > r:
            return None
        light = 0.08 + 0.95 * _cylinder_light(v, r)
        if u < 6:
            return tone(STEEL, light * 0.8, x, y)
        if u > 60:
            return tone(RED[1:], light, x, y)       # red nose cone
        if 24 <= u <= 27.5:
            return tone(GREY, 0.35 + 0.65 * light, x, y)   # pale band
        if 59 <= u < 60.2 or 6 <= u < 7:
            return tone(BLUE[1:], light * 0.55, x, y, False)   # seams
        return tone(BLUE[1:], light, x, y)
    body.paint(hull)

    # Porthole.
    def window(x, y, px, py):
        u, v = _rocket_space(px, py)
        d = math.hypot(u - 42, v - 1)
        if d > 4.6:
            return None
        if d > 3.2:
            return tone(STEEL, 0.7 if v > 1 else 0.4, x, y, False)
        if (u - 42) < 0 and (v - 1) > 0.5 and d < 2.4:
            return CYAN[15]
        return CYAN[9] if v > 0 else CYAN[6]
    body.paint(window)
    body.outline(BLUE[0])

    c = Canvas(w, h).over(flame).over(fins).over(body)
    return c


def rocket():
    return strip([rocket_frame(f) for f in range(len(ROCKET_FLAME))])
