#!/usr/bin/env python3
"""The pictures with words are what their generators draw, byte for byte.

    text_pictures_test.py <source folder>

Runs tools/art/make_text_pictures.py in a scratch copy of the tree (the
generators, and the sprite sheets the title panel shows small copies of) and
compares every picture it writes, Persian and English, and the panel's
previews, with the committed ones. So a generator changed without its
pictures, or pictures edited by hand, are caught, and the Persian pictures
are proven unchanged by the English edition. Skips (77) where the
generators' tools are missing (tools/install-deps.sh --art).
"""

import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# Debian's python3-pil belongs to the system's own interpreter.
PYTHON = "/usr/bin/python3"
FONTS = ["Titr", "Noto Sans Arabic", "DejaVu Sans:style=Bold", "DejaVu Sans:style=Oblique",
         "DejaVu Sans:style=Bold Oblique"]
MADE = ["resources/bitmaps/TitlePanel.bmp", "resources/bitmaps/Defeat.bmp", "resources/bitmaps/Victory.bmp",
        "resources/bitmaps/en/TitlePanel.bmp", "resources/bitmaps/en/Defeat.bmp",
        "resources/bitmaps/en/Victory.bmp", "docs/title-panel.png", "docs/title-panel.en.png"]


def missing_tools():
    missing = [tool for tool in ("pango-view", "fc-list") if shutil.which(tool) is None]
    if subprocess.run([PYTHON, "-c", "import PIL"], capture_output=True).returncode != 0:
        missing.append("python3-pil")
    if "fc-list" not in missing:
        for font in FONTS:
            if not subprocess.run(["fc-list", font], capture_output=True, text=True).stdout.strip():
                missing.append(f"the font {font}")
    return missing


def main(source):
    missing = missing_tools()
    if missing:
        print("SKIP: the picture generators need " + ", ".join(missing))
        return SKIP
    with tempfile.TemporaryDirectory(prefix="vantorel-text-pictures-") as copy:
        shutil.copytree(os.path.join(source, "tools", "art"), os.path.join(copy, "tools", "art"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        bitmaps = os.path.join(copy, "resources", "bitmaps")
        os.makedirs(os.path.join(bitmaps, "en"))
        os.makedirs(os.path.join(copy, "docs"))
        # The sprite sheets only; the pictures with words are made afresh.
        for sheet in glob.glob(os.path.join(source, "resources", "bitmaps", "*.bmp")):
            if os.path.relpath(sheet, source) not in MADE:
                shutil.copy(sheet, bitmaps)
        run = subprocess.run([PYTHON, os.path.join(copy, "tools", "art", "make_text_pictures.py")],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(f"FAIL: make_text_pictures.py ended with {run.returncode}:\n{run.stderr}")
            return 1
        differ = [name for name in MADE
                  if not os.path.exists(os.path.join(copy, name))
                  or not filecmp.cmp(os.path.join(copy, name), os.path.join(source, name), shallow=False)]
    if differ:
        print("FAIL: not what the generators draw: " + ", ".join(differ))
        return 1
    print("PASS: " + ", ".join(MADE))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
