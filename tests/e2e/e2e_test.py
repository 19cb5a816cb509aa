#!/usr/bin/python3
"""The real program in a real window, played with real keys.

Starts `vantorel` on a private Xvfb (no window manager) in a scratch folder
with "Music.mid" and a stored table, sound going to SDL's disk driver. Checks
the title screen and the ground by the pixels of the pictures they are drawn
from, starts a round with Enter, finds the ship and the base, steers right,
fires, and closes the window with SIGTERM. The table must come back unchanged
(no round ended, so none was ranked) and the music must have been heard.

    e2e_test.py <vantorel> <Music.mid> <resources/bitmaps> [<folder for the screenshots>]
"""
import array
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession as xs  # noqa: E402

TABLE = b"0123400567000890000100002"
PANEL_AT = (182, 60)
SHIP_AT = (460, 625)
BASE_AT = (460, 5)
GROUND_TOP = 635
# Sound reaches the disk driver as 16-bit stereo; music keeps it busy for a
# long stretch, which no sound effect of the game does (the longest is 1.7 s).
MUSIC_SECONDS = 2.0


def check(condition, message):
    if not condition:
        raise xs.Failure(message)


def continuous_sound(path, seconds):
    """Whether the disk audio holds `seconds` of sound without a silent 0.1 s."""
    if not os.path.exists(path):
        return False
    with open(path, "rb") as f:
        data = f.read()
    samples = array.array("h", data[:len(data) - len(data) % 2])
    block = 4410 * 2  # 0.1 s of 44.1 kHz stereo
    run = longest = 0
    for at in range(0, len(samples) - block + 1, block):
        run = run + 1 if any(samples[at:at + block]) else 0
        longest = max(longest, run)
    return longest >= seconds * 10


def main():
    program, music, bitmaps = sys.argv[1:4]
    keep = sys.argv[4] if len(sys.argv) > 4 else os.getcwd()
    try:
        xs.require_tools()
    except xs.Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    started = time.monotonic()
    picture = {name: xs.read_bmp(os.path.join(bitmaps, name + ".bmp"))
               for name in ("TitlePanel", "Ground", "Ship", "Base", "ShipMissile")}

    work = tempfile.mkdtemp(prefix="vantorel-e2e-")
    shutil.copy(music, os.path.join(work, "Music.mid"))
    with open(os.path.join(work, "HiScores.dat"), "wb") as f:
        f.write(TABLE)
    audio = os.path.join(work, "disk-audio.raw")

    server = xs.XServer(work)
    game = None
    try:
        game = xs.Game(server, program, work, {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
        window = game.find_window()
        game.focus()
        geometry = game.geometry()
        check(geometry[2:] == (1000, 700), f"client area is {geometry[2]}x{geometry[3]}, not 1000x700")

        # ---- Title screen ----
        panel = xs.opaque_pixels(picture["TitlePanel"], step=3)
        xs.poll("the title panel at (182, 60)", 15,
                lambda: xs.match(xs.Screenshot(server, geometry), panel, *PANEL_AT) >= 0.97)
        shot = xs.Screenshot(server, geometry)
        # Below the panel the ground shows across the whole width; beside it,
        # from its first row. Aliens may pass in front of a little of it.
        ground = picture["Ground"]
        below = xs.opaque_pixels(ground, top=640 - GROUND_TOP, bottom=700 - GROUND_TOP, step=2)
        beside = (xs.opaque_pixels(ground, right=PANEL_AT[0], bottom=5)
                  + xs.opaque_pixels(ground, left=PANEL_AT[0] + 640, bottom=5))
        check(xs.match(shot, below, 0, GROUND_TOP) >= 0.85, "the ground is not on rows 640-699")
        check(xs.match(shot, beside, 0, GROUND_TOP) >= 0.85, "the ground does not begin at row 635")
        check(not continuous_sound(audio, 0.1), "sound on the title screen, where nothing plays")
        server.run("import", "-window", window, os.path.join(keep, "title-screen.png"))

        # ---- A round ----
        # Loading the music can hold the first frame of the round back a few
        # seconds, and keys are read once a frame: Enter stays down until the
        # round shows (held, it starts one round only).
        game.key("keydown", "Return")
        ship_pixels = xs.opaque_pixels(picture["Ship"])
        try:
            xs.poll("the ship at (460, 625) and the title panel gone", 25,
                    lambda: (lambda s: xs.match(s, ship_pixels, *SHIP_AT) >= 0.9
                             and xs.match(s, panel, *PANEL_AT) < 0.3)(xs.Screenshot(server, geometry)))
        finally:
            game.key("keyup", "Return")
        # The base starts at (460, 5) and drifts 3 pixels a frame along row 5,
        # turning at the edges; by the time of the picture it may be anywhere on it.
        shot = xs.Screenshot(server, geometry)
        base = xs.find(shot, picture["Base"], BASE_AT[1], range(0, 1000 - 77 + 1), frames=9)
        check(base is not None, "no base along the top at y = 5")
        print(f"base at x = {base[0]}, frame {base[1]}")

        xs.poll(f"{MUSIC_SECONDS} s of music on the disk audio", 20,
                lambda: continuous_sound(audio, MUSIC_SECONDS), interval=0.25)

        # ---- Steering ----
        game.key("keydown", "Right")
        try:
            moved = xs.poll("the ship moving right", 10, lambda: xs.find(
                xs.Screenshot(server, geometry), picture["Ship"], SHIP_AT[1], range(SHIP_AT[0] + 1, 921)))
        finally:
            game.key("keyup", "Right")
        print(f"ship moved to x = {moved[0]}")

        # ---- Firing ----
        colours = {rgb for _, _, rgb in xs.opaque_pixels(picture["ShipMissile"])}
        before = xs.count_colours(xs.Screenshot(server, geometry), colours, 0, SHIP_AT[1] - 5)
        game.key("keydown", "space")
        try:
            def missiles_seen():
                shot = xs.Screenshot(server, geometry)
                return shot if xs.count_colours(shot, colours, 0, SHIP_AT[1] - 5) >= before + 20 else None
            xs.poll("missiles above the ship", 10, missiles_seen)
            server.run("import", "-window", window, os.path.join(keep, "play-screen.png"))
        finally:
            game.key("keyup", "space")

        # ---- Closing ----
        code = game.stop()
        check(code == 0, f"exit code {code} after SIGTERM")
        with open(os.path.join(work, "HiScores.dat"), "rb") as f:
            stored = f.read()
        check(stored == TABLE, f"HiScores.dat holds {stored!r}, expected the table it started with")
        print(f"PASS in {time.monotonic() - started:.1f} s")
        return 0
    except xs.Failure as failure:
        print(f"FAIL: {failure}")
        if game:
            game.kill()
            print(game.output())
        return 1
    finally:
        if game:
            game.kill()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
