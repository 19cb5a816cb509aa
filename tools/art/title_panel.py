#!/usr/bin/python3
"""Draws the title and instructions panel (resource 2000) and its preview,
in the game's own Persian and in English.

The panel is drawn over the star field and the attract-mode aliens with
magenta left out, so it is built as RGBA where alpha 0 is the see-through
ground and everything else is fully opaque. Text is anti-aliased only onto
opaque backing (the dark box, or a hard outline around the big titles):
blending a glyph's edge towards magenta would leave a pink fringe that the
key test does not remove.

The game prints the five high scores itself, centred in 50 x 20 boxes in the
left column, so that area gets nothing but a plain dark backing.

The English edition has the same bands, plates, pictures and colours; its
lines run left to right, so within the instructions the pictures stand left
of the words and the points at the right end, and the ranks stand left of
the game's numbers.

    /usr/bin/python3 tools/art/title_panel.py
writes resources/bitmaps/TitlePanel.bmp and docs/title-panel.png, and the
English resources/bitmaps/en/TitlePanel.bmp and docs/title-panel.en.png.
"""

import os
import random
import struct
import sys
from dataclasses import dataclass

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmp  # noqa: E402
import palette  # noqa: E402
import shaped_text as st  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
BITMAPS = os.path.join(ROOT, "resources", "bitmaps")

WIDTH, HEIGHT = 640, 580
ORIGIN = (182, 60)  # where the game draws the panel in its window

# Bands the layout is built around, (first row, last row) inclusive.
TITLE_ROWS = (6, 54)
SUBTITLE_ROWS = (71, 124)
CREDIT_ROWS = (140, 167)
HEADING_ROWS = (181, 212)
SCORE_HEADING_COLUMNS = (89, 239)
HELP_HEADING_COLUMNS = (369, 519)
MISSION_COLUMNS = (264, 626)  # the instructions' first and last column
ENTER_ROWS = (335, 371)
KEYBOARD_ROWS = (392, 493)
RULE_ROWS = (507, 510)
STORY_ROWS = ((515, 544), (548, 576))

# The game's score boxes: left 315, top 280 + 20 i, 50 x 20, in the window.
SCORE_BOX_LEFT = 315 - ORIGIN[0]
SCORE_BOX_TOP = 280 - ORIGIN[1]
SCORE_BOX_SIZE = (50, 20)
SCORE_COUNT = 5
SCORE_AREA = (SCORE_BOX_LEFT, SCORE_BOX_TOP,
              SCORE_BOX_LEFT + SCORE_BOX_SIZE[0],
              SCORE_BOX_TOP + SCORE_COUNT * SCORE_BOX_SIZE[1])

LATIN_DISPLAY = "DejaVu Sans Bold"
LATIN_TEXT = "DejaVu Sans Oblique"
PERSIAN_DISPLAY = "Titr"
PERSIAN_TEXT = "Noto Sans Arabic"
PERSIAN_BOLD = "Noto Sans Arabic Bold"
ENGLISH_FONT = "DejaVu Sans Bold"  # the English edition's words, but for its subtitle

RAMPS = palette.RAMPS
BOX = (12, 16, 34)
SCORE_WELL = (5, 7, 18)
FRAME = RAMPS["cyan"][6]
DIM_LINE = RAMPS["navy"][12]
PLATE = RAMPS["navy"][7]
PLATE_EDGE = RAMPS["cyan"][5]
CYAN = RAMPS["cyan"][12]
YELLOW = RAMPS["yellow"][11]
WHITE = (236, 240, 248)
GREY_TEXT = RAMPS["steel"][12]
OUTLINE = (8, 6, 22)

ZWNJ = "\u200c"
TITLE = "VANTOREL"
CREDIT = "A Vantorel team game"


