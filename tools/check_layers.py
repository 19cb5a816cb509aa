#!/usr/bin/python3
"""Check that every include points down the layers, and that no source
defines a weak symbol.

    /usr/bin/python3 tools/check_layers.py [ROOT]

The order, top to bottom:

    programs/   each program: its main, and what only it needs
    game/       the rules and state
    engine/     GameEngine, WinMain, the frame loop, the sprite list
    sprites/    Sprite, AlienSprite
    graphics/   Bitmap and the backgrounds
    platform/   the Windows services, and their hosts under platform/hosts/

A source includes only from its own layer and the ones below. Beside them:

    demo/          the recorder a program installs over the services' seam to
                   the host; it includes demo/format/ and, of the platform,
                   only the host's interface and the types it needs. Only
                   programs/ and the game's reader of its standing
                   (game/DemoFacts.*) include it.
    demo/format/   the .vdemo container: it includes nothing of ours but itself.
    platform/hosts/ is included only by platform/ and demo/ (the tests too);
                   the one program that drives a host itself, vantorel-replay,
                   may include the headless host's controls, and the seam it
                   stands over the recorder to watch the game.
    programs/vantorel-scores/ includes only itself and demo/format/: the score
                   table runs the game only as a child process.

A weak symbol would let a lower layer reach up past all of this unseen, so
none may be defined. Prints each offence and exits 1 if there is any.
"""

import os
import re
import sys

LAYERS = ["platform", "graphics", "sprites", "engine", "game", "programs"]
CHECKED = LAYERS + ["demo"]
# Weak symbols are looked for in every source of ours.
EVERYWHERE = CHECKED + ["tests", "bench", "fuzz"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
WEAK = re.compile(r"\bgnu::weak\b|__attribute__\s*\(\(\s*weak\b|#\s*pragma\s+weak\b")

# What demo/ may take from the platform: the host's interface and its seam,
# the Windows types, and the window's pixels for its checks.
DEMO_PLATFORM = {
    "platform/hosts/host.h",
    "platform/hosts/seam.h",
    "platform/hosts/pass_through_seam.h",
    "platform/win32.h",
    "platform/layer_internal.h",
}
HEADLESS_CONTROLS = "platform/hosts/headless/headless.h"
SEAMS = ("platform/hosts/seam.h", "platform/hosts/pass_through_seam.h")
SCORES = "programs/vantorel-scores/"


def sources(root, tops):
    """Relative paths of the C++ sources under the folders `tops`."""
    for top in tops:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def offence(source, included):
    """Why `source` may not include `included`, or None when it may."""
    top = source.split("/")[0]
    target = included.split("/")[0]
    if target not in CHECKED:
        return None  # a file of the program's own folder, or generated

    if source.startswith("demo/format/"):
        return None if included.startswith("demo/format/") else "demo/format/ includes nothing of ours but itself"
    if source.startswith(SCORES):
        if included.startswith(SCORES) or included.startswith("demo/format/"):
            return None
        return "the score table includes only itself and demo/format/"
    if top == "demo":
        if target == "demo" or included in DEMO_PLATFORM:
            return None
        return "demo/ includes only itself, demo/format/ and the platform's host interface"

    if target == "demo":
        if top == "programs" or (top == "game" and os.path.basename(source).startswith("DemoFacts.")):
            return None
        return "only programs/ and game/DemoFacts install or feed the demo recorder"
    if included.startswith("platform/hosts/") and top != "platform":
        if source.startswith("programs/vantorel-replay/") and (included == HEADLESS_CONTROLS or included in SEAMS):
            return None
        return "the hosts are included only by platform/ and demo/"
    if LAYERS.index(target) > LAYERS.index(top):
        return f"includes from {target}/, above {top}/"
    return None


def offences(root):
    for source in sources(root, EVERYWHERE):
        layered = source.split("/")[0] in CHECKED
        with open(os.path.join(root, source), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if match and layered:
                    why = offence(source, match.group(1))
                    if why:
                        yield f"{source}:{number}: {match.group(1)}: {why}"
                if WEAK.search(line):
                    yield f"{source}:{number}: a weak symbol: a lower layer must be handed what it needs"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = list(offences(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
