#!/usr/bin/python3
"""Sessions and the table's rows, run against one database kind:

    session_test.py sqlite|postgres

A session's rounds are listed once each and only when the replay shows the
session's seed, real-time pacing and a clock that fits between the session's
issue and the demo's arrival; practice is never ranked; moderators hide, ban,
approve. The stand-in replay tool reads the demos' clocks for their pacing;
the server's session clock is moved through --test-clock instead of waiting."""
import os
import re
import sqlite3
import sys
import time
import unittest

import scoreslib
from demos import make_demo, make_session_demo

KIND = "sqlite"
TOKEN = re.compile(r"^[A-Za-z0-9._-]{1,128}$")


def session_id(token):
    return token.split(".")[1]


class Table:
    """What a test class shares: a server with a test clock on a fresh database."""

    def __init__(self, *extra):
        self.db = scoreslib.database(KIND)
        self.url = self.db.__enter__()
        self.clock = scoreslib.TestClock()
        self.server = scoreslib.start_server(self.url, "--rate", "100000", "--test-clock", self.clock.path, *extra,
                                             env=scoreslib.testing_env())

    def close(self):
        scoreslib.stop_server(self.server)
        self.clock.close()
        self.db.__exit__(None, None, None)


class SessionCase(unittest.TestCase):
    extra = ()

    @classmethod
    def setUpClass(cls):
        cls.table = Table(*cls.extra)
        cls.server = cls.table.server

    @classmethod
    def tearDownClass(cls):
        cls.table.close()

    def submit_and_wait(self, demo, name="Ada", round_no=None):
        status, _, answer = self.server.submit_round(demo, name, round_no)
        self.assertIn(status, (200, 202), answer)
        return self.server.verdict(answer["id"])

    def rows(self, token):
        _, top = self.server.get_json("/api/top?limit=100")
        return [row for row in top if row["session"] == session_id(token)]

    def eventually(self, check, timeout=5):
        """The table's answers are kept for a second; moderation from another process shows after that."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return check()
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def moderate(self, *args):
        done = scoreslib.moderate(self.table.url, *args)
        self.assertIn(done.returncode, (0, 1), done.stderr)
        return done

    def row_id(self, token, round_no):
        for line in self.moderate("list").stdout.splitlines()[1:]:
            fields = line.split()
            if fields[-1] == session_id(token) or session_id(token) in line:
                if fields[3] == str(round_no):
                    return fields[0]
        raise AssertionError(f"no row for round {round_no} of {token}")


class SessionTest(SessionCase):
    def test_a_session_is_a_token_a_seed_and_an_expiry(self):
        status, headers, body = self.server.request("POST", "/api/sessions", b"")
        self.assertEqual(status, 201, body)
        answer = scoreslib.json.loads(body)
        self.assertEqual(set(answer), {"session", "seed", "expires"})
        self.assertRegex(answer["session"], TOKEN)
        self.assertTrue(0 <= answer["seed"] <= 0xFFFFFFFF)
        self.assertRegex(answer["expires"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertNotEqual(self.server.session()[0], answer["session"])
        self.assertEqual(self.server.request("GET", "/api/sessions")[0], 405)
        self.assertEqual(self.server.request("POST", "/api/sessions", b"", {"Origin": "https://elsewhere.example"})[0],
                         403)

    def test_practice_is_verified_and_watchable_but_never_ranked(self):
        demo = make_session_demo(None, 4242, rounds=(990001,))
        run = self.submit_and_wait(demo)
        self.assertEqual((run["status"], run["kind"], run["score"]), ("verified", "practice", 990001))
        self.assertNotIn("table", run)
        self.assertEqual(self.server.request("GET", f"/api/runs/{run['id']}/demo")[2], demo)
        _, top = self.server.get_json("/api/top?limit=100")
        self.assertFalse([row for row in top if row["run"] == run["id"]])

    def test_a_visits_rounds_submitted_one_after_another_give_one_row_each(self):
        token, seed = self.server.session()
        growing = [make_session_demo(token, seed, rounds=(700, -5, 900)[:n], frames=30 + 30 * n) for n in (1, 2, 3)]
        first = self.submit_and_wait(growing[0], "Visit")
        second = self.submit_and_wait(growing[1], "Visit")
        third = self.submit_and_wait(growing[2], "Visit", 3)
        self.assertEqual([(r["status"], r["round"], r["score"]) for r in (first, second, third)],
                         [("verified", 1, 700), ("verified", 2, -5), ("verified", 3, 900)])
        # The longest demo naming the first round again brings no second row for it,
        # and under another name it is refused: the game is its player's.
        again = self.submit_and_wait(growing[2], "Visit", 1)
        self.assertEqual(again["status"], "verified")
        taken = self.submit_and_wait(growing[2], "Other", 2)
        self.assertEqual((taken["status"], taken["reason"]), ("rejected", "this game is on the table under another name"))
        rows = sorted(self.rows(token), key=lambda row: row["round"])
        self.assertEqual([(row["round"], row["score"], row["name"], row["run"]) for row in rows],
                         [(1, 700, "Visit", first["id"]), (2, -5, "Visit", second["id"]), (3, 900, "Visit", third["id"])])
        self.assertEqual(set(rows[0]), {"name", "score", "run", "round", "session", "verified"})
        # A listed round's run tells its place in the table.
        _, top = self.server.get_json("/api/top?limit=100")
        place = [row["run"] for row in top].index(third["id"]) + 1
        self.assertEqual(self.server.get_json(f"/api/runs/{third['id']}")[1]["rank"], place)
        # The figures of every round the demo finished, for moderators.
        facts = third["roundFacts"]
        self.assertEqual([f["score"] for f in facts], [700, -5, 900])
        self.assertEqual(set(facts[0]["figures"]), {"reactionShortest", "reactionMedian", "keyChangesPerSecond",
                                                     "fireShare", "livesLost", "aliensMet"})
        self.eventually(lambda: self.assertIn(
            f'/play/?demo=/api/runs/{second["id"]}/demo&amp;round=2'.encode(), self.server.request("GET", "/")[2]))
        status, headers, page = self.server.request("GET", f"/runs/{third['id']}")
        self.assertEqual(status, 200)
        self.assertIn("Content-Security-Policy", headers)
        self.assertIn(b'<tr class="named"><td>3</td><td>900</td>', page)
        self.assertIn(f'/api/runs/{third["id"]}/demo&amp;round=1'.encode(), page)
        self.assertEqual(self.server.request("GET", "/runs/999999")[0], 404)

    def test_rounds_that_prove_nothing_are_refused_with_the_rule_they_broke(self):
        def demo(token, seed, **kwargs):
            return make_session_demo(token, seed, **kwargs)

        cases = [
            ("start tick", lambda t, s: demo(t, s + 1, extra={"fakeSeed": s}), 0, None, "start tick"),
            ("seed", lambda t, s: demo(t, s, extra={"fakeSeed": s ^ 1}), 0, None, "not seeded with its session's seed"),
            ("slow motion", lambda t, s: demo(t, s, step_ms=330), 25000, None, "slow motion"),
            ("sooner than its length", lambda t, s: demo(t, s, frames=900), 0, None, "longer than the"),
            ("expired", lambda t, s: demo(t, s), 6 * 60 * 1000, None, "expired"),
            ("another version", lambda t, s: demo(t, s, game="0.9.0"), 0, None, "version 0.9.0"),
            ("no such round", lambda t, s: demo(t, s, rounds=(10,)), 0, 2, "no finished round 2"),
        ]
        for label, make, wait_ms, round_no, reason in cases:
            with self.subTest(label):
                token, seed = self.server.session()
                self.table.clock.advance(wait_ms)
                run = self.submit_and_wait(make(token, seed), round_no=round_no)
                self.assertEqual(run["status"], "rejected", run)
                self.assertIn(reason, run["reason"])
                self.assertEqual(self.rows(token), [])
        # The same long game, submitted once its length has passed, is listed.
        token, seed = self.server.session()
        self.table.clock.advance(31000)
        self.assertEqual(self.submit_and_wait(make_session_demo(token, seed, frames=900))["status"], "verified")

    def test_editing_recorded_or_build_gives_no_new_row(self):
        token, seed = self.server.session()
        original = self.submit_and_wait(make_session_demo(token, seed, rounds=(4321,)))
        for edit in ({"recorded": "2020-01-01T00:00:00Z"}, {"build": "web"}):
            with self.subTest(edit=edit):
                kwargs = {"recorded": "2026-12-16T06:00:00Z", "build": "linux", **edit}
                run = self.submit_and_wait(make_session_demo(token, seed, rounds=(4321,), **kwargs))
                self.assertNotEqual(run["id"], original["id"])
        self.assertEqual([row["run"] for row in self.rows(token)], [original["id"]])

    def test_a_second_demo_of_a_session_that_disagrees_with_the_first_is_refused(self):
        token, seed = self.server.session()
        self.assertEqual(self.submit_and_wait(make_session_demo(token, seed, rounds=(100,)))["status"], "verified")
        forged = self.submit_and_wait(make_session_demo(token, seed, rounds=(100, 99999), frames=90, variant=1))
        self.assertEqual(forged["status"], "rejected")
        self.assertIn("not the same game", forged["reason"])
        # A different first round, the checks agreeing, is a forgery too.
        forged = self.submit_and_wait(make_session_demo(token, seed, rounds=(101, 5), frames=90))
        self.assertIn("round 1 differs", forged["reason"])
        honest = self.submit_and_wait(make_session_demo(token, seed, rounds=(100, 5), frames=90))
        self.assertEqual(honest["status"], "verified")
        self.assertEqual(sorted(row["score"] for row in self.rows(token)), [5, 100])

    def test_forged_and_foreign_tokens_are_refused_before_any_work(self):
        token, seed = self.server.session()
        mac = token.rsplit(".", 1)[1]
        other_token, other_seed = self.server.session()
        with scoreslib.database("sqlite") as url, scoreslib.running(url) as elsewhere:
            foreign, foreign_seed = elsewhere.session()
        forged = {
            "flipped MAC": (token[:-1] + ("A" if token[-1] != "A" else "B"), seed),
            "another session's MAC": (other_token.rsplit(".", 1)[0] + "." + mac, other_seed),
            "another seed": (token.replace(f".{seed}.", f".{seed ^ 1}."), seed ^ 1),
            "another server's session": (foreign, foreign_seed),
            "garbage": ("s1." + "x" * 120, seed),
            "too long": ("s1." + "x" * 200, seed),
            "not text": (12345, seed),
        }
        for label, (bad, bad_seed) in forged.items():
            with self.subTest(label):
                status, _, answer = self.server.submit(make_session_demo(bad, bad_seed))
                self.assertEqual((status, answer["error"]), (400, "the demo's session was not issued by this table"))

    def test_round_must_be_a_whole_number_within_a_demos_reach(self):
        token, seed = self.server.session()
        for bad in ["0", "-1", "100001", "99999999999999999999", "abc", "1e2", ""]:
            with self.subTest(round=bad):
                status, _, _ = self.server.request("POST", "/api/runs?name=Ada&round=" + bad,
                                                   make_session_demo(token, seed))
                self.assertEqual(status, 400)

    def test_moderators_hide_and_restore_a_game(self):
        token, seed = self.server.session()
        run = self.submit_and_wait(make_session_demo(token, seed, rounds=(800, 900), frames=90), "Hid", 1)
        self.submit_and_wait(make_session_demo(token, seed, rounds=(800, 900), frames=90), "Hid", 2)
        row = self.row_id(token, 1)
        done = self.moderate("hide", row, "--reason", "bot-like reactions")
        self.assertEqual(done.returncode, 0, done.stdout)
        # The whole game leaves the table, and no later demo of it is taken.
        self.eventually(lambda: self.assertEqual(self.rows(token), []))
        status, _, answer = self.server.submit(make_session_demo(token, seed, rounds=(800, 900, 5), frames=120))
        self.assertEqual((status, answer["error"]), (403, "this game was taken off the table by a moderator"))
        self.assertEqual(self.moderate("hide", row).returncode, 1)
        self.assertEqual(self.server.get_json(f"/api/runs/{run['id']}")[1]["table"], "hidden")
        self.assertEqual(self.moderate("restore", row, "--reason", "reviewed").returncode, 0)
        self.eventually(lambda: self.assertEqual(len(self.rows(token)), 2))
        self.assertEqual(self.moderate("hide", "999999").returncode, 1)
        self.assertEqual(self.moderate("approve", row).returncode, 1)
        self.audit_holds(("hide", row, "bot-like reactions"), ("restore", row, "reviewed"))

    def test_a_banned_name_leaves_the_table_and_may_not_submit(self):
        token, seed = self.server.session()
        self.submit_and_wait(make_session_demo(token, seed, rounds=(555,)), "Banned One")
        self.assertEqual(self.moderate("ban", "  Banned One ", "--reason", "abuse").returncode, 0)
        self.eventually(lambda: self.assertEqual(self.rows(token), []))
        other, other_seed = self.server.session()
        status, _, answer = self.server.submit(make_session_demo(other, other_seed), "Banned One")
        self.assertEqual((status, answer["error"]), (403, "this name may not enter the table"))
        self.assertEqual(self.moderate("unban", "Banned One").returncode, 0)
        self.eventually(lambda: self.assertEqual(len(self.rows(token)), 1))
        self.audit_holds(("ban", "Banned One", "abuse"), ("unban", "Banned One", ""))

    def audit_holds(self, *entries):
        if KIND != "sqlite":
            return
        with sqlite3.connect(self.table.url[len("sqlite:"):]) as db:
            logged = db.execute("SELECT action, target, reason, at_ms FROM moderation_log").fetchall()
        for entry in entries:
            self.assertIn(entry, [row[:3] for row in logged])
        self.assertTrue(all(row[3] > 0 for row in logged))


# The table as the server before sessions left it: a verified run and a queued one.
BEFORE_SESSIONS = """
CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY);
INSERT INTO schema_migrations VALUES (1), (2);
CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, demo_hash TEXT NOT NULL UNIQUE,
  demo BLOB NOT NULL, claimed_frames BIGINT NOT NULL, status INTEGER NOT NULL DEFAULT 0,
  submitted_ms BIGINT NOT NULL, claim BIGINT NOT NULL DEFAULT 0, lease_until_ms BIGINT NOT NULL DEFAULT 0,
  score BIGINT NOT NULL DEFAULT 0, rounds TEXT NOT NULL DEFAULT '', frames BIGINT NOT NULL DEFAULT 0,
  game TEXT NOT NULL DEFAULT '', finished_ms BIGINT NOT NULL DEFAULT 0, reason TEXT NOT NULL DEFAULT '',
  submitter TEXT NOT NULL DEFAULT '', turn BIGINT NOT NULL DEFAULT 0);
