#!/usr/bin/python3
"""Draws the end-of-round messages: defeat (resource 2013), victory (2015).

Both are two lines of white Persian script on a see-through ground, drawn
with magenta left out at (370, 300) over the star field and the sprites.

The defeat picture has only black, white and the key, so its letters are cut
at half coverage and stand on a hard black outline that keeps them legible
over anything. The victory picture's letters glow: edge coverage and a soft
halo are mapped onto fifteen shades running from near-magenta to white. The
shades are separate table entries, not the key, so they are drawn.

    /usr/bin/python3 tools/art/end_pictures.py
writes resources/bitmaps/Defeat.bmp and resources/bitmaps/Victory.bmp.
"""

import os
import sys

from PIL import Image, ImageChops, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmp  # noqa: E402
import shaped_text as st  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
BITMAPS = os.path.join(ROOT, "resources", "bitmaps")

WIDTH, HEIGHT = 259, 152
FONT = "Titr"
BLACK, WHITE, GROUND = 0, 1, 2
SHADES = 15
DEFEAT_TABLE = [(0, 0, 0), (255, 255, 255), (255, 0, 255)]
VICTORY_TABLE = DEFEAT_TABLE + [(255, 16 * k, 255) for k in range(1, SHADES + 1)]

DEFEAT_LINES = ["بازی را باختید", "پایگاه دشمن پیروز شد"]
VICTORY_LINES = ["شما پیروز شدید", "پایگاه دشمن نابود شد"]

# Room left at the sides for the outline or the glow.
BORDER = 8
LINE_BANDS = [(10, 70), (82, 142)]


def letters(lines):
    """Coverage of both lines, each centred in its band, one size for both."""
    width = WIDTH - 2 * BORDER
    size = min(st.fit(line, FONT, width, bottom - top + 1)
               for line, (top, bottom) in zip(lines, LINE_BANDS))
    cover = Image.new("L", (WIDTH, HEIGHT), 0)
    inks = [st.coverage(line, FONT, size) for line in lines]
    for ink, (top, bottom) in zip(inks, LINE_BANDS):
        x = (WIDTH - ink.width) // 2
        y = top + (bottom - top + 1 - ink.height) // 2
        cover.paste(ink.image, (x, y))
    return cover


def shifted(mask, dx, dy):
    out = Image.new("L", mask.size, 0)
    out.paste(mask, (dx, dy))
    return out


def defeat_rows():
    solid = letters(DEFEAT_LINES).point(lambda a: 255 if a >= 128 else 0)
    outline = solid.filter(ImageFilter.MaxFilter(5))
    outline = ImageChops.lighter(outline, shifted(outline, 2, 2))
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if solid.getpixel((x, y)):
                row.append(WHITE)
            elif outline.getpixel((x, y)):
                row.append(BLACK)
            else:
                row.append(GROUND)
        rows.append(row)
    return rows


def victory_rows():
    cover = letters(VICTORY_LINES)
    # A weak, narrow halo: strong enough to glow, too faint to fill the
    # gaps between letters and blur the words together.
    halo = cover.filter(ImageFilter.GaussianBlur(1.5))
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            c = cover.getpixel((x, y)) / 255
            h = min(0.45, halo.getpixel((x, y)) / 255 * 1.2)
            glow = max(c, h)
            # Shade k is (255, 16 k, 255): k / 16 of the way to white.
            k = round(glow * (SHADES + 1))
            if k > SHADES:
                row.append(WHITE)
            else:
                row.append(GROUND if k < 1 else 2 + k)
        rows.append(row)
    return rows


def main():
    os.makedirs(BITMAPS, exist_ok=True)
    bmp.write_bmp8(os.path.join(BITMAPS, "Defeat.bmp"), defeat_rows(),
                   DEFEAT_TABLE, extra_bytes=2)
    bmp.write_bmp8(os.path.join(BITMAPS, "Victory.bmp"), victory_rows(),
                   VICTORY_TABLE, extra_bytes=2)


if __name__ == "__main__":
    main()
