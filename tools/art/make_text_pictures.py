#!/usr/bin/python3
"""Regenerates every picture that carries text: the title panel, its README
preview, and the defeat and victory messages.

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
