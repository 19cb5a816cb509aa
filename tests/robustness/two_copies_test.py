#!/usr/bin/python3
"""Two copies of the game in one folder, each finishing rounds of its own:
whichever closes last, the records of both are kept.

The copies are two runs of the replay tool with the replays kept in
tests/replay/golden, whose tables are known. One is held (SIGSTOP) once it has
run its first frames, and so has read the stored table; the other then plays
and closes; the first goes on and closes last. Then the other way round.

    two_copies_test.py REPLAY_TOOL GOLDEN_FOLDER
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

# The two copies, and the table the golden replays leave: play-5000 keeps 410,
# soak-7 keeps 575 and 265.
COPIES = {
    "play": ["--start-tick", "5000", "--frames", "2500", "--keys", "{golden}/play-5000.keys"],
    "soak": ["--soak", "7", "--frames", "4000"],
}
BOTH = b"0057500410002650000000000"


def start(tool, golden, folder, name):
    args = [arg.format(golden=golden) for arg in COPIES[name]]
    dump = os.path.join(folder, f"{name}.jsonl")
    return subprocess.Popen([tool, *args, "--dump", dump, "--dir", folder], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE), dump


def run_pair(tool, golden, first, second):
    """`first` reads the table and is held while `second` runs whole; then `first` closes."""
    with tempfile.TemporaryDirectory(prefix="vantorel-two-copies-") as folder:
        held, dump = start(tool, golden, folder, first)
        # A frame in the dump comes after the start-up that read the table.
        deadline = time.monotonic() + 30
        while not (os.path.exists(dump) and os.path.getsize(dump) > 0):
            if held.poll() is not None or time.monotonic() > deadline:
                held.kill()
                return f"{first} closed or stalled before it was held"
            time.sleep(0.01)
        held.send_signal(signal.SIGSTOP)
        try:
            other, _ = start(tool, golden, folder, second)
            _, other_err = other.communicate(timeout=120)
        finally:
            held.send_signal(signal.SIGCONT)
        _, held_err = held.communicate(timeout=120)
        if other.returncode != 0 or held.returncode != 0:
            return f"exit codes {second} {other.returncode}, {first} {held.returncode}: {other_err!r} {held_err!r}"
        with open(os.path.join(folder, "HiScores.dat"), "rb") as f:
            stored = f.read()
        if stored != BOTH:
            return f"HiScores.dat holds {stored!r}, expected {BOTH!r}"
    return None


def main():
    tool, golden = sys.argv[1:3]
    failures = 0
    for first, second in (("soak", "play"), ("play", "soak")):
        problem = run_pair(tool, golden, first, second)
        print(f"{'FAIL' if problem else 'ok  '} {first} closes after {second}")
        if problem:
            print(f"     {problem}")
        failures += bool(problem)
    print("PASS" if not failures else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
