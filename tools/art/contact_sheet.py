#!/usr/bin/python3
"""Lay every picture out on one sheet for review.

    /usr/bin/python3 tools/art/contact_sheet.py

Reads resources/bitmaps/*.bmp and resources/icons/*.ico and writes
docs/contact-sheet.png: each picture labelled with its file name, each
animation frame shown separately on a dark ground, see-through pixels left
showing that ground, small sprites doubled in size.
"""

import glob
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "docs", "contact-sheet.png")

# Frame counts of the animation strips; any other picture is one frame.
FRAMES = {"Blob.bmp": 7, "Walker.bmp": 6, "Rocket.bmp": 3,
          "SmallBlast.bmp": 8, "LargeBlast.bmp": 8, "Base.bmp": 9}
# The 24- and 16-bit key, and the table entry the 8-bit pictures use.
KEYS = {(255, 0, 255), (252, 0, 252)}
BACK = (24, 26, 36)
CELL = (40, 44, 60)
TEXT = (220, 224, 236)
PAD = 12
SHEET_WIDTH = 1040


def _font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"):
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def _with_key_clear(img):
    """RGBA copy in which the key colour is fully transparent."""
    rgb = img.convert("RGB")
    out = Image.new("RGBA", rgb.size)
    out.putdata([(r, g, b, 0) if (r, g, b) in KEYS else (r, g, b, 255)
                 for r, g, b in rgb.getdata()])
    return out


def _frames(path):
    name = os.path.basename(path)
    img = Image.open(path)
    if name.endswith(".ico"):
        img = img.convert("RGBA")
    else:
        img = _with_key_clear(img)
    n = FRAMES.get(name, 1)
    fw = img.width // n
    return name, [img.crop((i * fw, 0, (i + 1) * fw, img.height)) for i in range(n)]


def _scale(frames):
    w, h = frames[0].size
    if w <= 24 and h <= 24:
        return 4
    if w <= 120 and h <= 120:
        return 2
    return 1


def main():
    paths = sorted(glob.glob(os.path.join(ROOT, "resources", "bitmaps", "*.bmp")))
    paths += sorted(glob.glob(os.path.join(ROOT, "resources", "icons", "*.ico")))
    font = _font(14)
    items = [_frames(p) for p in paths]

    # Place items left to right, wrapping into rows.
    placed, x, y, row_h = [], PAD, PAD, 0
    for name, frames in items:
        s = _scale(frames)
        fw, fh = frames[0].size
        gap = 6
        w = len(frames) * (fw * s + gap) - gap + 8
        h = fh * s + 8 + 20
        if x + w > SHEET_WIDTH - PAD and x > PAD:
            x, y, row_h = PAD, y + row_h + PAD, 0
        placed.append((x, y, name, frames, s, gap))
        x += max(w, 150) + PAD
        row_h = max(row_h, h)
    height = y + row_h + PAD
    width = max(SHEET_WIDTH, max(p[0] + len(p[3]) * (p[3][0].width * p[4] + p[5]) + 8
                                 for p in placed) + PAD)

    sheet = Image.new("RGBA", (width, height), BACK + (255,))
    draw = ImageDraw.Draw(sheet)
    for x, y, name, frames, s, gap in placed:
        draw.text((x, y), name, fill=TEXT, font=font)
        fx = x
        for fr in frames:
            big = fr.resize((fr.width * s, fr.height * s), Image.NEAREST)
            draw.rectangle((fx, y + 20, fx + big.width + 7, y + 20 + big.height + 7),
                           fill=CELL + (255,))
            sheet.alpha_composite(big, (fx + 4, y + 24))
            fx += big.width + gap + 2
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    sheet.convert("RGB").save(OUT, optimize=True)
    print(OUT)


if __name__ == "__main__":
    sys.exit(main())