@dataclass
class Edition:
    """One language's words on the panel, and where the panel is written."""
    output: str
    preview: str
    rtl: bool
    subtitle: str        # under the Latin title
    subtitle_font: str
    scores_heading: str
    help_heading: str
    heading_font: str
    ranks: str           # the five ranks beside the game's numbers
    rank_font: str
    mission: list        # (text, points, pictures); text may hold line breaks
    mission_font: str
    points_font: str
    enter_line: str      # markup, %-formatted with the colour of "Enter"
    enter_font: str
    fire: str
    move: str
    legend_font: str
    story: list
    story_font: str


PERSIAN = Edition(
    output=os.path.join(BITMAPS, "TitlePanel.bmp"),
    preview=os.path.join(ROOT, "docs", "title-panel.png"),
    rtl=True,
    subtitle="ونتورل",
    subtitle_font=PERSIAN_DISPLAY,
    scores_heading="بهترین امتیازها",
    help_heading="راهنما",
    heading_font=PERSIAN_BOLD,
    ranks="۱۲۳۴۵",
    rank_font=PERSIAN_TEXT,
    mission=[
        ("پایگاه دشمن را نابود کنید", "۵۰۰۰", ["base"]),
        ("بیگانگان را نابود کنید", "هر یک ۲۵", ["blob", "walker", "rocket"]),
        ("نگذارید بمب" + ZWNJ + "ها به زمین برسند", "هر یک ۵",
         ["blob bomb", "walker bomb", "rocket bomb"]),
    ],
    mission_font=PERSIAN_TEXT,
    points_font=PERSIAN_BOLD,
    enter_line=('برای شروع دوباره <span foreground="#%02x%02x%02x">Enter</span>'
                ' را فشار دهید'),
    enter_font=PERSIAN_BOLD,
    fire="شلیک",
    move="حرکت",
    legend_font=PERSIAN_BOLD,
    story=["بیگانگان به سیاره" + ZWNJ + "ی ما یورش آورده" + ZWNJ + "اند",
           "تنها تو می" + ZWNJ + "توانی جلویشان را بگیری"],
    story_font=PERSIAN_BOLD,
)

ENGLISH = Edition(
    output=os.path.join(BITMAPS, "en", "TitlePanel.bmp"),
    preview=os.path.join(ROOT, "docs", "title-panel.en.png"),
    rtl=False,
    subtitle="Vantorel",
    subtitle_font="DejaVu Sans Bold Oblique",
    scores_heading="Best scores",
    help_heading="Guide",
    heading_font=ENGLISH_FONT,
    ranks="12345",
    rank_font=ENGLISH_FONT,
    mission=[
        ("Destroy the enemy base", "5000", ["base"]),
        ("Destroy the aliens", "25 each", ["blob", "walker", "rocket"]),
        ("Don't let the bombs\nreach the ground", "5 each",
         ["blob bomb", "walker bomb", "rocket bomb"]),
    ],
    mission_font=ENGLISH_FONT,
    points_font=ENGLISH_FONT,
    enter_line='Press <span foreground="#%02x%02x%02x">Enter</span> to start again',
    enter_font=ENGLISH_FONT,
    fire="Fire",
    move="Move",
    legend_font=ENGLISH_FONT,
    story=["The aliens have invaded our planet.", "Only you can stop them."],
    story_font=ENGLISH_FONT,
)

EDITIONS = [PERSIAN, ENGLISH]

# Sprite sheets the small pictures are cut from: file, width of frame 0.
SPRITES = {
    "base": ("Base.bmp", 77),
    "blob": ("Blob.bmp", 64),
    "walker": ("Walker.bmp", 74),
    "rocket": ("Rocket.bmp", 107),
    "blob bomb": ("BlobMissile.bmp", 5),
    "walker bomb": ("WalkerMissile.bmp", 9),
    "rocket bomb": ("RocketMissile.bmp", 16),
}


class Canvas:
    """RGBA picture whose alpha is 0 (see-through) or 255 (drawn)."""

    def __init__(self):
        self.image = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    def put(self, rgba, x, y):
        self.image.alpha_composite(rgba, (x, y))

    def fill(self, box, colour, radius=0, outline=None, width=1):
        self.draw.rounded_rectangle(box, radius, fill=tuple(colour),
                                    outline=outline and tuple(outline),
                                    width=width)

    def check(self):
        alphas = set(self.image.getchannel("A").getdata())
        assert alphas <= {0, 255}, "soft edge against the see-through ground"


