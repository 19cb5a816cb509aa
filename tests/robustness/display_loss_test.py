#!/usr/bin/python3
"""The X server disappearing under the running game, several times over.

Each time the game must end within a moment, with a non-zero exit code and
one line on stderr, having saved its table as a normal close does (the file
is replaced, so its inode changes), and must not keep running or spinning.

    display_loss_test.py <vantorel> <Music.mid>
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession as xs  # noqa: E402

TABLE = b"0050000400003000020000010"
# The game's own ending takes a fraction of a second; the rest is slack for
# a busy machine.
END_SECONDS = 5
# In the title screen, during a round, and in a round with the music on.
RUNS = ("title", "round", "round")


def one_run(program, music, when):
    with xs.Session("vantorel-display-") as session:
        work = session.work
        shutil.copy(music, os.path.join(work, "Music.mid"))
        path = os.path.join(work, "HiScores.dat")
        with open(path, "wb") as f:
            f.write(TABLE)
        inode = os.stat(path).st_ino
        server = session.start_server()
        try:
            game = session.start_game(program, {"SDL_AUDIODRIVER": "dummy"})
            game.find_window()
            game.focus()
            if when == "round":
                game.key("keydown", "Return")
                time.sleep(1)
                game.key("keyup", "Return")
            time.sleep(0.5)

            server.process.kill()
            lost = time.monotonic()
            try:
                code = game.process.wait(END_SECONDS)
            except Exception:
                raise xs.Failure(f"the game still runs {END_SECONDS} s after its display went away")
            took = time.monotonic() - lost
            game.out.close()
            game.err.close()
            with open(os.path.join(work, "game.err"), "rb") as f:
                lines = f.read().decode(errors="replace").splitlines()
            if code == 0 or code < 0:
                raise xs.Failure(f"exit code {code}")
            if len(lines) != 1 or "display" not in lines[0]:
                raise xs.Failure(f"stderr should be one line about the display: {lines}")
            with open(path, "rb") as f:
                stored = f.read()
            if stored != TABLE:
                raise xs.Failure(f"HiScores.dat holds {stored!r}")
            if os.stat(path).st_ino == inode:
                raise xs.Failure("HiScores.dat was not saved")
            print(f"{when}: ended {took:.2f} s after the display, code {code}: {lines[0]}")
        except xs.Failure:
            session.show_game()
            raise


def main():
    program, music = sys.argv[1:3]
    xs.require_tools()
    try:
        for when in RUNS:
            one_run(program, music, when)
    except xs.Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