CREATE INDEX runs_queue ON runs (status, id);
INSERT INTO runs (name, demo_hash, demo, claimed_frames, status, submitted_ms, score, rounds, frames, game,
  finished_ms) VALUES ('Old Timer', 'h1', x'00', 900, 2, 1700000000000, 8800, '8800', 900, '1.0.0', 1700000001000);
"""


class EarlierRunsTest(unittest.TestCase):
    @unittest.skipUnless(KIND == "sqlite", "the earlier table is made by hand in SQLite")
    def test_runs_from_before_sessions_are_kept_and_shown_apart(self):
        with scoreslib.database("sqlite") as url:
            with sqlite3.connect(url[len("sqlite:"):]) as db:
                db.executescript(BEFORE_SESSIONS)
            with scoreslib.running(url) as server:
                _, run = server.get_json("/api/runs/1")
                self.assertEqual((run["status"], run["kind"], run["score"], run["name"]),
                                 ("verified", "earlier", 8800, "Old Timer"))
                self.assertEqual(server.get_json("/api/top")[1], [])
                _, _, page = server.request("GET", "/")
                self.assertIn(b"Earlier games", page)
                self.assertIn(b"Old Timer", page)
                practice = server.verdict(server.submit(make_demo(seed=31337))[2]["id"])
                self.assertEqual(practice["kind"], "practice")


class HoldTopTest(SessionCase):
    extra = ("--hold-top", "2")

    def test_a_round_that_would_enter_the_top_waits_for_approval(self):
        def play(score, name):
            token, seed = self.server.session()
            return token, self.submit_and_wait(make_session_demo(token, seed, rounds=(score,)), name)

        token, run = play(5000, "First")
        self.assertEqual(run["table"], "held for review")
        self.assertEqual(self.rows(token), [])
        _, page = self.server.get_json(f"/api/runs/{run['id']}")
        self.assertEqual(self.moderate("approve", self.row_id(token, 1), "--reason", "looks human").returncode, 0)
        self.eventually(lambda: self.assertEqual(len(self.rows(token)), 1))
        play(4000, "Second")
        self.assertEqual(self.moderate("approve", self.row_id(play(4000, "Second")[0], 1)).returncode, 0)
        # Below the top two, a round is listed at once.
        low, low_run = play(10, "Low")
        self.assertEqual(low_run["table"], "listed")
        self.assertEqual(len(self.rows(low)), 1)


if __name__ == "__main__":
    KIND = sys.argv.pop(1) if len(sys.argv) > 1 else "sqlite"
    scoreslib.skip_unless_available(KIND)
    unittest.main(verbosity=2)
