#!/usr/bin/python3
"""The score table with the real replay tool: games recorded by
`vantorel-replay --record` are verified to the scores the tool itself reaches,
damaged demos are rejected with the tool's own reason, and the desktop client
submits and waits for the verdict.

    replay_test.py (VANTOREL_SCORES and VANTOREL_REPLAY name the programs)"""
import json
import os
import subprocess
import tempfile
import unittest
import zlib

import scoreslib

REPLAY = os.environ.get("VANTOREL_REPLAY", "")


def record(seed, frames, session=None, start_tick=1000):
    """A demo of the soak's random play, recorded in a folder of its own;
    with a session (token, seed) it is that session's game."""
    session_args = []
    if session:
        session_args = ["--session", session[0]]
        start_tick = session[1]
    with tempfile.TemporaryDirectory(prefix="vantorel-record-") as folder:
        path = os.path.join(folder, "game.vdemo")
        subprocess.run([REPLAY, "--soak", str(seed), "--start-tick", str(start_tick), "--frames", str(frames),
                        "--record", path, *session_args], check=True, capture_output=True, cwd=folder)
        with open(path, "rb") as f:
            return f.read()


def verify_directly(demo):
    with tempfile.TemporaryDirectory(prefix="vantorel-verify-") as folder:
        path = os.path.join(folder, "game.vdemo")
        with open(path, "wb") as f:
            f.write(demo)
        done = subprocess.run([REPLAY, "--verify", path], capture_output=True, text=True, cwd=folder)
        return done.returncode, json.loads(done.stdout) if done.returncode == 0 else None


def with_crc(data):
    """The demo with its last line made right for the bytes before it."""
    body = data[:data.rindex(b"crc32 ")]
    return body + b"crc32 %08x\n" % zlib.crc32(body)


