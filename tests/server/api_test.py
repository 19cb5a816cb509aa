#!/usr/bin/python3
"""The score table's API, run against one database kind:

    api_test.py sqlite|postgres

VANTOREL_SCORES names the server program. Verification runs the stand-in
replay tool, which believes the demo's trailer, so each test chooses the
scores the "replay" reaches."""
import os
import subprocess
import sys
import tempfile
import unittest

import scoreslib
from demos import make_demo, make_session_demo

KIND = "sqlite"


class ApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = scoreslib.database(KIND)
        cls.url = cls.db.__enter__()
        cls.site = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"vantorel-site-{os.getpid()}")
        os.makedirs(cls.site, exist_ok=True)
        with open(os.path.join(cls.site, "index.html"), "w") as f:
            f.write("<!DOCTYPE html><title>the game</title>")
        cls.server = scoreslib.start_server(cls.url, "--site", cls.site, "--rate", "100000")
        cls.seed = 1000

    @classmethod
    def tearDownClass(cls):
        scoreslib.stop_server(cls.server)
        cls.db.__exit__(None, None, None)

    def demo(self, **kwargs):
        ApiTest.seed += 1
        return make_demo(seed=ApiTest.seed, **kwargs)

    def submit_and_wait(self, demo, name="Ada"):
        status, _, answer = self.server.submit(demo, name)
        self.assertEqual(status, 202, answer)
        return self.server.verdict(answer["id"])

    def session_demo(self, **kwargs):
        token, seed = self.server.session()
        return make_session_demo(token, seed, **kwargs)

    def test_verified_round_is_listed_with_its_watch_link(self):
        demo = self.session_demo(rounds=(300, 7450, 1200), frames=90)
        status, _, answer = self.server.submit_round(demo, "  Zoë Ω  ", 2)
        self.assertEqual((status, answer["status"]), (202, "queued"))
        run = self.server.verdict(answer["id"])
        self.assertEqual(run["status"], "verified")
        self.assertEqual(run["name"], "Zoë Ω")
        self.assertEqual((run["score"], run["round"], run["rounds"], run["frames"], run["game"]),
                         (7450, 2, [300, 7450, 1200], 90, "1.0.0"))
        self.assertRegex(run["verified"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")

        status, top = self.server.get_json("/api/top?limit=100")
        self.assertIn({"name": "Zoë Ω", "score": 7450, "run": run["id"], "round": 2, "session": run["session"],
                       "verified": run["verified"]}, top)
        status, _, body = self.server.request("GET", f"/api/runs/{run['id']}/demo")
        self.assertEqual((status, body), (200, demo))
        status, _, page = self.server.request("GET", "/")
        self.assertIn(f'href="/play/?demo=/api/runs/{run["id"]}/demo&amp;round=2"'.encode(), page)

    def test_same_demo_again_gives_the_existing_run(self):
        demo = self.demo()
        status, _, first = self.server.submit(demo, "First")
        self.assertEqual(status, 202)
        self.server.verdict(first["id"])
        status, _, again = self.server.submit(demo, "Second")
        self.assertEqual((status, again), (200, {"id": first["id"], "status": "verified"}))
        self.assertEqual(self.server.get_json(f"/api/runs/{first['id']}")[1]["name"], "First")

    def test_top_orders_by_score_then_earliest(self):
        ids = [self.submit_and_wait(self.session_demo(rounds=(score,)), name)["id"]
               for name, score in [("early", 9900001), ("high", 9900002), ("late", 9900001)]]
        status, top = self.server.get_json("/api/top?limit=3")
        self.assertEqual(status, 200)
        self.assertEqual([row["run"] for row in top], [ids[1], ids[0], ids[2]])
        for limit in ["0", "101", "abc", "-1", "1e2", ""]:
            with self.subTest(limit=limit):
                self.assertEqual(self.server.request("GET", "/api/top?limit=" + limit)[0], 400)

    def test_rejections_say_what_the_replay_said(self):
        cases = [
            ("desync", "out of sync at frame 120 (pixels)"),
            ("crash", "signal 11"),
            ("badjson", "not JSON"),
            ("flood", "not JSON"),
            ("spin", "CPU time"),
        ]
        for behaviour, reason in cases:
            with self.subTest(behaviour=behaviour):
                run = self.submit_and_wait(self.demo(behaviour=behaviour, rounds=(800000,)))
                self.assertEqual(run["status"], "rejected")
                self.assertIn(reason, run["reason"])
                self.assertNotIn("score", run)
        broken = bytearray(self.demo(rounds=(800000,)))
        broken[-3] ^= 0x01
        run = self.submit_and_wait(bytes(broken))
        self.assertEqual(run["status"], "rejected")
        self.assertIn("crc32", run["reason"])
        run = self.submit_and_wait(self.demo(rounds=()))
        self.assertEqual((run["status"], run["reason"]), ("rejected", "the demo has no finished round"))
        _, top = self.server.get_json("/api/top?limit=100")
        self.assertFalse([row for row in top if row["score"] == 800000])

    def test_child_works_in_an_empty_folder_of_its_own(self):
        run = self.submit_and_wait(self.demo(behaviour="files"))
        self.assertEqual(run["status"], "verified", run.get("reason"))

    def test_names(self):
        accepted = {
            "Ada": "Ada", "  padded  ": "padded", "x" * 16: "x" * 16, "Łukasz-Ø": "Łukasz-Ø",
            "山田 太郎": "山田 太郎", "محمد": "محمد", "O'Brien & co.": "O'Brien & co.", "Robert'); DROP": "Robert'); DROP",
        }
        for raw, stored in accepted.items():
            with self.subTest(name=raw):
                run = self.submit_and_wait(self.demo(), raw)
                self.assertEqual(run["name"], stored)
        refused = ["", "   ", "x" * 17, "<b>bold</b>", "tab\there", "bell\x07", "nul\x00", "\u202eevil",
                   "iso\u2066late", "mark\u200f", "zero\u200bwidth", "del\x7f", "c1\x85"]
        for raw in refused:
            with self.subTest(name=raw):
                status, _, answer = self.server.submit(self.demo(), raw)
                self.assertEqual(status, 400, answer)
        status, _, _ = self.server.request("POST", "/api/runs?name=%FF%FE", self.demo())
        self.assertEqual(status, 400)
        status, _, _ = self.server.request("POST", "/api/runs", self.demo())
        self.assertEqual(status, 400)

    def test_bodies(self):
        self.assertEqual(self.server.submit(b"x" * (1024 * 1024 + 1))[0], 413)
        self.assertEqual(self.server.submit(b"")[0], 400)
        self.assertEqual(self.server.submit(b"GIF89a not a demo")[0], 400)

    def test_unknown_runs(self):
        for path in ["/api/runs/999999", "/api/runs/0", "/api/runs/abc", "/api/runs/99999999999999999999",
                     "/api/runs/999999/demo", "/api/runs/-1/demo"]:
            with self.subTest(path=path):
                self.assertEqual(self.server.request("GET", path)[0], 404)

    def test_site(self):
        self.assertEqual(self.server.request("GET", "/healthz")[:1], (200,))
        status, headers, body = self.server.request("GET", "/play/")
        self.assertEqual((status, body), (200, b"<!DOCTYPE html><title>the game</title>"))
        status, headers, page = self.server.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/html"))

    def test_table_page_escapes_names(self):
        name = "\"Tom\" & 'Jerry'"
        self.submit_and_wait(self.session_demo(rounds=(950000,)), name)
        _, _, page = self.server.request("GET", "/")
        self.assertIn(b"&quot;Tom&quot; &amp; &#39;Jerry&#39;", page)
        self.assertNotIn(name.encode(), page)


class LimitsTest(unittest.TestCase):
    """Each with a server of its own, started with a small limit."""

    def test_rate_per_address(self):
        with scoreslib.database(KIND) as url, scoreslib.running(url, "--rate", "3") as server:
            answers = [server.submit(make_demo(seed=5000 + i))[0] for i in range(5)]
            self.assertEqual(answers, [202, 202, 202, 429, 429])
            status, headers, _ = server.submit(make_demo(seed=5100))
            self.assertEqual(status, 429)
            self.assertTrue(headers["Retry-After"].isdigit())
            # Sessions are counted apart from submissions, at the same rate.
            answers = [server.request("POST", "/api/sessions", b"")[0] for _ in range(4)]
            self.assertEqual(answers, [201, 201, 201, 429])

    def test_queue_bound(self):
        with scoreslib.database(KIND) as url, scoreslib.running(url, "--queue", "2", "--workers", "1") as server:
            answers = [server.submit(make_demo(seed=6000 + i, behaviour="slow")) for i in range(5)]
            statuses = [status for status, _, _ in answers]
            self.assertEqual(statuses[:2], [202, 202])
            self.assertIn(503, statuses)
            for status, headers, _ in answers:
                if status == 503:
                    self.assertTrue(headers["Retry-After"].isdigit())
            for status, _, answer in answers:
                if status == 202:
                    self.assertEqual(server.verdict(answer["id"])["status"], "verified")


class CommandLineTest(unittest.TestCase):
    def run_scores(self, *args):
        return subprocess.run([scoreslib.binary(), *args], capture_output=True, text=True, timeout=30)

    def test_help_and_version(self):
        done = self.run_scores("--help")
        self.assertEqual(done.returncode, 0)
        self.assertIn("vantorel-scores serve", done.stdout)
        done = self.run_scores("--version")
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout, r"^vantorel-scores \d+\.\d+\.\d+\n$")

    def test_bad_command_lines_end_with_one_line_and_exit_code_2(self):
        with scoreslib.running("sqlite:" + os.path.join(tempfile.mkdtemp(), "busy.db")) as busy:
            busy_port = busy.url.rsplit(":", 1)[1]
            cases = [
                [], ["frobnicate"], ["serve", "--bogus", "1"], ["serve", "--listen"], ["serve", "--listen", "nohost"],
                ["serve", "--listen", "127.0.0.1:70000"], ["serve", "--rate", "0"], ["serve", "--queue", "x"],
                ["serve", "stray"], ["submit", "--server", "http://x"], ["submit", "--name", "A", "a", "b"],
                ["serve", "--database", "mysql://x"], ["serve", "--database", "sqlite:/nonexistent/dir/x.db"],
                ["serve", "--database", "postgresql://nobody@127.0.0.1:1/none"],
                ["serve", "--replay", "/nonexistent/vantorel-replay"], ["serve", "--site", "/nonexistent/site"],
                ["serve", "--listen", "127.0.0.1:" + busy_port, "--database", "sqlite::memory:"],
                ["serve", "--trust-proxy", "nonsense"], ["serve", "--trust-proxy", "10.0.0.0/33"],
                ["serve", "--test-limits", "head"], ["serve", "--test-limits", "bogus=1"],
                ["backup"], ["backup", "--database", "postgresql://x/y", "copy.db"],
                ["backup", "--database", "sqlite:/nonexistent/x.db", os.path.join(tempfile.mkdtemp(), "copy.db")],
                ["backup", "--database", "sqlite::memory:", __file__],
                ["submit", "--server", "http://x", "--name", "A", "--round", "0", __file__],
                ["moderate"], ["moderate", "frobnicate"], ["moderate", "hide"], ["moderate", "hide", "abc"],
                ["moderate", "list", "more"], ["moderate", "--database", "mysql://x", "list"],
                ["moderate", "ban", "<b>", "--database", "sqlite::memory:"],
                ["serve", "--hold-top", "-1"], ["serve", "--hold-top", "101"],
                # The shifted clock is for the test suite alone.
                ["serve", "--test-clock", __file__, "--database", "sqlite::memory:"],
            ]
            for args in cases:
                with self.subTest(args=args):
                    if args[:1] == ["serve"] and "--replay" not in args:
                        args = args + ["--replay", scoreslib.FAKE_REPLAY]
                    done = self.run_scores(*args)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                    self.assertTrue(done.stderr.startswith("vantorel-scores: "), done.stderr)


if __name__ == "__main__":
    KIND = sys.argv.pop(1) if len(sys.argv) > 1 else "sqlite"
    scoreslib.skip_unless_available(KIND)
    unittest.main(verbosity=2)
