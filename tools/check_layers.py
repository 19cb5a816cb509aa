#!/usr/bin/python3
"""Check that every include points down the layers.

    /usr/bin/python3 tools/check_layers.py [ROOT]

A source in one layer may include only from its own layer and the ones below:
platform < graphics < sprites < engine < game. Prints each include that points
up, and exits 1 if there is any.
"""

import os
import re
import sys

LAYERS = ["platform", "graphics", "sprites", "engine", "game"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def upward_includes(root):
    for rank, layer in enumerate(LAYERS):
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match and match.group(1) in LAYERS and LAYERS.index(match.group(1)) > rank:
                            yield f"{os.path.relpath(path, root)}:{number}: includes from {match.group(1)}/"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = list(upward_includes(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