@unittest.skipUnless(os.access(REPLAY, os.X_OK), "VANTOREL_REPLAY is not the replay tool")
class ReplayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = scoreslib.database("sqlite")
        cls.server = scoreslib.start_server(cls.db.__enter__(), "--rate", "100000", replay=REPLAY)
        cls.game = record(1, 1500)

    @classmethod
    def tearDownClass(cls):
        scoreslib.stop_server(cls.server)
        cls.db.__exit__(None, None, None)

    def submit_and_wait(self, demo):
        status, _, answer = self.server.submit(demo)
        self.assertEqual(status, 202, answer)
        return self.server.verdict(answer["id"])

    def test_recorded_game_is_verified_to_the_tools_own_scores(self):
        code, summary = verify_directly(self.game)
        self.assertEqual(code, 0)
        rounds = [r["score"] for r in summary["rounds"]]
        self.assertTrue(rounds, "the recorded game has no finished round")
        run = self.submit_and_wait(self.game)
        self.assertEqual(run["status"], "verified", run.get("reason"))
        # Without a round named, a run puts forward its last finished one.
        self.assertEqual((run["score"], run["rounds"], run["frames"]), (rounds[-1], rounds, summary["frames"]))
        self.assertEqual(run["kind"], "practice")

    def test_damaged_demos_are_rejected_with_the_tools_reason(self):
        game = self.game
        trailer_at = game.rindex(b"\n{", 0, game.rindex(b"crc32 ")) + 1
        cases = {
            # A claimed score the replay does not reach, with a CRC made to match.
            "claimed score": (with_crc(game[:trailer_at] + game[trailer_at:].replace(b'"score":', b'"score":9', 1)),
                              "out of sync"),
            "claimed length": (with_crc(game[:trailer_at] + game[trailer_at:].replace(
                b'"frames":1500', b'"frames":2147483648', 1)), "frames"),
            "truncated": (game[:len(game) // 2], "cut short (at byte"),
            "bit flipped in the header": (game[:20] + bytes([game[20] ^ 0x04]) + game[21:], "(at byte"),
            "unknown version": (game.replace(b"VANTOREL DEMO 1", b"VANTOREL DEMO 7", 1), "version"),
        }
        for what, (demo, reason) in cases.items():
            with self.subTest(what):
                run = self.submit_and_wait(demo)
                self.assertEqual(run["status"], "rejected")
                self.assertIn(reason, run["reason"])
                self.assertNotIn("/", run["reason"], "the server's scratch path is shown")

    def test_desktop_client_waits_for_the_verdict(self):
        demo = record(3, 1500)
        with tempfile.NamedTemporaryFile(suffix=".vdemo") as f:
            f.write(demo)
            f.flush()
            done = subprocess.run([scoreslib.binary(), "submit", "--server", self.server.url, "--name", "Desk Top",
                                   f.name], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^run \d+ verified: score \d+\n$")

        with tempfile.NamedTemporaryFile(suffix=".vdemo") as f:
            f.write(demo[:100])
            f.flush()
            done = subprocess.run([scoreslib.binary(), "submit", "--server", self.server.url, "--name", "Desk Top",
                                   f.name], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("rejected", done.stdout)

        for args, code in [(["--server", "http://127.0.0.1:1", "--name", "A", f.name], 2),
                           (["--server", self.server.url, "--name", "A", "/nonexistent.vdemo"], 2),
                           (["--server", self.server.url, "--name", "<b>", __file__], 1),
                           (["--name", "A", __file__], 2)]:
            with self.subTest(args=args):
                done = subprocess.run([scoreslib.binary(), "submit", *args], capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)


def tool_knows_sessions():
    """Whether the replay tool records session demos and reports their pacing."""
    if not os.access(REPLAY, os.X_OK):
        return False
    done = subprocess.run([REPLAY, "--help"], capture_output=True, text=True)
    return "--session" in done.stdout + done.stderr


@unittest.skipUnless(tool_knows_sessions(), "the replay tool records no session demos yet")
class SessionReplayTest(unittest.TestCase):
    """Session demos recorded and verified by the real tool, end to end."""

    @classmethod
    def setUpClass(cls):
        cls.db = scoreslib.database("sqlite")
        cls.clock = scoreslib.TestClock()
        cls.server = scoreslib.start_server(cls.db.__enter__(), "--rate", "100000", "--test-clock", cls.clock.path,
                                            replay=REPLAY, env=scoreslib.testing_env())

    @classmethod
    def tearDownClass(cls):
        scoreslib.stop_server(cls.server)
        cls.clock.close()
        cls.db.__exit__(None, None, None)

    def submit_and_wait(self, demo):
        status, _, answer = self.server.submit(demo)
        self.assertEqual(status, 202, answer)
        return self.server.verdict(answer["id"], timeout=120)

    def played(self, soak_seed, frames=9000):
        """A session's game, submitted once as much time has passed as it lasted."""
        session = self.server.session()
        demo = record(soak_seed, frames, session)
        code, summary = verify_directly(demo)
        self.assertEqual(code, 0)
        self.assertTrue(summary["rounds"], "the soak finished no round")
        self.clock.advance(summary["pacing"]["spanMs"] + 1000)
        return session, demo, summary

    def test_a_session_game_is_listed_and_another_game_on_its_seed_is_not(self):
        session, demo, summary = self.played(1)
        self.assertEqual((summary["session"], summary["seed"]), (session[0], session[1]))
        run = self.submit_and_wait(demo)
        self.assertEqual(run["status"], "verified", run.get("reason"))
        self.assertEqual(run["kind"], "session")
        _, top = self.server.get_json("/api/top?limit=100")
        self.assertIn(run["id"], [row["run"] for row in top])
        # Other play on the same session's seed, as long and begun as early, disagrees with the first game.
        other = record(2, 9000, session)
        forged = self.submit_and_wait(other)
        self.assertEqual(forged["status"], "rejected")
        self.assertIn("not the same game", forged["reason"])

    def test_a_session_demo_with_its_start_tick_edited_is_refused(self):
        session, demo, _ = self.played(3)
        edited = demo.replace(b'"startTick":%d' % session[1], b'"startTick":%d' % (session[1] ^ 1), 1)
        self.assertNotEqual(edited, demo)
        run = self.submit_and_wait(with_crc(edited))
        self.assertEqual(run["status"], "rejected")
        self.assertTrue("seed" in run["reason"] or "start tick" in run["reason"] or "out of sync" in run["reason"],
                        run["reason"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
