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


def record(seed, frames):
    """A demo of the soak's random play, recorded in a folder of its own."""
    with tempfile.TemporaryDirectory(prefix="vantorel-record-") as folder:
        path = os.path.join(folder, "game.vdemo")
        subprocess.run([REPLAY, "--soak", str(seed), "--start-tick", "1000", "--frames", str(frames),
                        "--record", path], check=True, capture_output=True, cwd=folder)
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
        self.assertEqual((run["score"], run["rounds"], run["frames"]), (max(rounds), rounds, summary["frames"]))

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
