#!/usr/bin/env python3
"""Runs rc2table.py on a broken script and checks that it is refused properly.

    check_rejects.py rc2table.py broken.rc

The broken script marks the line to be blamed with the comment "error here".
Passes when the generator exits with status 1, names that script and line,
prints no traceback and writes no output.
"""

import os
import re
import subprocess
import sys
import tempfile


def main(generator, script):
    with open(script, encoding="utf-8") as f:
        marked = [n for n, text in enumerate(f, 1) if "error here" in text]
    if len(marked) != 1:
        print(f"{script}: mark exactly one line with 'error here'")
        return 1
    with tempfile.TemporaryDirectory() as directory:
        output = os.path.join(directory, "table.cpp")
        depfile = os.path.join(directory, "table.d")
        run = subprocess.run([sys.executable, generator, "--symbol", "table", "--depfile", depfile,
                              os.path.basename(script), output],
                             cwd=os.path.dirname(os.path.abspath(script)), capture_output=True, text=True)
        problems = []
        if run.returncode != 1:
            problems.append(f"exit status {run.returncode}, expected 1")
        location = f"{os.path.basename(script)}:{marked[0]}: error: "
        if not re.search(r"(^|/)" + re.escape(location), run.stderr, re.MULTILINE):
            problems.append(f"no message starting '{location}'")
        if "Traceback" in run.stderr:
            problems.append("the generator crashed")
        if os.path.exists(output) or os.path.exists(depfile):
            problems.append("an output was written")
    for problem in problems:
        print(f"{script}: {problem}")
    print(run.stderr, end="")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
