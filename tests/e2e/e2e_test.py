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
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession as xs  # noqa: E402

TABLE = b"0123400567000890000100002"
BASE_AT = (460, 5)
GROUND_TOP = 635
# Sound reaches the disk driver as 16-bit stereo; music keeps it busy for a
# long stretch, which no sound effect of the game does (the longest is 1.7 s).
MUSIC_SECONDS = 2.0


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
    xs.require_tools()
    started = time.monotonic()
    picture = {name: xs.read_bmp(os.path.join(bitmaps, name + ".bmp"))
               for name in ("TitlePanel", "Ground", "Ship", "Base", "ShipMissile")}

    def checks(session):
        work = session.work
        shutil.copy(music, os.path.join(work, "Music.mid"))
        with open(os.path.join(work, "HiScores.dat"), "wb") as f:
            f.write(TABLE)
        audio = os.path.join(work, "disk-audio.raw")

        server = session.start_server()
        game = session.start_game(program, {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
        window = game.find_window()
        game.focus()
        geometry = game.geometry()
        xs.check(geometry[2:] == (1000, 700), f"client area is {geometry[2]}x{geometry[3]}, not 1000x700")

        # ---- Title screen ----
        panel = xs.opaque_pixels(picture["TitlePanel"], step=3)
        xs.wait_for_title(game, geometry, panel, 15)
        shot = xs.Screenshot(server, geometry)
        # Below the panel the ground shows across the whole width; beside it,
        # from its first row. Aliens may pass in front of a little of it.
        ground = picture["Ground"]
        below = xs.opaque_pixels(ground, top=640 - GROUND_TOP, bottom=700 - GROUND_TOP, step=2)
        beside = (xs.opaque_pixels(ground, right=xs.PANEL_AT[0], bottom=5)
                  + xs.opaque_pixels(ground, left=xs.PANEL_AT[0] + 640, bottom=5))
        xs.check(xs.match(shot, below, 0, GROUND_TOP) >= 0.85, "the ground is not on rows 640-699")
        xs.check(xs.match(shot, beside, 0, GROUND_TOP) >= 0.85, "the ground does not begin at row 635")
        xs.check(not continuous_sound(audio, 0.1), "sound on the title screen, where nothing plays")
        server.run("import", "-window", window, os.path.join(keep, "title-screen.png"))

        # ---- A round ----
        # Loading the music can hold the first frame of the round back a few
        # seconds; held, Enter starts one round only.
        xs.start_round(game, geometry, xs.opaque_pixels(picture["Ship"]), panel, 25)
        # The base starts at (460, 5) and drifts 3 pixels a frame along row 5,
        # turning at the edges; by the time of the picture it may be anywhere on it.
        shot = xs.Screenshot(server, geometry)
        base = xs.find(shot, picture["Base"], BASE_AT[1], range(0, 1000 - 77 + 1), frames=9)
        xs.check(base is not None, "no base along the top at y = 5")
        print(f"base at x = {base[0]}, frame {base[1]}")

        xs.poll(f"{MUSIC_SECONDS} s of music on the disk audio", 20,
                lambda: continuous_sound(audio, MUSIC_SECONDS), interval=0.25)

        # ---- Steering and firing ----
        xs.steer(game, geometry, picture["Ship"], "Right", range(xs.SHIP_AT[0] + 1, 921))
        xs.fire_until_missiles(game, geometry, picture["ShipMissile"])
        server.run("import", "-window", window, os.path.join(keep, "play-screen.png"))

        # ---- Closing ----
        code = game.stop()
        xs.check(code == 0, f"exit code {code} after SIGTERM")
        with open(os.path.join(work, "HiScores.dat"), "rb") as f:
            stored = f.read()
        xs.check(stored == TABLE, f"HiScores.dat holds {stored!r}, expected the table it started with")
        print(f"PASS in {time.monotonic() - started:.1f} s")

    return xs.run_checks("vantorel-e2e-", checks)


if __name__ == "__main__":
    sys.exit(main())
