#!/usr/bin/python3
"""The replay tool built to WebAssembly and run under node against the native
one: the same arguments must give byte-identical dumps, pictures and
HiScores.dat, and the same bad arguments the same one-line error and exit code.

    replay_compare.py NATIVE_TOOL WASM_TOOL.js MUSIC_MID
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

WRAP = 2**32

# Enter restarts, steering, firing and focus switches in one script.
KEYS_PLAY = """\
1 enter
2 left space
60 right space
130 none
150 deactivate
150 activate
151 space
200 deactivate
200 activate
200 deactivate
200 activate
260 enter
261 left
330 enter
331 right space
"""

CASES = [
    # name, start tick, frames, key script or None, soak seed or None, stored table or None
    ("scripted from tick 0", 0, 400, KEYS_PLAY, None, None),
    ("scripted across the 32-bit wrap", WRAP - 34 * 120, 400, KEYS_PLAY, None, b"0875006400031000015000005"),
    ("soak across the wrap", WRAP - 7000, 3000, None, 7, None),
    ("soak with a stored table", 123456, 3000, None, 12345, b"0001000000000000000000000"),
]


NULS = "\0" * 100000
# Arguments after "--start-tick 1 --frames 2" (None: none at all), the files
# to make first in the shared scratch folder, and the exit code.
BAD_ARGUMENTS = [
    (None, {}, 2),
    (["--fast"], {}, 2),
    (["--frames", "0"], {}, 2),
    (["--frames", "ten"], {}, 2),
    (["--frames"], {}, 2),
    (["--start-tick", "4294967296"], {}, 2),
    (["--start-tick", "-1"], {}, 2),
    (["--shot", "2"], {}, 2),
    (["--shot", "0:a.png"], {}, 2),
    (["--shot", "3:a.png"], {}, 2),
    (["--max-sprites", "9"], {}, 2),
    (["--soak", "1", "--keys", "keys.txt"], {}, 2),
    (["--soak", "x"], {}, 2),
    (["--x\n\x1b[2J\u00e9"], {}, 2),
    (["--frames", "9" * 100], {}, 2),
    (["--keys", "absent.txt"], {}, 2),
    (["--keys", "."], {}, 2),
    (["--keys", "/proc/self/mem"], {}, 2),
    (["--keys", "nuls.txt"], {"nuls.txt": "1 enter\n" + NULS + "\n"}, 2),
    (["--keys", "words.txt"], {"words.txt": "1 enter\n2 left \x1b]0;title\x07\n"}, 2),
    (["--dump", "absent/dump"], {}, 2),
    (["--dump", "/dev/full"], {}, 1),
    (["--dir", "absent\n"], {}, 2),
]


def compare_bad_arguments(native, wasm, scratch):
    """Both builds, one after the other in one folder: equal stderr and exit codes."""
    folder = os.path.join(scratch, "bad-arguments")
    os.makedirs(folder)
    failures = 0
    for extra, files, code in BAD_ARGUMENTS:
        for name, text in files.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        args = [] if extra is None else ["--start-tick", "1", "--frames", "2", *extra]
        results = []
        for command in ([native], ["node", "--no-experimental-fetch", wasm]):
            done = subprocess.run(command + args, cwd=folder, capture_output=True, timeout=120)
            results.append((done.returncode, done.stderr))
        problems = []
        if results[0] != results[1]:
            problems.append(f"native {results[0]!r}, WebAssembly {results[1]!r}")
        first = results[0][1].split(b"\n")[0]
        if results[0][0] != code or not first.startswith(b"vantorel-replay: ") or len(first) > 300:
            problems.append(f"expected exit code {code} and one short line, got {results[0]!r}")
        shown = " ".join(args)[:60].encode("unicode_escape").decode()
        print(f"{'FAIL' if problems else 'ok  '} bad arguments: {shown or '(none)'}")
        for problem in problems:
            print(f"     {problem}")
        failures += bool(problems)
    return failures


def run(command, folder, music, table, case):
    os.makedirs(folder)
    if music:
        shutil.copy(music, os.path.join(folder, "Music.mid"))
    if table is not None:
        with open(os.path.join(folder, "HiScores.dat"), "wb") as f:
            f.write(table)
    name, start, frames, keys, seed, _ = case
    args = ["--start-tick", str(start), "--frames", str(frames), "--dump", os.path.join(folder, "dump"),
            "--shot", f"{frames}:{os.path.join(folder, 'last.png')}", "--dir", folder]
    if keys is not None:
        with open(os.path.join(folder, "keys"), "w") as f:
            f.write(keys)
        args += ["--keys", os.path.join(folder, "keys")]
    if seed is not None:
        args += ["--soak", str(seed)]
    result = subprocess.run(command + args, capture_output=True, text=True, timeout=600)
    return result.returncode, result.stdout


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    native, wasm, music = (os.path.abspath(path) for path in sys.argv[1:])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vantorel-replay-compare-") as scratch:
        for i, case in enumerate(CASES):
            table = case[5]
            a = run([native], os.path.join(scratch, f"{i}-native"), music, table, case)
            b = run(["node", "--no-experimental-fetch", wasm], os.path.join(scratch, f"{i}-wasm"), music, table, case)
            problems = []
            if a != b:
                problems.append(f"exit or output differs: native {a!r}, WebAssembly {b!r}")
            if a[0] != 0:
                problems.append(f"the native run failed ({a[0]})")
            for file in ("dump", "last.png", "HiScores.dat"):
                x = os.path.join(scratch, f"{i}-native", file)
                y = os.path.join(scratch, f"{i}-wasm", file)
                if not os.path.exists(x) or not os.path.exists(y) or not filecmp.cmp(x, y, shallow=False):
                    problems.append(f"{file} differs or is missing")
            dump = os.path.join(scratch, f"{i}-native", "dump")
            # Both would agree on a layer that refused every sound and the music.
            text = open(dump).read() if os.path.exists(dump) else ""
            if '"cmd":"open","ok":true' not in text or '"played":true' not in text:
                problems.append("the music did not open or no sound played")
            print(f"{'FAIL' if problems else 'ok  '} {case[0]} ({case[2]} frames)")
            for problem in problems:
                print(f"     {problem}")
            failures += bool(problems)
        failures += compare_bad_arguments(native, wasm, scratch)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
