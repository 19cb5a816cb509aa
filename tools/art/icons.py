"""The program's icons: a tiny scene of the game at 32 and 16 pixels."""

from palette import RAMPS

GREEN, CYAN, YELLOW, GREY = (RAMPS["green"], RAMPS["cyan"], RAMPS["yellow"],
                             RAMPS["grey"])

COLOURS = {
    ".": (0, 0, 0),
    "*": (255, 255, 255), ":": (120, 130, 160),        # stars
    "G": GREEN[11], "g": GREEN[6], "e": (255, 255, 255),  # green alien
    "C": CYAN[12], "c": CYAN[6],                        # cyan alien
    "Y": YELLOW[13], "y": YELLOW[8],                    # yellow bars
    "W": GREY[15], "M": GREY[11], "D": GREY[7],         # cannon
    "L": (200, 214, 186), "l": (150, 166, 138),         # ground strip
}

ICON32 = [
    "................................",
    "..*.........:..........*........",
    ".......:...........:.........:..",
    "...g.......g.........cccc.......",
    "...gg.....gg.......ccCCCCcc.....",
    "....gGGGGGg.......cCCCCCCCCc....",
    "...gGGGGGGGg......cCe.CCe.Cc....",
    "..gGGe.GGe.Gg.....cCeeCCeeCc....",
    "..gGGeeGGeeGg....cccccccccccc...",
    "..gGGGGGGGGGg.....c.c.cc.c.c....",
    "..gGG.....GGg....c..c.cc.c..c...",
    "...gGGGGGGGg....c..c..cc..c..c..",
    "....ggg.ggg.....................",
    ".:..............:.............*.",
    "................................",
    ".....cccc......Y.......g...g....",
    "....cCCCCc.....Y........gGg.....",
    "...cCe.e.Cc....Y.......gGGGg....",
    "..cccccccccc...........Ge.eG....",
    "...c..c.c..c....:......gGGGg....",
    "..*.....................g.g..:..",
    "................................",
    "..yYYYYYy....yYYYYYy....yYYYYYy.",
    "..yYYYYYy....yYYYYYy....yYYYYYy.",
    "................................",
    "..:.............W.........*.....",
    "...............WMW..............",
    "...............MWM..............",
    "............DMMMMMMMD...........",
    "...........DMWWWMMMMDD..........",
    "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL",
    "llLllLlllllLlllLllllLlllLlllllLl",
]

ICON16 = [
    "*.......:.....*.",
    "..g...g....ccc..",
    "..gGGGg...cCeCc.",
    ".gGeGeGg.ccccccc",
    ".gGGGGGg..c.c.c.",
    "..g.g.g..c.....c",
    ".:..............",
    ".......Y....*...",
    "..*....Y........",
    "................",
    ".yYYy..yYy..yYYy",
    "................",
    ".......W........",
    "......MWM...:...",
    ".....DMMMD......",
    "LLLLLLLLLLLLLLLL",
]


def icon(rows):
    """(index rows, table) for a pixel map; the table lists the map's
    colours in a fixed order and is padded to 256 entries by the writer."""
    keys = list(COLOURS)
    table = [COLOURS[k] for k in keys]
    index = {k: i for i, k in enumerate(keys)}
    return [[index[ch] for ch in row] for row in rows], table
