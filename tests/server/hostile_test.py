#!/usr/bin/python3
"""Hostile input to the score table: broken and oversized bodies, bodies that
never finish, hostile names, a burst of 200 submissions. Each gets a clear
answer; the server stays up, within its bounds, and stores nothing unverified.

    hostile_test.py (VANTOREL_SCORES names the server program)"""
import concurrent.futures
import os
import socket
import tempfile
import time
import unittest
import urllib.parse

import scoreslib
from demos import make_demo, make_session_demo


def raw_exchange(server, request, wait=2.0):
    """Sends raw bytes and returns what the server answers before it closes or goes quiet."""
    host, port = urllib.parse.urlsplit(server.url).netloc.split(":")
    with socket.create_connection((host, int(port)), timeout=wait) as sock:
        sock.sendall(request)
        answer = b""
        try:
            while chunk := sock.recv(65536):
                answer += chunk
        except socket.timeout:
            pass
        return answer


class HostileTest(scoreslib.SharedServerTest):
    # Deadlines shortened, so that the tests that wait for them do not wait long.
    server_args = ("--rate", "100000", "--test-limits", "head=2000,body=2000,linger=200")

    def tearDown(self):
        super().tearDown()
        self.assertEqual(self.server.request("GET", "/healthz")[0], 200)

    def test_truncated_body_is_dropped(self):
        _, top_before = self.server.get_json("/api/top?limit=100")
        head = b"POST /api/runs?name=Cut HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"
        host, port = urllib.parse.urlsplit(self.server.url).netloc.split(":")
        with socket.create_connection((host, int(port))) as sock:
            sock.sendall(head + make_demo(seed=1)[:100])
        status, _, answer = self.server.submit(make_session_demo(*self.server.session()))
        self.assertEqual(status, 202)
        self.server.verdict(answer["id"])
        _, top_after = self.server.get_json("/api/top?limit=100")
        self.assertEqual([row["name"] for row in top_after if row not in top_before], ["Ada"])

    def test_body_that_never_finishes_is_cut_after_the_read_timeout(self):
        head = b"POST /api/runs?name=Slow HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n"
        start = time.monotonic()
        answer = raw_exchange(self.server, head + b"VANTOREL DEMO 1\n", wait=30)
        elapsed = time.monotonic() - start
        self.assertLess(elapsed, 10, "the connection stayed open")
        self.assertFalse(answer.startswith(b"HTTP/1.1 202"))

    def test_body_that_trickles_in_is_cut_at_the_deadline(self):
        host, port = urllib.parse.urlsplit(self.server.url).netloc.split(":")
        demo = make_demo(seed=6)
        start = time.monotonic()
        with socket.create_connection((host, int(port)), timeout=40) as sock:
            sock.sendall(b"POST /api/runs?name=Trickle HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(demo))
            answer = b""
            # A byte every 0.5 s never trips a read timeout; the body's deadline (2 s here) must end it.
            sock.settimeout(0.5)
            for byte in demo:
                try:
                    sock.sendall(bytes([byte]))
                    answer += sock.recv(4096)
                    break
                except socket.timeout:
                    pass
                except OSError:
                    break
                self.assertLess(time.monotonic() - start, 40, "the body was read for too long")
        self.assertLess(time.monotonic() - start, 10)
        self.assertTrue(answer.startswith(b"HTTP/1.1 408"), answer[:80])

    def test_huge_body_is_refused(self):
        host, port = urllib.parse.urlsplit(self.server.url).netloc.split(":")
        with socket.create_connection((host, int(port)), timeout=10) as sock:
            sock.sendall(b"POST /api/runs?name=Huge HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n")
            try:
                for _ in range(100):
                    sock.sendall(b"VANTOREL DEMO 1\n" + b"\0" * (1 << 20))
            except OSError:
                pass
            try:
                answer = sock.recv(4096)
            except OSError:
                answer = b""
        self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 413"), answer[:80])

    def test_broken_requests(self):
        cases = [
            b"GARBAGE\r\n\r\n",
            b"POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
            b"POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n",
            b"POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
            b"GET /api/runs/1 HTTP/1.1\r\nHost: x\r\nX: " + b"y" * 100000 + b"\r\n\r\n",
            b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
        ]
        for request in cases:
            with self.subTest(request=request[:60]):
                answer = raw_exchange(self.server, request)
                self.assertFalse(answer.startswith(b"HTTP/1.1 2"), answer[:100])

    def test_bad_demos_are_refused_or_rejected(self):
        demo = make_demo(seed=3, rounds=(770000,))
        cuts = [0, 5, 14, 15, 16, 40, len(demo) // 2, len(demo) - 1]
        flips = [(9, 0x01), (15, 0x02), (20, 0x10), (len(demo) - 20, 0x01)]
        bad = [demo[:cut] for cut in cuts] + [demo[:i] + bytes([demo[i] ^ bit]) + demo[i + 1:] for i, bit in flips]
        bad.append(demo.replace(b"VANTOREL DEMO 1", b"VANTOREL DEMO 9"))
        for data in bad:
            with self.subTest(data=data[:30]):
                status, _, answer = self.server.submit(data)
                self.assertIn(status, (202, 400))
                if status == 202:
                    self.assertEqual(self.server.verdict(answer["id"])["status"], "rejected")
        _, top = self.server.get_json("/api/top?limit=100")
        self.assertFalse([row for row in top if row["score"] == 770000])

    def test_hostile_names(self):
        cases = {
            "<script>alert(1)</script>": (400,),
            "x'; DROP TABLE runs;--": (400,),
            "\x1b[31mred": (400,),
            "\u202eright-to-left": (400,),
            "a\u200fb": (400,),
            "n" * 10000: (400, 414),
            "é" * 5000: (400, 414),
        }
        for name, expected in cases.items():
            with self.subTest(name=name[:30]):
                self.assertIn(self.server.submit(make_demo(seed=4), name)[0], expected)
        run = self.server.verdict(self.server.submit(make_demo(seed=5), "'; DROP runs--")[2]["id"])
        self.assertEqual(run["name"], "'; DROP runs--")


# All the burst comes from one address; its connections are let past the
# per-address cap, which edge_test.py covers, to reach the queue and the rate.
MANY = ("--test-limits", "connections=256")


class BurstTest(unittest.TestCase):
    def test_200_submissions_at_once(self):
        queue = 20
        # The bounded server's one worker takes a run and holds it until the
        # burst is counted, so no run leaves the queue to make room meanwhile.
        descriptor, hold = tempfile.mkstemp(prefix="vantorel-hold-")
        os.close(descriptor)
        self.addCleanup(lambda: os.path.exists(hold) and os.unlink(hold))
        held = dict(os.environ, FAKE_REPLAY_HOLD=hold)
        with scoreslib.database("sqlite") as url, \
                scoreslib.running(url, "--queue", str(queue), "--workers", "1", *MANY, env=held) as bounded, \
                scoreslib.running(url.replace(".db", "-rated.db"), *MANY) as rated:
            before = bounded.rss_kb()
            # Large bodies that look like demos: the queue stores them, the replay rejects them.
            bodies = [b"VANTOREL DEMO 1\n" + os.urandom((1 << 20) - 16) for _ in range(8)]

            def send(i):
                server = bounded if i % 2 else rated
                return server.submit(bodies[i % 8][:-8] + i.to_bytes(8, "little"))[0]

            start = time.monotonic()
            with concurrent.futures.ThreadPoolExecutor(200) as pool:
                statuses = list(pool.map(send, range(200)))
            lasted = time.monotonic() - start
            self.assertLessEqual(set(statuses), {202, 429, 503})
            bounded_statuses = statuses[1::2]
            rated_statuses = statuses[0::2]
            # The queue's runs and the one the worker holds.
            self.assertIn(bounded_statuses.count(202), (queue, queue + 1))
            self.assertIn(503, bounded_statuses)
            # 30 at once, and one more for every 2 s the burst lasts.
            self.assertIn(rated_statuses.count(202), range(30, 32 + int(lasted / 2)), f"in {lasted:.1f} s")
            self.assertEqual(rated_statuses.count(202) + rated_statuses.count(429), 100)
            self.assertLess(bounded.rss_kb() - before, 256 * 1024)
            for server in (bounded, rated):
                self.assertEqual(server.request("GET", "/healthz")[0], 200)
            os.unlink(hold)


if __name__ == "__main__":
    unittest.main(verbosity=2)
