#!/usr/bin/python3
"""The same scenes through our layer and through Wine's GDI, pixel by pixel.

Runs vantorel-scenes built for our layer, and the same program built for
Windows under Wine (fresh prefix, private Xvfb for the timed window). Both
must print the C runtime's first random numbers after srand(1), and write the
same scenes; every pixel outside the text rectangles (the fonts differ) must
be the same. Prints both times per frame and their ratio.

    compare_scenes.py <vantorel-scenes> <vantorel-scenes.exe> [<folder to keep differing scenes in>]
"""
import os
import shutil
import struct
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "support"))
import wine  # noqa: E402
import xsession as xs  # noqa: E402

RANDOM = "rand after srand(1): 41 18467 6334 26500 19169"
FRAMES = 120
WIDTH, HEIGHT = 1000, 700
# Where the scenes draw text: the table's five boxes and the score's box.
TABLE_BOXES = [(315, 280 + 20 * i, 365, 300 + 20 * i) for i in range(5)]
SCORE_BOX = (760, 0, 860, 30)
TEXT = {"attract": TABLE_BOXES, "play": [SCORE_BOX], "defeat": [SCORE_BOX], "victory": [SCORE_BOX]}


def read_pixels(path):
    """A 24-bit bottom-up .bmp as rows of bytes, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    xs.check((width, height, bits) == (WIDTH, HEIGHT, 24), f"{path}: {width}x{height}x{bits}")
    row_bytes = (width * 3 + 3) // 4 * 4
    return [data[offset + (height - 1 - y) * row_bytes:offset + (height - 1 - y) * row_bytes + width * 3]
            for y in range(height)]


def differences(ours, theirs, boxes):
    """(x, y, our rgb, their rgb) of every differing pixel outside the boxes."""
    found = []
    for y in range(HEIGHT):
        if ours[y] == theirs[y]:
            continue
        for x in range(WIDTH):
            a, b = ours[y][3 * x:3 * x + 3], theirs[y][3 * x:3 * x + 3]
            if a != b and not any(l <= x < r and t <= y < btm for l, t, r, btm in boxes):
                found.append((x, y, tuple(a[::-1]), tuple(b[::-1])))
    return found


def parse(output, who):
    lines = output.splitlines()
    xs.check(RANDOM in lines, f"{who} printed no or other random numbers: {lines[:1]}")
    scenes = [line.split()[1][:-4] for line in lines if line.startswith("scene ")]
    xs.check(scenes and all(not line.endswith("NOT WRITTEN") for line in lines if line.startswith("scene ")),
             f"{who} did not write its scenes: {lines}")
    times = {}
    for name in ("draw", "frame"):
        found = [line for line in lines if line.startswith(name + ": ")]
        xs.check(found, f"{who} did not time its frames")
        times[name] = float(found[0].split()[1])
    return scenes, times


def main():
    ours_program, windows_program = (os.path.abspath(path) for path in sys.argv[1:3])
    if not os.access(ours_program, os.X_OK):
        print(f"FAIL: {ours_program} is missing: build the Linux tree (build/) first")
        return 1
    keep = sys.argv[3] if len(sys.argv) > 3 else os.getcwd()
    xs.require_tools()
    wine.loader(windows_program)  # skips the test where Wine cannot run the program
    started = time.monotonic()

    def checks(session):
        work = session.work
        ours_dir, wine_dir = os.path.join(work, "ours"), os.path.join(work, "wine")
        os.mkdir(ours_dir)
        os.mkdir(wine_dir)
        server = session.start_server()
        done = subprocess.run([ours_program, ".", str(FRAMES)], cwd=ours_dir, capture_output=True, text=True,
                              timeout=120)
        xs.check(done.returncode == 0, f"our build ended with {done.returncode}: {done.stderr}")
        our_scenes, our_frame = parse(done.stdout, "our build")

        prefix = session.add(wine.Prefix(windows_program, work, server.display))
        done = prefix.run([windows_program, ".", str(FRAMES)], wine_dir, timeout=240)
        if done.returncode != 0:
            # As in wine_test.py: a window made while Wine's desktop was still
            # starting has no driver; the desktop stays up for a second start.
            print(f"NOTE: the Windows build ended with {done.returncode}; starting it once more with Wine's "
                  "error messages on")
            prefix.env["WINEDEBUG"] = "err+all"
            done = prefix.run([windows_program, ".", str(FRAMES)], wine_dir, timeout=240)
            print(done.stderr.decode(errors="replace")[-2000:])
        output = done.stdout.decode(errors="replace").replace("\r", "")
        xs.check(done.returncode == 0, f"the Windows build ended with {done.returncode} under Wine: {output}")
        wine_scenes, wine_frame = parse(output, "the Windows build under Wine")
        xs.check(our_scenes == wine_scenes, f"scenes differ: ours {our_scenes}, Wine's {wine_scenes}")

        failed = []
        for scene in our_scenes:
            ours = read_pixels(os.path.join(ours_dir, scene + ".bmp"))
            theirs = read_pixels(os.path.join(wine_dir, scene + ".bmp"))
            xs.check(any(any(row) for row in ours), f"{scene}: our scene is black")
            found = differences(ours, theirs, TEXT.get(scene, []))
            if found:
                columns = [x for x, _, _, _ in found]
                ys = [y for _, y, _, _ in found]
                failed.append(f"{scene}: {len(found)} pixels differ in ({min(columns)}, {min(ys)})-({max(columns)}, {max(ys)}),"
                              f" e.g. {found[:3]} (x, y, ours, Wine's)")
                for who, folder in (("ours", ours_dir), ("wine", wine_dir)):
                    shutil.copy(os.path.join(folder, scene + ".bmp"), os.path.join(keep, f"{scene}-{who}.bmp"))
        xs.check(not failed, "; ".join(failed))
        print(f"{len(our_scenes)} scenes alike outside the text; random numbers alike")
        for name, what in (("draw", "DrawScene alone"), ("frame", "DrawScene and the copy to the window")):
            ours, theirs = our_frame[name], wine_frame[name]
            print(f"{what}: {ours:.3f} ms through our layer, {theirs:.3f} ms through Wine's GDI; "
                  f"Wine / ours = {theirs / ours:.2f}")
        print(f"PASS in {time.monotonic() - started:.1f} s")

    return xs.run_checks("vantorel-scenes-", checks, caught=(wine.Failure, subprocess.TimeoutExpired))


if __name__ == "__main__":
    sys.exit(main())
