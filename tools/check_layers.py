#!/usr/bin/python3
"""Check that every include points down the layers.

    /usr/bin/python3 tools/check_layers.py [ROOT]

A source in one layer may include only from its own layer and the ones below:
platform < graphics < sprites < engine < game; the score table's server/
includes none of them. Prints each include that points
up, and exits 1 if there is any.
"""

import os
import re
import sys

LAYERS = ["platform", "graphics", "sprites", "engine", "game"]
# The score table runs the game only as a child process, so it includes none of its layers.
APART = ["server"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def includes(root, top):
    """(path, line number, layer) for each include of a layer under root/top."""
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if match and match.group(1) in LAYERS:
                        yield os.path.relpath(path, root), number, match.group(1)


def upward_includes(root):
    for rank, layer in enumerate(LAYERS):
        for path, number, included in includes(root, layer):
            if LAYERS.index(included) > rank:
                yield f"{path}:{number}: includes from {included}/"
    for part in APART:
        for path, number, included in includes(root, part):
            yield f"{path}:{number}: includes the game's {included}/"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = list(upward_includes(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
