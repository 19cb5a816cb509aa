"""Text set by Pango and HarfBuzz, handed back as PIL images.

Persian letters change shape with their neighbours and the line runs right to
left, with Latin words kept left to right inside it; only a shaping engine
gets that right, so every line is laid out whole by pango-view with a real
font and never assembled letter by letter.

    coverage(text, font, size)         -> Ink: the glyphs' coverage, cropped
    coloured(markup, font, size, fg)   -> Ink: RGBA, colours from Pango markup
    fit(text, font, width, height)     -> the largest size whose ink fits

An Ink's `image` is cropped to the pixels the glyphs touch; `left` and `top`
say where that crop sat in the laid-out line, so two lines set in the same
font and size share a baseline when their layouts are placed at the same y.
"""

import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

from PIL import Image

PANGO_VIEW = shutil.which("pango-view") or "/usr/bin/pango-view"
MARGIN = 8  # room for glyphs that overhang their advance (swashes, dots)


@dataclass
class Ink:
    image: Image.Image  # "L" coverage or "RGBA", cropped to the ink
    left: int           # crop's position within the laid-out line
    top: int

    @property
    def width(self):
        return self.image.width

    @property
    def height(self):
        return self.image.height


def _is_rtl(text):
    for ch in text:
        o = ord(ch)
        if 0x0590 <= o <= 0x08FF or 0xFB1D <= o <= 0xFEFF:
            return True
        if ch.isalpha():
            return False
    return False


def _render(text, font, size, markup, foreground=(255, 255, 255)):
    """The whole laid-out line as RGBA; markup spans may recolour parts."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "line.png")
        args = [PANGO_VIEW, "-q", "--pixels", "--antialias=gray",
                "--hinting=none", "--background=transparent",
                "--foreground=#%02x%02x%02x" % tuple(foreground), "--margin=%d" % MARGIN,
                "--font=%s %g" % (font, size), "--output=" + out]
        if markup:
            args.append("--markup")
        if _is_rtl(text):
            args.append("--rtl")
        args += ["--text", text]
        subprocess.run(args, check=True, capture_output=True)
        with Image.open(out) as im:
            return im.convert("RGBA")


def _crop(image, alpha):
    box = alpha.getbbox()
    if box is None:
        raise ValueError("text left no ink")
    return Ink(image.crop(box), box[0] - MARGIN, box[1] - MARGIN)


def coverage(text, font, size):
    """How much of each pixel the glyphs cover, 0 to 255."""
    alpha = _render(text, font, size, markup=False).getchannel("A")
    return _crop(alpha, alpha)


def coloured(markup, font, size, foreground=(255, 255, 255)):
    """Pango markup set in colour; spans pick their own foreground."""
    image = _render(markup, font, size, markup=True, foreground=foreground)
    return _crop(image, image.getchannel("A"))


def fit(text, font, width, height, markup=False, smallest=6, largest=200):
    """Largest whole pixel size at which the ink is at most width x height."""
    measure = coloured if markup else coverage

    def fits(size):
        ink = measure(text, font, size)
        return ink.width <= width and ink.height <= height

    if not fits(smallest):
        raise ValueError("%r does not fit %dx%d" % (text, width, height))
    lo, hi = smallest, largest
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if fits(mid):
            lo = mid
        else:
            hi = mid - 1
    return lo


def tinted(ink, colour):
    """Coverage ink painted in one colour, as RGBA."""
    solid = Image.new("RGBA", ink.image.size, tuple(colour) + (255,))
    solid.putalpha(ink.image)
    return Ink(solid, ink.left, ink.top)
