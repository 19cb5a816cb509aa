#!/usr/bin/python3
"""The score table facing the open internet: the connection layer's caps and
deadlines, the protocol's corner cases, cross-site submissions, the web
game's files, stopping, storage and backups. Deadlines are shortened with
--test-limits so that no test waits out a real one.

    edge_test.py (VANTOREL_SCORES names the server program)"""
import concurrent.futures
import gzip
import hashlib
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

import scoreslib
from demos import make_demo

FAST = "head=1000,body=1000,linger=200"


def address(server):
    host, port = urllib.parse.urlsplit(server.url).netloc.split(":")
    return host, int(port)


def connect(server, source="127.0.0.1", timeout=5):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.settimeout(timeout)
    sock.bind((source, 0))
    sock.connect(address(server))
    return sock


def exchange(server, data, source="127.0.0.1", wait=5):
    """Sends raw bytes; returns all that comes back before the server closes (or `wait` passes)."""
    with connect(server, source, wait) as sock:
        try:
            sock.sendall(data)
        except OSError:
            pass
        answer = b""
        deadline = time.monotonic() + wait
        try:
            while time.monotonic() < deadline and (chunk := sock.recv(65536)):
                answer += chunk
        except OSError:
            pass
        return answer


def status_of(answer):
    return int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/1.1 ") else None


def get(server, path, source="127.0.0.1", headers=b""):
    return exchange(server, b"GET %s HTTP/1.1\r\nHost: x\r\n%sConnection: close\r\n\r\n" % (path, headers), source)


def split_answer(answer):
    head, _, body = answer.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return status_of(answer), headers, body


