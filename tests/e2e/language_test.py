#!/usr/bin/python3
"""The desktop game in English: the pictures it shows, and its demo.

Starts `vantorel` on a private Xvfb with VANTOREL_LANGUAGE=en and
VANTOREL_RECORD: the title panel shows the English words, not the Persian
ones. The demo it records names "en" and verifies on the headless replay
tool. Shown with --play's variable while VANTOREL_LANGUAGE says "fa", the
demo still plays with the English pictures and ends in sync. Last, an
unknown language is said in one line and the game plays in Persian.

    language_test.py <vantorel> <vantorel-replay> <resources/bitmaps>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession as xs  # noqa: E402

# The recorded game runs this long, so that its replay shows the title a while.
RECORD_SECONDS = 3


def words_only(mine, other):
    """The opaque pixels of one panel where the other panel differs: its words."""
    return [(x, y, rgb) for x, y, rgb in xs.opaque_pixels(mine, step=2) if other[y][x] != rgb]


def main():
    program, replay, bitmaps = sys.argv[1:4]
    xs.require_tools()
    persian = xs.read_bmp(os.path.join(bitmaps, "TitlePanel.bmp"))
    english = xs.read_bmp(os.path.join(bitmaps, "en", "TitlePanel.bmp"))
    english_words = words_only(english, persian)
    persian_words = words_only(persian, english)

    def shows(game, words):
        """Waits until the title panel at its place shows these words, and the others' are not there."""
        geometry = game.geometry()
        mine, theirs = (english_words, persian_words) if words == "en" else (persian_words, english_words)

        def seen():
            shot = xs.Screenshot(game.server, geometry)
            return xs.match(shot, mine, *xs.PANEL_AT) >= 0.97 and xs.match(shot, theirs, *xs.PANEL_AT) < 0.5
        xs.poll(f"the title panel's words in {words}", 15, seen)

    def checks(session):
        work = session.work
        demo = os.path.join(work, "english.vdemo")
        session.start_server()

        game = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_LANGUAGE": "en",
                                            "VANTOREL_RECORD": demo})
        game.find_window()
        shows(game, "en")
        time.sleep(RECORD_SECONDS)
        code = game.stop()
        xs.check(code == 0, f"exit code {code} after SIGTERM")
        with open(demo, "rb") as f:
            header = f.read().split(b"\n")[1]
        xs.check(b'"language":"en"' in header, f"the demo's header: {header!r}")
        verify = subprocess.run([replay, "--verify", demo], capture_output=True, text=True, timeout=120)
        xs.check(verify.returncode == 0, f"--verify ended with {verify.returncode}: {verify.stderr.strip()}")

        # The demo's language wins over the player's.
        watch = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_LANGUAGE": "fa",
                                             "VANTOREL_PLAY": demo})
        watch.find_window("Vantorel - replay 1.+")
        shows(watch, "en")
        try:
            code = watch.process.wait(RECORD_SECONDS + 30)
        except subprocess.TimeoutExpired:
            raise xs.Failure("the replay did not end with its demo")
        xs.check(code == 0, f"the replay ended with {code}: {watch.output()}")

        unknown = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_LANGUAGE": "klingon"})
        unknown.find_window()
        shows(unknown, "fa")
        code = unknown.stop()
        said = [line for line in unknown.output().splitlines() if "VANTOREL_LANGUAGE" in line]
        xs.check(code == 0, f"the game ended with {code}")
        xs.check(len(said) == 1 and "playing in Persian" in said[0], f"what the game said: {said}")
        print("PASS")

    return xs.run_checks("vantorel-language-", checks)


if __name__ == "__main__":
    sys.exit(main())
