#!/usr/bin/python3
"""Games in a score table's session, in a real window.

The game started with VANTOREL_SESSION and VANTOREL_SEED seeds with that seed
and records the session, and its demo verifies with the seed the replay read
and a pacing found real; a bad seed costs one line and gives an ordinary game.
`vantorel --online URL` against a fake table (fake_table.py): a table that is
down, or answers 5xx for a session, costs one line and the game goes on; one
that gives a session gets each finished round while the game goes on, a
round it refuses with 503 costs one line, the next is verified, and the demo
it got proves the session's seed. The launcher refuses addresses that are not
http or https before anything runs.

    session_test.py <vantorel launcher> <vantorel program> <vantorel-replay> <Music.mid>
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xsession as xs  # noqa: E402
from fake_table import FakeTable  # noqa: E402

TOKEN = "tok.EN_1-x"
# Near the clock's wrap: the game plays on across it.
SEED = 4294967000


def main():
    launcher, program, replay, music = map(os.path.abspath, sys.argv[1:5])
    xs.require_tools()
    started = time.monotonic()

    # ---- The launcher refuses what is no score table's address, at once
    for arguments in (["--online", "ftp://example.org"], ["--online", "http://a.example;touch x"],
                      ["--online", "https://"], ["--online", "http://a b"], ["--name", "Ada"],
                      ["--online", "http://127.0.0.1:9", "--name", ""],
                      ["--online", "http://127.0.0.1:9", "--name", "x" * 17]):
        done = subprocess.run([launcher, *arguments], capture_output=True, text=True, timeout=20,
                              env=dict(os.environ, VANTOREL_HOME="/nonexistent/never-made"))
        xs.check(done.returncode == 2 and len(done.stderr.splitlines()) == 1,
                 f"{arguments}: exit {done.returncode}, {done.stderr!r}")
    help_text = subprocess.run([launcher, "--help"], capture_output=True, text=True, timeout=20).stdout
    xs.check("--online URL" in help_text and "--name NAME" in help_text, "--help says nothing of --online")

    def verify(path):
        done = subprocess.run([replay, "--verify", path], capture_output=True, text=True, timeout=120)
        xs.check(done.returncode == 0, f"--verify {path} ended with {done.returncode}: {done.stderr.strip()}")
        return json.loads(done.stdout)

    def checks(session):
        work = session.work
        shutil.copy(music, os.path.join(work, "Music.mid"))
        server = session.start_server()

        # No screenshots: grabbing the screen keeps the X server busy enough
        # to hold the game's frames back, which its pacing would show.
        def title_shown(game):
            game.find_window()
            game.focus()
            time.sleep(1.0)

        # ---- The session's seed, straight from the environment
        demo = os.path.join(work, "session.vdemo")
        game = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_RECORD": demo,
                                            "VANTOREL_SESSION": TOKEN, "VANTOREL_SEED": str(SEED)})
        title_shown(game)
        time.sleep(3.0)
        xs.check(game.stop() == 0, "the game in a session did not end well")
        summary = verify(demo)
        xs.check(summary["session"] == TOKEN, f"session {summary['session']!r}")
        xs.check(summary["seed"] == SEED and summary["startTick"] == SEED,
                 f"seed {summary['seed']}, startTick {summary['startTick']}, not {SEED}")
        # Its pacing is judged on the long game below: a few seconds of play
        # are mostly the game's start, which a busy machine slows.
        xs.check(summary["frames"] > 30, f"summary {summary}")
        print(f"session demo: {summary['frames']} frames seeded with {summary['seed']}, pacing {summary['pacing']}")

        # ---- A seed out of range: one line, an ordinary game
        demo = os.path.join(work, "ordinary.vdemo")
        game = session.start_game(program, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_RECORD": demo,
                                            "VANTOREL_SESSION": TOKEN, "VANTOREL_SEED": "4294967296"})
        title_shown(game)
        xs.check(game.stop() == 0, "the game with a bad seed did not end well")
        said = [line for line in game.output().splitlines() if "VANTOREL_SEED" in line]
        xs.check(len(said) == 1, f"what the game said of its bad seed: {game.output()}")
        summary = verify(demo)
        xs.check(summary["session"] == "", f"a bad seed still gave the session {summary['session']!r}")

        # ---- Online through the launcher
        home = os.path.join(work, "home")

        def start_online(*arguments, extra=None):
            wrapper = os.path.join(work, "online.sh")
            with open(wrapper, "w") as f:
                f.write("#!/bin/sh\nexec " + " ".join(f"'{a}'" for a in (launcher, *arguments)) + "\n")
            os.chmod(wrapper, 0o755)
            return session.start_game(wrapper, {"SDL_AUDIODRIVER": "dummy", "VANTOREL_HOME": home, **(extra or {})})

        # A table that cannot be reached, and one that has no session to give:
        # one line each, and the game plays.
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            down = f"http://127.0.0.1:{closed.getsockname()[1]}"
        failing = session.add(FakeTable(SEED))
        failing.session_status = 503
        for url in (down, failing.url + "/"):
            game = start_online("--online", url)
            title_shown(game)
            xs.check(game.stop() == 0, f"the game against {url} did not end well")
            said = [line for line in game.output().splitlines() if line.startswith("vantorel:")]
            xs.check(len(said) == 1 and "no session" in said[0] and "not ranked" in said[0],
                     f"against {url} the game said: {said}")
            print(f"against {url}: {said[0]}")
        xs.check(failing.runs == [], "a game without a session offered its rounds")

        # Over HTTPS: a certificate the system does not trust gives no
        # session; the same one trusted (OpenSSL's SSL_CERT_FILE) gives one.
        cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True, timeout=60)
        secure = session.add(FakeTable(SEED, tls=(cert, key)))
        for trusted in (False, True):
            game = start_online("--online", secure.url, extra={"SSL_CERT_FILE": cert} if trusted else {})
            title_shown(game)
            xs.check(game.stop() == 0, f"the game against {secure.url} did not end well")
            said = [line for line in game.output().splitlines() if line.startswith("vantorel:")]
            if trusted:
                xs.check(said == [] and secure.sessions_given == 1, f"over trusted HTTPS: {said}")
            else:
                xs.check(len(said) == 1 and "certificate" in said[0], f"over untrusted HTTPS: {said}")
        print(f"over HTTPS: a session from {secure.url}")

        # A table that gives a session: round 1 is refused with 503 (one
        # line), and the game goes on to round 2, which is verified. Enter is
        # held: each round ends in about 20 seconds and the next begins at once.
        table = session.add(FakeTable(SEED))
        table.run_status[1] = 503
        game = start_online("--online", table.url, "--name", "Ada L")
        title_shown(game)
        game.key("keydown", "Return")
        xs.poll("the answer for round 2", 150,
                lambda: "round 2 verified" in game.output(), interval=0.5)
        game.key("keyup", "Return")
        lines = [line for line in game.output().splitlines() if line.startswith("vantorel: round")]
        xs.check(len(lines) == 2 and "round 1 not offered: the server answered 503" in lines[0]
                 and lines[1].startswith("vantorel: round 2 verified: score 41, rank 1"), f"lines: {lines}")
        xs.check(game.stop() == 0, "the game online did not end well")
        xs.check([(name, round_) for name, round_, _ in table.runs] == [("Ada L", 2)],
                 f"offered: {[(name, round_) for name, round_, _ in table.runs]}")
        with open(os.path.join(home, "settings")) as f:
            xs.check("name=Ada L\n" in f.read(), "the name was not kept")
        offered = os.path.join(work, "offered.vdemo")
        with open(offered, "wb") as f:
            f.write(table.runs[0][2])
        summary = verify(offered)
        xs.check(summary["session"] == table.token and summary["seed"] == SEED, f"offered: {summary}")
        xs.check(len(summary["rounds"]) == 2 and summary["pacing"]["verdict"] == "", f"offered: {summary}")
        print(f"offered round 2: rounds {summary['rounds']}, pacing {summary['pacing']}")
        print(f"PASS in {time.monotonic() - started:.1f} s")

    return xs.run_checks("vantorel-session-", checks)


if __name__ == "__main__":
    sys.exit(main())
