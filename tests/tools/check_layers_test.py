#!/usr/bin/python3
"""tools/check_layers.py on a small tree: each include that points up, or
past a rule, is named with its file and line; what the rules allow is not;
a weak symbol anywhere fails.

    /usr/bin/python3 check_layers_test.py CHECK_LAYERS_PY
"""

import os
import subprocess
import sys
import tempfile

# (file, include or line, named as an offence)
CASES = [
    ("engine/Loop.cpp", '#include "sprites/Sprite.h"', False),
    ("sprites/Sprite.cpp", '#include "engine/GameEngine.h"', True),
    ("platform/user.cpp", '#include "platform/hosts/seam.h"', False),
    ("platform/user.cpp", '#include "demo/demo.h"', True),
    ("platform/hosts/web/web_host.cpp", '#include "programs/vantorel-web/web_demo.h"', True),
    ("game/DemoFacts.h", '#include "demo/demo.h"', False),
    ("game/Rules.cpp", '#include "demo/demo.h"', True),
    ("game/Rules.cpp", '#include "platform/hosts/host.h"', True),
    ("demo/demo_tap.cpp", '#include "platform/hosts/seam.h"', False),
    ("demo/demo_tap.cpp", '#include "game/GameState.h"', True),
    ("demo/format/demo_file.cpp", '#include "demo/format/demo_json.h"', False),
    ("demo/format/demo_file.cpp", '#include "platform/win32.h"', True),
    ("programs/vantorel/main.cpp", '#include "demo/player.h"', False),
    ("programs/vantorel/main.cpp", '#include "platform/hosts/sdl/sdl_host_internal.h"', True),
    ("programs/vantorel-replay/DemoRun.cpp", '#include "platform/hosts/headless/headless.h"', False),
    ("programs/vantorel-replay/FigureWatch.h", '#include "platform/hosts/seam.h"', False),
    ("programs/vantorel/main.cpp", '#include "platform/hosts/seam.h"', True),
    ("programs/vantorel-scores/verify/DemoClaims.cpp", '#include "demo/format/demo_file.h"', False),
    ("programs/vantorel-scores/verify/DemoClaims.cpp", '#include "demo/demo.h"', True),
    ("programs/vantorel-scores/Serve.cpp", '#include "platform/win32.h"', True),
    ("tests/demo/Fixture.cpp", '#include "platform/hosts/headless/headless.h"', False),
    ("demo/demo_tap.cpp", "[[gnu::weak]] GameFacts ReadGameFacts();", True),
    ("tests/demo/Fixture.cpp", "__attribute__((weak)) int Seed();", True),
]


def main():
    check = sys.argv[1]
    failures = []
    for path, line, offence in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(path)))
            with open(os.path.join(root, path), "w", encoding="utf-8") as source:
                source.write("// a source\n" + line + "\n")
            run = subprocess.run([sys.executable, check, root], capture_output=True, text=True, check=False)
            named = f"{path}:2:" in run.stdout
            if named != offence or (run.returncode == 1) != offence:
                failures.append(f"{path}: {line}: expected {'an offence' if offence else 'nothing'}, "
                                f"got exit {run.returncode}: {run.stdout.strip()}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
