#!/usr/bin/python3
"""Regenerate every sprite, the ground strip and both icons.

    /usr/bin/python3 tools/art/make_all.py

Writes resources/bitmaps/*.bmp, resources/icons/*.ico and, last, the
review sheet docs/contact-sheet.png. The pictures are deterministic:
running it twice gives identical files.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import aliens   # noqa: E402
import base     # noqa: E402
import bmp      # noqa: E402
import contact_sheet  # noqa: E402
import effects  # noqa: E402
import ground   # noqa: E402
import icons    # noqa: E402
import missiles  # noqa: E402
import ships    # noqa: E402
from palette import TABLE  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
BITMAPS = os.path.join(ROOT, "resources", "bitmaps")
ICONS = os.path.join(ROOT, "resources", "icons")

# File, drawing function, bits per pixel, expected size, frame count.
PICTURES = [
    ("Ground.bmp", ground.ground, 24, (1000, 67), 1),
    ("Ship.bmp", ships.ship, 24, (80, 25), 1),
    ("LifeIcon.bmp", ships.life_icon, 24, (25, 9), 1),
    ("ShipMissile.bmp", missiles.ship_missile, 8, (5, 18), 1),
    ("Blob.bmp", aliens.blob, 24, (448, 71), 7),
    ("BlobMissile.bmp", missiles.blob_missile, 8, (5, 16), 1),
    ("Walker.bmp", aliens.walker, 24, (444, 107), 6),
    ("WalkerMissile.bmp", missiles.walker_missile, 8, (9, 16), 1),
    ("Rocket.bmp", aliens.rocket, 24, (321, 62), 3),
    ("RocketMissile.bmp", missiles.rocket_missile, 8, (16, 14), 1),
    ("SmallBlast.bmp", effects.small_blast, 8, (136, 17), 8),
    ("LargeBlast.bmp", effects.large_blast, 8, (272, 33), 8),
    ("Base.bmp", base.base, 24, (693, 77), 9),
]

ICON_FILES = [("Vantorel.ico", icons.ICON32), ("VantorelSmall.ico", icons.ICON16)]


def main():
    os.makedirs(BITMAPS, exist_ok=True)
    os.makedirs(ICONS, exist_ok=True)
    for name, draw, bpp, size, frames in PICTURES:
        pic = draw()
        assert (pic.w, pic.h) == size, (name, pic.w, pic.h)
        assert pic.w % frames == 0, name
        path = os.path.join(BITMAPS, name)
        if bpp == 24:
            # The 24-bit resources carry two bytes after their last row.
            bmp.write_bmp24(path, pic.rgb_rows(), extra_bytes=2)
        else:
            bmp.write_bmp8(path, pic.index_rows(), TABLE)
        print(name)
    for name, rows in ICON_FILES:
        index_rows, table = icons.icon(rows)
        bmp.write_ico8(os.path.join(ICONS, name), index_rows, table)
        print(name)
    contact_sheet.main()


if __name__ == "__main__":
    main()
