#!/usr/bin/python3
"""A game played in a real window is recorded, and its demo proves it.

Starts `vantorel` on a private Xvfb with VANTOREL_RECORD, plays it with real
keys for at least 20 seconds (Enter, steering both ways, firing, the focus
taken away by another window and given back, a pause with P, the sound off
and on with M), and closes it with SIGTERM.
The demo must verify on the headless replay tool with every check matching,
and its summary's table must be the HiScores.dat the live game wrote. Then
the demo is shown in the window with --play's variable: the title says it is
a replay and at which speed (4 makes it 8x), Esc stops it at once and says
so, and neither the table nor the demos change.
A launch closed on the title leaves the demos folder as it was. Last, a demo
that cannot be written costs one line on stderr and nothing else.

    demo_test.py <vantorel> <vantorel-replay> <Music.mid> <resources/bitmaps>
"""
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession as xs  # noqa: E402

TABLE = b"0123400567000890000100002"
PLAY_SECONDS = 22


def main():
    program, replay, music, bitmaps = sys.argv[1:5]
    xs.require_tools()
    started = time.monotonic()
    picture = {name: xs.read_bmp(os.path.join(bitmaps, name + ".bmp"))
               for name in ("TitlePanel", "Ship", "ShipMissile")}

    def checks(session):
        work = session.work
        shutil.copy(music, os.path.join(work, "Music.mid"))
        table_path = os.path.join(work, "HiScores.dat")
        with open(table_path, "wb") as f:
            f.write(TABLE)
        demo = os.path.join(work, "live.vdemo")

        server = session.start_server()
        settings = os.path.join(work, "settings")
        game = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_RECORD": demo,
                                            "VANTOREL_SETTINGS": settings})
        game.find_window()
        game.focus()
        geometry = game.geometry()
        panel = xs.opaque_pixels(picture["TitlePanel"], step=3)
        ship = xs.opaque_pixels(picture["Ship"])
        xs.wait_for_title(game, geometry, panel, 15)
        playing_since = time.monotonic()

        xs.start_round(game, geometry, ship, panel, 25)
        xs.steer(game, geometry, picture["Ship"], "Right", range(xs.SHIP_AT[0] + 1, 921))
        xs.fire_until_missiles(game, geometry, picture["ShipMissile"])

        # The focus goes to another window and comes back.
        other = subprocess.Popen(["xev", "-geometry", "200x100+1050+0"], env=server.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.add(Stoppable(other))
        other_window = xs.poll("the other window", 10, lambda: server.run(
            "xdotool", "search", "--name", "^Event Tester$", check=False).split() or None)[0]
        server.run("xdotool", "windowfocus", "--sync", other_window, timeout=10)
        time.sleep(1.0)
        game.focus()

        # P pauses the round: the title says so and the picture stands still
        # until P again. The demo holds the pause, and verifies below.
        def title():
            return server.run("xdotool", "getwindowname", game.window, check=False).strip()
        game.key("key", "p")
        xs.poll("the title to say the game is paused", 10, lambda: title() == "Vantorel - paused")
        still = xs.Screenshot(server, geometry).data
        time.sleep(1.0)
        xs.check(xs.Screenshot(server, geometry).data == still, "the picture moved while the game was paused")
        game.key("key", "p")
        xs.poll("the title to say the game plays again", 10, lambda: title() == "Vantorel")

        # M switches the sound off and on again while the round goes on, and
        # keeps the choice; the demo verifies all the same.
        def kept():
            return open(settings).read() if os.path.exists(settings) else ""
        game.key("key", "m")
        xs.poll("M to be kept", 10, lambda: kept() == "muted=1\n")
        time.sleep(0.5)
        game.key("key", "m")
        xs.poll("M again to be kept", 10, lambda: kept() == "muted=0\n")

        # Play on until the time is up: steer to and fro while firing.
        direction = "Left"
        while time.monotonic() - playing_since < PLAY_SECONDS:
            game.key("keydown", "space")
            game.key("keydown", direction)
            time.sleep(0.7)
            game.key("keyup", direction)
            game.key("keyup", "space")
            direction = "Right" if direction == "Left" else "Left"
        code = game.stop()
        xs.check(code == 0, f"exit code {code} after SIGTERM")
        xs.check(os.path.exists(demo), "no demo was written")
        size = os.path.getsize(demo)
        played = time.monotonic() - playing_since
        print(f"demo of {played:.1f} s of play: {size} bytes ({size / played * 60 / 1000:.1f} KB a minute)")

        # ---- The demo proves the game ----
        verify = subprocess.run([replay, "--verify", demo], capture_output=True, text=True, timeout=120)
        xs.check(verify.returncode == 0, f"--verify ended with {verify.returncode}: {verify.stderr.strip()}")
        summary = json.loads(verify.stdout)
        checks_ = summary["checks"]
        xs.check(checks_["matched"] == checks_["total"] and checks_["total"] >= PLAY_SECONDS // 2,
                 f"checks: {checks_}")
        with open(table_path, "rb") as f:
            stored = f.read()
        written = b"".join(b"%05d" % score for score in summary["table"])
        xs.check(written == stored, f"the demo's table {summary['table']} is not HiScores.dat's {stored!r}")
        print(f"verified: {summary['frames']} frames, rounds {summary['rounds']}, {checks_['total']} checks")

        # ---- Watching it: a replay, ended by Esc, changes nothing ----
        before = sorted(os.listdir(work))
        watch = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_PLAY": demo})
        watch.find_window("Vantorel - replay 1.+")
        watch.focus()
        time.sleep(1.0)
        # 4: eight times the speed, which the title says. Held a moment, as a
        # hand does: the replay looks at its keys once a pass of its loop.
        watch.key("keydown", "4")
        time.sleep(0.2)
        watch.key("keyup", "4")
        xs.poll("the title to give the speed", 10, lambda: server.run(
            "xdotool", "search", "--name", "^Vantorel - replay 8.+$", check=False).strip())
        # Held a moment, as a hand does: the replay looks at Esc once a frame.
        def pressed_escape():
            server.run("xdotool", "keydown", "--window", watch.window, "Escape", check=False)
            time.sleep(0.2)
            # The window may be gone already.
            server.run("xdotool", "keyup", "--window", watch.window, "Escape", check=False)
            return watch.process.poll() is not None
        xs.poll("the replay to end after Esc", 10, pressed_escape, interval=0.3)
        code = watch.stop()
        xs.check(code == 0, f"the replay ended with {code}")
        xs.check("stopped at frame" in watch.output(), f"the replay did not say it was stopped: {watch.output()}")
        with open(table_path, "rb") as f:
            xs.check(f.read() == stored, "the replay changed HiScores.dat")
        after = sorted(name for name in os.listdir(work) if name not in ("game.out", "game.err"))
        xs.check(after == [n for n in before if n not in ("game.out", "game.err")],
                 f"the replay left files: {sorted(set(after) - set(before))}")

        # ---- A launch closed on the title is no game: the demos folder keeps
        # its 20 games as they were, none pushed out and nothing added
        demos = os.path.join(work, "demos")
        os.mkdir(demos)
        kept = [f"2000-01-01_00-00-{second:02d}_0.vdemo" for second in range(20)]
        for name in kept:
            shutil.copy(demo, os.path.join(demos, name))
        titled = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_DEMOS": demos})
        titled.find_window()
        titled.focus()
        xs.wait_for_title(titled, titled.geometry(), panel, 15)
        code = titled.stop()
        xs.check(code == 0, f"the game closed on the title ended with {code}")
        left = sorted(os.listdir(demos))
        xs.check(left == kept, f"a launch closed on the title changed the demos folder: {left}")

        # ---- A demo that cannot be written: one line, and the game ends as ever
        blocked = session.start_game(program, {"SDL_AUDIODRIVER": "dummy",
                                               "VANTOREL_RECORD": "/proc/vantorel/blocked.vdemo"})
        blocked.find_window()
        time.sleep(0.5)
        code = blocked.stop()
        said = [line for line in blocked.output().splitlines() if "demo" in line]
        xs.check(code == 0, f"the game ended with {code} when its demo could not be written")
        xs.check(len(said) == 1 and "was not saved" in said[0], f"what the game said: {said}")
        print(f"PASS in {time.monotonic() - started:.1f} s")

    return xs.run_checks("vantorel-demo-", checks)


class Stoppable:
    def __init__(self, process):
        self.process = process

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


if __name__ == "__main__":
    sys.exit(main())
