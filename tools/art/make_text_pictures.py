#!/usr/bin/python3
"""Regenerates every picture that carries text: the title panel, its README
preview, and the defeat and victory messages, each in Persian (the game's
own) and in English (resources/bitmaps/en/).

Needs pango-view and the fonts the words are set in: Debian's
pango1.0-tools, python3-pil, fonts-farsiweb, fonts-noto-core and
fonts-dejavu-core and -extra (tools/install-deps.sh --art).

Run after the sprite sheets change, since the panel shows small copies of
the base and the aliens cut from them.

    /usr/bin/python3 tools/art/make_text_pictures.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import end_pictures  # noqa: E402
import title_panel  # noqa: E402

if __name__ == "__main__":
    title_panel.main()
    end_pictures.main()
