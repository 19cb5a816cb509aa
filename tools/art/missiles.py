"""The player's bolt and the three aliens' bombs, each a single small frame."""

from canvas import Canvas, from_map, tone, lambert, clamp
from palette import RAMPS

O, G, P, S = RAMPS["orange"], RAMPS["green"], RAMPS["purple"], RAMPS["steel"]


def ship_missile():
    """An upright orange bolt, white-hot down its middle."""
    return from_map([
        "..o..",
        ".oyo.",
        ".ywy.",
        ".ywy.",
        ".ywy.",
        ".OwO.",
        ".OyO.",
        ".OyO.",
        ".DoD.",
        ".DoD.",
        "..o..",
        "..O..",
        "..O..",
        "..D..",
        "..o..",
        "..D..",
        ".....",
        ".....",
    ], {"w": O[15], "y": O[12], "o": O[9], "O": O[6], "D": O[3]})


def blob_missile():
    """A green drop falling point-up, lit from the top-left."""
    return from_map([
        "..k..",
        "..g..",
        "..g..",
        "..G..",
        "..G..",
        ".kGk.",
        ".hGg.",
        ".hGg.",
        ".wGd.",
        ".wgd.",
        ".hgd.",
        ".Ggd.",
        ".gdd.",
        ".kdk.",
        "..k..",
        ".....",
    ], {"w": G[15], "h": G[12], "G": G[10], "g": G[7], "d": G[4], "k": G[2]})


def walker_missile():
    """A purple capsule with a glowing band round its middle."""
    c = Canvas(9, 16)

    def body(x, y, s, d):
        # Across the capsule the surface turns from lit (left) to dark.
        nx = -d
        nz = (1 - d * d) ** 0.5
        v = 0.15 + 0.9 * lambert(nx, -0.2, nz)
        if 0.40 < s < 0.60:
            return tone(RAMPS["yellow"], 0.55 + 0.4 * v, x, y)
        return tone(P[2:], v, x, y)
    c.capsule(4.5, 4.2, 4.5, 11.6, 2.45, body)
    c.outline(P[1])
    return c


def rocket_missile():
    """A grey shell falling nose-down, with swept tail fins."""
    return from_map([
        "..KKKK....KKKK..",
        "..KsssK..KdddK..",
        "...KssKKKKddK...",
        "....KsKhmKdK....",
        ".....KKhmKK.....",
        ".....KwhmmK.....",
        "....KhwhmmdK....",
        "....KhhhmmdK....",
        "....KhhmmmdK....",
        "....KhhmmddK....",
        ".....KhmmdK.....",
        ".....KhmddK.....",
        "......KmdK......",
        ".......KK.......",
    ], {"w": S[15], "h": S[11], "s": S[9], "m": S[7], "d": S[4],
        "K": S[1]})
