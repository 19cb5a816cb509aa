"""The colour ramps every picture draws with, and the shared 256-colour table.

The 8-bit pictures are drawn in the same ramps as the 24-bit ones and then
mapped onto the table, so all sprites share one look. The table's layout is
fixed by how the game finds see-through pixels: a transparent draw turns the
key 0xFF00FF into the nearest table entry, lowest index on ties, and compares
indices. Entry 0 is black; entries 1 to 29 all hold KEY8 so that the key
lands on index 1; no entry is exact magenta and none is as near to it as
KEY8, so no visible colour is ever taken for the key.
"""

MAGENTA = (255, 0, 255)
KEY8 = (252, 0, 252)
KEY_INDEX = 1
KEY_ENTRIES = range(1, 30)
RAMP_LENGTH = 16


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def ramp(stops, n=RAMP_LENGTH):
    """n colours running piecewise-linearly through evenly spaced stops."""
    out = []
    for i in range(n):
        t = i / (n - 1) * (len(stops) - 1)
        k = min(int(t), len(stops) - 2)
        out.append(lerp(stops[k], stops[k + 1], t - k))
    return out


# Darks lean toward blue and lights toward yellow, which reads as light
# falling from above rather than as a plain brightness change.
RAMPS = {
    "grey":   ramp([(10, 12, 20), (52, 58, 72), (112, 120, 136),
                    (176, 184, 196), (236, 240, 244)]),
    "smoke":  ramp([(18, 16, 18), (56, 52, 54), (98, 94, 92),
                    (150, 146, 140), (214, 210, 202)]),
    "red":    ramp([(26, 4, 12), (96, 12, 22), (176, 28, 30),
                    (232, 78, 52), (255, 176, 132)]),
    "orange": ramp([(36, 12, 6), (124, 42, 10), (214, 98, 18),
                    (255, 168, 52), (255, 238, 176)]),
    "yellow": ramp([(44, 32, 8), (140, 102, 12), (230, 192, 30),
                    (255, 238, 104), (255, 255, 232)]),
    "green":  ramp([(4, 22, 12), (18, 78, 32), (46, 152, 48),
                    (126, 222, 76), (226, 255, 188)]),
    "purple": ramp([(18, 6, 32), (66, 24, 104), (124, 58, 172),
                    (178, 118, 222), (232, 210, 252)]),
    "blue":   ramp([(6, 10, 36), (20, 40, 106), (38, 88, 196),
                    (98, 158, 248), (208, 234, 255)]),
    "cyan":   ramp([(4, 26, 34), (12, 86, 106), (36, 166, 186),
                    (116, 228, 238), (224, 255, 255)]),
    "navy":   ramp([(2, 3, 10), (8, 14, 38), (20, 34, 78),
                    (44, 66, 124), (96, 120, 178)]),
    "steel":  ramp([(12, 14, 24), (44, 52, 70), (88, 100, 122),
                    (150, 162, 180), (222, 230, 238)]),
    "brown":  ramp([(22, 12, 8), (70, 40, 22), (128, 80, 40),
                    (186, 136, 80), (240, 210, 160)]),
}
RAMP_ORDER = ["grey", "smoke", "red", "orange", "yellow", "green", "purple",
              "blue", "cyan", "navy", "steel", "brown"]
PAD = (0, 0, 0)


def near_magenta(c):
    """Colours a player could mistake for the key, or a draw could."""
    r, g, b = c
    return r >= 200 and b >= 200 and g <= 60


def distance2(a, b):
    return sum((a[i] - b[i]) ** 2 for i in range(3))


def shared_table():
    table = [(0, 0, 0)] + [KEY8] * len(KEY_ENTRIES)
    for name in RAMP_ORDER:
        table += RAMPS[name]
    table += [PAD] * (256 - len(table))
    assert len(table) == 256
    return table


TABLE = shared_table()


def check_table(table):
    key_d = distance2(KEY8, MAGENTA)
    assert table[0] == (0, 0, 0)
    assert all(table[i] == KEY8 for i in KEY_ENTRIES)
    for i, c in enumerate(table):
        assert c != MAGENTA
        if i not in KEY_ENTRIES:
            assert not near_magenta(c), (i, c)
            assert distance2(c, MAGENTA) > key_d, (i, c)


check_table(TABLE)

_nearest_cache = {}


def nearest_index(c):
    """Nearest visible table entry to c; the key entries are never chosen."""
    if c not in _nearest_cache:
        best = min((i for i in range(256) if i not in KEY_ENTRIES),
                   key=lambda i: (distance2(TABLE[i], c), i))
        _nearest_cache[c] = best
    return _nearest_cache[c]
