"""The player's hover ship and the small copy of it that counts lives."""

from canvas import Canvas, from_map, tone, lambert, clamp
from palette import RAMPS

GREY, GREEN, ORANGE, CYAN = (RAMPS["grey"], RAMPS["green"], RAMPS["orange"],
                             RAMPS["cyan"])
OUTLINE = GREY[1]


def _dome(c, cx, cy, rx, ry):
    """A glowing green half-dome standing on the deck at row cy."""
    def glass(x, y, nx, ny, nz):
        if ny > 0:
            return None
        lit = lambert(nx, ny, nz)
        if lit > 0.95:
            return GREEN[15]                     # glint
        # Lit from inside: brightest low in the middle, darker toward the
        # silhouette, with the outside light adding on the upper left.
        glow = 0.6 * nz + 0.25 * (1 + ny)
        return tone(GREEN[2:15], 0.05 + 0.6 * glow + 0.35 * lit, x, y)
    c.ellipse(cx, cy, rx, ry, glass)


def ship():
    w, h = 80, 25
    domes = Canvas(w, h)
    _dome(domes, 40, 11.5, 9.5, 8.5)
    _dome(domes, 19, 12.5, 6.5, 5.5)
    _dome(domes, 61, 12.5, 6.5, 5.5)
    domes.outline(GREEN[1])

    hull = Canvas(w, h)
    top, bottom = 12, 20

    def hull_shade(x, y):
        row = (y - top) / (bottom - top)
        v = 0.85 - 0.75 * row - 0.15 * x / w
        if y == top:
            v = 0.97
        if y in (15,):
            v -= 0.18  # the seam between deck and skirt
        return tone(GREY, v, x, y)
    hull.polygon([(6, top), (74, top), (78, top + 3), (75, bottom),
                  (5, bottom), (2, top + 3)], hull_shade)
    # Panel seams and rivets along the skirt.
    for x in range(10, 71, 12):
        for y in range(16, 19):
            hull.set(x, y, GREY[5])
        hull.set(x + 2, 17, GREY[11])
    # Green running lights, the colour of the domes.
    for x in range(16, 65, 8):
        hull.set(x, 13, GREEN[13])
    # Warning lamps at both ends.
    for x in (5, 74):
        hull.set(x, 14, ORANGE[13])
        hull.set(x, 15, ORANGE[9])

    skirt = Canvas(w, h)
    for cx in (14, 32, 48, 66):
        skirt.polygon([(cx - 5, bottom), (cx + 5, bottom), (cx + 4, bottom + 2),
                       (cx - 4, bottom + 2)],
                      lambda x, y: tone(GREY, 0.3, x, y, False))
        # Hover glow under each pad.
        skirt.polygon([(cx - 3, bottom + 2), (cx + 3, bottom + 2),
                       (cx + 2, bottom + 4), (cx - 2, bottom + 4)],
                      lambda x, y: CYAN[14] if y == bottom + 2 else CYAN[10])

    body = Canvas(w, h).over(skirt).over(hull)
    body.outline(OUTLINE)
    out = Canvas(w, h).over(domes).over(body)
    # Keep the glow's bottom row unoutlined so the ship seems to float.
    return out


def life_icon():
    """The ship at a third of its size, drawn pixel by pixel."""
    return from_map([
        "...........KKK...........",
        "....KKK...KgwgK...KKK....",
        "...KgwgK.KggggGK.KgwgK...",
        "..KKGGGKKKGGGGGKKKGGGKK..",
        ".KLLLLLLLLLLLLLLLLLLLLLK.",
        ".KoMMMMMMMMMMMMMMMMMMMoK.",
        "..KDDDDDDDDDDDDDDDDDDDK..",
        "...KKcKKKKcKKKKKcKKKKcK..",
        ".....c....c.....c....c...",
    ], {"K": OUTLINE, "L": GREY[14], "M": GREY[9], "D": GREY[5],
        "g": GREEN[10], "G": GREEN[7], "w": GREEN[15], "o": ORANGE[12],
        "c": CYAN[12]})