def place(ink, left, top, right, bottom):
    """Top-left corner that centres the ink in the box (edges inclusive)."""
    assert ink.width <= right - left + 1 and ink.height <= bottom - top + 1, \
        (ink.width, ink.height, left, top, right, bottom)
    return (left + (right - left + 1 - ink.width) // 2,
            top + (bottom - top + 1 - ink.height) // 2)


def gradient(size, top, bottom):
    w, h = size
    strip = Image.new("RGBA", (1, h))
    for y in range(h):
        t = y / max(1, h - 1)
        strip.putpixel((0, y), palette.lerp(top, bottom, t) + (255,))
    return strip.resize((w, h))


def outlined(ink, top, bottom, thickness, shadow):
    """Gradient-filled glyphs on a hard dark outline with a drop shadow.

    The outline covers every pixel the glyphs touch, so the soft glyph edges
    blend into it and never into the see-through ground.
    """
    pad = thickness + shadow
    w, h = ink.width + 2 * pad, ink.height + 2 * pad
    glyphs = Image.new("L", (w, h), 0)
    glyphs.paste(ink.image, (pad, pad))
    touched = glyphs.point(lambda a: 255 if a else 0)
    ring = touched.filter(ImageFilter.MaxFilter(2 * thickness + 1))
    backing = ImageChops.lighter(ring, ImageChops.offset(ring, shadow, shadow))
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.paste(OUTLINE + (255,), (0, 0), backing)
    fill = gradient((w, h), top, bottom)
    fill.putalpha(glyphs)
    out.alpha_composite(fill)
    return out.crop(out.getchannel("A").getbbox())


def put_outlined(canvas, ink, rows, top, bottom, thickness, shadow):
    """Centres the whole art, outline and shadow included, in the band."""
    art = outlined(ink, top, bottom, thickness, shadow)
    x, y = place(st.Ink(art, 0, 0), 0, rows[0], WIDTH - 1, rows[1])
    canvas.put(art, x, y)


def glyph_room(rows, thickness, shadow):
    """Height left for the glyphs once outline and shadow take their rows."""
    return rows[1] - rows[0] + 1 - 2 * thickness - shadow


def draw_titles(canvas, edition):
    thickness, shadow = 3, 3
    size = st.fit(TITLE, LATIN_DISPLAY, WIDTH,
                  glyph_room(TITLE_ROWS, thickness, shadow))
    # Spread the letters so the name spans most of the panel.
    plain = st.coverage(TITLE, LATIN_DISPLAY, size)
    spacing = (560 - plain.width) // (len(TITLE) - 1)
    markup = '<span letter_spacing="%d">%s</span>' % (spacing * 1024, TITLE)
    title = st.coloured(markup, LATIN_DISPLAY, size)
    title = st.Ink(title.image.getchannel("A"), title.left, title.top)
    put_outlined(canvas, title, TITLE_ROWS, RAMPS["yellow"][15],
                 RAMPS["orange"][8], thickness, shadow)

    rows, thickness, shadow = SUBTITLE_ROWS, 2, 2
    size = st.fit(edition.subtitle, edition.subtitle_font, WIDTH,
                  glyph_room(rows, thickness, shadow))
    ink = st.coverage(edition.subtitle, edition.subtitle_font, size)
    put_outlined(canvas, ink, rows, RAMPS["cyan"][15], RAMPS["cyan"][9],
                 thickness, shadow)

    rows, thickness, shadow = CREDIT_ROWS, 2, 1
    size = st.fit(CREDIT, LATIN_TEXT, WIDTH, glyph_room(rows, thickness, shadow))
    ink = st.coverage(CREDIT, LATIN_TEXT, size)
    put_outlined(canvas, ink, rows, GREY_TEXT, GREY_TEXT, thickness, shadow)


def draw_box(canvas, edition):
    canvas.fill((2, 174, WIDTH - 3, HEIGHT - 1), BOX, radius=12,
                outline=FRAME, width=2)
    # A plain well for the game's numbers, a little wider than its boxes,
    # widest on the side of the ranks.
    left, top, right, bottom = SCORE_AREA
    before, after = (30, 36) if edition.rtl else (36, 30)
    canvas.fill((left - before, top - 4, right + after, bottom + 5), SCORE_WELL,
                radius=6, outline=DIM_LINE)
    canvas.fill((254, 186, 255, 326), DIM_LINE)


def draw_headings(canvas, edition):
    top, bottom = HEADING_ROWS
    for left, right in (SCORE_HEADING_COLUMNS, HELP_HEADING_COLUMNS):
        canvas.fill((left, top, right, bottom), PLATE, radius=5,
                    outline=PLATE_EDGE)
    pad = 6
    left, right = SCORE_HEADING_COLUMNS
    size = st.fit(edition.scores_heading, edition.heading_font,
                  right - left + 1 - 2 * pad, bottom - top + 1 - pad)
    scores = st.coverage(edition.scores_heading, edition.heading_font, size)
    x, y = place(scores, left, top, right, bottom)
    canvas.put(st.tinted(scores, CYAN).image, x, y)
    # Same size, same baseline as the left heading.
    baseline_top = y - scores.top
    help_ink = st.coverage(edition.help_heading, edition.heading_font, size)
    hx, _ = place(help_ink, HELP_HEADING_COLUMNS[0], top,
                  HELP_HEADING_COLUMNS[1], bottom)
    hy = baseline_top + help_ink.top
    assert top < hy and hy + help_ink.height - 1 < bottom
    canvas.put(st.tinted(help_ink, CYAN).image, hx, hy)

    # Ranks beside the game's numbers, before them as the language reads.
    left, top, right, _ = SCORE_AREA
    first, last = (right + 8, right + 26) if edition.rtl else (left - 26, left - 8)
    for i in range(SCORE_COUNT):
        rank = st.coverage(edition.ranks[i], edition.rank_font, 13)
        box_top = top + i * SCORE_BOX_SIZE[1]
        x, y = place(rank, first, box_top, last,
                     box_top + SCORE_BOX_SIZE[1] - 1)
        canvas.put(st.tinted(rank, RAMPS["cyan"][8]).image, x, y)


def sprite_frame(name):
    """Frame 0 of a sprite sheet with its magenta made transparent."""
    if name not in SPRITES:
        return None
    filename, frame_width = SPRITES[name]
    path = os.path.join(BITMAPS, filename)
    if not os.path.exists(path):
        return None
    with Image.open(path) as sheet:
        frame = sheet.convert("RGB").crop((0, 0, frame_width, sheet.height))
    rgba = frame.convert("RGBA")
    key = [(255, 0, 255), palette.KEY8]
    rgba.putdata([(r, g, b, 0) if (r, g, b) in key else (r, g, b, 255)
                  for r, g, b in frame.getdata()])
    box = rgba.getchannel("A").getbbox()
    return rgba.crop(box) if box else rgba


def placeholder(name, size):
    """Stand-ins for sprite sheets not generated yet, so the panel can be
    laid out first and redrawn once they exist."""
    w, h = size
    img = Image.new("RGBA", (w * 4, h * 4), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = 4
    if name == "base":
        d.ellipse((2 * s, 2 * s, (w - 2) * s, (h - 2) * s),
                  fill=RAMPS["steel"][9] + (255,), outline=RAMPS["steel"][4] +
                  (255,), width=2 * s)
    elif name == "blob":
        d.ellipse((2 * s, 4 * s, (w - 2) * s, (h - 1) * s),
                  fill=RAMPS["red"][9] + (255,))
    elif name == "walker":
        d.ellipse((4 * s, 1 * s, (w - 4) * s, (h // 2) * s),
                  fill=RAMPS["green"][10] + (255,))
        for x in (3, w // 2, w - 3):
            d.line(((w // 2) * s, (h // 2) * s, x * s, (h - 1) * s),
                   fill=RAMPS["green"][6] + (255,), width=2 * s)
    elif name == "rocket":
        d.polygon(((2 * s, (h - 2) * s), ((w - 2) * s, 2 * s),
                   ((w - 6) * s, (h - 2) * s)), fill=RAMPS["blue"][10] + (255,))
    else:  # a bomb: a finned shell falling nose down
        d.ellipse((2 * s, 3 * s, (w - 2) * s, (h - 1) * s),
                  fill=RAMPS["green"][9] + (255,))
        d.polygon(((w // 2 * s, 0), (2 * s, 6 * s), ((w - 2) * s, 6 * s)),
                  fill=RAMPS["green"][5] + (255,))
    return img


def small_picture(name, box_w, box_h):
    img = sprite_frame(name) or placeholder(name, (box_w, box_h))
    scale = min(1, box_w / img.width, box_h / img.height)
    size = (max(1, round(img.width * scale)), max(1, round(img.height * scale)))
    # Premultiplied so that see-through pixels lend no colour to the edges.
    return img.convert("RGBa").resize(size, Image.LANCZOS).convert("RGBA")


def mirrored(x):
    """The column a left-to-right line puts where a Persian one has x."""
    return MISSION_COLUMNS[0] + MISSION_COLUMNS[1] - x


def draw_mission(canvas, edition):
    """Each line: the pictures where it starts, the words, then the points
    where it ends; right to left in Persian, left to right in English."""
    rows = [(218, 250), (254, 288), (292, 326)]
    points_left, points_width = MISSION_COLUMNS[0], 70
    text_right, picture_left, column_right = 538, 546, MISSION_COLUMNS[1]
    room = text_right - points_left - points_width - 6
    font = edition.mission_font
    size = min(min(st.fit(text, font, room, 30)
                   for text, _, _ in edition.mission), 17)
    for (text, points, pictures), (top, bottom) in zip(edition.mission, rows):
        ink = st.coverage(text, font, size)
        start = text_right - ink.width + 1 if edition.rtl else mirrored(text_right)
        x, y = place(ink, start, top, start + ink.width - 1, bottom)
        canvas.put(st.tinted(ink, WHITE).image, x, y)
        # The points share the baseline of the text's last line: set under
        # as many empty lines, they sit where that line sits.
        layout_top = y - ink.top
        breaks = "\n" * text.count("\n")
        ink = st.coverage(breaks + points, edition.points_font, size)
        assert ink.width <= points_width
        px = points_left if edition.rtl else mirrored(points_left) - ink.width + 1
        canvas.put(st.tinted(ink, YELLOW).image, px, layout_top + ink.top)

        slot = (column_right - picture_left + 1) // len(pictures)
        height = bottom - top + 1
        # The pictures stand in the same order, left to right, in both.
        for i, name in enumerate(reversed(pictures)):
            pic = small_picture(name, slot - 2, height)
            if edition.rtl:
                right = column_right - i * slot
            else:
                right = mirrored(column_right) + (len(pictures) - i) * slot - 1
            px = right - slot + 1 + (slot - pic.width) // 2
            py = top + (height - pic.height) // 2
            canvas.put(pic, px, py)


def draw_enter_line(canvas, edition):
    markup = edition.enter_line % YELLOW
    rows = ENTER_ROWS
    canvas.fill((12, rows[0], WIDTH - 13, rows[1]), PLATE, radius=6)
    font = edition.enter_font
    size = st.fit(markup, font, 560, rows[1] - rows[0] + 1, markup=True)
    size = min(size, 24)
    ink = st.coloured(markup, font, size, foreground=WHITE)
    x, y = place(ink, 0, rows[0], WIDTH - 1, rows[1])
    canvas.put(ink.image, x, y)


class Keyboard:
    """A compact keyboard: four rows of keys and an inverted-T arrow block."""

    UNIT = 26
    GAP = 3
    KEY_H = 20
    ROW_PITCH = 23
    # Widths in units; "space" and "enter" are the marked keys.
    ROWS = [
        [1.5] + [1] * 12 + [1.5],
        [1.75] + [1] * 11 + [("enter", 2.25)],
        [2.25] + [1] * 10 + [2.75],
        [1.5, 1.25, 1.25, ("space", 7), 1.25, 1.25, 1.5],
    ]

    def __init__(self, canvas, edition):
        self.canvas = canvas
        self.edition = edition
        self.draw = canvas.draw

    def key(self, x, y, w, marked):
        body = YELLOW if marked else RAMPS["steel"][5]
        top = RAMPS["yellow"][14] if marked else RAMPS["steel"][8]
        shade = RAMPS["yellow"][7] if marked else RAMPS["steel"][2]
        box = (x, y, x + w - 1, y + self.KEY_H - 1)
        self.canvas.fill(box, shade, radius=3)
        self.canvas.fill((x, y, x + w - 1, y + self.KEY_H - 3), top, radius=3)
        self.canvas.fill((x + 1, y + 1, x + w - 2, y + self.KEY_H - 4), body,
                         radius=2)
        return box

    def legend(self, text, box, font, size, colour):
        ink = st.coverage(text, font, size)
        x, y = place(ink, box[0], box[1], box[2], box[3] - 2)
        self.canvas.put(st.tinted(ink, colour).image, x, y)

    def arrow(self, box, direction, colour):
        cx = (box[0] + box[2]) // 2
        cy = (box[1] + box[3] - 2) // 2
        s = 5
        points = {
            "left": ((cx - s, cy), (cx + s - 1, cy - s), (cx + s - 1, cy + s)),
            "right": ((cx + s, cy), (cx - s + 1, cy - s), (cx - s + 1, cy + s)),
            "up": ((cx, cy - s + 1), (cx - s, cy + s - 2), (cx + s, cy + s - 2)),
            "down": ((cx, cy + s - 1), (cx - s, cy - s + 2), (cx + s, cy - s + 2)),
        }[direction]
        self.draw.polygon(points, fill=tuple(colour))

    def paint(self):
        u, top = self.UNIT, KEYBOARD_ROWS[0]
        main_w = round(15 * u) - self.GAP
        arrows_w = 3 * u - self.GAP
        pad, between = 8, 16
        body_w = pad + main_w + between + arrows_w + pad
        left = (WIDTH - body_w) // 2
        self.canvas.fill((left, top, left + body_w - 1, KEYBOARD_ROWS[1]),
                         RAMPS["steel"][2], radius=7,
                         outline=RAMPS["steel"][6])
        dark = RAMPS["yellow"][1]
        for r, row in enumerate(self.ROWS):
            x = left + pad
            y = top + 5 + r * self.ROW_PITCH
            for item in row:
                name, units = item if isinstance(item, tuple) else ("", item)
                w = round(units * u) - self.GAP
                box = self.key(x, y, w, bool(name))
                if name == "space":
                    self.legend(self.edition.fire, box,
                                self.edition.legend_font, 14, dark)
                elif name == "enter":
                    self.legend("Enter", box, "DejaVu Sans Bold", 11, dark)
                x += round(units * u)

        ax = left + pad + main_w + between
        y2 = top + 5 + 2 * self.ROW_PITCH
        y3 = top + 5 + 3 * self.ROW_PITCH
        key_w = u - self.GAP
        up = self.key(ax + u, y2, key_w, False)
        self.arrow(up, "up", RAMPS["steel"][9])
        for i, direction in enumerate(["left", "down", "right"]):
            marked = direction != "down"
            box = self.key(ax + i * u, y3, key_w, marked)
            self.arrow(box, direction,
                       dark if marked else RAMPS["steel"][9])
        # The label sits where a full keyboard has its navigation keys.
        label_box = (ax, top + 4, ax + arrows_w - 1, y2 - 3)
        self.legend(self.edition.move, label_box, self.edition.legend_font,
                    20, YELLOW)


def draw_story(canvas, edition):
    canvas.fill((24, RULE_ROWS[0], WIDTH - 25, RULE_ROWS[1]), CYAN)
    font = edition.story_font
    sizes = [st.fit(line, font, 600, bottom - top + 1)
             for line, (top, bottom) in zip(edition.story, STORY_ROWS)]
    size = min(min(sizes), 19)
    for line, (top, bottom) in zip(edition.story, STORY_ROWS):
        ink = st.coverage(line, font, size)
        x, y = place(ink, 0, top, WIDTH - 1, bottom)
        canvas.put(st.tinted(ink, YELLOW).image, x, y)


def build(edition):
    canvas = Canvas()
    draw_titles(canvas, edition)
    draw_box(canvas, edition)
    draw_headings(canvas, edition)
    draw_mission(canvas, edition)
    draw_enter_line(canvas, edition)
    Keyboard(canvas, edition).paint()
    draw_story(canvas, edition)
    canvas.check()
    # The game's numbers need a plain ground to be read on.
    well = canvas.image.crop(SCORE_AREA)
    assert len(set(well.getdata())) == 1, "something drawn under the scores"
    return canvas.image


def key_safe(rgb):
    """The colour as stored, nudged off magenta if 5-bit cutting nears it."""
    r, g, b = (v >> 3 << 3 for v in rgb)
    if palette.near_magenta((r, g, b)):
        g = 64
    return (r, g, b)


def to_rows(image):
    rows = []
    pixels = image.load()
    for y in range(image.height):
        row = []
        for x in range(image.width):
            r, g, b, a = pixels[x, y]
            row.append(palette.MAGENTA if a == 0 else key_safe((r, g, b)))
        rows.append(row)
    return rows


def read_bmp16(path):
    """The stored panel back as RGBA, the 5-5-5 key read as see-through."""
    with open(path, "rb") as f:
        data = f.read()
    off_bits = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = bmp.row_stride(width, 16)
    img = Image.new("RGBA", (width, height))
    px = img.load()
    for y in range(height):
        base = off_bits + (height - 1 - y) * stride
        for x in range(width):
            v = struct.unpack_from("<H", data, base + 2 * x)[0]
            if v == 0x7C1F:
                px[x, y] = (0, 0, 0, 0)
            else:
                r, g, b = (v >> 10) & 31, (v >> 5) & 31, v & 31
                px[x, y] = (r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2,
                            255)
    return img


def star_field(size, seed=2000):
    rng = random.Random(seed)
    img = Image.new("RGBA", size, (0, 0, 0, 255))
    px = img.load()
    for _ in range(size[0] * size[1] // 900):
        x, y = rng.randrange(size[0]), rng.randrange(size[1])
        v = rng.choice((64, 96, 128, 192, 255))
        px[x, y] = (v, v, v, 255)
    return img


def write_preview(panel_path, preview_path):
    margin = 24
    panel = read_bmp16(panel_path)
    scene = star_field((WIDTH + 2 * margin, HEIGHT + 2 * margin))
    scene.alpha_composite(panel, (margin, margin))
    draw = ImageDraw.Draw(scene)
    font = ImageFont.truetype("DejaVuSans-Bold.ttf", 13)
    for i, value in enumerate([12450, 9875, 6320, 2150, 475]):
        x = margin + SCORE_BOX_LEFT + SCORE_BOX_SIZE[0] // 2
        y = margin + SCORE_BOX_TOP + i * SCORE_BOX_SIZE[1] + SCORE_BOX_SIZE[1] // 2
        draw.text((x, y), str(value), fill=(255, 255, 255), font=font,
                  anchor="mm")
    scene.convert("RGB").save(preview_path, optimize=True)


def main():
    missing = [f for f, _ in SPRITES.values()
               if not os.path.exists(os.path.join(BITMAPS, f))]
    if missing:
        print("title_panel: drawing stand-ins for missing " + ", ".join(missing),
              file=sys.stderr)
    for edition in EDITIONS:
        os.makedirs(os.path.dirname(edition.output), exist_ok=True)
        os.makedirs(os.path.dirname(edition.preview), exist_ok=True)
        bmp.write_bmp16(edition.output, to_rows(build(edition)), extra_bytes=2)
        write_preview(edition.output, edition.preview)


if __name__ == "__main__":
    main()
