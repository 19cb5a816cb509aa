#!/usr/bin/python3
"""Draws the end-of-round messages: defeat (resource 2013), victory (2015).

Both are two lines of white Persian script on a see-through ground, drawn
with magenta left out at (370, 300) over the star field and the sprites. The
English edition says the same in Latin letters, one size throughout, the
longer second line on two rows so that the letters are not small.

The defeat picture has only black, white and the key, so its letters are cut
at half coverage and stand on a hard black outline that keeps them legible
over anything. The victory picture's letters glow: edge coverage and a soft
halo are mapped onto fifteen shades running from near-magenta to white. The
shades are separate table entries, not the key, so they are drawn.

    /usr/bin/python3 tools/art/end_pictures.py
writes resources/bitmaps/Defeat.bmp and resources/bitmaps/Victory.bmp, and
the English ones in resources/bitmaps/en/.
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
BLACK, WHITE, GROUND = 0, 1, 2
SHADES = 15
DEFEAT_TABLE = [(0, 0, 0), (255, 255, 255), (255, 0, 255)]
VICTORY_TABLE = DEFEAT_TABLE + [(255, 16 * k, 255) for k in range(1, SHADES + 1)]

# Room left at the sides for the outline or the glow.
BORDER = 8
LINE_BANDS = [(10, 70), (82, 142)]
# The English rows: the first line, then the longer second on two rows.
ENGLISH_BANDS = [(14, 50), (72, 106), (108, 142)]

# Each edition's words: groups of (line, band), one size within a group.
EDITIONS = {
    "": ("Titr", {
        "Defeat": [list(zip(["بازی را باختید", "پایگاه دشمن پیروز شد"], LINE_BANDS))],
        "Victory": [list(zip(["شما پیروز شدید", "پایگاه دشمن نابود شد"], LINE_BANDS))],
    }),
    "en": ("DejaVu Sans Bold", {
        "Defeat": [list(zip(["You lost the game.", "The enemy base", "has won."],
                            ENGLISH_BANDS))],
        "Victory": [list(zip(["You have won.", "The enemy base", "is destroyed."],
                             ENGLISH_BANDS))],
    }),
}


def letters(font, groups):
    """Coverage of every line, each centred in its band, one size a group."""
    width = WIDTH - 2 * BORDER
    cover = Image.new("L", (WIDTH, HEIGHT), 0)
    for group in groups:
        size = min(st.fit(line, font, width, bottom - top + 1)
                   for line, (top, bottom) in group)
        inks = [st.coverage(line, font, size) for line, _ in group]
        for ink, (_, (top, bottom)) in zip(inks, group):
            x = (WIDTH - ink.width) // 2
            y = top + (bottom - top + 1 - ink.height) // 2
            cover.paste(ink.image, (x, y))
    return cover


def shifted(mask, dx, dy):
    out = Image.new("L", mask.size, 0)
    out.paste(mask, (dx, dy))
    return out


def defeat_rows(cover):
    solid = cover.point(lambda a: 255 if a >= 128 else 0)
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


def victory_rows(cover):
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
    for folder, (font, pictures) in EDITIONS.items():
        out = os.path.join(BITMAPS, folder)
        os.makedirs(out, exist_ok=True)
        bmp.write_bmp8(os.path.join(out, "Defeat.bmp"),
                       defeat_rows(letters(font, pictures["Defeat"])),
                       DEFEAT_TABLE, extra_bytes=2)
        bmp.write_bmp8(os.path.join(out, "Victory.bmp"),
                       victory_rows(letters(font, pictures["Victory"])),
                       VICTORY_TABLE, extra_bytes=2)


if __name__ == "__main__":
    main()
