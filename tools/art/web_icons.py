#!/usr/bin/python3
"""The web page's icons: the program's icon as the PNG files its manifest names.

    /usr/bin/python3 tools/art/web_icons.py <Vantorel.ico> <output folder>

Writes icon-192.png and icon-512.png, the 32-pixel icon enlarged by whole
factors (6 and 16), every icon pixel an exact square.
"""
import os
import sys

from hicolor_icons import enlarge, png, read_ico8

SIZES = [(192, 6), (512, 16)]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.strip().splitlines()[2].strip())
    icon = read_ico8(sys.argv[1])
    for size, factor in SIZES:
        rows = enlarge(icon, factor)
        if len(rows) != size:
            raise SystemExit(f"the icon for {size} pixels comes out {len(rows)} pixels high")
        with open(os.path.join(sys.argv[2], f"icon-{size}.png"), "wb") as f:
            f.write(png(rows))


if __name__ == "__main__":
    main()