class ConnectionTest(scoreslib.SharedServerTest):
    server_args = ("--rate", "100000", "--test-limits", FAST)

    def test_slow_headers_from_one_address_leave_others_served(self):
        socks = []
        try:
            for _ in range(1000):
                try:
                    sock = connect(self.server)
                    sock.sendall(b"GET /api/top HTTP/1.1\r\n")
                    socks.append(sock)
                except OSError:
                    pass
            for _ in range(3):
                status, _, body = split_answer(get(self.server, b"/api/top", source="127.0.0.2"))
                self.assertEqual(status, 200)
                self.assertTrue(body.startswith(b"["))
        finally:
            for sock in socks:
                sock.close()

    def test_a_head_that_never_ends_gets_408_at_its_deadline(self):
        with connect(self.server, timeout=10) as sock:
            start = time.monotonic()
            sock.sendall(b"GET /api/top HTTP/1.1\r\nHost: x\r\n")
            answer = b""
            while chunk := sock.recv(4096):
                answer += chunk
                if time.monotonic() - start < 0.5:
                    sock.sendall(b"X-Slow: 1\r\n")
            self.assertEqual(status_of(answer), 408)

    def test_header_flood_keeps_memory_bounded(self):
        before = self.server.rss_kb()

        def flood(i):
            try:
                with connect(self.server, source=f"127.0.1.{i}", timeout=5) as sock:
                    sock.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
                    line = b"X-Flood: " + b"a" * 1000 + b"\r\n"
                    for _ in range(20 * 1024):
                        sock.sendall(line)
            except OSError:
                return

        with concurrent.futures.ThreadPoolExecutor(10) as pool:
            list(pool.map(flood, range(10)))
        self.assertLess(self.server.rss_kb(), 150 * 1024, f"was {before} kB before")
        self.assertEqual(status_of(get(self.server, b"/healthz")), 200)

    def test_protocol_cases(self):
        cases = [
            (b"GARBAGE\r\n\r\n", 400),
            (b"POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400),
            (b"POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef", 400),
            (b"POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400),
            (b"POST /api/runs?name=A HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413),
            (b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", 414),
            (b"GET /api/top HTTP/1.1\r\nHost: x\r\nX: " + b"y" * 20000 + b"\r\n\r\n", 431),
            (b"GET /api/top HTTP/1.1\r\nHost: x\r\n" + b"X-Many: 1\r\n" * 100 + b"\r\n", 431),
            (b"GET /api/top\x00 HTTP/1.1\r\nHost: x\r\n\r\n", 400),
            (b"GET /play/vantorel.js%00.html HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /api/top HTTP/1.1\r\nHost: x\r\nX: a\x00b\r\n\r\n", 400),
            (b"DELETE /api/top HTTP/1.1\r\nHost: x\r\n\r\n", 405),
            (b"GET /api/runs HTTP/1.1\r\nHost: x\r\n\r\n", 405),
            (b"PUT /api/runs/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405),
        ]
        for request, expected in cases:
            with self.subTest(request=request[:70]):
                answer = exchange(self.server, request)
                self.assertEqual(status_of(answer), expected, answer[:200])
                _, headers, _ = split_answer(answer)
                if expected == 405:
                    self.assertIn(headers.get("allow"), ("GET, HEAD", "POST"))

    def test_pipelined_requests_are_answered_in_order(self):
        request = b"GET /api/top?limit=%d HTTP/1.1\r\nHost: x\r\n\r\n"
        answer = exchange(self.server, request % 1 + request % 2 + b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertEqual(answer.count(b"HTTP/1.1 200 OK"), 3, answer)
        self.assertTrue(answer.endswith(b"ok\n"), answer[-50:])

    def test_submissions_from_other_sites_are_refused(self):
        demo = make_demo(seed=70001)
        own = self.server.url
        for origin, expected in [("http://evil.example", 403), ("null", 403), (own, 202)]:
            with self.subTest(origin=origin):
                status, headers, _ = self.server.request(
                    "POST", "/api/runs?name=Ada", demo, {"Origin": origin, "Content-Type": "text/plain"})
                self.assertEqual(status, expected)
                self.assertNotIn("Access-Control-Allow-Origin", headers)
        status, _, _ = self.server.request("POST", "/api/runs?name=Ada", make_demo(seed=70002),
                                           {"Sec-Fetch-Site": "cross-site"})
        self.assertEqual(status, 403)


class SiteFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vantorel-site-test-")
        site = os.path.join(cls.folder, "site")
        os.makedirs(os.path.join(site, "licences"))
        files = {"index.html": b"<!DOCTYPE html><title>the game</title>", "vantorel.js": b"var game = 1;\n" * 100,
                 "vantorel.wasm": b"\0asm", "manifest.webmanifest": b"{}", "sw.js": b"self;", "music.mid": b"MThd",
                 "sounds.sf2": b"RIFF", ".secret": b"password", "licences/LICENSE.txt": b"licence"}
        for name, data in files.items():
            with open(os.path.join(site, name), "wb") as f:
                f.write(data)
        with gzip.open(os.path.join(site, "vantorel.js.gz"), "wb") as f:
            f.write(files["vantorel.js"])
        with open(os.path.join(cls.folder, "outside.txt"), "wb") as f:
            f.write(b"outside")
        os.symlink(os.path.join(cls.folder, "outside.txt"), os.path.join(site, "leak.txt"))
        os.symlink(cls.folder, os.path.join(site, "up"))
        os.symlink("vantorel.js", os.path.join(site, "alias.js"))
        cls.db = scoreslib.database("sqlite")
        cls.server = scoreslib.start_server(cls.db.__enter__(), "--site", site, "--test-limits", FAST)

    @classmethod
    def tearDownClass(cls):
        scoreslib.stop_server(cls.server)
        cls.db.__exit__(None, None, None)
        shutil.rmtree(cls.folder)

    def test_types_and_refusals(self):
        cases = [
            (b"/play/", 200, "text/html; charset=utf-8"),
            (b"/play/index.html", 200, "text/html; charset=utf-8"),
            (b"/play/vantorel.wasm", 200, "application/wasm"),
            (b"/play/manifest.webmanifest", 200, "application/manifest+json"),
            (b"/play/music.mid", 200, "audio/midi"),
            (b"/play/sounds.sf2", 200, "audio/x-soundfont"),
            (b"/play/licences/LICENSE.txt", 200, "text/plain; charset=utf-8"),
            (b"/play/alias.js", 200, "text/javascript; charset=utf-8"),
            (b"/play/.secret", 404, None),
            (b"/play/%2esecret", 404, None),
            (b"/play/leak.txt", 404, None),
            (b"/play/up/outside.txt", 404, None),
            (b"/play/../outside.txt", 404, None),
            (b"/play/%2e%2e/outside.txt", 404, None),
            (b"/play/licences/..%2f..%2foutside.txt", 404, None),
            (b"/play/vantorel.js%00.html", 400, None),
            (b"/play/nothing.js", 404, None),
        ]
        for path, status, kind in cases:
            with self.subTest(path=path):
                got, headers, body = split_answer(get(self.server, path))
                self.assertEqual(got, status, body[:100])
                if kind:
                    self.assertEqual(headers["content-type"], kind)
                self.assertNotIn(b"outside", body)
                self.assertNotIn(b"password", body)

    def test_page_headers(self):
        _, headers, _ = split_answer(get(self.server, b"/play/"))
        self.assertIn("frame-ancestors 'none'", headers["content-security-policy"])
        self.assertIn("'wasm-unsafe-eval'", headers["content-security-policy"])
        self.assertEqual(headers["cache-control"], "no-cache")
        self.assertTrue(headers["etag"])
        _, headers, _ = split_answer(get(self.server, b"/"))
        self.assertIn("frame-ancestors 'none'", headers["content-security-policy"])
        self.assertEqual(headers["x-frame-options"], "DENY")
        _, headers, _ = split_answer(get(self.server, b"/play/sw.js"))
        self.assertEqual(headers["cache-control"], "no-store")

    def test_validators_give_304(self):
        _, headers, _ = split_answer(get(self.server, b"/play/vantorel.wasm"))
        status, _, body = split_answer(get(self.server, b"/play/vantorel.wasm",
                                           headers=b"If-None-Match: %s\r\n" % headers["etag"].encode()))
        self.assertEqual((status, body), (304, b""))

    def test_gzip_copies_go_to_clients_that_take_them(self):
        plain = b"var game = 1;\n" * 100
        for accept, encoded in [(b"gzip, deflate, br", True), (b"br;q=1, gzip;q=0.5", True), (b"gzip;q=0", False),
                                (b"identity", False), (None, False)]:
            with self.subTest(accept=accept):
                extra = b"Accept-Encoding: %s\r\n" % accept if accept else b""
                status, headers, body = split_answer(get(self.server, b"/play/vantorel.js", headers=extra))
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("vary"), "Accept-Encoding")
                self.assertEqual(headers.get("content-encoding") == "gzip", encoded)
                self.assertEqual(gzip.decompress(body) if encoded else body, plain)

    def test_play_without_its_slash_is_sent_to_it(self):
        for path, location in [(b"/play", "/play/"), (b"/play?demo=/api/runs/1/demo", "/play/?demo=/api/runs/1/demo")]:
            with self.subTest(path=path):
                status, headers, _ = split_answer(get(self.server, path))
                self.assertEqual((status, headers["location"]), (301, location))


def verification_folders(tmp):
    found = []
    for root, dirs, files in os.walk(tmp):
        found += [os.path.relpath(os.path.join(root, name), tmp) for name in dirs + files]
    return sorted(found)


class StoppingTest(unittest.TestCase):
    def test_sigterm_during_verification_stops_at_once_and_the_runs_are_verified_after(self):
        with scoreslib.database("sqlite") as url:
            server = scoreslib.start_server(url, "--workers", "1")
            try:
                ids = [server.submit(make_demo(seed=71000 + i, behaviour="slow"))[2]["id"] for i in range(4)]
                time.sleep(0.5)
                start = time.monotonic()
                server.process.send_signal(signal.SIGTERM)
                server.process.wait(timeout=10)
                self.assertLess(time.monotonic() - start, 5)
            finally:
                scoreslib.stop_server(server)
            with scoreslib.running(url, "--workers", "2") as again:
                self.assertEqual([again.verdict(i)["status"] for i in ids], ["verified"] * 4)

    def test_no_folder_is_left_after_a_killed_child_or_a_killed_server(self):
        tmp = tempfile.mkdtemp(prefix="vantorel-tmp-")
        env = dict(os.environ, TMPDIR=tmp)
        try:
            with scoreslib.database("sqlite") as url:
                with scoreslib.running(url, "--workers", "1", env=env) as server:
                    run = server.verdict(server.submit(make_demo(seed=72000, behaviour="spin"))[2]["id"])
                    self.assertIn("CPU time", run["reason"])
                    leftovers = [p for p in verification_folders(tmp) if "run-" in p]
                    self.assertEqual(leftovers, [])
                server = scoreslib.start_server(url, "--workers", "1", env=env)
                try:
                    run_id = server.submit(make_demo(seed=72001, behaviour="slow"))[2]["id"]
                    time.sleep(0.7)
                    server.process.kill()
                    server.process.wait()
                finally:
                    scoreslib.stop_server(server)
                self.assertTrue([p for p in verification_folders(tmp) if p.endswith("run.vdemo")])
                with scoreslib.running(url, env=env) as again:
                    self.assertEqual(again.verdict(run_id)["status"], "verified")
                    self.assertFalse([p for p in verification_folders(tmp) if p.endswith("run.vdemo")])
            self.assertEqual(verification_folders(tmp), [])
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


class StorageTest(unittest.TestCase):
    def test_a_rejected_demo_is_deleted_and_its_run_later(self):
        with scoreslib.database("sqlite") as url, \
                scoreslib.running(url, "--test-limits", "rejected=1500,sweep=100") as server:
            run = server.verdict(server.submit(make_demo(seed=73000, behaviour="desync"))[2]["id"])
            self.assertEqual(run["status"], "rejected")
            self.assertEqual(server.request("GET", f"/api/runs/{run['id']}/demo")[0], 404)
            with sqlite3.connect(url[len("sqlite:"):]) as db:
                self.assertEqual(db.execute("SELECT length(demo) FROM runs WHERE id = ?", (run["id"],)).fetchone(), (0,))
            deadline = time.monotonic() + 10
            while server.request("GET", f"/api/runs/{run['id']}")[0] != 404:
                self.assertLess(time.monotonic(), deadline, "the rejected run was kept too long")
                time.sleep(0.1)

    def test_a_backup_taken_during_submissions_holds_every_verified_round(self):
        with scoreslib.database("sqlite") as url, tempfile.TemporaryDirectory() as folder:
            with scoreslib.running(url, "--rate", "100000") as server:
                first = [server.submit(make_demo(seed=74000 + i, rounds=(i + 1,)))[2]["id"] for i in range(10)]
                for run_id in first:
                    server.verdict(run_id)
                stop = threading.Event()

                def keep_submitting():
                    i = 0
                    while not stop.is_set():
                        server.submit(make_demo(seed=74100 + i, rounds=(100 + i,)))
                        i += 1

                worker = threading.Thread(target=keep_submitting)
                worker.start()
                try:
                    time.sleep(0.3)
                    copy = os.path.join(folder, "copy.db")
                    done = subprocess.run([scoreslib.binary(), "backup", "--database", url, copy],
                                          capture_output=True, text=True, timeout=30)
                    self.assertEqual(done.returncode, 0, done.stderr)
                finally:
                    stop.set()
                    worker.join()
            with sqlite3.connect(copy) as db:
                self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
                verified = {row[0] for row in db.execute("SELECT id FROM runs WHERE status = 2")}
            self.assertLessEqual(set(first), verified)
            with scoreslib.running("sqlite:" + copy) as restored:
                for run_id in verified:
                    self.assertEqual(restored.get_json(f"/api/runs/{run_id}")[1]["status"], "verified")


class FairnessTest(unittest.TestCase):
    def test_one_address_pile_delays_anothers_run_by_one_verification_at_most(self):
        with tempfile.NamedTemporaryFile(prefix="vantorel-verifications-") as log:
            env = dict(os.environ, FAKE_REPLAY_LOG=log.name)
            with scoreslib.database("sqlite") as url, \
                    scoreslib.running(url, "--workers", "1", "--rate", "100000", env=env) as server:
                pile = [make_demo(seed=75000 + i, behaviour="slow") for i in range(5)]
                for demo in pile:
                    self.assertEqual(server.submit(demo)[0], 202)
                other = make_demo(seed=75100)
                status = exchange(server, b"POST /api/runs?name=Bo HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                                          b"Connection: close\r\n\r\n%s" % (len(other), other), source="127.0.0.2")
                self.assertEqual(status_of(status), 202)
                time.sleep(4)
            with open(log.name) as f:
                order = f.read().split()
            self.assertIn(hashlib.sha256(other).hexdigest(), order[:2])

    def test_verification_time_per_address_is_bounded(self):
        with scoreslib.database("sqlite") as url, \
                scoreslib.running(url, "--rate", "100000", "--test-limits", "cpu=4") as server:
            # The stand-in demos hold no frames the demo reader accepts, so
            # each is allowed the least time a child gets, 2 s: two fit in 4.
            statuses = [server.submit(make_demo(seed=76000 + i))[0] for i in range(3)]
            self.assertEqual(statuses, [202, 202, 429])


if __name__ == "__main__":
    unittest.main(verbosity=2)
