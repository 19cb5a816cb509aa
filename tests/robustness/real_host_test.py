#!/usr/bin/python3
"""The real program with no usable sound device, or with music it cannot play.

SDL_AUDIODRIVER names the driver: "dummy" (a device that plays nothing), a
driver that does not exist (no device opens at all), or "disk". The music is
the game's own, or a file whose chunks are sound but whose one track is
garbage, which gets past the layer's check to the synthesizer. Whatever the
case, the game must show its title screen, start a round with Enter, fire,
and end normally on SIGTERM with its table saved.

    real_host_test.py <vantorel> <Music.mid> <driver> [real | garbage-track]
"""
import os
import random
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession as xs  # noqa: E402

TABLE = b"0050000400003000020000010"


def garbage_track_music():
    noise = bytes(random.Random(2024).randrange(256) for _ in range(4000))
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
            + b"MTrk" + struct.pack(">I", len(noise)) + noise)


def notes_at_moments(per_moment, moments):
    """One track of `moments` moments a tick apart, `per_moment` note events each."""
    body = bytearray(b"\x00\x90")
    for moment in range(moments):
        for note in range(per_moment):
            if moment or note:
                body.append(1 if note == 0 else 0)
            body += bytes([36 + note % 60, 0x40 if moment % 2 == 0 else 0])
    body += b"\x00\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
            + b"MTrk" + struct.pack(">I", len(body)) + bytes(body))


MUSIC = {
    "garbage-track": garbage_track_music,
    "dense": lambda: notes_at_moments(1_000_000, 1),
    "busy": lambda: notes_at_moments(990, 400),
}
# Closing waits on nothing slow: the music and the save take a moment at most.
CLOSE_SECONDS = 5
STDERR_LINES = 5


def main():
    program, music, driver = sys.argv[1:4]
    kind = sys.argv[4] if len(sys.argv) > 4 else "real"
    bitmaps = os.path.join(os.path.dirname(os.path.abspath(music)), "bitmaps")
    xs.require_tools()

    def checks(session):
        work = session.work
        if kind in MUSIC:
            with open(os.path.join(work, "Music.mid"), "wb") as f:
                f.write(MUSIC[kind]())
        else:
            shutil.copy(music, os.path.join(work, "Music.mid"))
        with open(os.path.join(work, "HiScores.dat"), "wb") as f:
            f.write(TABLE)
        server = session.start_server()
        game = session.start_game(program, {"SDL_AUDIODRIVER": driver,
                                            "SDL_DISKAUDIOFILE": os.path.join(work, "disk-audio.raw")})
        game.find_window()
        game.focus()
        geometry = game.geometry()
        panel = xs.opaque_pixels(xs.read_bmp(os.path.join(bitmaps, "TitlePanel.bmp")), step=3)
        ship = xs.opaque_pixels(xs.read_bmp(os.path.join(bitmaps, "Ship.bmp")))
        xs.poll("the title screen", 15,
                lambda: xs.match(xs.Screenshot(server, geometry), panel, 182, 60) >= 0.97)

        xs.hold_key(game, "Return", "a round with the ship at (460, 625)", 25,
                    lambda: xs.match(xs.Screenshot(server, geometry), ship, 460, 625) >= 0.9)
        # Shots ask for a sound each; with no device they must simply fly.
        game.key("keydown", "space")
        xs.poll("the game still running while firing", 2, lambda: game.process.poll() is None)
        game.key("keyup", "space")

        code = game.stop(CLOSE_SECONDS)
        if code != 0:
            raise xs.Failure(f"exit code {code} after SIGTERM")
        with open(os.path.join(work, "game.err"), "rb") as f:
            lines = f.read().count(b"\n")
        if lines > STDERR_LINES:
            raise xs.Failure(f"{lines} lines on stderr")
        with open(os.path.join(work, "HiScores.dat"), "rb") as f:
            stored = f.read()
        if stored != TABLE:
            raise xs.Failure(f"HiScores.dat holds {stored!r}, expected {TABLE!r}")
        print(f"PASS with SDL_AUDIODRIVER={driver} and {kind} music")

    return xs.run_checks("vantorel-host-", checks, verdict=f"FAIL with SDL_AUDIODRIVER={driver} and {kind} music")


if __name__ == "__main__":
    sys.exit(main())
