#!/usr/bin/python3
"""The Windows program played under Wine in a real X window.

Starts Vantorel.exe under Wine on a private Xvfb (no window manager) in a
scratch folder with "Music.mid" and a known "HiScores.dat". Checks the window
and its client area, the title panel and the file's five scores, that no
magenta key pixel shows during several seconds of attract mode, that Enter
starts a round with the ship at its place, that Left and Space steer and fire
(missiles drawn without a box), and that Alt+F4 ends the program with exit
code 0 after rewriting the 25-byte table.

    wine_test.py <Vantorel.exe> <Music.mid> <resources/bitmaps> [<folder for the screenshots>]
"""
import os
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "support"))
import wine  # noqa: E402
import xsession as xs  # noqa: E402

# Five records: 1234, 567, 89, 1 and 2.
TABLE = b"0123400567000890000100002"
SCORES = (1234, 567, 89, 1, 2)
KEY_COLOURS = {(255, 0, 255), (252, 0, 252)}
ATTRACT_SECONDS = 4


def magenta_pixels(shot):
    return xs.count_colours(shot, KEY_COLOURS, 0, 700)


def text_span(shot, row_top, left=315, right=365):
    """Leftmost and rightmost columns of light text pixels in a score's box."""
    columns = [x for x in range(left - 20, right + 20) for y in range(row_top + 2, row_top + 18)
               if min(shot.pixel(x, y)) >= 170]
    return (min(columns), max(columns)) if columns else None


def focused(server, window):
    return server.run("xdotool", "getwindowfocus", check=False).strip() == window


class WineGame(xs.Game):
    """xs.Game, started through Wine and closed the way a player closes it."""

    def __init__(self, server, prefix, program, workdir):
        self.server = server
        self.workdir = workdir
        self.out = open(os.path.join(workdir, "game.out"), "wb")
        self.err = open(os.path.join(workdir, "game.err"), "wb")
        self.process = prefix.start(program, workdir, self.out, self.err)
        self.window = None

    def close_with_alt_f4(self, seconds=20):
        self.focus()
        self.server.run("xdotool", "key", "alt+F4")
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise xs.Failure(f"the program did not end within {seconds} s of Alt+F4")
        self.out.close()
        self.err.close()
        return code


def main():
    program, music, bitmaps = (os.path.abspath(path) for path in sys.argv[1:4])
    keep = sys.argv[4] if len(sys.argv) > 4 else os.getcwd()
    xs.require_tools()
    wine.loader(program)  # skips the test where Wine cannot run the program
    started = time.monotonic()
    picture = {name: xs.read_bmp(os.path.join(bitmaps, name + ".bmp")) for name in ("TitlePanel", "Ship")}

    def checks(session):
        work = session.work
        shutil.copy(music, os.path.join(work, "Music.mid"))
        table_path = os.path.join(work, "HiScores.dat")
        with open(table_path, "wb") as f:
            f.write(TABLE)
        # Dated long ago, so the rewrite at shut-down shows even with the same bytes.
        os.utime(table_path, (0, 0))

        server = session.start_server()
        prefix = session.add(wine.Prefix(program, work, server.display))
        print(f"prefix ready after {time.monotonic() - started:.1f} s")
        game = session.game = WineGame(server, prefix, program, work)
        try:
            window = game.find_window()
        except xs.Failure as failure:
            # On a busy machine Wine's desktop process may not be up within
            # the 10 s Wine gives it, and the window gets no driver (the game
            # then ends with code 2). The prefix keeps the desktop up (see
            # wine.py), so such a start is tried once more, with Wine's error
            # messages on; a game that never makes its window still fails.
            if game.process.poll() is None:
                raise
            print(f"NOTE: {failure}; starting it once more with Wine's error messages on")
            print(game.output())
            prefix.env["WINEDEBUG"] = "err+all"
            game = session.game = WineGame(server, prefix, program, work)
            window = game.find_window()
        # Wine names its window before it maps it; focus fails until then.
        xs.poll("the window to take the focus", 20, lambda: server.run(
            "xdotool", "windowfocus", "--sync", window, check=False, timeout=10) is not None and focused(server, window))
        geometry = game.geometry()
        xs.check(geometry[2:] == (1000, 700), f"client area is {geometry[2]}x{geometry[3]}, not 1000x700")

        # ---- Title screen and table ----
        panel = xs.opaque_pixels(picture["TitlePanel"], step=3)
        xs.wait_for_title(game, geometry, panel, 30)
        shot = xs.Screenshot(server, geometry)
        spans = [text_span(shot, 280 + 20 * i) for i in range(5)]
        xs.check(all(spans), f"no score drawn in some rows of the table: {spans}")
        widths = [right - left + 1 for left, right in spans]
        # Centred text as wide as its digits: 1234, 567, 89, 1, 2.
        xs.check(widths[0] > widths[1] > widths[2] > widths[3] and abs(widths[3] - widths[4]) <= 3,
                 f"the table's text widths {widths} do not fit the scores {SCORES}")
        xs.check(all(abs((left + right) / 2 - 340) <= 4 for left, right in spans),
                 f"the scores are not centred on column 340: {spans}")
        server.run("import", "-window", window, os.path.join(keep, "wine-title-screen.png"))

        # ---- Attract mode: aliens and their bombs, never a key pixel ----
        shots = 0
        deadline = time.monotonic() + ATTRACT_SECONDS
        while time.monotonic() < deadline:
            shot = xs.Screenshot(server, geometry)
            shots += 1
            count = magenta_pixels(shot)
            if count:
                server.run("import", "-window", window, os.path.join(keep, "wine-magenta.png"))
            xs.check(count == 0, f"{count} magenta key pixels on the screen in attract mode")
        print(f"{shots} screenshots of attract mode without a key pixel")

        # ---- A round ----
        xs.start_round(game, geometry, xs.opaque_pixels(picture["Ship"]), panel, 30)
        xs.steer(game, geometry, picture["Ship"], "Left", range(xs.SHIP_AT[0] - 1, -1, -1))
        shot = xs.fire_until_missiles(game, geometry, xs.read_bmp(os.path.join(bitmaps, "ShipMissile.bmp")))
        count = magenta_pixels(shot)
        server.run("import", "-window", window, os.path.join(keep, "wine-play-screen.png"))
        xs.check(count == 0, f"{count} magenta key pixels on the screen while firing")

        # ---- Closing ----
        code = game.close_with_alt_f4()
        xs.check(code == 0, f"exit code {code} after Alt+F4")
        xs.check(os.path.getmtime(table_path) > 0, "HiScores.dat was not rewritten at shut-down")
        with open(table_path, "rb") as f:
            stored = f.read()
        xs.check(len(stored) == 25, f"HiScores.dat holds {len(stored)} bytes after closing, not 25")
        xs.check(stored == TABLE, f"HiScores.dat holds {stored!r}, expected the table it started with")
        print(f"PASS in {time.monotonic() - started:.1f} s")

    return xs.run_checks("vantorel-wine-", checks, caught=(wine.Failure,))


if __name__ == "__main__":
    sys.exit(main())
