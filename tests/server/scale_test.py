#!/usr/bin/python3
"""The queue in the database: two servers sharing one PostgreSQL verify every
run exactly once, and a server killed with SIGKILL during verification leaves
no accepted run without a verdict: on SQLite once it is started again, on
PostgreSQL once another server takes the dead one's claim.

    scale_test.py (VANTOREL_SCORES names the server program)"""
import collections
import concurrent.futures
import hashlib
import os
import tempfile
import time
import unittest

import scoreslib
from demos import make_demo, make_session_demo


class ScaleTest(unittest.TestCase):
    def test_two_servers_on_one_postgres_verify_each_run_once(self):
        reason = scoreslib.postgres_missing()
        if reason:
            self.skipTest(reason)
        with tempfile.NamedTemporaryFile(prefix="vantorel-verifications-") as log:
            env = dict(os.environ, FAKE_REPLAY_LOG=log.name)
            demos = [make_demo(seed=20000 + i, rounds=(i * 10,)) for i in range(100)]
            with scoreslib.postgres() as url, \
                    scoreslib.running(url, "--rate", "100000", "--queue", "1000", env=env) as first, \
                    scoreslib.running(url, "--rate", "100000", "--queue", "1000", env=env) as second:
                servers = [first, second]
                with concurrent.futures.ThreadPoolExecutor(8) as pool:
                    answers = list(pool.map(lambda i: servers[i % 2].submit(demos[i]), range(100)))
                self.assertEqual([status for status, _, _ in answers], [202] * 100)
                ids = [answer["id"] for _, _, answer in answers]
                self.assertEqual(len(set(ids)), 100)
                for i, run_id in enumerate(ids):
                    run = servers[(i + 1) % 2].verdict(run_id, timeout=60)
                    self.assertEqual((run["status"], run["score"]), ("verified", i * 10))
            with open(log.name) as f:
                counts = collections.Counter(f.read().split())
            self.assertEqual(counts, collections.Counter(hashlib.sha256(d).hexdigest() for d in demos))

    def test_servers_on_one_postgres_share_sessions_and_list_a_raced_round_once(self):
        reason = scoreslib.postgres_missing()
        if reason:
            self.skipTest(reason)
        with scoreslib.postgres() as url:
            with scoreslib.running(url, "--rate", "100000") as first:
                token, seed = first.session()
                kept = first.session()
            with scoreslib.running(url, "--rate", "100000") as second, \
                    scoreslib.running(url, "--rate", "100000") as third:
                # One round of one game, sent to both servers at once in two demos.
                short = make_session_demo(token, seed, rounds=(600,), frames=60)
                longer = make_session_demo(token, seed, rounds=(600, 70), frames=90)
                with concurrent.futures.ThreadPoolExecutor(2) as pool:
                    answers = list(pool.map(lambda pair: pair[0].submit_round(pair[1], "Ada", 1),
                                            [(second, short), (third, longer)]))
                runs = [second.verdict(answer["id"]) for _, _, answer in answers]
                self.assertEqual([run["status"] for run in runs], ["verified", "verified"])
                _, top = third.get_json("/api/top?limit=100")
                self.assertEqual([(row["round"], row["score"]) for row in top], [(1, 600)])
                # A session issued before the servers restarted is still good: the key is the database's.
                demo = make_session_demo(kept[0], kept[1], rounds=(5,))
                self.assertEqual(third.verdict(third.submit(demo)[2]["id"])["status"], "verified")

    def test_run_claimed_by_a_killed_server_is_verified_by_another_after_its_lease(self):
        reason = scoreslib.postgres_missing()
        if reason:
            self.skipTest(reason)
        with scoreslib.postgres() as url:
            server = scoreslib.start_server(url, "--workers", "1", "--test-limits", "lease=2000,renewal=500")
            try:
                ids = [server.submit(make_demo(seed=31000 + i, behaviour="slow"))[2]["id"] for i in range(3)]
                time.sleep(0.5)
                server.process.kill()
                server.process.wait()
            finally:
                scoreslib.stop_server(server)
            # The first run stays claimed by the dead server until its lease (2 s here) runs out.
            with scoreslib.running(url) as other:
                verdicts = [other.verdict(run_id, timeout=60)["status"] for run_id in ids]
                self.assertEqual(verdicts, ["verified"] * 3)

    def test_killed_server_verifies_every_accepted_run_after_restart(self):
        with scoreslib.database("sqlite") as url:
            server = scoreslib.start_server(url, "--workers", "1")
            try:
                ids = []
                for i in range(6):
                    status, _, answer = server.submit(make_demo(seed=30000 + i, behaviour="slow"))
                    self.assertEqual(status, 202)
                    ids.append(answer["id"])
                time.sleep(0.5)
                server.process.kill()
                server.process.wait()
            finally:
                scoreslib.stop_server(server)
            with scoreslib.running(url, "--workers", "2") as again:
                verdicts = [again.verdict(run_id, timeout=20)["status"] for run_id in ids]
                self.assertEqual(verdicts, ["verified"] * 6)


if __name__ == "__main__":
    unittest.main(verbosity=2)
