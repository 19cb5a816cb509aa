"""The enemy base: an armoured sphere turning about a tilted axis.

The hull repeats every PANEL_ANGLE of longitude and the nine frames turn it
by exactly one panel, so the last frame leads into the first without a jump.
"""

import math

from canvas import Canvas, tone, lambert, clamp, strip
from palette import RAMPS

STEEL, RED, YELLOW, CYAN = (RAMPS["steel"], RAMPS["red"], RAMPS["yellow"],
                            RAMPS["cyan"])
FRAMES = 9
PANELS = 6
PANEL_ANGLE = 2 * math.pi / PANELS
SIZE = 77
RADIUS = 35.2
TILT = math.radians(24)   # north pole leans toward the viewer


def _surface(lon, lat):
    """What covers the hull at a longitude/latitude: (kind, shade offset)."""
    deg = math.degrees(lat)
    s = (lon % PANEL_ANGLE) / PANEL_ANGLE      # 0..1 across one panel
    if abs(deg) < 9:
        # Equator belt with a lit port in the middle of each panel.
        if abs(deg) < 6 and abs(s - 0.5) < 0.09:
            core = abs(deg) < 3 and abs(s - 0.5) < 0.045
            return ("core" if core else "port"), 0
        if abs(deg) > 7:
            return "seam", 0
        return "belt", 0
    if deg > 68 or deg < -68:
        return "cap", 0
    if abs(abs(deg) - 68) < 1.6:
        return "seam", 0
    if abs(abs(deg) - 38) < 1.3:
        return "seam", 0
    if s < 0.03 or s > 0.97:
        return "seam", 0
    # Rivets just inside each panel edge.
    for ry in (14, 30, 46, 60):
        if abs(abs(deg) - ry) < 2.4 and (abs(s - 0.09) < 0.024 or abs(s - 0.91) < 0.024):
            return "rivet", 0
    # Hazard stripes on one band of each panel.
    if 16 < deg < 32:
        band = (s * 6 + deg / 8) % 2
        return ("stripe" if band < 1 else "plate"), 0
    # Plates alternate in tone for a patchwork of armour.
    k = int(lon // PANEL_ANGLE) + (1 if deg > 38 else 0) + (1 if deg < -38 else 0)
    return "plate", 0.06 if k % 2 else -0.04


def base_frame(f):
    c = Canvas(SIZE, SIZE)
    cx = cy = SIZE / 2
    turn = PANEL_ANGLE * f / FRAMES
    ct, st = math.cos(TILT), math.sin(TILT)

    def hull(x, y, px, py):
        nx, ny = (px - cx) / RADIUS, (py - cy) / RADIUS
        d = nx * nx + ny * ny
        if d > 1:
            return None
        nz = math.sqrt(1 - d)
        # Undo the tilt: body y is "up" along the spin axis.
        by = -ny * ct + nz * st
        bz = nz * ct + ny * st
        lat = math.asin(clamp(by, -1, 1))
        lon = math.atan2(nx, bz) + turn
        kind, off = _surface(lon, lat)
        lit = lambert(nx, ny, nz)
        glint = max(0.0, lit - 0.9) * 6
        # Ambient keeps the shadow side readable against a black sky.
        v = 0.2 + 0.78 * lit + off
        if kind == "core":
            return YELLOW[14]
        if kind == "port":
            return RED[11] if nz > 0.5 else RED[9]
        if kind == "seam":
            return tone(STEEL, v * 0.45, x, y, False)
        if kind == "rivet":
            return tone(STEEL, v + 0.25, x, y, False)
        if kind == "belt":
            return tone(STEEL[:12], v * 0.75, x, y)
        if kind == "stripe":
            return tone(YELLOW[:14], 0.25 + 0.75 * lit, x, y)
        if kind == "cap":
            return tone(CYAN[:14], 0.2 + 0.8 * lit, x, y)
        if glint > 0.45:
            return STEEL[15]
        return tone(STEEL, v, x, y)
    c.paint(hull)
    c.outline(STEEL[0])
    return c


def base():
    return strip([base_frame(f) for f in range(FRAMES)])
